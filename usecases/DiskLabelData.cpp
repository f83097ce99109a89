#include "usecases/DiskLabelData.h"

namespace zenolt {

DiskLabelData::DiskLabelData(TDataModule1& data, std::string_view title)
    : data_(data),
      title_(title),
      selection_(data, title),
      disks_(data.DiskArea),
      files_(data.FileArea) {
    sets_.Add(&disks_);
    sets_.Add(&files_);
}

bool DiskLabelData::DiskFound() { return data_.FindDisk(title_); }

}  // namespace zenolt
