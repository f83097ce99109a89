#include "catalog/RunDirs.h"

#include <cerrno>

namespace zenolt {
namespace {

constexpr uint32_t kSkippedAsFile = kAttrHidden | kAttrSystem | kAttrVolume | kAttrDirectory;

// Entered only when the attribute set is exactly directory, or directory + read-only.
bool IsEnterable(const DirEntry& entry) {
    return entry.is_directory && (entry.attributes & ~uint32_t(kAttrReadOnly)) == kAttrDirectory;
}

std::string WithSlash(std::string dir) {
    if (dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

TRunDirs::TRunDirs(FileSystem& file_system) : fs_(file_system) {}

bool TRunDirs::Check(const Status& status, const std::string& dir) {
    if (status.ok()) return true;
    const int code = status.code();
    const bool refused_or_gone =
        code == EACCES || code == EPERM || code == ENOENT || code == ENOTDIR || code == ELOOP;
    if (!refused_or_gone && read_error_.ok()) {
        read_error_ = status;
        read_error_dir_ = dir;
    }
    return false;
}

TRunDirs::~TRunDirs() { CloseAll(); }

void TRunDirs::FoundFile(const std::string& path, const DirEntry& entry) {
    if (OnFoundFile) OnFoundFile(path, entry);
}

void TRunDirs::ProcessDir(const std::vector<DirEntry>& entries) {
    if (OnProcessDir) OnProcessDir(cur_dir_);
    for (const DirEntry& entry : entries) {
        if ((entry.attributes & kSkippedAsFile) != 0 || entry.is_directory) continue;
        if (!MatchesMask(entry.name, mask_)) continue;
        FoundFile(cur_dir_ + entry.name, entry);
    }
}

void TRunDirs::CloseAll() {
    while (!pending_.Empty()) {
        if (pending_.Top().handle >= 0) fs_.CloseDir(pending_.Top().handle);
        pending_.Pop();
    }
}

// The handle of an open level, reopened from the nearest open ancestor (or the start path) when
// it was closed to save handles. -1 when the directory can no longer be opened.
FileSystem::Handle TRunDirs::HandleAt(size_t index) {
    if (pending_.At(index).handle >= 0) return pending_.At(index).handle;
    size_t first = index;
    while (first > 0 && pending_.At(first - 1).handle < 0) --first;
    for (size_t i = first; i <= index; ++i) {
        TOpenLevel& level = pending_.At(i);
        const Status status =
            i == 0 ? fs_.OpenDir(start_, &level.handle)
                   : fs_.OpenSubdir(pending_.At(i - 1).handle, level.name, &level.handle);
        if (!Check(status, level.dir)) {
            level.handle = -1;
            return -1;
        }
        // A level above the deepest kMaxOpenHandles was needed only to open this one.
        if (i > 0 && i - 1 + kMaxOpenHandles <= index) {
            fs_.CloseDir(pending_.At(i - 1).handle);
            pending_.At(i - 1).handle = -1;
        }
    }
    return pending_.At(index).handle;
}

// Keeps only the deepest kMaxOpenHandles levels open.
void TRunDirs::LimitOpenHandles() {
    const size_t count = pending_.Count();
    if (count <= kMaxOpenHandles) return;
    for (size_t i = count - kMaxOpenHandles; i-- > 0;) {
        TOpenLevel& level = pending_.At(i);
        if (level.handle < 0) break;  // everything above it was closed already
        fs_.CloseDir(level.handle);
        level.handle = -1;
    }
}

void TRunDirs::Run(const std::string& mask, const std::string& start) {
    CloseAll();
    const size_t slash = mask.rfind('/');
    mask_ = slash == std::string::npos ? mask : mask.substr(slash + 1);
    read_error_ = Status::Ok();
    read_error_dir_.clear();
    if (start.empty()) return;
    start_ = start;
    FileSystem::Handle handle = -1;
    if (!Check(fs_.OpenDir(start_, &handle), WithSlash(start_))) return;

    std::string dir = WithSlash(start_);
    std::string name;  // dir's name in its parent
    std::vector<DirEntry> entries;
    try {
        for (;;) {
            cur_dir_ = dir;
            entries.clear();
            if (handle >= 0 && !Check(fs_.ListDir(handle, &entries), dir)) entries.clear();
            ProcessDir(entries);

            auto queue = std::make_unique<TShortStack>();
            for (const DirEntry& entry : entries) {
                if (IsEnterable(entry)) queue->Add(entry.name);
            }
            if (!queue->Empty()) {
                pending_.Push(TOpenLevel{std::move(queue), dir, name, handle});
                LimitOpenHandles();
            } else if (handle >= 0) {
                fs_.CloseDir(handle);
            }
            handle = -1;

            // Take the next name: climb while the level on top has no names left.
            while (!pending_.Empty() && pending_.Top().queue->Empty()) {
                if (pending_.Top().handle >= 0) fs_.CloseDir(pending_.Top().handle);
                pending_.Pop();
            }
            if (pending_.Empty()) break;
            name = pending_.Top().queue->Take();
            dir = pending_.Top().dir + name + "/";
            const FileSystem::Handle parent = HandleAt(pending_.Count() - 1);
            if (parent < 0 || !Check(fs_.OpenSubdir(parent, name, &handle), dir)) handle = -1;
        }
    } catch (...) {
        if (handle >= 0) fs_.CloseDir(handle);
        CloseAll();
        throw;
    }
}

}  // namespace zenolt
