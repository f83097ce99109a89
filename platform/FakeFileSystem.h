#pragma once
// An in-memory FileSystem for tests: directories, files with chosen attributes (as a vfat or NTFS
// medium would give them), directories that cannot be opened or listed. Paths use "/" and are
// given without a trailing separator ("/disk", "/disk/DOCS/a.txt"). It counts open handles, so a
// test can check that a walk closes what it opens and how many it holds at once.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace zenolt {

class FakeFileSystem : public FileSystem {
public:
    // Adds a directory (and any missing parents). attributes should hold kAttrDirectory.
    void AddDir(const std::string& path, uint32_t attributes = kAttrDirectory);
    void AddFile(const std::string& path, int64_t size, int64_t mtime,
                 uint32_t attributes = kAttrArchive);
    // Opening (and so entering or listing) the directory fails.
    void SetUnreadable(const std::string& path);
    // Listing the directory fails with an I/O error (a damaged medium); opening it works.
    void SetFailing(const std::string& path);

    Status OpenDir(const std::string& path, Handle* handle) override;
    Status OpenSubdir(Handle parent, const std::string& name, Handle* handle) override;
    Status ListDir(Handle dir, std::vector<DirEntry>* entries) override;
    void CloseDir(Handle handle) override;

    int open_handles() const { return open_count_; }
    int max_open_handles() const { return max_open_; }

private:
    struct Node {
        DirEntry entry;
        bool unreadable = false;
        bool failing = false;
        std::map<std::string, Node*> children;  // directories only
    };

    Node* Find(const std::string& path);
    Node* Ensure(const std::string& path);
    Status Open(Node* node, const std::string& what, Handle* handle);

    std::vector<std::unique_ptr<Node>> nodes_;
    Node* root_ = nullptr;
    std::map<Handle, Node*> handles_;
    Handle next_handle_ = 100;
    int open_count_ = 0;
    int max_open_ = 0;
};

}  // namespace zenolt
