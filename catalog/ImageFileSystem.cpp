/*
 * Builds an in-memory tree of an ISO 9660 image and serves it through the FileSystem interface.
 * Read checks the "CD001" magic, takes the volume label from the descriptors itself, then goes
 * through every libarchive header. For each header, Ensure creates the path's node and any missing
 * parents, the mode sets attributes and size, and archive-named regular files get their bytes
 * copied in. After that the tree only changes through handles: OpenDir and OpenSubdir map numbered
 * handles to directory nodes, ListDir sorts a node's children, and OpenFile serves only kept
 * bytes.
 */
#include "catalog/ImageFileSystem.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "catalog/archive/ArchiveReader.h"
#include "catalog/archive/LibArchiveSource.h"
#include "platform/FileByteSource.h"
#include "platform/Text.h"

namespace zenolt {
namespace {

// Volume descriptors: 2048-byte sectors from sector 16 until the terminator (type 255).
//   off size
//     0   1  type: 1 primary, 2 supplementary (Joliet when its escape sequence says so)
//     1   5  "CD001"
//    40  32  volume identifier (primary: ASCII; Joliet: UCS-2 big-endian)
//    88  32  escape sequences; Joliet: "%/@", "%/C" or "%/E" at their start
constexpr uint64_t kDescriptorStart = 16 * 2048;
// Bounds the descriptor scan to 64 sectors, so an image with no terminator stops after 128 KiB.
constexpr int kMaxDescriptors = 64;

// A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 + (0x3D <<
// 10) + 0x200 = U+1F600. An odd last byte is ignored.
std::string Utf16BeToUtf8(const uint8_t* p, size_t n) {
    std::string out;
    for (size_t i = 0; i + 1 < n; i += 2) {
        uint32_t c = uint32_t(p[i]) << 8 | p[i + 1];
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < n) {
            const uint32_t low = uint32_t(p[i + 2]) << 8 | p[i + 3];
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(&out, c);  // a lone surrogate becomes U+FFFD
    }
    return out;
}

// Identifiers are padded with spaces, and a Joliet field padded with zero units decodes to NUL
// characters, so both are trimmed.
std::string TrimBlanks(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

// "./docs/x/" -> "docs/x"
std::string NormalPath(std::string_view path) {
    while (path.starts_with("./")) path.remove_prefix(2);
    while (path.starts_with('/')) path.remove_prefix(1);
    while (path.ends_with('/')) path.remove_suffix(1);
    // A bare "." names the root, which the caller skips as an empty path.
    if (path == ".") return {};
    return std::string(path);
}

// Maps a mode to the walker's attribute bits. 040555 gives directory + read-only, and 0100644
// named ".x" gives archive + hidden. Devices, FIFOs and sockets become system, which the walker
// skips as files.
uint32_t Attributes(const std::string& name, mode_t mode) {
    uint32_t attributes = 0;
    if (S_ISDIR(mode)) {
        attributes |= kAttrDirectory;
    } else if (S_ISREG(mode) || S_ISLNK(mode)) {
        attributes |= kAttrArchive;
    } else {
        attributes |= kAttrSystem;
    }
    if (!name.empty() && name[0] == '.') attributes |= kAttrHidden;
    // Read-only only when owner, group and others all lack a write bit; symbolic links never get
    // it.
    if ((mode & 0222) == 0 && !S_ISLNK(mode)) attributes |= kAttrReadOnly;
    return attributes;
}

}  // namespace

// Stops at a short read, a sector without "CD001", or the terminator. The first primary identifier
// is kept as a fallback, while the first non-empty Joliet identifier is returned at once, so
// Joliet wins wherever it appears in the set.
std::string ReadIsoVolumeLabel(ByteSource& image) {
    std::string primary;
    uint8_t d[2048];
    for (int i = 0; i < kMaxDescriptors; ++i) {
        if (image.ReadAt(kDescriptorStart + uint64_t(i) * 2048, sizeof d, d) != sizeof d) break;
        if (std::memcmp(d + 1, "CD001", 5) != 0 || d[0] == 255) break;
        if (d[0] == 1 && primary.empty()) {
            primary = TrimBlanks(std::string(reinterpret_cast<const char*>(d + 40), 32));
        }
        if (d[0] == 2 && d[88] == '%' && d[89] == '/' &&
            (d[90] == '@' || d[90] == 'C' || d[90] == 'E')) {
            const std::string joliet = TrimBlanks(Utf16BeToUtf8(d + 40, 32));
            if (!joliet.empty()) return joliet;
        }
    }
    // A primary identifier holds d-characters only; anything else is read as code page 437.
    return IsValidUtf8(primary) ? primary : Cp437ToUtf8(primary);
}

// The root is nodes_[0] with an empty name, which is why entry_count subtracts one.
ImageFileSystem::ImageFileSystem() {
    nodes_.push_back(std::make_unique<Node>());
    root_ = nodes_.back().get();
    root_->entry.is_directory = true;
    root_->entry.attributes = kAttrDirectory;
}

std::unique_ptr<ImageFileSystem> ImageFileSystem::Open(const std::string& image_path,
                                                       const ImageLimits& limits) {
    std::unique_ptr<FileByteSource> file =
        FileByteSource::Open(image_path, FileByteSource::Links::kFollow);
    if (!file) throw ZenoltError(Status::NotFound(image_path + ": cannot be read"));
    return Read(*file, image_path, limits);
}

std::unique_ptr<ImageFileSystem> ImageFileSystem::Read(ByteSource& image,
                                                       const std::string& display_name,
                                                       const ImageLimits& limits) {
    uint8_t magic[5] = {};
    // Checking the magic at sector 16 first rejects non-ISO files before libarchive is set up.
    if (image.ReadAt(kDescriptorStart + 1, 5, magic) != 5 || std::memcmp(magic, "CD001", 5) != 0) {
        throw ZenoltError(Status::Corruption(display_name + ": not an ISO 9660 disk image"));
    }
    std::unique_ptr<ImageFileSystem> fs(new ImageFileSystem());
    fs->volume_label_ = ReadIsoVolumeLabel(image);

    const Utf8Locale utf8;
    std::unique_ptr<struct archive, ArchiveFree> a(archive_read_new());
    if (!a) throw ZenoltError(Status::IoError("out of memory"));
    struct archive* ar = a.get();
    archive_read_support_format_iso9660(ar);
    SourceCursor cursor{&image};
    // Always throws, adding libarchive's own error text when it has one.
    const auto fail = [&](const char* what) {
        const char* detail = archive_error_string(ar);
        throw ZenoltError(Status::Corruption(display_name + ": " + what +
                                             (detail ? std::string(": ") + detail : "")));
    };
    if (OpenFromSource(ar, &cursor) != ARCHIVE_OK) fail("the image's directory cannot be read");

    uint64_t kept = 0;
    uint64_t headers = 0;  // also those that make no node (the root, hard links)
    for (;;) {
        struct archive_entry* entry = nullptr;
        const int r = archive_read_next_header(ar, &entry);
        if (r == ARCHIVE_EOF) break;
        // Results from ARCHIVE_WARN upward go on; lower codes (failed, fatal) end the read.
        if (r < ARCHIVE_WARN || entry == nullptr) fail("the image's directory is damaged");
        // The node count includes the root. Headers are counted too, so an image that keeps
        // repeating paths already in the tree, adding no nodes, still stops at twice max_entries.
        if (fs->nodes_.size() > limits.max_entries || ++headers > 2 * limits.max_entries) {
            fail("too many entries for a disk image");
        }
        const char* utf8 = archive_entry_pathname_utf8(entry);
        const char* raw = archive_entry_pathname(entry);
        // libarchive's UTF-8 pathname is preferred, and the raw one is used when it gives none.
        const std::string path = NormalPath(utf8 ? utf8 : raw ? raw : "");
        if (path.empty()) continue;  // the root itself
        // A header for a path already made as an implied parent reuses that node and overwrites
        // its directory defaults.
        Node* node = fs->Ensure(path);
        const mode_t mode = archive_entry_mode(entry);
        node->entry.is_directory = S_ISDIR(mode);
        node->entry.attributes = Attributes(node->entry.name, mode);
        node->entry.mtime = archive_entry_mtime(entry);
        if (S_ISLNK(mode)) {
            const char* target = archive_entry_symlink(entry);
            node->entry.size = target ? int64_t(std::strlen(target)) : 0;
        } else if (!S_ISDIR(mode)) {
            node->entry.size = archive_entry_size(entry);
            // A hard link takes its size, and any kept bytes, from a target listed earlier. A
            // target not yet in the tree leaves the header's own size. The continue skips the byte
            // copy below.
            if (const char* link = archive_entry_hardlink(entry)) {
                if (const Node* target = fs->Find("/" + NormalPath(link))) {
                    node->entry.size = target->entry.size;
                    if (target->has_bytes) {
                        node->bytes = target->bytes;
                        node->has_bytes = true;
                    }
                }
                continue;
            }
        }
        const std::string& name = node->entry.name;
        // A negative size counts as 0 in the limit checks.
        const uint64_t size = uint64_t(std::max<int64_t>(node->entry.size, 0));
        // Bytes are kept only when the name marks an archive and both limits hold. With
        // archive_bytes at 256 MiB and 200 MiB already kept, a 60 MiB zip fails 200 + 60 <= 256
        // and stays without bytes.
        if (S_ISREG(mode) &&
            (ArchiveKindForName(name) != kArchiveNone || HasModernArchiveName(name)) &&
            size <= limits.archive_file_limit && kept + size <= limits.archive_bytes) {
            node->bytes.resize(size);
            // The read may come up short; the buffer is cut to what arrived, and kept counts only
            // that.
            const la_ssize_t got = archive_read_data(ar, node->bytes.data(), size);
            if (got >= 0) {
                node->bytes.resize(size_t(got));
                node->has_bytes = true;
                kept += size_t(got);
            } else {
                // On a read error has_bytes stays false, so the file is listed but OpenFile gives
                // null.
                node->bytes.clear();
            }
        }
    }
    return fs;
}

// Empty components are skipped, so "/" and "" give the root and "//A" equals "/A". A component
// below a file gives null.
ImageFileSystem::Node* ImageFileSystem::Find(const std::string& path) const {
    Node* node = root_;
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) {
            if (!node->entry.is_directory) return nullptr;
            const auto it = node->children.find(path.substr(start, slash - start));
            if (it == node->children.end()) return nullptr;
            node = it->second;
        }
        start = slash + 1;
    }
    return node;
}

ImageFileSystem::Node* ImageFileSystem::Ensure(const std::string& path) {
    Node* node = root_;
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) {
            const std::string part = path.substr(start, slash - start);
            Node*& child = node->children[part];
            if (child == nullptr) {
                // A parent the image lists later (or never) is a directory until then.
                nodes_.push_back(std::make_unique<Node>());
                child = nodes_.back().get();
                child->entry.name = part;
                child->entry.is_directory = true;
                child->entry.attributes = kAttrDirectory;
            }
            node = child;
        }
        start = slash + 1;
    }
    return node;
}

Status ImageFileSystem::OpenDir(const std::string& path, Handle* handle) {
    Node* node = Find(path);
    if (node == nullptr) return Status::NotFound(path + ": No such file or directory");
    if (!node->entry.is_directory) return Status::IoError(path + ": Not a directory", ENOTDIR);
    *handle = next_handle_++;
    handles_[*handle] = node;
    return Status::Ok();
}

Status ImageFileSystem::OpenSubdir(Handle parent, const std::string& name, Handle* handle) {
    const auto it = handles_.find(parent);
    if (it == handles_.end()) return Status::InvalidArgument("bad directory handle");
    const auto child = it->second->children.find(name);
    if (child == it->second->children.end() || !child->second->entry.is_directory) {
        return Status::NotFound(name + ": No such directory");
    }
    *handle = next_handle_++;
    handles_[*handle] = child->second;
    return Status::Ok();
}

// The children map is in byte order, so the listing is re-sorted with DirNameLess to match a
// mounted disk's order.
Status ImageFileSystem::ListDir(Handle dir, std::vector<DirEntry>* entries) {
    const auto it = handles_.find(dir);
    if (it == handles_.end()) return Status::InvalidArgument("bad directory handle");
    entries->clear();
    for (const auto& [name, node] : it->second->children) entries->push_back(node->entry);
    std::sort(entries->begin(), entries->end(),
              [](const DirEntry& a, const DirEntry& b) { return DirNameLess(a.name, b.name); });
    return Status::Ok();
}

void ImageFileSystem::CloseDir(Handle handle) { handles_.erase(handle); }

// Only files whose bytes were kept can be opened; any other path gives null.
std::unique_ptr<ByteSource> ImageFileSystem::OpenFile(const std::string& path) {
    const Node* node = Find(path);
    if (node == nullptr || !node->has_bytes) return nullptr;
    return std::make_unique<MemoryByteSource>(node->bytes);
}

}  // namespace zenolt
