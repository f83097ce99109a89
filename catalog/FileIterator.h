#pragma once
// The walker with optional lists of what it reported: FileList gets every reported file path,
// DirList every processed directory (after that directory's files).

#include <string>
#include <vector>

#include "catalog/RunDirs.h"

namespace zenolt {

class TFileIterator : public TRunDirs {
public:
    using TRunDirs::TRunDirs;

    bool UseFileList() const { return use_file_list_; }
    bool UseDirList() const { return use_dir_list_; }
    // Switching a list off frees it.
    void SetUseFileList(bool on);
    void SetUseDirList(bool on);

    const std::vector<std::string>& FileList() const { return file_list_; }
    const std::vector<std::string>& DirList() const { return dir_list_; }

protected:
    void FoundFile(const std::string& path, const DirEntry& entry) override;
    void ProcessDir(const std::vector<DirEntry>& entries) override;

private:
    bool use_file_list_ = false;
    bool use_dir_list_ = false;
    std::vector<std::string> file_list_;
    std::vector<std::string> dir_list_;
};

}  // namespace zenolt
