#pragma once
// The settings store: a per-user INI file, $XDG_CONFIG_HOME/Brennick.ini (default
// ~/.config/Brennick.ini), with the sections [Defaults] and [Radio]. Every value is text:
// integers in decimal ("-1"), booleans "1" and "0".
//
// Reading rules: a missing section or value gives the caller's default; an integer whose text is
// longer than 2 characters and starts with "0x" or "0X" is read as hexadecimal (up to 8 digits,
// two's complement: "0xFFFFFFFF" is -1), any other text as decimal; text that is not a number
// gives the default. A boolean is an integer read with default 1 or 0, true when not 0.
// Names and values are read without the blanks around them ("AutoHide = 1").
//
// Writes are kept in memory and reach the file at Flush() (or when the store is destroyed). A
// flush reads the file as it is then and changes only the values written: every other line,
// section and comment stays, also what was added to the file since it was read. The result goes
// to a new file that replaces the old one. Plain C++: the window and the command line share it.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Status.h"

namespace zenolt {

inline constexpr const char* kDefaultsSection = "Defaults";
inline constexpr const char* kRadioSection = "Radio";

class Settings {
public:
    // The settings file of this user.
    static std::string DefaultPath();

    // Reads path; a missing file is an empty store. An unreadable file throws ZenoltError.
    explicit Settings(std::string path = DefaultPath());
    ~Settings();  // flushes; a failure here is lost, so callers flush first
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Reads the file again, as it is now; pending writes are kept. Throws as the constructor.
    void Reload();

    bool ValueExists(const std::string& section, const std::string& name) const;
    std::string ReadString(const std::string& section, const std::string& name,
                           const std::string& default_value) const;
    int ReadInteger(const std::string& section, const std::string& name, int default_value) const;
    bool ReadBool(const std::string& section, const std::string& name, bool default_value) const;

    void WriteString(const std::string& section, const std::string& name, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& name, int value);
    void WriteBool(const std::string& section, const std::string& name, bool value);

    // Writes pending changes to the file. The error names the first value that was not stored:
    // "Failed to set data for 'AutoHide'".
    Status Flush();

    const std::string& path() const { return path_; }

private:
    using Section = std::vector<std::pair<std::string, std::string>>;
    struct PendingWrite {
        std::string section, name, value;
    };
    const std::string* Find(const std::string& section, const std::string& name) const;
    void Parse(const std::string& text);

    std::string path_;
    std::vector<std::pair<std::string, Section>> sections_;  // the file as last read or written
    std::vector<PendingWrite> pending_;                      // in the order first written
};

// Integer text by the reading rules; false when it is not a number.
bool ParseSettingInteger(const std::string& text, int* value);

}  // namespace zenolt
