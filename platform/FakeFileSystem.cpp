/*
 * Builds an in-memory tree of nodes, owned by nodes_ and linked by raw pointers in each node's
 * children map, and serves directory handles over it. The Add and Set calls go through Ensure,
 * which creates any missing path components as directories, while lookups go through Find. Open
 * checks that the node exists, is a directory and is readable. It then hands out the next handle
 * number and tracks the current and peak counts of open handles, which CloseDir lowers again.
 */
#include "platform/FakeFileSystem.h"

#include <cerrno>

#include <algorithm>
#include <memory>

namespace zenolt {
namespace {

// Empty components are dropped, so "/disk//a/" splits to {"disk", "a"}, and "/" splits to nothing,
// which means the root.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) parts.push_back(path.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

}  // namespace

FakeFileSystem::Node* FakeFileSystem::Find(const std::string& path) {
    // There is no tree until the first Add or Set call, so before then every path is missing.
    if (root_ == nullptr) return nullptr;
    Node* node = root_;
    for (const std::string& part : SplitPath(path)) {
        const auto it = node->children.find(part);
        if (it == node->children.end()) return nullptr;
        node = it->second;
    }
    return node;
}

FakeFileSystem::Node* FakeFileSystem::Ensure(const std::string& path) {
    if (root_ == nullptr) {
        nodes_.push_back(std::make_unique<Node>());
        root_ = nodes_.back().get();
        root_->entry.attributes = kAttrDirectory;
        root_->entry.is_directory = true;
    }
    Node* node = root_;
    for (const std::string& part : SplitPath(path)) {
        // operator[] inserts a null slot for a new name, and the reference lets the branch below
        // fill that slot in the map.
        Node*& child = node->children[part];
        if (child == nullptr) {
            nodes_.push_back(std::make_unique<Node>());
            child = nodes_.back().get();
            child->entry.name = part;
            child->entry.attributes = kAttrDirectory;
            child->entry.is_directory = true;
        }
        node = child;
    }
    return node;
}

void FakeFileSystem::AddDir(const std::string& path, uint32_t attributes) {
    Node* node = Ensure(path);
    // kAttrDirectory is forced on, whatever the caller passes.
    node->entry.attributes = attributes | kAttrDirectory;
    node->entry.is_directory = true;
}

void FakeFileSystem::AddFile(const std::string& path, int64_t size, int64_t mtime,
                             uint32_t attributes) {
    Node* node = Ensure(path);
    node->entry.size = size;
    node->entry.mtime = mtime;
    // The directory bit is cleared, so a file never claims to be a directory.
    node->entry.attributes = attributes & ~uint32_t(kAttrDirectory);
    node->entry.is_directory = false;
}

void FakeFileSystem::SetUnreadable(const std::string& path) { Ensure(path)->unreadable = true; }
void FakeFileSystem::SetFailing(const std::string& path) { Ensure(path)->failing = true; }

Status FakeFileSystem::Open(Node* node, const std::string& what, Handle* handle) {
    // NotFound carries no errno, unlike the permission error below, which carries EACCES.
    if (node == nullptr) return Status::NotFound(what + ": No such file or directory");
    if (!node->entry.is_directory) return Status::IoError(what + ": Not a directory");
    if (node->unreadable) return Status::IoError(what + ": Permission denied", EACCES);
    *handle = next_handle_++;
    handles_[*handle] = node;
    // The pre-increment counts this handle before the peak is taken, so two opens followed by one
    // close leave open 1 and max 2.
    max_open_ = std::max(max_open_, ++open_count_);
    return Status::Ok();
}

Status FakeFileSystem::OpenDir(const std::string& path, Handle* handle) {
    return Open(Find(path), path, handle);
}

Status FakeFileSystem::OpenSubdir(Handle parent, const std::string& name, Handle* handle) {
    const auto it = handles_.find(parent);
    if (it == handles_.end()) return Status::InvalidArgument("bad handle");
    const auto child = it->second->children.find(name);
    // Only direct children are looked up, and the name is not split on "/". A missing child
    // reaches Open as null and gets NotFound.
    return Open(child == it->second->children.end() ? nullptr : child->second, name, handle);
}

Status FakeFileSystem::ListDir(Handle dir, std::vector<DirEntry>* entries) {
    entries->clear();
    const auto it = handles_.find(dir);
    if (it == handles_.end()) return Status::InvalidArgument("bad handle");
    if (it->second->failing)
        return Status::IoError("cannot list directory: Input/output error", EIO);
    // Entries are copied out of the nodes, then re-sorted with DirNameLess instead of keeping the
    // map's byte order.
    for (const auto& [name, child] : it->second->children) entries->push_back(child->entry);
    std::sort(entries->begin(), entries->end(),
              [](const DirEntry& a, const DirEntry& b) { return DirNameLess(a.name, b.name); });
    return Status::Ok();
}

void FakeFileSystem::CloseDir(Handle handle) {
    // An unknown or already-closed handle leaves the count unchanged, so closing a handle twice
    // does not change the count.
    if (handles_.erase(handle) != 0) --open_count_;
}

}  // namespace zenolt
