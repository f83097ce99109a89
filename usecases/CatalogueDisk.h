#pragma once
// Catalogue-or-update: the step before every label (Print and Preview in the window) and the
// whole of `zenolt catalog`. A title equal to the last one catalogued in this run only gets its
// description stored again (comment, box, memo, label icon); any other title is catalogued by a
// disk scan, which asks before it overwrites a stored disk.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/SettingsDirs.h"
#include "catalog/DiskScan.h"
#include "platform/Clock.h"
#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "platform/MessageService.h"

namespace zenolt {

class TDataModule1;
class TIcon;

struct CatalogueInput {
    std::string root;  // the mounted root with a trailing "/"
    std::string title;
    std::string comment;  // the placeholder "Disk Comments" is stored empty
    std::string box;
    std::string memo;
    const TIcon* icon = nullptr;  // the label icon; null: none
    FilesToCatalog files_to_cat = FilesToCatalog::kAutomatic;
    bool write_title = false;  // the "Write Label" choice; never on a CD-ROM
    bool include_archives = true;
    DriveKind disk_kind = dkZip;
    ModernArchiveLimits archive_limits;  // see ReadArchiveLimits
    std::optional<int64_t> free_space;   // empty: the drive service's figure (a disk image: 0)
};

// The overwrite question ("Disk Title Exists, Overwrite?"); true overwrites the stored disk.
using OverwriteQuestion =
    std::function<bool(const std::string& caption, const std::string& question)>;

struct CatalogueServices {
    MessageService& messages;  // the scan's messages (a title file that cannot be written)
    OverwriteQuestion ask_overwrite;
    DriveService& drives;
    Clock& clock = DefaultClock();
    ScanObserver observer;  // progress during the walk; may be empty
    // What the walk reads; null: the operating system's (a disk image: ImageFileSystem).
    FileSystem* file_system = nullptr;
};

enum class CatalogueOutcome {
    kCatalogued,          // the disk's records were stored
    kKept,                // the title was stored and the question was answered No
    kDescriptionUpdated,  // the title was the last catalogued: only its description was stored
};

struct CatalogueReport {
    CatalogueOutcome outcome = CatalogueOutcome::kCatalogued;
    uint32_t entries = 0;       // records stored by the scan
    bool folders_only = false;  // files were not listed: every entry is a folder
};

// last_catalogued: the window's LastCataloguedTitle, set to the title when the disk is
// catalogued (a kept disk leaves it, so the next Print asks again); null always catalogues.
// Throws ZenoltError as the scan and the catalogue do.
CatalogueReport CatalogueOrUpdate(TDataModule1& data, const CatalogueInput& input,
                                  const CatalogueServices& services,
                                  std::string* last_catalogued = nullptr);

}  // namespace zenolt
