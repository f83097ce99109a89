#pragma once
// What the settings govern at start-up: the program's directories derived from "Install", the
// option values of [Radio], the label choice per drive kind, and the first-start filling of a
// new install directory.

#include <functional>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "catalog/archive/LibArchiveReader.h"
#include "platform/Drives.h"
#include "platform/InstallDir.h"
#include "platform/Status.h"

namespace zenolt {

// Value names.
inline constexpr const char* kInstallValue = "Install";
inline constexpr const char* kDefaultBoxValue = "DefaultBox";
inline constexpr const char* kAutoHideValue = "AutoHide";
inline constexpr const char* kCatalogArchValue = "CatalogArch";
inline constexpr const char* kFilesToCatValue = "FilesToCat";
inline constexpr const char* kWriteLabelValue = "WriteLabel";
// [Defaults]: a notification when a disk is mounted while the program runs; on unless "0".
inline constexpr const char* kAnnounceDisksValue = "AnnounceDisks";
// [Defaults]: compressed tar files (.tar.gz, .tgz, .tar.xz ...) larger than this many MiB are
// not listed, as each must be decompressed whole to reach its headers. Default 64; 0 lists
// none; other formats read only their headers and have no such limit.
inline constexpr const char* kCompressedArchiveLimitValue = "CompressedArchiveLimit";
inline constexpr int kDefaultCompressedArchiveLimitMiB = 64;
inline constexpr const char* kLabelOffsetValue = "LabelOffset";  // [Defaults] "X,Y" in mm

// Joined by plain concatenation, never normalised: an "Install" ending in "/" gives "//".
struct ProgramDirs {
    std::string install;  // InstallDir
    std::string labels;   // InstallDir + "/labels/"
    std::string data;     // InstallDir + "/data/"
    std::string icons;    // InstallDir + "/icons/"
};
ProgramDirs DeriveProgramDirs(const std::string& install);

// The bounds for archives read through libarchive, with "CompressedArchiveLimit" applied (a
// negative value reads as the default).
ModernArchiveLimits ReadArchiveLimits(const Settings& settings);

// "Install" as stored, or DefaultInstallDir().
ProgramDirs ReadProgramDirs(const Settings& settings);

// "Files to Catalog", stored (and shown by the radio group) as its number; kNone: no item chosen.
enum class FilesToCatalog : int {
    kNone = -1,
    kAutomatic = 0,
    kFilesAndSubdirectories = 1,
    kSubdirectoriesOnly = 2,
};

struct ShellOptions {
    bool auto_hide = false;
    bool catalog_arch = true;
    FilesToCatalog files_to_cat = FilesToCatalog::kAutomatic;
    bool write_label = false;
};

// Reads the four [Radio] values in the program's order, with their defaults; FilesToCat below -1
// becomes -1, above 2 becomes 2.
ShellOptions ReadShellOptions(const Settings& settings);

// What the main window writes when it closes: the options, then "DefaultBox" (-1 for none).
void WriteShellOptions(Settings& settings, const ShellOptions& options, int default_box);

// The scan's "subdirectories only" flag for a choice of "Files to Catalog" and a disk kind.
bool SubdirectoriesOnly(FilesToCatalog files_to_cat, DriveKind disk_kind);
// The title file is written when asked and the disk is not a CD-ROM.
bool ShouldWriteTitle(bool write_label, DriveKind disk_kind);

// The label layout index stored per drive kind: "FloppyLabel", "ZipLabel", "CDRomLabel".
const char* LabelValueName(DriveKind disk_kind);
// Its default at drive selection (0, 9, 7) and in the comparison after a print (0, 10, 8).
int LabelDefaultAtSelection(DriveKind disk_kind);
int LabelDefaultAfterPrint(DriveKind disk_kind);

// A file the program carries for a new install directory.
struct DefaultFile {
    std::string relative_path;  // "labels/Floppy.qr2", "icons/Disk.ico"
    std::string bytes;
};

// Registry of built-in files: the label and icon parts add theirs at start-up.
void AddDefaultFiles(std::vector<DefaultFile> files);
const std::vector<DefaultFile>& RegisteredDefaultFiles();

// Creates the empty catalogue tables in the given data directory.
using TableCreator = std::function<Status(const std::string& data_dir)>;

// For each of labels/, icons/ and data/ that is missing below install: creates it (and install
// itself) and fills it: the files of that folder from files, and for data/ the empty tables
// through create_tables. An existing folder is left alone and no file is ever overwritten. A
// folder that fails does not stop the others; the error names each failure, one to a line.
Status FillInstallDir(const std::string& install, const std::vector<DefaultFile>& files,
                      const TableCreator& create_tables);

}  // namespace zenolt
