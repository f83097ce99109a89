#pragma once
// The one option parser of the command line: the program-wide options, each command's own, and
// the tray program's (--drive, --install-dir) go through TakeValue, so "--name VALUE" and
// "--name=VALUE" are read alike everywhere. Mistakes are thrown as UsageError (exit code 2).

#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Drives.h"

namespace zenolt {

struct UsageError {
    std::string message;
};

// A value-taking option at args[*i]: "NAME VALUE" (advancing *i past the value) or
// "NAME=VALUE". Returns false when args[*i] is another argument; throws "NAME needs a value"
// when the value is missing.
bool TakeValue(const std::vector<std::string>& args, size_t* i, const std::string& name,
               std::string* value);

// What one command accepts.
struct AcceptedOptions {
    std::vector<std::string> values;                             // options that take a value
    std::vector<std::string> flags;                              // options that take none
    size_t max_positional = std::numeric_limits<size_t>::max();  // more: "unexpected argument"
};

struct ParsedOptions {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;  // a repeated option: the last one given
    std::vector<std::string> flags;             // in the order given

    bool Has(const std::string& flag) const;
    std::optional<std::string> Value(const std::string& name) const;
};

// Arguments starting with "--" are options until "--", which makes the rest positional; "-x"
// and "-" are positional. A value-taking option followed by another of the command's options
// ("--title --yes") lacks its value; "--title=--yes" gives it.
ParsedOptions ParseOptions(const std::vector<std::string>& args, const AcceptedOptions& accepted);

// --kind floppy|zip|cdrom as the stored disk kind.
DriveKind ParseDiskKind(const std::string& name);

// A whole number from low to high for option.
int ParseNumber(const std::string& option, const std::string& text, int low, int high);

}  // namespace zenolt
