#pragma once
// A disk image (ISO 9660, with Rock Ridge or Joliet names where the image has them) seen as a
// FileSystem, so the disk scan walks it exactly as it walks the mounted disk: the same sorted
// listings, so the same records in the same TREEPOSITI order. The image's directory is read once
// through libarchive into memory; paths are "/" for the image's root and "/DIR/NAME" below it.
//
// What a mounted disk would show: Rock Ridge modes give the attributes by the walker's rules
// (directory 16, archive 32, read-only 1 without a write bit, hidden 2 for a leading "."); a
// symbolic link is a file of its target's length; a hard link has its target's size. The bytes
// of files whose names make them archives are kept in memory (within ImageLimits), so OpenFile
// serves them to the scan's archive readers; other files are never opened.
//
// Bounds: at most ImageLimits::max_entries entries (more is taken for a damaged image), and
// ImageLimits::archive_bytes bytes of archive files kept in all; an archive file larger than
// archive_file_limit is not kept and so not listed.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ByteSource.h"
#include "platform/FileSystem.h"
#include "platform/Status.h"

namespace zenolt {

struct ImageLimits {
    uint64_t max_entries = uint64_t(1) << 20;
    uint64_t archive_file_limit = uint64_t(64) << 20;
    uint64_t archive_bytes = uint64_t(256) << 20;
};

class ImageFileSystem : public FileSystem {
public:
    // Reads the image's directory. Throws ZenoltError: NotFound when the file cannot be opened,
    // Corruption when it is not an ISO 9660 image or its directory cannot be read.
    static std::unique_ptr<ImageFileSystem> Open(const std::string& image_path,
                                                 const ImageLimits& limits = {});
    // The same from bytes already open (tests, fuzzing).
    static std::unique_ptr<ImageFileSystem> Read(ByteSource& image, const std::string& display_name,
                                                 const ImageLimits& limits = {});

    // The volume label: the Joliet volume identifier where there is one, else the primary
    // one, without its trailing blanks.
    const std::string& volume_label() const { return volume_label_; }
    size_t entry_count() const { return nodes_.size() - 1; }

    Status OpenDir(const std::string& path, Handle* handle) override;
    Status OpenSubdir(Handle parent, const std::string& name, Handle* handle) override;
    Status ListDir(Handle dir, std::vector<DirEntry>* entries) override;
    void CloseDir(Handle handle) override;
    std::unique_ptr<ByteSource> OpenFile(const std::string& path) override;

private:
    struct Node {
        DirEntry entry;
        std::map<std::string, Node*> children;  // directories only
        std::string bytes;                      // archive files only
        bool has_bytes = false;
    };

    ImageFileSystem();
    Node* Find(const std::string& path) const;
    Node* Ensure(const std::string& path);

    std::vector<std::unique_ptr<Node>> nodes_;
    Node* root_;
    std::map<Handle, Node*> handles_;
    Handle next_handle_ = 1;
    std::string volume_label_;
};

// The volume identifier of an ISO 9660 image (Joliet's when the image has a Joliet volume
// descriptor, else the primary one), trailing blanks removed; empty when there is none.
std::string ReadIsoVolumeLabel(ByteSource& image);

}  // namespace zenolt
