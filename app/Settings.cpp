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

}  // namespace

bool ParseSettingInteger(const std::string& text, int* value) {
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
    if (i == text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
        if (v > int64_t(INT32_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    *value = static_cast<int>(v);
    return true;
}

std::string Settings::DefaultPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return std::string(config) + "/Brennick.ini";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config/Brennick.ini";
}

Settings::Settings(std::string path) : path_(std::move(path)) {
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) return;
    std::ifstream in(path_, std::ios::binary);
    if (!in || std::filesystem::is_directory(path_, ec)) {
        throw ZenoltError(Status::IoError("Cannot read the settings file " + path_));
    }
    std::string line;
    Section* current = nullptr;
    while (std::getline(in, line)) {
        const std::string text = Trim(line);
        if (text.empty() || text[0] == ';' || text[0] == '#') continue;
        if (text.front() == '[' && text.back() == ']') {
            const std::string name = Trim(text.substr(1, text.size() - 2));
            current = nullptr;
            for (auto& [section, values] : sections_) {
                if (section == name) current = &values;
            }
            if (current == nullptr) {
                sections_.emplace_back(name, Section{});
                current = &sections_.back().second;
            }
            continue;
        }
        const size_t equals = line.find('=');
        if (current == nullptr || equals == std::string::npos) continue;
        std::string value = line.substr(equals + 1);
        if (!value.empty() && value.back() == '\r') value.pop_back();
        const std::string name = Trim(line.substr(0, equals));
        bool replaced = false;
        for (auto& [key, old] : *current) {
            if (key == name) {
                old = value;
                replaced = true;
            }
        }
        if (!replaced) current->emplace_back(name, value);
    }
}

Settings::~Settings() { Flush(); }

const std::string* Settings::Find(const std::string& section, const std::string& name) const {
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
    if (text == nullptr || !ParseSettingInteger(*text, &value)) return default_value;
    return value;
}

bool Settings::ReadBool(const std::string& section, const std::string& name,
                        bool default_value) const {
    return ReadInteger(section, name, default_value ? 1 : 0) != 0;
}

void Settings::WriteString(const std::string& section, const std::string& name,
                           const std::string& value) {
    if (first_dirty_.empty()) first_dirty_ = name;
    Section* values = nullptr;
    for (auto& [key, existing] : sections_) {
        if (key == section) values = &existing;
    }
    if (values == nullptr) {
        sections_.emplace_back(section, Section{});
        values = &sections_.back().second;
    }
    for (auto& [key, old] : *values) {
        if (key == name) {
            old = OneLine(value);
            return;
        }
    }
    values->emplace_back(name, OneLine(value));
}

void Settings::WriteInteger(const std::string& section, const std::string& name, int value) {
    WriteString(section, name, std::to_string(value));
}

void Settings::WriteBool(const std::string& section, const std::string& name, bool value) {
    WriteString(section, name, value ? "1" : "0");
}

Status Settings::Flush() {
    if (first_dirty_.empty()) return Status::Ok();
    const Status failed = Status::IoError("Failed to set data for '" + first_dirty_ + "'");
    std::error_code ec;
    const std::filesystem::path target(path_);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::ostringstream text;
    for (const auto& [section, values] : sections_) {
        text << '[' << section << "]\n";
        for (const auto& [name, value] : values) text << name << '=' << value << '\n';
        text << '\n';
    }
    const std::string bytes = text.str();
    const std::string temp = path_ + ".new";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return failed;
    const bool written =
        write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && fsync(fd) == 0;
    if (close(fd) != 0 || !written || rename(temp.c_str(), path_.c_str()) != 0) {
        unlink(temp.c_str());
        return failed;
    }
    first_dirty_.clear();
    return Status::Ok();
}

}  // namespace zenolt
