/*
 * Implements the shared option parser. ParseOptions walks the arguments once and hands each known
 * value option to TakeValue, which reads both "--name VALUE" and "--name=VALUE" and moves the
 * index past a separate value. Flags are kept in the order given. Values go into a map where a
 * later repeat overwrites an earlier one, and everything else becomes positional up to the
 * command's limit. Every mistake is thrown as a UsageError carrying its message, and ParseDiskKind
 * and ParseNumber turn single option values into a kind or a number in the same way.
 */
#include "app/CommandOptions.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Drives.h"

namespace zenolt {

bool TakeValue(const std::vector<std::string>& args, size_t* i, const std::string& name,
               std::string* value) {
    const std::string& arg = args[*i];
    // The '=' test right after the prefix keeps longer names apart: with name "--title", the
    // argument "--titlex=1" matches the prefix but has 'x' at index 7, so it falls through to the
    // exact compare and returns false.
    if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
        arg[name.size()] == '=') {
        *value = arg.substr(name.size() + 1);
        return true;
    }
    if (arg != name) return false;
    // A bare name as the last argument has nothing to take: for args {"--title"} with i at 0, 0 +
    // 1 >= 1 throws.
    if (*i + 1 >= args.size()) throw UsageError{name + " needs a value"};
    *value = args[++*i];
    return true;
}

bool ParsedOptions::Has(const std::string& flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

std::optional<std::string> ParsedOptions::Value(const std::string& name) const {
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

namespace {

// The option's name: "--title" of "--title=x".
std::string OptionName(const std::string& arg) { return arg.substr(0, arg.find('=')); }

// Only the command's own options count here, so after "--title" an unknown "--other" is still
// taken as the title's value.
bool IsOptionOf(const AcceptedOptions& accepted, const std::string& arg) {
    if (arg.rfind("--", 0) != 0) return false;
    const std::string name = OptionName(arg);
    return std::find(accepted.values.begin(), accepted.values.end(), name) !=
               accepted.values.end() ||
           std::find(accepted.flags.begin(), accepted.flags.end(), name) != accepted.flags.end();
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args, const AcceptedOptions& accepted) {
    ParsedOptions parsed;
    bool options_done = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Anything not starting with "--" is positional, and so is every argument after "--"; this
        // covers "-" and "-x". The limit is checked before each push, so max_positional 0 rejects
        // the first positional argument.
        if (options_done || arg.size() < 2 || arg.rfind("--", 0) != 0) {
            if (parsed.positional.size() >= accepted.max_positional) {
                throw UsageError{"unexpected argument '" + arg + "'"};
            }
            parsed.positional.push_back(arg);
            continue;
        }
        // The "--" itself is consumed and never stored.
        if (arg == "--") {
            options_done = true;
            continue;
        }
        const std::string name = OptionName(arg);
        bool known = false;
        for (const std::string& option : accepted.values) {
            std::string value;
            // "--title --yes" forgot the title; "--title=--yes" means it.
            if (option == name && arg == name && i + 1 < args.size() &&
                IsOptionOf(accepted, args[i + 1])) {
                throw UsageError{name + " needs a value"};
            }
            // TakeValue may advance i past a separate value, and the loop's ++i then skips that
            // value.
            if (option == name && TakeValue(args, &i, option, &value)) {
                parsed.values[option] = value;
                known = true;
                break;
            }
        }
        // A name listed both as a value and as a flag is read as a value, because known is already
        // set. A flag matches only by its exact name, so "--yes=1" throws instead of being
        // ignored.
        for (const std::string& flag : accepted.flags) {
            if (known || flag != name) continue;
            if (name != arg) throw UsageError{name + " takes no value"};
            parsed.flags.push_back(name);
            known = true;
        }
        if (!known) throw UsageError{"unknown option '" + name + "'"};
    }
    return parsed;
}

DriveKind ParseDiskKind(const std::string& name) {
    if (const std::optional<DriveKind> kind = DriveKindFromName(name)) return *kind;
    throw UsageError{"--kind must be floppy, zip or cdrom"};
}

int ParseNumber(const std::string& option, const std::string& text, int low, int high) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be consumed: "12x" leaves end on 'x', and "" is refused explicitly
    // because strtol then returns 0. The bounds are inclusive: with low 1 and high 10, "10" passes
    // and "11" throws.
    if (text.empty() || *end != '\0' || value < low || value > high) {
        throw UsageError{option + " needs a number from " + std::to_string(low) + " to " +
                         std::to_string(high)};
    }
    return int(value);
}

}  // namespace zenolt
