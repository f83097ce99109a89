/*
 * Connects the settings store to the program's folders and options. It derives the install's
 * labels, data and icons paths, reads the [Defaults] and [Radio] values and queues writes to them,
 * correcting bad input, and maps drive kinds to per-kind choices. It also fills a new install
 * directory from a process-wide registry of default files: AddDefaultFiles feeds the registry and
 * FillInstallDir writes its files out.
 */
#include "app/SettingsDirs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace zenolt {
namespace {

std::vector<DefaultFile>& Registry() {
    // A function-local static is built on first use, so registrations made before main still find
    // it.
    static std::vector<DefaultFile> files;
    return files;
}

Status WriteNewFile(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    // Parent folders are created first with their errors ignored; if that failed, the open below
    // reports it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return Status::Ok();  // never overwritten
        return Status::IoError(path + ": " + std::strerror(errno));
    }
    const bool ok = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    // A short write or a failed close is reported as a write failure.
    if (close(fd) != 0 || !ok) return Status::IoError(path + ": write failed");
    return Status::Ok();
}

}  // namespace

ProgramDirs DeriveProgramDirs(const std::string& install) {
    // Every derived folder ends in a slash, so callers can append file names directly.
    return {install, install + "/labels/", install + "/data/", install + "/icons/"};
}

ProgramDirs ReadProgramDirs(const Settings& settings) {
    return DeriveProgramDirs(
        settings.ReadString(kDefaultsSection, kInstallValue, DefaultInstallDir()));
}

ModernArchiveLimits ReadArchiveLimits(const Settings& settings) {
    int mib = settings.ReadInteger(kDefaultsSection, kCompressedArchiveLimitValue,
                                   kDefaultCompressedArchiveLimitMiB);
    // A negative setting falls back to the default, and the MiB count is then shifted into bytes:
    // 64 becomes 67108864.
    if (mib < 0) mib = kDefaultCompressedArchiveLimitMiB;
    ModernArchiveLimits limits;
    limits.compressed_limit = uint64_t(mib) << 20;
    return limits;
}

ShellOptions ReadShellOptions(const Settings& settings) {
    ShellOptions options;
    options.auto_hide = settings.ReadBool(kRadioSection, kAutoHideValue, false);
    options.catalog_arch = settings.ReadBool(kRadioSection, kCatalogArchValue, true);
    // Out-of-range numbers are clamped to the nearest end of the range from kNone to
    // kSubdirectoriesOnly instead of being rejected.
    options.files_to_cat = FilesToCatalog(
        std::clamp(settings.ReadInteger(kRadioSection, kFilesToCatValue, 0),
                   int(FilesToCatalog::kNone), int(FilesToCatalog::kSubdirectoriesOnly)));
    options.write_label = settings.ReadBool(kRadioSection, kWriteLabelValue, false);
    return options;
}

void WriteShellOptions(Settings& settings, const ShellOptions& options, int default_box) {
    settings.WriteBool(kRadioSection, kAutoHideValue, options.auto_hide);
    settings.WriteBool(kRadioSection, kCatalogArchValue, options.catalog_arch);
    settings.WriteBool(kRadioSection, kWriteLabelValue, options.write_label);
    settings.WriteInteger(kRadioSection, kFilesToCatValue, int(options.files_to_cat));
    // These calls only queue writes; nothing reaches the file until the store is flushed.
    settings.WriteInteger(kDefaultsSection, kDefaultBoxValue, default_box);
}

bool SubdirectoriesOnly(FilesToCatalog files_to_cat, DriveKind disk_kind) {
    switch (files_to_cat) {
        case FilesToCatalog::kAutomatic:
            // Automatic catalogues only subdirectories, except on floppies.
            return disk_kind != dkFloppy;
        case FilesToCatalog::kFilesAndSubdirectories:
            return false;
        default:  // Subdirectories Only, or no item chosen
            return true;
    }
}

bool ShouldWriteTitle(bool write_label, DriveKind disk_kind) {
    return write_label && disk_kind != dkCDRom;
}

const char* LabelValueName(DriveKind disk_kind) {
    switch (disk_kind) {
        case dkFloppy:
            return "FloppyLabel";
        case dkCDRom:
            return "CDRomLabel";
        default:
            return "ZipLabel";
    }
}

int LabelDefaultAtSelection(DriveKind disk_kind) {
    // Floppies get 0 both at selection and after printing, while CD-ROMs and other kinds each get
    // a different value at each point.
    return disk_kind == dkFloppy ? 0 : disk_kind == dkCDRom ? 7 : 9;
}

int LabelDefaultAfterPrint(DriveKind disk_kind) {
    return disk_kind == dkFloppy ? 0 : disk_kind == dkCDRom ? 8 : 10;
}

void AddDefaultFiles(std::vector<DefaultFile> files) {
    for (DefaultFile& file : files) Registry().push_back(std::move(file));
}

const std::vector<DefaultFile>& RegisteredDefaultFiles() { return Registry(); }

Status FillInstallDir(const std::string& install, const std::vector<DefaultFile>& files,
                      const TableCreator& create_tables) {
    if (install.empty()) return Status::InvalidArgument("no install directory");
    // Each folder on its own: one that cannot be made does not keep the others from being made,
    // and every failure is named.
    std::string failures;
    const auto fill = [&](const std::string& folder) -> Status {
        const std::string dir = install + "/" + folder;
        std::error_code ec;
        // A folder that already exists is skipped entirely: none of its files are written, and for
        // data the tables are not created.
        if (std::filesystem::exists(dir, ec)) return Status::Ok();
        std::filesystem::create_directories(dir, ec);
        if (ec) return Status::IoError("Failed to create " + dir + ": " + ec.message());
        const std::string prefix = folder + "/";
        for (const DefaultFile& file : files) {
            // Only files under this folder are written, matched by the prefix folder plus "/".
            if (file.relative_path.rfind(prefix, 0) != 0) continue;
            // Names from the program itself, but never let one climb out of the folder.
            if (("/" + file.relative_path + "/").find("/../") != std::string::npos) continue;
            const Status status = WriteNewFile(install + "/" + file.relative_path, file.bytes);
            // The first file that fails ends this folder, but the later folders are still tried.
            if (!status.ok()) return status;
        }
        // Tables are created only in a newly made data folder, and only when a creator was given.
        if (folder == "data" && create_tables) return create_tables(dir + "/");
        return Status::Ok();
    };
    for (const char* folder : {"labels", "icons", "data"}) {
        const Status status = fill(folder);
        // Failures from all three folders are joined by newlines into one error.
        if (!status.ok()) failures += (failures.empty() ? "" : "\n") + status.message();
    }
    return failures.empty() ? Status::Ok() : Status::IoError(failures);
}

}  // namespace zenolt
