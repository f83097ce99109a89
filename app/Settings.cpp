/*
 * Reads and writes the INI settings store. ReadSettingsFile and SplitLines turn the file into
 * lines, Classify sorts each line, and Parse builds sections_ from them; every read looks first at
 * pending_ and then at sections_. Writes touch only pending_. Flush rereads the file as it is now,
 * patches its lines with SetLine, writes a temporary file, renames it over the target and reparses
 * the bytes it wrote. Because Flush starts from the file on disk and not from sections_, lines
 * added by others since the last read survive.
 */
#include "app/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zenolt {
namespace {

std::string Trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    // A trailing CR is dropped as well as blanks, so lines from CR LF files classify the same way;
    // a leading CR is kept.
    while (end > begin &&
           (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) {
        --end;
    }
    return text.substr(begin, end - begin);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Values are one line each; a line break would start a new entry.
std::string OneLine(const std::string& value) {
    std::string line = value;
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return line;
}

// The file's text; a missing file is empty.
Status ReadSettingsFile(const std::string& path, std::string* text) {
    text->clear();
    const auto failed = [&path](int error) {
        return Status::IoError("Cannot read the settings file " + path + ": " +
                               std::strerror(error));
    };
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file, or a path that runs through a non-directory, reads as an empty store instead
    // of an error.
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? Status::Ok() : failed(errno);
    struct stat st {};
    // Opening a directory for reading can succeed, so it is reported as EISDIR before any read is
    // tried.
    int error = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    char buffer[4096];
    while (error == 0) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // Interrupted reads are retried, and a result of 0 is end of file, which ends the loop.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        text->append(buffer, size_t(n));
    }
    close(fd);
    if (error != 0) {
        // On failure the caller gets no partial text.
        text->clear();
        return failed(error);
    }
    return Status::Ok();
}

// Lines without their "\n"; a "\r" before it stays, so a rewritten file keeps its line ends.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        // A last line without a newline is still kept, while text ending in a newline yields no
        // empty last line: "a\nb\n" gives two lines.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

enum class LineKind { kSection, kValue, kOther };

// "[name]" and "name=value" (blanks around each part dropped); blank lines, comments (";" or
// "#") and lines without "=" are other lines.
LineKind Classify(const std::string& line, std::string* section, std::string* name,
                  std::string* value) {
    const std::string text = Trim(line);
    if (text.empty() || text[0] == ';' || text[0] == '#') return LineKind::kOther;
    // Only the trimmed line is tested, so " [Radio] " is a header, and "[]" names the empty
    // section.
    if (text.front() == '[' && text.back() == ']') {
        *section = Trim(text.substr(1, text.size() - 2));
        return LineKind::kSection;
    }
    // The first "=" splits the line, so a value may itself contain "=".
    const size_t equals = text.find('=');
    if (equals == std::string::npos) return LineKind::kOther;
    *name = Trim(text.substr(0, equals));
    *value = Trim(text.substr(equals + 1));
    return LineKind::kValue;
}

bool EndsInCarriageReturn(const std::string& line) { return !line.empty() && line.back() == '\r'; }

// Gives the value to every line of that name in that section; without one, adds a line after
// the section's last value (or its header), or a new section at the end.
void SetLine(std::vector<std::string>* lines, const std::string& target_section,
             const std::string& target_name, const std::string& new_value) {
    const std::string text = target_name + "=" + new_value;
    std::string section, name, value;
    bool in_section = false, found = false;
    size_t insert_after = std::string::npos;  // the section's last value or header
    // The header test runs again at each repeat of a section, so matching lines in every block of
    // that section are updated, and insert_after ends at the last block's last value.
    for (size_t i = 0; i < lines->size(); ++i) {
        std::string& line = (*lines)[i];
        switch (Classify(line, &section, &name, &value)) {
            case LineKind::kSection:
                in_section = section == target_section;
                if (in_section) insert_after = i;
                break;
            case LineKind::kValue:
                if (!in_section) break;
                insert_after = i;
                if (name == target_name) {
                    // The replaced line keeps its CR, so a CR LF file stays consistent.
                    line = text + (EndsInCarriageReturn(line) ? "\r" : "");
                    found = true;
                }
                break;
            case LineKind::kOther:
                break;
        }
    }
    if (found) return;
    if (insert_after != std::string::npos) {
        const std::string end = EndsInCarriageReturn((*lines)[insert_after]) ? "\r" : "";
        // With lines [Radio], AutoHide=0, [Defaults], a new Radio value is inserted at index 2,
        // right after AutoHide=0.
        lines->insert(lines->begin() + std::ptrdiff_t(insert_after) + 1, text + end);
        return;
    }
    const std::string end = !lines->empty() && EndsInCarriageReturn(lines->back()) ? "\r" : "";
    // A blank line separates a new section from non-blank text before it, and another blank line
    // follows it; the line-end style is copied from the file's last line.
    if (!lines->empty() && !Trim(lines->back()).empty()) lines->push_back(end);
    lines->push_back("[" + target_section + "]" + end);
    lines->push_back(text + end);
    lines->push_back(end);
}

}  // namespace

bool ParseSettingInteger(const std::string& text, int* value) {
    // Hex needs digits after the prefix, so "0x" alone falls through to decimal and fails on the
    // x. At most 8 hex digits are taken, read as 32 unsigned bits and cast to int.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        if (text.size() > 10) return false;
        uint32_t v = 0;
        for (size_t i = 2; i < text.size(); ++i) {
            const int digit = HexValue(text[i]);
            if (digit < 0) return false;
            v = v << 4 | uint32_t(digit);
        }
        *value = static_cast<int>(v);
        return true;
    }
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // A lone sign, or empty text, is not a number.
    if (i == text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
        // The bound INT32_MAX + 1 lets "-2147483648" through and stops long digit strings before
        // int64 could overflow; the range check below then rejects "2147483648".
        if (v > int64_t(INT32_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    *value = static_cast<int>(v);
    return true;
}

std::string Settings::DefaultPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME counts only when it is an absolute path; otherwise the file goes under
    // .config in HOME.
    if (config != nullptr && config[0] == '/') return std::string(config) + "/Brennick.ini";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config/Brennick.ini";
}

// The constructor reads at once, so an unreadable file throws from here.
Settings::Settings(std::string path) : path_(std::move(path)) { Reload(); }

Settings::~Settings() { Flush(); }

void Settings::Reload() {
    std::string text;
    const Status status = ReadSettingsFile(path_, &text);
    // Parse runs only after a successful read, so a failed reload leaves sections_ as it was.
    if (!status.ok()) throw ZenoltError(status);
    Parse(text);
}

void Settings::Parse(const std::string& text) {
    // pending_ is not touched, so writes that are not yet flushed still win in Find.
    sections_.clear();
    Section* current = nullptr;
    for (const std::string& line : SplitLines(text)) {
        std::string section, name, value;
        switch (Classify(line, &section, &name, &value)) {
            case LineKind::kSection: {
                current = nullptr;
                // A repeated header reopens the existing section, which merges both blocks.
                for (auto& [existing, values] : sections_) {
                    if (existing == section) current = &values;
                }
                if (current == nullptr) {
                    sections_.emplace_back(section, Section{});
                    current = &sections_.back().second;
                }
                break;
            }
            case LineKind::kValue: {
                // Values before the first header belong to no section and are ignored.
                if (current == nullptr) break;
                bool replaced = false;
                for (auto& [key, old] : *current) {
                    if (key == name) {
                        old = value;
                        replaced = true;
                    }
                }
                // A repeated name keeps one entry, holding the last value in the file.
                if (!replaced) current->emplace_back(name, value);
                break;
            }
            case LineKind::kOther:
                break;
        }
    }
}

const std::string* Settings::Find(const std::string& section, const std::string& name) const {
    // Pending writes are searched first, so a value reads back as written before it is flushed.
    for (const PendingWrite& write : pending_) {
        if (write.section == section && write.name == name) return &write.value;
    }
    for (const auto& [key, values] : sections_) {
        if (key != section) continue;
        for (const auto& [value_name, value] : values) {
            if (value_name == name) return &value;
        }
    }
    return nullptr;
}

bool Settings::ValueExists(const std::string& section, const std::string& name) const {
    return Find(section, name) != nullptr;
}

std::string Settings::ReadString(const std::string& section, const std::string& name,
                                 const std::string& default_value) const {
    const std::string* value = Find(section, name);
    return value == nullptr ? default_value : *value;
}

int Settings::ReadInteger(const std::string& section, const std::string& name,
                          int default_value) const {
    const std::string* text = Find(section, name);
    int value = 0;
    // Text that ParseSettingInteger rejects gives the default, so "yes" for a boolean reads as its
    // default while "2" reads as true.
    if (text == nullptr || !ParseSettingInteger(*text, &value)) return default_value;
    return value;
}

bool Settings::ReadBool(const std::string& section, const std::string& name,
                        bool default_value) const {
    return ReadInteger(section, name, default_value ? 1 : 0) != 0;
}

void Settings::WriteString(const std::string& section, const std::string& name,
                           const std::string& value) {
    // Read back as the file will give it.
    const std::string stored = Trim(OneLine(value));
    // A second write to the same name replaces the pending value but keeps its first place in the
    // order.
    for (PendingWrite& write : pending_) {
        if (write.section == section && write.name == name) {
            write.value = stored;
            return;
        }
    }
    pending_.push_back({section, name, stored});
}

void Settings::WriteInteger(const std::string& section, const std::string& name, int value) {
    WriteString(section, name, std::to_string(value));
}

void Settings::WriteBool(const std::string& section, const std::string& name, bool value) {
    WriteString(section, name, value ? "1" : "0");
}

Status Settings::Flush() {
    if (pending_.empty()) return Status::Ok();
    // The message is built before anything is tried, so every failure names the first pending
    // value, whichever step failed.
    const Status failed = Status::IoError("Failed to set data for '" + pending_.front().name + "'");
    std::string text;
    // Starting from the file as it is now keeps the lines others added since the last read.
    if (!ReadSettingsFile(path_, &text).ok()) return failed;
    std::vector<std::string> lines = SplitLines(text);
    for (const PendingWrite& write : pending_) {
        SetLine(&lines, write.section, write.name, write.value);
    }
    std::string bytes;
    // Every line gets a newline, so the written file always ends in one.
    for (const std::string& line : lines) bytes += line + '\n';

    std::error_code ec;
    const std::filesystem::path target(path_);
    // Errors while creating the directory are ignored here; a directory that is still missing
    // shows up as the open below failing.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    const std::string temp = path_ + ".new";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return failed;
    const bool written =
        write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && fsync(fd) == 0;
    // Only a temporary file that was fully written, synced and closed is renamed over path_; on
    // any failure it is removed and the old file stays in place.
    if (close(fd) != 0 || !written || rename(temp.c_str(), path_.c_str()) != 0) {
        unlink(temp.c_str());
        return failed;
    }
    // On success pending_ is emptied and sections_ is rebuilt from exactly the bytes written.
    pending_.clear();
    Parse(bytes);
    return Status::Ok();
}

}  // namespace zenolt
