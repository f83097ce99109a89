/*
 * Reads and writes the disk title file at a mounted root with POSIX calls. TitleFileNameIn picks
 * the file's spelling among its case variants. ReadDiskTitle reads at most kReadLimit bytes
 * without blocking and turns the first line into a title through TitleFromBytes; when the file
 * does not exist, it falls back to the capitalised volume label. WriteDiskTitle replaces the file
 * with the trimmed title plus CRLF, then syncs the file and its directory. Read errors other than
 * a missing file throw ZenoltError; write failures are shown through the MessageService and return
 * false.
 */
#include "catalog/DiskTitle.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace zenolt {
namespace {

// Enough for 255 characters of four bytes each.
constexpr size_t kReadLimit = 4 * kMaxTitleChars;

std::string TrimRight(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return text.substr(0, end);
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A short write advances done and the loop writes the rest.
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string TitleFromBytes(std::string_view bytes, bool cut_short) {
    // With no CR or LF, end is npos and the whole buffer is the line.
    const size_t end = bytes.find_first_of("\r\n");
    std::string_view line = bytes.substr(0, end);
    // Only a read that filled the limit with no line end can have split a character.
    if (end == std::string_view::npos && cut_short && !IsValidUtf8(line)) {
        // A long UTF-8 line cut by the read limit: drop the character cut in half.
        for (size_t cut = 1; cut <= 3 && cut < line.size(); ++cut) {
            if (IsValidUtf8(line.substr(0, line.size() - cut))) {
                line.remove_suffix(cut);
                break;
            }
        }
    }
    return std::string(CutUtf8ToChars(Cp1252OrUtf8ToUtf8(line), kMaxTitleChars));
}

std::string TitleFileNameIn(const std::string& root) {
    std::string best;
    if (DIR* dir = opendir(root.c_str())) {
        while (const dirent* d = readdir(dir)) {
            const std::string name = d->d_name;
            if (!EqualsIgnoringAsciiCase(name, kTitleFileName)) continue;
            // The program's own spelling first, then the listing order.
            if (best.empty() || name == kTitleFileName ||
                (best != kTitleFileName && DirNameLess(name, best))) {
                best = name;
            }
        }
        closedir(dir);
    }
    // With no match, the default name is returned, so a write creates it.
    return best.empty() ? std::string(kTitleFileName) : best;
}

std::string ReadDiskTitle(const std::string& root,
                          const std::function<std::string()>& volume_label) {
    if (root.empty()) return {};
    const std::string path = root + TitleFileNameIn(root);
    // Non-blocking: a pipe under that name must not stall the drive selection.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file falls back to the volume label; any other open failure throws.
        if (errno != ENOENT) {
            throw ZenoltError(Status::IoError(path + ": " + std::strerror(errno)));
        }
        return volume_label ? Capitalize(volume_label()) : std::string();
    }
    std::string bytes(kReadLimit, '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN from the non-blocking descriptor ends the read with the bytes already got.
        if (n < 0 && errno == EAGAIN) break;
        if (n < 0) {
            const int error = errno;
            close(fd);
            throw ZenoltError(Status::IoError(path + ": " + std::strerror(error)));
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    bytes.resize(got);
    // Exactly kReadLimit bytes means the line may have been cut mid-character.
    return TitleFromBytes(bytes, got == kReadLimit);
}

std::string ReadDiskTitle(const Drive& drive, DriveService& drives) {
    // The volume label is only queried when no title file exists.
    return ReadDiskTitle(drives.MountRoot(drive), [&] { return drives.VolumeLabel(drive); });
}

bool WriteDiskTitle(const std::string& root, const std::string& title, MessageService& messages) {
    const auto fail = [&](const std::string& error) {
        messages.ShowMessage("Error", std::string(kWriteTitleFailedMessage) + error,
                             MessageKind::kError);
        return false;
    };
    if (root.empty()) return fail("No disk in the drive");
    const int dir_fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return fail(std::strerror(errno));
    const std::string name = TitleFileNameIn(root);
    const int fd =
        openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        close(dir_fd);
        return fail(std::strerror(error));
    }
    const bool written = WriteAll(fd, TrimRight(title) + "\r\n") && fsync(fd) == 0;
    // The first error is kept; a close error only counts when nothing failed before it.
    int error = written ? 0 : errno;
    if (close(fd) != 0 && error == 0) error = errno;
    // The new directory entry must reach the medium too.
    if (error == 0 && fsync(dir_fd) != 0 && errno != EINVAL) error = errno;
    close(dir_fd);
    if (error != 0) return fail(std::strerror(error));
    return true;
}

}  // namespace zenolt
