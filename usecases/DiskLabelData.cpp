#include "usecases/DiskLabelData.h"

namespace zenolt {

DiskLabelData::DiskLabelData(Catalogue& data, std::string_view title)
    : catalogue_(data.Read()),
      disks_(catalogue_.DiskRecords(title)),
      files_(catalogue_.DiskFiles(title)) {
    // The label's own view: a disk whose record is marked as deleted is not there.
    found_ = !catalogue_.DiskRecords(title).Eof();
    if (found_) {
        disks_.First();
        const std::string type = disks_.Text("DISKTYPE");
        if (type == "0") kind_ = dkFloppy;
        if (type == "1") kind_ = dkZip;
        if (type == "2") kind_ = dkCDRom;
    }
    sets_.Add(&disks_);
    sets_.Add(&files_);
}

}  // namespace zenolt
