/*
 * Each hook calls the base walker's version first, so its handler still fires, then records the
 * path in its list when that list is switched on.
 */
#include "catalog/FileIterator.h"

namespace zenolt {

void TFileIterator::SetUseFileList(bool on) {
    use_file_list_ = on;
    // Swapping with an empty vector releases the storage, where clear would keep it.
    if (!on) std::vector<std::string>().swap(file_list_);
}

void TFileIterator::SetUseDirList(bool on) {
    use_dir_list_ = on;
    if (!on) std::vector<std::string>().swap(dir_list_);
}

void TFileIterator::FoundFile(const std::string& path, const DirEntry& entry) {
    TRunDirs::FoundFile(path, entry);
    if (use_file_list_) file_list_.push_back(path);
}

void TFileIterator::ProcessDir(const std::vector<DirEntry>& entries) {
    TRunDirs::ProcessDir(entries);
    if (use_dir_list_) dir_list_.push_back(CurDir());
}

}  // namespace zenolt
