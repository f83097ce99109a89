#include "app/CommandLine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/Settings.h"
#include "app/SettingsDirs.h"
#include "catalog/DiskScan.h"
#include "icons/IconExtractor.h"
#include "icons/TIcon.h"
#include "platform/Clock.h"
#include "platform/LinuxDriveService.h"
#include "platform/Text.h"
#include "store/Catalogue.h"
#include "zenolt_config.h"

namespace zenolt {
namespace {

constexpr const char* kUsage =
    "Usage: zenolt [OPTION]... COMMAND [ARGUMENT]...\n"
    "Catalogues removable disks and prints their labels.\n"
    "\n"
    "Commands:\n"
    "  catalog ROOT --title TITLE   catalogue the disk mounted at ROOT\n"
    "      --kind floppy|zip|cdrom  disk kind (default zip)\n"
    "      --box NAME               storage box\n"
    "      --comment TEXT           disk comment\n"
    "      --memo TEXT              free text kept with the disk\n"
    "      --icon FILE[#N]          label icon: an .ico file, or icon N (from 0) of a program\n"
    "                               or library (default 0)\n"
    "      --files auto|all|dirs    what to record (default: the \"Files to Catalog\" setting)\n"
    "      --archives, --no-archives      list archive contents (default: the setting)\n"
    "      --write-title, --no-write-title  write the title file (default: the setting)\n"
    "      --yes, --no              overwrite, or keep, a disk already stored under TITLE\n"
    "  search TEXT                  files whose name begins with TEXT (case-sensitive)\n"
    "  disks                        the catalogued disks\n"
    "  delete TITLE                 remove a disk and its files\n"
    "  boxes [add NAME|remove NAME] list or manage the storage boxes\n"
    "  label TITLE --output FILE.pdf|FILE.png   render a disk's label (zenolt label --help)\n"
    "  layout compile SRC.json OUT.qr2 | layout dump IN.qr2   label layouts and their source\n"
    "\n"
    "Without a command zenolt starts in the notification area; --drive DIR[:floppy|zip|cdrom]\n"
    "(repeatable) adds a directory to its Drive menu.\n"
    "\n"
    "Options:\n"
    "  --install-dir DIR  use DIR instead of the \"Install\" setting\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Exit status: 0 success, 1 failure, 2 usage error.\n";

struct UsageError {
    std::string message;
};

// Options of one command: names that take a value, names that do not.
struct Parsed {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    std::vector<std::string> flags;  // in the order given

    bool Has(const std::string& flag) const {
        for (const std::string& f : flags) {
            if (f == flag) return true;
        }
        return false;
    }
    std::optional<std::string> Value(const std::string& name) const {
        const auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
};

Parsed Parse(const std::vector<std::string>& args, size_t first,
             const std::vector<std::string>& value_options,
             const std::vector<std::string>& flag_options) {
    Parsed parsed;
    bool options_done = false;
    for (size_t i = first; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options_done || arg.size() < 2 || arg.rfind("--", 0) != 0) {
            parsed.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        std::string name = arg, value;
        bool has_value = false;
        const size_t equals = arg.find('=');
        if (equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            has_value = true;
        }
        bool known = false;
        for (const std::string& option : value_options) {
            if (option != name) continue;
            known = true;
            if (!has_value) {
                if (i + 1 >= args.size()) throw UsageError{name + " needs a value"};
                value = args[++i];
            }
            parsed.values[name] = value;
        }
        for (const std::string& flag : flag_options) {
            if (flag != name) continue;
            known = true;
            if (has_value) throw UsageError{name + " takes no value"};
            parsed.flags.push_back(name);
        }
        if (!known) throw UsageError{"unknown option '" + name + "'"};
    }
    return parsed;
}

std::string DateText(const DbfDate& date) {
    if (date.IsEmpty()) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// Messages and questions of a command-line run.
class ConsoleMessages : public MessageService {
public:
    ConsoleMessages(std::ostream& err, std::istream& in, bool terminal, std::optional<bool> answer)
        : err_(err), in_(in), terminal_(terminal), answer_(answer) {}

    void ShowMessage(const std::string&, const std::string& text, MessageKind) override {
        err_ << "zenolt: " << text << "\n";
    }

    bool Confirm(const std::string&, const std::string& text) override {
        if (answer_) return *answer_;
        if (!terminal_) throw ZenoltError(Status::InvalidArgument(text));
        err_ << text << " [y/N] " << std::flush;
        std::string line;
        if (!std::getline(in_, line)) return false;
        return line == "y" || line == "Y" || line == "yes" || line == "Yes" || line == "YES";
    }

private:
    std::ostream& err_;
    std::istream& in_;
    bool terminal_;
    std::optional<bool> answer_;
};

// Everything a command works with.
struct Run {
    std::ostream& out;
    std::ostream& err;
    const CommandEnvironment& env;
    ProgramDirs dirs;
    ShellOptions options;
    TDataModule1 data;

    // Opens the catalogue of the install directory, filling a new one first.
    void Prepare() {
        ThrowIfError(FillInstallDir(dirs.install, RegisteredDefaultFiles(),
                                    &TDataModule1::CreateEmptyTables));
        data.SetPathParameter(dirs.data);
    }
};

// --icon FILE[#N]. An icon file is taken byte for byte, as before; a program or library (told by
// its "MZ" start), or any file given with #N, yields its icon N through the icon readers. "#"
// followed by anything but digits belongs to the file name.
TIcon LabelIcon(const std::string& arg) {
    std::string path = arg;
    std::optional<int> index;
    const size_t hash = arg.rfind('#');
    if (hash != std::string::npos && hash + 1 < arg.size() &&
        arg.find_first_not_of("0123456789", hash + 1) == std::string::npos) {
        if (arg.size() - hash - 1 > 9) throw UsageError{"--icon FILE#N: N is too large"};
        index = std::stoi(arg.substr(hash + 1));
        path = arg.substr(0, hash);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ZenoltError(Status::NotFound(path + ": cannot be read"));
    char head[2] = {};
    in.read(head, 2);
    const bool program = in.gcount() == 2 && head[0] == 'M' && head[1] == 'Z';
    if (!index && !program) {
        in.clear();  // a file shorter than two bytes ended the read
        in.seekg(0);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return TIcon::FromFileBytes(std::move(bytes));
    }
    const int n = index.value_or(0);
    std::optional<TIcon> icon = ExtractIcon(path, n);
    if (!icon) throw ZenoltError(Status::NotFound(path + ": has no icon " + std::to_string(n)));
    return *icon;
}

int Catalog(Run& run, const std::vector<std::string>& args, size_t first) {
    const Parsed p = Parse(
        args, first, {"--title", "--kind", "--box", "--comment", "--memo", "--files", "--icon"},
        {"--archives", "--no-archives", "--write-title", "--no-write-title", "--yes", "--no"});
    if (p.positional.size() != 1) throw UsageError{"catalog needs exactly one ROOT directory"};
    const std::optional<std::string> title = p.Value("--title");
    if (!title || title->empty()) throw UsageError{"catalog needs --title TITLE"};
    if (p.Has("--yes") && p.Has("--no")) throw UsageError{"--yes and --no exclude each other"};

    int kind = dkZip;
    if (const auto k = p.Value("--kind")) {
        if (*k == "floppy")
            kind = dkFloppy;
        else if (*k == "zip")
            kind = dkZip;
        else if (*k == "cdrom")
            kind = dkCDRom;
        else
            throw UsageError{"--kind must be floppy, zip or cdrom"};
    }
    int files = run.options.files_to_cat;
    if (const auto f = p.Value("--files")) {
        if (*f == "auto")
            files = kFilesAutomatic;
        else if (*f == "all")
            files = kFilesAndSubdirectories;
        else if (*f == "dirs")
            files = kSubdirectoriesOnly;
        else
            throw UsageError{"--files must be auto, all or dirs"};
    }
    bool archives = run.options.catalog_arch;
    bool write_title = run.options.write_label;
    for (const std::string& flag : p.flags) {  // the last one given counts
        if (flag == "--archives") archives = true;
        if (flag == "--no-archives") archives = false;
        if (flag == "--write-title") write_title = true;
        if (flag == "--no-write-title") write_title = false;
    }

    std::string root = p.positional[0];
    struct stat st;
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        throw ZenoltError(Status::NotFound(root + ": not a directory"));
    }
    if (root.back() != '/') root += '/';

    std::optional<TIcon> icon;
    if (const auto icon_arg = p.Value("--icon")) icon = LabelIcon(*icon_arg);

    CatalogueRequest request;
    request.root = root;
    request.title = *title;
    request.comment = p.Value("--comment").value_or("");
    request.box = p.Value("--box").value_or("");
    request.memo = p.Value("--memo").value_or("");
    request.icon = icon ? &*icon : nullptr;
    request.subdirs_only = SubdirectoriesOnly(files, kind);
    request.write_title = ShouldWriteTitle(write_title, kind);
    request.include_archives = archives;
    request.disk_kind = kind;

    std::optional<bool> answer;
    if (p.Has("--yes")) answer = true;
    if (p.Has("--no")) answer = false;
    std::istream& in = run.env.in != nullptr ? *run.env.in : std::cin;
    ConsoleMessages messages(run.err, in, run.env.terminal, answer);
    LinuxDriveService system_drives;
    DriveService& drives = run.env.drives != nullptr ? *run.env.drives : system_drives;
    Clock& clock = run.env.clock != nullptr ? *run.env.clock : DefaultClock();

    run.Prepare();
    TDiskScan scan(run.data, messages, drives, clock);
    bool progress_shown = false;
    if (run.env.terminal) {
        scan.SetObserver([&](const ScanProgress& progress) {
            std::string dir = progress.dir;
            if (CountUtf8Chars(dir) > 50) dir = "..." + dir.substr(dir.size() - 47);
            run.err << "\r\033[K" << progress.entries << " entries  " << dir << std::flush;
            progress_shown = true;
        });
    }
    const CatalogueResult result = scan.CatalogueDisk(request);
    if (progress_shown) run.err << "\n";
    if (result == CatalogueResult::kKept) {
        run.out << "Kept the stored disk \"" << *title << "\"\n";
        return kExitOk;
    }
    run.out << "Catalogued \"" << *title << "\": " << scan.RecordCounter() << " entries\n";
    return kExitOk;
}

int Search(Run& run, const std::vector<std::string>& args, size_t first) {
    const Parsed p = Parse(args, first, {}, {});
    if (p.positional.size() != 1) throw UsageError{"search needs exactly one TEXT"};
    run.Prepare();
    TDataModule1& data = run.data;
    data.OpenCatalogue(CatalogueAccess::kRead);
    try {
        data.FindFilesByName(p.positional[0]);
        TWorkArea& f = data.FileArea;
        ThrowIfError(f.GoTop());
        while (!f.Eof()) {
            run.out << f.GetString("FILENAME") << '\t' << f.GetString("DISKNAME") << '\t'
                    << f.GetString("BOXNAME") << '\t' << f.GetString("SUBDIRECTO") << '\t'
                    << (f.IsBlank("SIZE") ? std::string() : std::to_string(f.GetInt64("SIZE")))
                    << '\t' << DateText(f.GetDate("DATETIME")) << '\t' << f.GetString("COMMENTS")
                    << '\n';
            ThrowIfError(f.Skip());
        }
        data.ClearFileSearch();
    } catch (...) {
        data.CloseCatalogue();
        throw;
    }
    data.CloseCatalogue();
    return kExitOk;
}

int Disks(Run& run, const std::vector<std::string>& args, size_t first) {
    const Parsed p = Parse(args, first, {}, {});
    if (!p.positional.empty()) throw UsageError{"disks takes no argument"};
    run.Prepare();
    TDataModule1& data = run.data;
    const std::vector<DiskSummary> disks = data.ListDisks();
    std::map<std::string, uint64_t> counts;
    data.OpenCatalogue(CatalogueAccess::kRead);
    try {
        TWorkArea& f = data.FileArea;
        f.SetHideDeleted(true);
        ThrowIfError(f.SetOrder(""));
        ThrowIfError(f.GoTop());
        while (!f.Eof()) {
            ++counts[f.GetString("DISKNAME")];
            ThrowIfError(f.Skip());
        }
    } catch (...) {
        data.CloseCatalogue();
        throw;
    }
    data.CloseCatalogue();
    for (const DiskSummary& disk : disks) {
        run.out << disk.diskname << '\t' << disk.boxname << '\t' << disk.disktype << '\t'
                << DateText(disk.entrydate) << '\t' << counts[disk.diskname] << '\n';
    }
    return kExitOk;
}

int Delete(Run& run, const std::vector<std::string>& args, size_t first) {
    const Parsed p = Parse(args, first, {}, {});
    if (p.positional.size() != 1) throw UsageError{"delete needs exactly one TITLE"};
    const std::string& title = p.positional[0];
    run.Prepare();
    run.data.OpenCatalogue(CatalogueAccess::kRead);
    const bool exists = run.data.FindDisk(title);
    run.data.CloseCatalogue();
    if (!exists) throw ZenoltError(Status::NotFound("No disk titled \"" + title + "\""));
    run.data.DeleteDisk(title);
    return kExitOk;
}

int Boxes(Run& run, const std::vector<std::string>& args, size_t first) {
    const Parsed p = Parse(args, first, {}, {});
    run.Prepare();
    if (p.positional.empty()) {
        for (const std::string& box : run.data.ListBoxes()) run.out << box << '\n';
        return kExitOk;
    }
    if (p.positional.size() != 2 || (p.positional[0] != "add" && p.positional[0] != "remove")) {
        throw UsageError{"boxes takes 'add NAME' or 'remove NAME'"};
    }
    const std::string& name = p.positional[1];
    if (std::string(TrimTrailingBlanks(name)).empty()) throw UsageError{"a box needs a name"};
    if (p.positional[0] == "add") {
        run.data.AddBox(name);
    } else if (!run.data.RemoveBox(name)) {
        throw ZenoltError(Status::NotFound("No storage box named \"" + name + "\""));
    }
    return kExitOk;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandEnvironment environment;
    environment.terminal = isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1;
    return RunCommandLine(args, out, err, environment);
}

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const CommandEnvironment& environment) {
    try {
        // Program-wide options come before the command.
        std::optional<std::string> install_dir;
        size_t i = 0;
        for (; i < args.size(); ++i) {
            const std::string& arg = args[i];
            if (arg == "--help" || arg == "-h") {
                out << kUsage;
                return kExitOk;
            }
            if (arg == "--version") {
                out << "zenolt " << ZENOLT_VERSION << "\n";
                return kExitOk;
            }
            if (arg == "--install-dir" || arg.rfind("--install-dir=", 0) == 0) {
                if (arg.size() > 13) {
                    install_dir = arg.substr(14);
                } else if (i + 1 < args.size()) {
                    install_dir = args[++i];
                } else {
                    throw UsageError{"--install-dir needs a value"};
                }
                if (install_dir->empty()) throw UsageError{"--install-dir needs a directory"};
                continue;
            }
            break;
        }
        if (i >= args.size()) {
            err << kUsage;
            return kExitUsage;
        }
        const std::string& command = args[i];
        // --install-dir may also follow the command.
        std::vector<std::string> rest(args.begin(), args.begin() + long(i) + 1);
        for (size_t k = i + 1; k < args.size(); ++k) {
            if (args[k] == "--install-dir" && k + 1 < args.size()) {
                install_dir = args[++k];
            } else if (args[k].rfind("--install-dir=", 0) == 0) {
                install_dir = args[k].substr(14);
            } else if (args[k] == "--help") {
                out << kUsage;
                return kExitOk;
            } else {
                rest.push_back(args[k]);
            }
        }
        using Command = int (*)(Run&, const std::vector<std::string>&, size_t);
        const std::map<std::string, Command> commands = {
            {"catalog", Catalog}, {"search", Search}, {"disks", Disks},
            {"delete", Delete},   {"boxes", Boxes},
        };
        const auto found = commands.find(command);
        if (found == commands.end()) {
            err << "zenolt: unknown command or option '" << command << "'\n"
                << "Try 'zenolt --help' for more information.\n";
            return kExitUsage;
        }
        Settings settings(Settings::DefaultPath());
        Run run{out, err, environment, {}, ReadShellOptions(settings), {}};
        run.dirs = install_dir ? DeriveProgramDirs(*install_dir) : ReadProgramDirs(settings);
        return found->second(run, rest, i + 1);
    } catch (const UsageError& e) {
        err << "zenolt: " << e.message << "\n"
            << "Try 'zenolt --help' for more information.\n";
        return kExitUsage;
    } catch (const std::exception& e) {
        err << "zenolt: " << e.what() << "\n";
        return kExitFailure;
    }
}

}  // namespace zenolt
