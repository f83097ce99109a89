#include "app/CommandLine.h"

#include <ostream>

#include "zenolt_config.h"

namespace zenolt {
namespace {

constexpr const char* kUsage =
    "Usage: zenolt [OPTION]... [COMMAND [ARGUMENT]...]\n"
    "Catalogues removable disks and prints their labels.\n"
    "\n"
    "Options:\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n";

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << kUsage;
        return kExitUsage;
    }
    const std::string& command = args[0];
    if (command == "--help" || command == "-h") {
        out << kUsage;
        return kExitOk;
    }
    if (command == "--version") {
        out << "zenolt " << ZENOLT_VERSION << "\n";
        return kExitOk;
    }
    err << "zenolt: unknown command or option '" << command << "'\n"
        << "Try 'zenolt --help' for more information.\n";
    return kExitUsage;
}

}  // namespace zenolt
