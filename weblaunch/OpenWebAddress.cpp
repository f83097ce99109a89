#include "weblaunch/OpenWebAddress.h"

#include "weblaunch/UrlOpener.h"
#include "zenolt_config.h"

namespace zenolt {

namespace {

// What survives an 80-byte buffer: the bytes before the first zero, at most 79 of them.
std::string Buffered(const std::string& text) {
    std::string copy = text.substr(0, text.find('\0'));
    if (copy.size() > kWebArgumentLimit) {
        copy.resize(kWebArgumentLimit);
    }
    return copy;
}

}  // namespace

bool OpenWebAddress(const std::string& address, const std::string& parameters,
                    const std::string& directory, int show_command) {
    const std::string file = Buffered(address);
    // The opener takes the address alone; see the header.
    (void)Buffered(parameters);
    (void)Buffered(directory);
    (void)show_command;
    if (file.empty()) {
        return false;
    }
    pid_t pid = 0;
    if (!StartUrlOpener(file, &pid).ok()) {
        return false;
    }
    ReapInBackground(pid);
    return true;
}

bool OpenProductWebPage() {
    return OpenWebAddress(ZENOLT_WEB_ADDRESS, "", kWebDirectory, kShowCommandShow);
}

}  // namespace zenolt
