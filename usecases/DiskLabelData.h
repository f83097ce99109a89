#pragma once
// What a disk's label is rendered from, for Print, Preview and `zenolt label`: the catalogue's
// Disks and Files restricted to one disk, as the renderer's data sets. The selection lasts as
// long as this object; when it goes the selection is lifted and the catalogue closed, so no lock
// outlives the rendering.

#include <string_view>

#include "labels/DataSetRegistry.h"
#include "labels/WorkAreaDataSet.h"
#include "store/Catalogue.h"

namespace zenolt {

class DiskLabelData {
public:
    // Selects the disk (title compared as stored); throws ZenoltError as SelectDisk does.
    DiskLabelData(TDataModule1& data, std::string_view title);
    DiskLabelData(const DiskLabelData&) = delete;
    DiskLabelData& operator=(const DiskLabelData&) = delete;

    // False when no disk is stored under the title: the label would be empty.
    bool DiskFound();

    const labels::DataSetRegistry& DataSets() const { return sets_; }

private:
    TDataModule1& data_;
    std::string title_;
    DiskSelection selection_;
    labels::WorkAreaDataSet disks_;
    labels::WorkAreaDataSet files_;
    labels::DataSetRegistry sets_;
};

}  // namespace zenolt
