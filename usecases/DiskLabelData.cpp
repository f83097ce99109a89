#include "usecases/DiskLabelData.h"

namespace zenolt {

DiskLabelData::DiskLabelData(Catalogue& data, std::string_view title)
    : catalogue_(data.Read()),
      disks_(catalogue_.DiskRecords(title)),
      files_(catalogue_.DiskFiles(title)) {
    // The label's own view: a disk whose record is marked as deleted is not there.
    found_ = !catalogue_.DiskRecords(title).Eof();
    sets_.Add(&disks_);
    sets_.Add(&files_);
}

}  // namespace zenolt
