/*
 * Parses and runs the label and layout commands outside the window. RunLabelCommandLine strips
 * --install-dir and answers --help. It sends layout to compile or dump; for label it resolves
 * settings and program directories, and then Label parses the options, picks a layout, starts a
 * QGuiApplication (offscreen unless a platform is set) and renders one catalogued disk's label to
 * PDF or PNG. Argument problems are thrown as UsageError and give kExitUsage with the usage text;
 * other exceptions give kExitFailure with the message alone.
 */
#include "app/LabelCommandLine.h"

#include <QGuiApplication>
#include <cstdlib>
#include <optional>
#include <ostream>

#include "app/CommandLine.h"
#include "app/Settings.h"
#include "app/SettingsDirs.h"
#include "labels/DataSetRegistry.h"
#include "labels/LabelCommand.h"
#include "labels/LabelSheet.h"
#include "labels/LayoutCommands.h"
#include "labels/WorkAreaDataSet.h"
#include "platform/Text.h"
#include "store/Catalogue.h"

namespace zenolt {

std::string LayoutDisplayName(const std::string& path);  // DriveSelection.cpp

namespace {

constexpr const char* kUsage =
    "Usage: zenolt label TITLE --output FILE.pdf|FILE.png [--layout NAME|FILE.qr2]\n"
    "                   [--kind floppy|zip|cdrom] [--position N] [--dpi N]\n"
    "       zenolt layout compile SRC.json OUT.qr2\n"
    "       zenolt layout dump IN.qr2\n";

// A plain struct, not a std::exception, so only the handler written for it prints the usage text.
struct UsageError {
    std::string message;
};

// Skips the program-wide --install-dir (before or after the command); returns the rest.
std::vector<std::string> WithoutInstallDir(const std::vector<std::string>& args,
                                           std::optional<std::string>* install_dir) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        // Both forms are taken anywhere: {"label","--install-dir","/d","Disk"} leaves
        // {"label","Disk"} with install_dir "/d". A later occurrence overrides an earlier one.
        if (args[i] == "--install-dir") {
            if (i + 1 >= args.size()) throw UsageError{"--install-dir needs a value"};
            *install_dir = args[++i];
        } else if (args[i].rfind("--install-dir=", 0) == 0) {
            *install_dir = args[i].substr(14);
        } else {
            rest.push_back(args[i]);
        }
    }
    return rest;
}

// The text must be all decimal digits within [low, high]: "12x", "" and "0" for --position fail.
// An overflowing value saturates in strtol and so fails the range check too.
int ParseNumber(const std::string& option, const std::string& text, int low, int high) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < low || value > high) {
        throw UsageError{option + " needs a number from " + std::to_string(low) + " to " +
                         std::to_string(high)};
    }
    return int(value);
}

// The comparison is case-sensitive, so "Floppy" is a usage error.
int KindFromName(const std::string& name) {
    if (name == "floppy") return dkFloppy;
    if (name == "zip") return dkZip;
    if (name == "cdrom") return dkCDRom;
    throw UsageError{"--kind must be floppy, zip or cdrom"};
}

// The layout by display name: as given (a path names its directory too), or the one the window
// would propose for the disk kind.
void ChooseLayout(const std::optional<std::string>& layout, const ProgramDirs& dirs,
                  const Settings& settings, int kind, labels::LabelJob* job) {
    job->labels_dir = dirs.labels;
    // Given a path, e.g. "/tmp/x/mine.qr2", labels_dir becomes "/tmp/x/" with the slash kept, and
    // the name is what LayoutDisplayName makes of the whole path.
    if (layout && layout->find('/') != std::string::npos) {
        const size_t slash = layout->rfind('/');
        job->labels_dir = layout->substr(0, slash + 1);
        job->layout_name = LayoutDisplayName(*layout);
        return;
    }
    if (layout) {
        job->layout_name = *layout;
        return;
    }
    // With no --layout, the index stored for this disk kind, or LabelDefaultAtSelection, picks a
    // listed layout; an empty list or an out-of-range index is a not-found error.
    const std::vector<std::string> names = labels::ListLayouts(dirs.labels);
    const int index =
        settings.ReadInteger(kDefaultsSection, LabelValueName(kind), LabelDefaultAtSelection(kind));
    if (index < 0 || size_t(index) >= names.size()) {
        throw ZenoltError(
            Status::NotFound("No label layout is set for this kind of disk; "
                             "choose one with --layout"));
    }
    job->layout_name = names[size_t(index)];
}

// Defaults are a Zip disk, label 1 and 300 dpi; args[0] is the command word, so parsing starts at
// 1.
int Label(int argc, char** argv, const std::vector<std::string>& args, const ProgramDirs& dirs,
          const Settings& settings, std::ostream& err) {
    std::optional<std::string> title, output, layout;
    int kind = dkZip, position = 1, dpi = 300;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as the option's value and advances i past it; an option at the
        // end of the list is a usage error.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError{arg + " needs a value"};
            return args[++i];
        };
        if (arg == "--output") {
            output = value();
        } else if (arg == "--layout") {
            layout = value();
        } else if (arg == "--kind") {
            kind = KindFromName(value());
        } else if (arg == "--position") {
            // Positions cover every cell of the largest sheet, kMaxSheetColumns times
            // kMaxSheetRows.
            position =
                ParseNumber(arg, value(), 1, labels::kMaxSheetColumns * labels::kMaxSheetRows);
        } else if (arg == "--dpi") {
            dpi = ParseNumber(arg, value(), 30, 1200);
        } else if (arg.rfind("--", 0) == 0 || title) {
            throw UsageError{"unexpected argument '" + arg + "'"};
        } else {
            title = arg;
        }
    }
    if (!title) throw UsageError{"label needs the disk's title"};
    if (!output) throw UsageError{"label needs --output FILE.pdf or FILE.png"};
    // The extension is compared in lower case, so FILE.PNG selects PNG.
    const bool png = AsciiLower(*output).ends_with(".png");
    if (!png && !AsciiLower(*output).ends_with(".pdf")) {
        throw UsageError{"--output must name a .pdf or .png file"};
    }

    labels::LabelJob job;
    ChooseLayout(layout, dirs, settings, kind, &job);
    job.position = position;
    job.output = png ? labels::LabelJob::Output::kPng : labels::LabelJob::Output::kPdf;
    job.path = *output;
    job.dpi = dpi;
    job.picture_dirs = {dirs.labels, dirs.install};

    // The renderer needs fonts, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created only after every argument check and the layout choice, so those errors are reported
    // without starting Qt.
    QGuiApplication app(argc, argv);

    TDataModule1 data;
    data.SetPathParameter(dirs.data);
    DiskSelection selection(data, *title);
    if (!data.FindDisk(*title)) {
        throw ZenoltError(Status::NotFound("No disk titled \"" + *title + "\" is catalogued"));
    }
    // The disk and file work areas are registered as the data sets the layout reads.
    labels::WorkAreaDataSet disks(data.DiskArea);
    labels::WorkAreaDataSet files(data.FileArea);
    labels::DataSetRegistry sets;
    sets.Add(&disks);
    sets.Add(&files);
    return labels::RunLabelJob(job, sets, err);
}

// args[0] is "layout", so compile needs exactly four arguments and dump three.
int Layout(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 4 && args[1] == "compile")
        return labels::LayoutCompile(args[2], args[3], err);
    if (args.size() == 3 && args[1] == "dump") return labels::LayoutDump(args[2], out, err);
    throw UsageError{"layout needs 'compile SRC.json OUT.qr2' or 'dump IN.qr2'"};
}

}  // namespace

// Skips --install-dir with its value, or its = form, and decides by the first other argument:
// {"--install-dir","/d","layout","dump","x"} is true, an empty list false.
bool IsLabelCommandLine(const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--install-dir") {
            ++i;
            continue;
        }
        if (args[i].rfind("--install-dir=", 0) == 0) continue;
        return args[i] == "label" || args[i] == "layout";
    }
    return false;
}

int RunLabelCommandLine(int argc, char** argv, const std::vector<std::string>& args,
                        std::ostream& out, std::ostream& err) {
    try {
        std::optional<std::string> install_dir;
        const std::vector<std::string> rest = WithoutInstallDir(args, &install_dir);
        for (const std::string& arg : rest) {
            // --help anywhere wins, even beside other bad arguments.
            if (arg == "--help") {
                out << kUsage;
                return kExitOk;
            }
        }
        // The layout commands need neither settings nor program directories, so they run before
        // either is read.
        if (rest.front() == "layout") return Layout(rest, out, err);
        Settings settings;
        const ProgramDirs dirs =
            install_dir ? DeriveProgramDirs(*install_dir) : ReadProgramDirs(settings);
        return Label(argc, argv, rest, dirs, settings, err);
    } catch (const UsageError& e) {
        err << "zenolt: " << e.message << "\n" << kUsage;
        return kExitUsage;
    } catch (const std::exception& e) {
        err << "zenolt: " << e.what() << "\n";
        return kExitFailure;
    }
}

}  // namespace zenolt
