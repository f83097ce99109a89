#pragma once
// What a disk's label is rendered from, for Print, Preview and `zenolt label`: the catalogue's
// Disks and Files restricted to one disk, as the renderer's data sets. The catalogue is open for
// reading as long as this object lives; when it goes the catalogue is closed, so no lock outlives
// the rendering.

#include <optional>
#include <string_view>

#include "labels/DataSetRegistry.h"
#include "labels/WorkAreaDataSet.h"
#include "platform/Drives.h"
#include "store/Catalogue.h"

namespace zenolt {

class DiskLabelData {
public:
    // Opens the catalogue and selects the disk (title compared as stored); throws ZenoltError
    // when the catalogue cannot be read.
    DiskLabelData(Catalogue& data, std::string_view title);
    DiskLabelData(const DiskLabelData&) = delete;
    DiskLabelData& operator=(const DiskLabelData&) = delete;

    // False when no disk is stored under the title: the label would be empty.
    bool DiskFound() const { return found_; }
    // The kind the disk was catalogued as; none when it is not found or its number is unknown.
    std::optional<DriveKind> StoredKind() const { return kind_; }

    const labels::DataSetRegistry& DataSets() const { return sets_; }
    // The open catalogue (its counts, say) while the label is rendered.
    const CatalogueReader& Reader() const { return catalogue_; }

private:
    CatalogueReader catalogue_;
    labels::WorkAreaDataSet disks_;
    labels::WorkAreaDataSet files_;
    labels::DataSetRegistry sets_;
    bool found_ = false;
    std::optional<DriveKind> kind_;
};

}  // namespace zenolt
