/*
 * Runs the command-line interface. RunCommandLine reads the program-wide options that come before
 * the command name, finds the command in the Commands table and collects the remaining arguments,
 * in which --help, --no-wait and --install-dir are still recognised. It then runs the command with
 * a CommandContext. Commands that use the catalogue call PrepareCatalogue before reading or
 * writing: it fills a new install directory, points the data module at the data directory and
 * installs the busy and notice callbacks. A UsageError ends with exit status 2 and the command's
 * help; any other exception prints its message and returns 1.
 */
#include "app/CommandLine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/CommandOptions.h"
#include "app/FindCommands.h"
#include "app/RecordOutput.h"
#include "app/Settings.h"
#include "app/SettingsDirs.h"
#include "catalog/DiskScan.h"
#include "catalog/ImageFileSystem.h"
#include "icons/IcoBmp.h"
#include "icons/IcoFile.h"
#include "icons/IconExtractor.h"
#include "icons/TIcon.h"
#include "labels/LabelCommand.h"
#include "labels/LabelSheet.h"
#include "labels/LayoutCommands.h"
#include "labels/LayoutSummary.h"
#include "platform/Clock.h"
#include "platform/LinuxDriveService.h"
#include "platform/Text.h"
#include "store/Catalogue.h"
#include "store/CatalogueSchema.h"
#include "usecases/CatalogueDisk.h"
#include "usecases/DiskLabelData.h"
#include "usecases/LabelLayouts.h"
#include "zenolt_config.h"

namespace zenolt {
namespace {

// UsageText places the usage line of each command, in table order, between this head and
// kUsageTail.
constexpr const char* kUsageHead =
    "Usage: zenolt [OPTION]... COMMAND [ARGUMENT]...\n"
    "Catalogues removable disks and prints their labels.\n"
    "\n"
    "Commands:\n";

constexpr const char* kUsageTail =
    "\n"
    "Without a command zenolt starts in the notification area; --drive DIR[:floppy|zip|cdrom]\n"
    "(repeatable) adds a directory to its Drive menu.\n"
    "With --catalogue it opens the catalogue window at once (in the program already running).\n"
    "\n"
    "Options:\n"
    "  --install-dir DIR  use DIR instead of the \"Install\" setting\n"
    "  --no-wait          fail after 5 s when another command holds the catalogue, instead of\n"
    "                     waiting for it (and saying what it does)\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Exit status: 0 success, 1 failure, 2 usage error.\n";

// The label and layout commands' own help.
constexpr const char* kLabelHelp =
    "Usage: zenolt label TITLE... --output FILE.pdf|FILE.png [--layout NAME|FILE.qr2]\n"
    "                   [--kind floppy|zip|cdrom] [--position N] [--dpi N] [--offset X,Y]\n"
    "                   [--outlines]   (PNG: every label place of the sheet outlined)\n"
    "       zenolt label TITLE... --print [--printer NAME] [--copies N] [...]\n"
    "       zenolt layouts\n"
    "       zenolt layout compile SRC.json OUT.qr2\n"
    "       zenolt layout dump IN.qr2\n"
    "\n"
    "Several titles put their labels on consecutive positions of the sheet, from --position on\n"
    "(default 1), then on a new sheet. Positions count from 1 left to right, then top to bottom,\n"
    "as the numbers on the window's Position buttons. The layout is the one proposed for the\n"
    "first disk's kind unless --layout or --kind says otherwise. --offset X,Y moves every label\n"
    "X mm right and Y mm down (printer calibration; default: the LabelOffset setting).\n";

constexpr const char* kSearchHelp =
    "Usage: zenolt search TEXT [--format tsv|csv|json] [-0] [--header]\n"
    "Files whose stored name begins with TEXT, case mattering (the tray's quick search), in\n"
    "name order.\n"
    "Columns: name, disk, box, folder (\"\\DOCS\\\"), size (empty for a folder), date\n"
    "(YYYY-MM-DD), comments.\n"
    "Formats: tsv (default; tab, newline, CR and backslash in a value written as \\t, \\n, \\r,\n"
    "\\\\), csv (RFC 4180, a header line), json (one object per line); -0 ends each record with\n"
    "NUL; --header writes the column names first in tsv.\n";

constexpr const char* kDisksHelp =
    "Usage: zenolt disks [--header] [--format tsv|csv|json] [-0]\n"
    "The catalogued disks in title order.\n"
    "Columns: title, box, kind (floppy, zip, cdrom, as --kind takes it), catalogued (the date,\n"
    "YYYY-MM-DD), entries (the disk's records).\n"
    "Formats as in zenolt search --help.\n";

// An --install-dir given on the command line wins, and the directories are derived from it.
// Otherwise they are read from the settings, so a command run without settings must not reach this
// point without --install-dir.
ProgramDirs DirsOf(const CommandContext& c) {
    return c.install_dir ? DeriveProgramDirs(*c.install_dir) : ReadProgramDirs(*c.settings);
}

// How often a waiting command looks at the lock again and renews its line.
constexpr std::chrono::milliseconds kBusyPoll{1000};

// A catalogue another command holds is waited for, saying on stderr what holds it (one line,
// kept current on a terminal), until it is free or the user interrupts (Ctrl+C: the waiting
// command holds nothing). --no-wait fails after the lock's usual wait, as scripts expect.
void WaitWhenBusy(const CommandContext& c, Catalogue& data) {
    // The holder name is recorded even with --no-wait, for example "zenolt search (process 4242)".
    // Only the waiting set up below depends on c.wait.
    data.SetHolderName("zenolt " + c.name + " (process " + std::to_string(getpid()) + ")");
    if (!c.wait) return;
    // Waiting sets the lock wait to one poll period. The busy callback returns true on every call,
    // so nothing in this code ends the wait.
    data.SetLockWait(kBusyPoll);
    std::ostream& err = c.err;
    const bool terminal = c.env.terminal;
    // The flag lives in a shared_ptr because both stored callbacks read and write it, and it must
    // outlive this function.
    auto shown = std::make_shared<bool>(false);
    data.SetBusyCallback(
        [&err, terminal, shown](const std::string& note) {
            const std::string line =
                "zenolt: waiting for the catalogue: " +
                (note.empty() ? std::string("another Zenolt command or window holds it") : note);
            if (terminal) {
                // On a terminal, "\r\033[K" returns to the start of the line and clears it, so
                // each call rewrites a single status line. Elsewhere the line is written only once
                // per wait, until the second callback resets the flag.
                err << "\r\033[K" << line << " (Ctrl+C stops)" << std::flush;
            } else if (!*shown) {
                err << line << "\n" << std::flush;
            }
            *shown = true;
            return true;
        },
        [&err, terminal, shown] {
            // Clears the status line only if one was drawn on a terminal. It then resets the flag
            // so that a later wait prints its line again.
            if (terminal && *shown) err << "\r\033[K" << std::flush;
            *shown = false;
        });
}

// The scan's messages on stderr.
class ConsoleMessages : public MessageService {
public:
    explicit ConsoleMessages(std::ostream& err) : err_(err) {}

    // Each message goes to stderr with the prefix, whatever its caption or kind.
    void ShowMessage(const std::string&, const std::string& text, MessageKind) override {
        err_ << "zenolt: " << text << "\n";
    }
    // Always answers no, so any confirmation asked through this service is declined.
    bool Confirm(const std::string&, const std::string&) override { return false; }

private:
    std::ostream& err_;
};

// Lines another library wrote to a stream of its own, each as an error of zenolt.
void WriteErrorLines(const std::string& text, std::ostream& err) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Starts-with test. "bad layout" becomes "zenolt: bad layout", while a line already
        // starting with "zenolt: " is written unchanged.
        if (line.rfind("zenolt: ", 0) != 0) err << "zenolt: ";
        err << line << "\n";
    }
}

// What a character field stores of value: cut at the last whole character that fits, trailing
// blanks dropped as the field drops them. A cut that loses more than blanks is reported.
std::string StoredText(const std::string& value, const ColumnSchema& field, const char* what,
                       std::ostream& err) {
    // With a width of 8, "Holiday photos" is cut to "Holiday " and trimmed to "Holiday", which
    // differs from the trimmed input, so a warning is printed. With a width of 6, "Photos   "
    // becomes "Photos", equal to the trimmed input, so there is no warning.
    const std::string_view stored = TrimTrailingBlanks(CutUtf8ToBytes(value, size_t(field.width)));
    if (stored != TrimTrailingBlanks(value)) {
        err << "zenolt: warning: the " << what << " is longer than its " << field.width
            << " bytes; stored as \"" << stored << "\"\n";
    }
    return std::string(stored);
}

// The overwrite question on a terminal, or answered beforehand by --yes or --no.
class ConsoleQuestion {
public:
    ConsoleQuestion(std::ostream& err, std::istream& in, bool terminal, std::optional<bool> answer,
                    std::string title)
        : err_(err), in_(in), terminal_(terminal), answer_(answer), title_(std::move(title)) {}

    bool Ask(const std::string& text) {
        // A --yes or --no answer is returned without reading anything.
        if (answer_) return *answer_;
        // Without a terminal and without a preset answer, the question throws instead of
        // prompting, so a script never blocks on stdin.
        if (!terminal_) {
            throw ZenoltError(Status::InvalidArgument(
                "a disk titled \"" + title_ +
                "\" is already catalogued; nothing was changed. Use --yes to replace it or --no "
                "to keep it."));
        }
        err_ << text << " [y/N] " << std::flush;
        std::string line;
        // End of input counts as no, and only the five spellings below count as yes.
        if (!std::getline(in_, line)) return false;
        return line == "y" || line == "Y" || line == "yes" || line == "Yes" || line == "YES";
    }

private:
    std::ostream& err_;
    std::istream& in_;
    bool terminal_;
    std::optional<bool> answer_;
    std::string title_;  // as stored
};

// --icon FILE[#N]. An icon file is taken byte for byte, as before; a program or library (told by
// its "MZ" start), or any file given with #N, yields its icon N through the icon readers. "#"
// followed by anything but digits belongs to the file name.
TIcon LabelIcon(const std::string& arg) {
    std::string path = arg;
    std::optional<int> index;
    const size_t hash = arg.rfind('#');
    // Accepts only a '#' followed by at least one character, all of them digits. "tool.exe#3"
    // gives index 3 and path "tool.exe", while "a#b.ico" and "x.ico#" stay whole paths.
    if (hash != std::string::npos && hash + 1 < arg.size() &&
        arg.find_first_not_of("0123456789", hash + 1) == std::string::npos) {
        // At most 9 digits reach stoi, so the value (at most 999999999) always fits in an int.
        if (arg.size() - hash - 1 > 9) throw UsageError{"--icon FILE#N: N is too large"};
        index = std::stoi(arg.substr(hash + 1));
        path = arg.substr(0, hash);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ZenoltError(Status::NotFound(path + ": cannot be read"));
    char head[2] = {};
    in.read(head, 2);
    // The gcount check keeps a file shorter than two bytes from being compared on bytes it never
    // read.
    const bool program = in.gcount() == 2 && head[0] == 'M' && head[1] == 'Z';
    if (!index && !program) {
        in.clear();  // a file shorter than two bytes ended the read
        in.seekg(0);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return TIcon::FromFileBytes(std::move(bytes));
    }
    // A program given without #N yields its first icon, index 0.
    const int n = index.value_or(0);
    std::optional<TIcon> icon = ExtractIcon(path, n);
    if (!icon) throw ZenoltError(Status::NotFound(path + ": has no icon " + std::to_string(n)));
    return *icon;
}

int Catalog(CommandContext& c) {
    // The first list holds options that take a value; the second holds flags.
    const ParsedOptions p = ParseOptions(
        c.args,
        {{"--title", "--kind", "--box", "--comment", "--memo", "--files", "--icon"},
         {"--archives", "--no-archives", "--write-title", "--no-write-title", "--yes", "--no"}});
    if (p.positional.size() != 1) {
        throw UsageError{"catalog needs exactly one ROOT directory or disk image"};
    }
    std::string root = p.positional[0];
    struct stat st;
    // stat must succeed and report a directory or a regular file. A missing path, a device or
    // similar is reported as NotFound.
    if (stat(root.c_str(), &st) != 0 || (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))) {
        throw ZenoltError(Status::NotFound(root + ": not a directory or disk image"));
    }
    // A disk image is walked as the disk it holds, read through its own file system.
    std::unique_ptr<ImageFileSystem> image;
    const ModernArchiveLimits archive_limits = ReadArchiveLimits(*c.settings);
    if (S_ISREG(st.st_mode)) {
        ImageLimits image_limits;
        // The image's archive limit is raised to the compressed limit from the settings when that
        // is larger, and never lowered.
        image_limits.archive_file_limit =
            std::max<uint64_t>(archive_limits.compressed_limit, image_limits.archive_file_limit);
        image = ImageFileSystem::Open(root, image_limits);
        // From here on, root names the top of the image's own file system.
        root = "/";
    }
    std::optional<std::string> title = p.Value("--title");
    // An image proposes its volume label, as the drive selection does for a mounted disk.
    if (!title && image && !image->volume_label().empty()) title = image->volume_label();
    // A title made only of spaces, tabs or line ends counts as missing.
    if (!title || title->find_first_not_of(" \t\r\n") == std::string::npos)
        throw UsageError{"catalog needs --title TITLE"};
    if (p.Has("--yes") && p.Has("--no")) throw UsageError{"--yes and --no exclude each other"};

    // Defaults to cdrom for an image and zip otherwise; --kind overrides either.
    DriveKind kind = image ? dkCDRom : dkZip;
    if (const auto k = p.Value("--kind")) kind = ParseDiskKind(*k);
    const ShellOptions options = ReadShellOptions(*c.settings);
    FilesToCatalog files = options.files_to_cat;
    const std::optional<std::string> files_arg = p.Value("--files");
    if (const auto& f = files_arg) {
        if (*f == "auto")
            files = FilesToCatalog::kAutomatic;
        else if (*f == "all")
            files = FilesToCatalog::kFilesAndSubdirectories;
        else if (*f == "dirs")
            files = FilesToCatalog::kSubdirectoriesOnly;
        else
            throw UsageError{"--files must be auto, all or dirs"};
    }
    bool archives = options.catalog_arch;
    bool write_title = options.write_label;
    // With "--archives --no-archives", archives ends as false.
    for (const std::string& flag : p.flags) {  // the last one given counts
        if (flag == "--archives") archives = true;
        if (flag == "--no-archives") archives = false;
        if (flag == "--write-title") write_title = true;
        if (flag == "--no-write-title") write_title = false;
    }

    // root is never empty here, because stat fails on an empty path and an image sets it to "/".
    // "/media/zip" becomes "/media/zip/".
    if (root.back() != '/') root += '/';

    std::optional<TIcon> icon;
    if (const auto icon_arg = p.Value("--icon")) {
        icon = LabelIcon(*icon_arg);
        // A label prints a 32 x 32 icon of 16 colours; anything else would be stored as nothing.
        std::string bitmap;
        // When conversion fails, the warning tells an icon file of the wrong size or colour depth
        // apart from a file that is not an icon at all. The disk is then still catalogued, just
        // without an icon.
        if (!TIcoBmp().ConvertIcon(*icon, &bitmap)) {
            c.err << "zenolt: warning: " << *icon_arg << ": "
                  << (LooksLikeIcoFile(icon->SaveToBytes())
                          ? "the icon cannot be printed on a label (only 32 x 32 icons of 16 "
                            "colours can)"
                          : "not an icon file")
                  << "; the disk is stored without a label icon\n";
            icon.reset();
        }
    }
    // The store cuts these as well; what it keeps is what the user is shown.
    const std::string stored_title =
        StoredText(*title, Column(DiskColumn::kDiskName), "title", c.err);
    StoredText(p.Value("--box").value_or(""), Column(DiskColumn::kBoxName), "box", c.err);
    StoredText(p.Value("--comment").value_or(""), Column(DiskColumn::kComment), "comment", c.err);

    CatalogueInput input;
    input.root = root;
    input.title = *title;
    input.comment = p.Value("--comment").value_or("");
    input.box = p.Value("--box").value_or("");
    input.memo = p.Value("--memo").value_or("");
    // Points into the local optional, which lives until CatalogueOrUpdate returns.
    input.icon = icon ? &*icon : nullptr;
    input.files_to_cat = files;
    input.write_title = write_title && !image;  // an image is read, never written
    input.include_archives = archives;
    input.disk_kind = kind;
    input.archive_limits = archive_limits;
    if (image) input.free_space = 0;  // a mounted ISO 9660 image has no free space

    std::optional<bool> answer;
    // Both cannot be set, since the check above rejects --yes together with --no.
    if (p.Has("--yes")) answer = true;
    if (p.Has("--no")) answer = false;
    // Each piece of the injected environment replaces the process default when it is given: stdin,
    // the Linux drive service and the default clock.
    std::istream& in = c.env.in != nullptr ? *c.env.in : std::cin;
    ConsoleMessages messages(c.err);
    ConsoleQuestion question(c.err, in, c.env.terminal, answer, stored_title);
    LinuxDriveService system_drives;
    DriveService& drives = c.env.drives != nullptr ? *c.env.drives : system_drives;
    Clock& clock = c.env.clock != nullptr ? *c.env.clock : DefaultClock();

    TDataModule1 data;
    PrepareCatalogue(c, data);
    bool progress_shown = false;
    // The confirm slot routes the overwrite question through ConsoleQuestion. The observer starts
    // empty and is set below only on a terminal.
    CatalogueServices services{messages,
                               [&question](const std::string&, const std::string& text) { return question.Ask(text); },
                               drives,
                               clock,
                               {},
                               image.get()};
    if (c.env.terminal) {
        services.observer = [&](const ScanProgress& progress) {
            std::string dir = progress.dir;
            // A folder longer than 50 characters is shown as "..." followed by its last 47 bytes.
            if (CountUtf8Chars(dir) > 50) dir = "..." + dir.substr(dir.size() - 47);
            c.err << "\r\033[K" << progress.entries << " entries  " << dir << std::flush;
            progress_shown = true;
        };
    }
    const CatalogueReport report = CatalogueOrUpdate(data, input, services);
    // Ends the rewritten progress line so that the summary starts on a line of its own.
    if (progress_shown) c.err << "\n";
    if (report.outcome == CatalogueOutcome::kKept) {
        c.out << "Kept the stored disk \"" << stored_title << "\"\n";
        return kExitOk;
    }
    c.out << "Catalogued \"" << stored_title << "\": ";
    // The hint is left out when --files dirs was asked for explicitly. If --files was absent,
    // files_arg is empty and compares unequal to "dirs".
    if (report.folders_only) {
        // "auto" lists only folders on a Zip disk or CD-ROM: say how to get the files.
        c.out << report.entries << (report.entries == 1 ? " folder" : " folders")
              << "; files not listed" << (files_arg == "dirs" ? "" : ": --files all lists them")
              << "\n";
    } else {
        c.out << report.entries << " entries\n";
    }
    return kExitOk;
}

// -0 as --null, before the option parser (which takes "-x" for an argument).
std::vector<std::string> NulOption(std::vector<std::string> args) {
    for (std::string& a : args) {
        // Stops at "--", so "zenolt search -- -0" searches for the text "-0".
        if (a == "--") break;
        if (a == "-0") a = "--null";
    }
    return args;
}

int Search(CommandContext& c) {
    const ParsedOptions p = ParseOptions(NulOption(c.args), {{"--format"}, {"--null", "--header"}});
    if (p.positional.size() != 1) throw UsageError{"search needs exactly one TEXT"};
    const RecordFormat format = ParseRecordFormat(p.Value("--format").value_or("tsv"));
    TDataModule1 data;
    PrepareCatalogue(c, data);
    CatalogueReader catalogue = data.Read();
    RecordWriter writer(c.out, format,
                        {"name", "disk", "box", "folder", "size", "date", "comments"},
                        p.Has("--null"), p.Has("--header"));
    FileRecord r;
    // Records come in the order FindFiles returns them. Size is left missing for a folder, and
    // date is left missing when the stored date is empty.
    for (TableCursor f = catalogue.FindFiles(p.positional[0]); !f.Eof(); f.Next()) {
        f.ReadFile(&r);
        writer.Write({RecordField::Text(r.filename), RecordField::Text(r.diskname),
                      RecordField::Text(r.boxname), RecordField::Text(r.subdirectory),
                      r.size ? RecordField::Number(*r.size) : RecordField::Missing(),
                      r.datetime.IsEmpty() ? RecordField::Missing()
                                           : RecordField::Text(r.datetime.ToIsoText()),
                      RecordField::Text(r.comments)});
    }
    catalogue.Close();
    return kExitOk;
}

// The kind as --kind takes it.
std::string KindName(int disktype) {
    switch (disktype) {
        case dkFloppy:
            return "floppy";
        case dkZip:
            return "zip";
        case dkCDRom:
            return "cdrom";
        default:
            // A kind outside the three known ones is printed as its number.
            return std::to_string(disktype);
    }
}

int Disks(CommandContext& c) {
    const ParsedOptions p = ParseOptions(NulOption(c.args), {{"--format"}, {"--null", "--header"}});
    if (!p.positional.empty()) throw UsageError{"disks takes no argument"};
    const RecordFormat format = ParseRecordFormat(p.Value("--format").value_or("tsv"));
    TDataModule1 data;
    PrepareCatalogue(c, data);
    CatalogueReader catalogue = data.Read();
    const std::vector<DiskRow> disks = catalogue.Disks();
    std::map<std::string, uint64_t> counts;
    // Counts every disk's non-deleted file rows in a single pass. A disk with no rows gets 0 when
    // counts[] inserts it below.
    for (TableCursor f = catalogue.AllFiles(); !f.Eof(); f.Next()) {
        if (!f.Deleted()) ++counts[f.Text(FileColumn::kDiskName)];
    }
    // The rows and counts are already copied, so the reader is closed before any output is
    // written.
    catalogue.Close();
    RecordWriter writer(c.out, format, {"title", "box", "kind", "catalogued", "entries"},
                        p.Has("--null"), p.Has("--header"));
    for (const DiskRow& disk : disks) {
        writer.Write({RecordField::Text(disk.diskname), RecordField::Text(disk.boxname),
                      RecordField::Text(KindName(disk.disktype)),
                      disk.entrydate.IsEmpty() ? RecordField::Missing()
                                               : RecordField::Text(disk.entrydate.ToIsoText()),
                      RecordField::Number(static_cast<long long>(counts[disk.diskname]))});
    }
    return kExitOk;
}

int Delete(CommandContext& c) {
    const ParsedOptions p = ParseOptions(c.args, {});
    if (p.positional.size() != 1) throw UsageError{"delete needs exactly one TITLE"};
    const std::string& title = p.positional[0];
    TDataModule1 data;
    PrepareCatalogue(c, data);
    CatalogueReader catalogue = data.Read();
    // The reader is closed before DeleteDisk writes, and a title that is not catalogued fails
    // before anything is deleted.
    const bool exists = catalogue.Disk(title).has_value();
    catalogue.Close();
    if (!exists) throw ZenoltError(Status::NotFound("No disk titled \"" + title + "\""));
    data.DeleteDisk(title);
    return kExitOk;
}

int Boxes(CommandContext& c) {
    const ParsedOptions p = ParseOptions(c.args, {});
    TDataModule1 data;
    PrepareCatalogue(c, data);
    // Without arguments, the boxes are listed. Otherwise exactly "add NAME" or "remove NAME" is
    // accepted.
    if (p.positional.empty()) {
        for (const std::string& box : data.ListBoxes()) c.out << box << '\n';
        return kExitOk;
    }
    if (p.positional.size() != 2 || (p.positional[0] != "add" && p.positional[0] != "remove")) {
        throw UsageError{"boxes takes 'add NAME' or 'remove NAME'"};
    }
    const std::string& name = p.positional[1];
    // A name made only of trailing blanks, including the empty string, is rejected.
    if (std::string(TrimTrailingBlanks(name)).empty()) throw UsageError{"a box needs a name"};
    if (p.positional[0] == "add") {
        // Only warns when the name will be cut; AddBox still gets the full name.
        StoredText(name, Column(BoxColumn::kBoxName), "box", c.err);
        data.AddBox(name);
    } else if (!data.RemoveBox(name)) {
        throw ZenoltError(Status::NotFound("No storage box named \"" + name + "\""));
    }
    return kExitOk;
}

int Label(CommandContext& c) {
    const ParsedOptions p = ParseOptions(c.args, {{"--output", "--layout", "--kind", "--position",
                                                   "--dpi", "--printer", "--copies", "--offset"},
                                                  {"--print", "--outlines"}});
    std::optional<DriveKind> kind;
    int position = 1, dpi = 300, copies = 1;
    if (const auto k = p.Value("--kind")) kind = ParseDiskKind(*k);
    if (const auto n = p.Value("--position")) {
        // The range is 1 to the largest sheet's place count, matching the numbering in kLabelHelp.
        position =
            ParseNumber("--position", *n, 1, labels::kMaxSheetColumns * labels::kMaxSheetRows);
    }
    if (const auto n = p.Value("--dpi")) dpi = ParseNumber("--dpi", *n, 30, 1200);
    if (const auto n = p.Value("--copies")) copies = ParseNumber("--copies", *n, 1, 999);
    if (p.positional.empty()) throw UsageError{"label needs the disk's title"};
    const std::vector<std::string>& titles = p.positional;
    const bool print = p.Has("--print");
    const std::optional<std::string> output = p.Value("--output");
    // Exactly one of --print and --output must be given; both or neither is a usage error.
    if (print == output.has_value()) {
        throw UsageError{"label needs --output FILE.pdf or FILE.png, or --print"};
    }
    if (!print && (p.Value("--printer") || p.Value("--copies"))) {
        throw UsageError{"--printer and --copies go with --print"};
    }
    // The printer calibration: --offset, else the window's setting.
    labels::LabelOffset offset;
    // A bad --offset is a usage error. A bad stored setting only warns, leaving offset at its
    // default.
    if (const auto o = p.Value("--offset")) {
        if (!labels::ParseLabelOffset(*o, &offset)) {
            throw UsageError{"--offset must be X,Y in millimetres, each from -50 to 50"};
        }
    } else if (const std::string stored =
                   c.settings->ReadString(kDefaultsSection, kLabelOffsetValue, "");
               !stored.empty() && !labels::ParseLabelOffset(stored, &offset)) {
        c.err << "zenolt: warning: the " << kLabelOffsetValue << " setting \"" << stored
              << "\" is not X,Y in millimetres; labels print without an offset\n";
    }
    // The extension test ignores case, so "LABEL.PNG" counts as PNG.
    const bool png = output && AsciiLower(*output).ends_with(".png");
    if (p.Has("--outlines") && !png) {
        throw UsageError{
            "--outlines goes with a .png output: on paper it would print on the labels"};
    }
    if (output && !png && !AsciiLower(*output).ends_with(".pdf")) {
        throw UsageError{"--output must name a .pdf or .png file"};
    }

    const ProgramDirs dirs = DirsOf(c);
    // The renderer comes from the environment; without one the command fails after the arguments
    // have been checked.
    if (!c.env.render_label) {
        throw ZenoltError(Status::InvalidArgument("this program cannot render labels"));
    }
    // The same setup as PrepareCatalogue, except that the install directory is not filled and no
    // notice callback is set.
    TDataModule1 data;
    data.SetPathParameter(dirs.data);
    if (c.env.files != nullptr) data.SetEnv(*c.env.files);
    WaitWhenBusy(c, data);
    // Every disk is there before anything is drawn; the first one's kind chooses the layout.
    for (const std::string& title : titles) {
        DiskLabelData disk(data, title);
        if (!disk.DiskFound()) {
            throw ZenoltError(Status::NotFound("No disk titled \"" + title + "\" is catalogued"));
        }
        // Without --kind, the layout the drive selection proposes for the kind the disk was
        // stored as.
        if (!kind) kind = disk.StoredKind().value_or(dkZip);
    }
    const LayoutChoice layout = ChooseLabelLayout(p.Value("--layout"), dirs, *c.settings, *kind);
    labels::LabelJob job;
    job.labels_dir = layout.labels_dir;
    job.layout_name = layout.layout_name;
    job.position = position;
    job.output = print ? labels::LabelJob::Output::kPrint
                 : png ? labels::LabelJob::Output::kPng
                       : labels::LabelJob::Output::kPdf;
    job.path = output.value_or("");
    job.dpi = dpi;
    job.printer_name = p.Value("--printer").value_or("");
    job.copies = copies;
    job.offset = offset;
    job.outlines = p.Has("--outlines");
    job.picture_dirs = {dirs.labels, dirs.install};
    labels::LabelDisks disks;
    disks.count = titles.size();
    // Called by the renderer for each label place i. The disk's data is loaded afresh from the
    // catalogue for every draw.
    disks.visit = [&](size_t i, const std::function<void(const labels::DataSetRegistry&)>& draw) {
        DiskLabelData disk(data, titles[i]);
        draw(disk.DataSets());
        return Status::Ok();
    };
    std::ostringstream messages;
    // The renderer's messages are collected first and then written with the prefix. Its code
    // becomes the exit status.
    const int code = c.env.render_label(job, disks, messages);
    WriteErrorLines(messages.str(), c.err);
    return code;
}

// Needs no catalogue, no settings and no display.
int Layout(CommandContext& c) {
    const std::vector<std::string>& a = c.args;
    std::ostringstream messages;
    // -1 marks that neither shape matched, so messages are still written before the usage error.
    int code = -1;
    if (a.size() == 3 && a[0] == "compile") code = labels::LayoutCompile(a[1], a[2], messages);
    if (a.size() == 2 && a[0] == "dump") code = labels::LayoutDump(a[1], c.out, messages);
    WriteErrorLines(messages.str(), c.err);
    if (code >= 0) return code;
    throw UsageError{"layout needs 'compile SRC.json OUT.qr2' or 'dump IN.qr2'"};
}

// The installed layouts: the index the label settings use, the label's size, labels a sheet, paper.
int Layouts(CommandContext& c) {
    ParseOptions(c.args, {{}, {}, 0});
    const ProgramDirs dirs = DirsOf(c);
    // A new install lists the layouts it is given.
    ThrowIfError(
        FillInstallDir(dirs.install, RegisteredDefaultFiles(), &TDataModule1::CreateEmptyTables));
    // snprintf cuts any line longer than the buffer.
    char line[160];
    std::snprintf(line, sizeof line, "%5s  %-24s %-18s %-12s %s\n", "Index", "Layout", "Label",
                  "Per sheet", "Paper");
    c.out << line;
    int index = 0;
    for (const std::string& path : ListLabelLayoutFiles(dirs.labels)) {
        labels::LayoutSummary s;
        std::string error;
        const std::string name = LayoutDisplayName(path);
        if (!labels::SummarizeLayout(path, &s, &error)) {
            // An unreadable layout still takes an index, so the numbers stay equal to each file's
            // position in the list.
            std::snprintf(line, sizeof line, "%5d  %-24s (cannot be read: %s)\n", index++,
                          name.c_str(), error.c_str());
        } else {
            const std::string size = labels::Millimetres(s.label_width_mm) + " x " +
                                     labels::Millimetres(s.label_height_mm) + " mm";
            const std::string sheet = std::to_string(s.columns * s.rows) + " (" +
                                      std::to_string(s.columns) + " x " + std::to_string(s.rows) +
                                      ")";
            std::snprintf(line, sizeof line, "%5d  %-24s %-18s %-12s %s\n", index++, name.c_str(),
                          size.c_str(), sheet.c_str(), s.paper.c_str());
        }
        c.out << line;
    }
    return kExitOk;
}

// Exact, case-sensitive match on the name; returns nullptr when no command has it.
const Command* FindCommand(const std::string& name) {
    for (const Command& command : Commands()) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

}  // namespace

// The install directory is filled before SetPathParameter. A new install thus gets its default
// files and empty tables before the data directory is used.
void PrepareCatalogue(const CommandContext& c, TDataModule1& data) {
    const ProgramDirs dirs = DirsOf(c);
    ThrowIfError(
        FillInstallDir(dirs.install, RegisteredDefaultFiles(), &TDataModule1::CreateEmptyTables));
    data.SetPathParameter(dirs.data);
    if (c.env.files != nullptr) data.SetEnv(*c.env.files);
    WaitWhenBusy(c, data);
    std::ostream& err = c.err;
    // Notices go to stderr with the prefix. The callback refers to c.err, so c must outlive data's
    // use of it.
    data.SetNoticeCallback([&err](const std::string& text) { err << "zenolt: " << text << "\n"; });
}

const std::vector<Command>& Commands() {
    // Each entry holds the name, the usage line for UsageText, the help (nullptr falls back to the
    // general usage), whether settings are loaded, and the function to run. The order here is the
    // order of the usage text.
    static const std::vector<Command> commands = {
        {"catalog",
         "  catalog ROOT --title TITLE   catalogue the disk mounted at ROOT\n"
         "  catalog IMAGE.iso [--title TITLE]   catalogue a disk image (title: its label)\n"
         "      --kind floppy|zip|cdrom  disk kind (default zip; an image cdrom)\n"
         "      --box NAME               storage box\n"
         "      --comment TEXT           disk comment\n"
         "      --memo TEXT              free text kept with the disk\n"
         "      --icon FILE[#N]          label icon: an .ico file, or icon N (from 0) of a "
         "program\n"
         "                               or library (default 0)\n"
         "      --files auto|all|dirs    what to record (default: the \"Files to Catalog\" "
         "setting)\n"
         "      --archives, --no-archives      list archive contents (default: the setting)\n"
         "      --write-title, --no-write-title  write the title file (default: the setting)\n"
         "      --yes, --no              overwrite, or keep, a disk already stored under TITLE\n",
         nullptr, true, Catalog},
        {"search",
         "  search TEXT                  files whose name begins with TEXT (case-sensitive)\n",
         kSearchHelp, true, Search},
        {"find", kFindUsage, kFindHelp, true, FindEntries},
        {"ls", kLsUsage, kLsHelp, true, ListFolder},
        {"export", kExportUsage, kExportHelp, true, ExportEntries},
        {"duplicates", kDuplicatesUsage, kDuplicatesHelp, true, ListDuplicates},
        {"disks", "  disks [--header]             the catalogued disks\n", kDisksHelp, true, Disks},
        {"delete", "  delete TITLE                 remove a disk and its files\n", nullptr, true,
         Delete},
        {"boxes", "  boxes [add NAME|remove NAME] list or manage the storage boxes\n", nullptr,
         true, Boxes},
        {"label",
         "  label TITLE --output FILE.pdf|FILE.png|--print   a disk's label (zenolt label "
         "--help)\n",
         kLabelHelp, true, Label},
        {"layout",
         "  layout compile SRC.json OUT.qr2 | layout dump IN.qr2   label layouts and their "
         "source\n",
         kLabelHelp, false, Layout},
        {"layouts", "  layouts                      the installed label layouts\n", kLabelHelp,
         true, Layouts},
    };
    return commands;
}

std::string UsageText() {
    std::string text = kUsageHead;
    for (const Command& command : Commands()) text += command.usage;
    return text + kUsageTail;
}

CommandEnvironment ProcessEnvironment() {
    CommandEnvironment environment;
    // Counts as a terminal only when both stdin and stderr are ttys, since prompts read stdin and
    // status lines go to stderr.
    environment.terminal = isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1;
    return environment;
}

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return RunCommandLine(args, out, err, ProcessEnvironment());
}

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const CommandEnvironment& environment) {
    // Declared outside the try so that the usage error handler can print the command's help.
    const Command* command = nullptr;
    try {
        // Program-wide options come before the command; --install-dir may also follow it.
        std::optional<std::string> install_dir;
        bool wait = true;
        size_t i = 0;
        // The loop stops at the first argument that is none of these options; that argument is
        // taken as the command name.
        for (std::string value; i < args.size(); ++i) {
            const std::string& arg = args[i];
            if (arg == "--help" || arg == "-h") {
                out << UsageText();
                return kExitOk;
            }
            if (arg == "--version") {
                out << "zenolt " << ZENOLT_VERSION << "\n";
                return kExitOk;
            }
            if (arg == "--no-wait") {
                wait = false;
                continue;
            }
            if (!TakeValue(args, &i, "--install-dir", &value)) break;
            if (value.empty()) throw UsageError{"--install-dir needs a directory"};
            // "zenolt --install-dir disks": the command was taken for the directory.
            if (i + 1 == args.size() && FindCommand(value) != nullptr) {
                throw UsageError{"--install-dir needs a value"};
            }
            install_dir = value;
        }
        // No command at all prints the usage on stderr and exits with 2.
        if (i >= args.size()) {
            err << UsageText();
            return kExitUsage;
        }
        const std::string& name = args[i];
        command = FindCommand(name);
        std::vector<std::string> rest;
        for (size_t k = i + 1; k < args.size(); ++k) {
            std::string value;
            // --help anywhere after the name wins over everything else, even for an unknown
            // command, which gets the general usage.
            if (args[k] == "--help") {
                out << (command != nullptr && command->help != nullptr ? command->help
                                                                       : UsageText());
                return kExitOk;
            }
            if (args[k] == "--no-wait") {
                wait = false;
            } else if (TakeValue(args, &k, "--install-dir", &value)) {
                install_dir = value;
            } else {
                rest.push_back(args[k]);
            }
        }
        // Checked only after the arguments, so "zenolt foo --help" prints the usage and exits with
        // 0.
        if (command == nullptr) {
            err << "zenolt: unknown command or option '" << name << "'\n"
                << "Try 'zenolt --help' for more information.\n";
            return kExitUsage;
        }
        std::optional<Settings> settings;
        // Settings are opened only for commands that use them, so layout runs without a settings
        // file.
        if (command->uses_settings) settings.emplace(Settings::DefaultPath());
        CommandContext context{std::move(rest),
                               out,
                               err,
                               environment,
                               install_dir,
                               settings ? &*settings : nullptr,
                               name,
                               wait};
        return command->run(context);
    } catch (const UsageError& e) {
        err << "zenolt: " << e.message << "\n";
        // A usage error shows the command's own help when it has one, and otherwise a pointer to
        // --help.
        if (command != nullptr && command->help != nullptr) {
            err << command->help;
        } else {
            err << "Try 'zenolt --help' for more information.\n";
        }
        return kExitUsage;
    } catch (const std::exception& e) {
        err << "zenolt: " << e.what() << "\n";
        return kExitFailure;
    }
}

}  // namespace zenolt
