#pragma once
// A temporary directory tree for tests, removed afterwards (also when parts of it were made
// unreadable).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempDir.h"

namespace zenolt {

class TempTree {
public:
    TempTree() : root_(dir_.path()) {}

    // The root with a trailing "/".
    std::string root() const { return root_ + "/"; }
    std::string Path(const std::string& rel) const { return root_ + "/" + rel; }

    void Dir(const std::string& rel) const { std::filesystem::create_directories(Path(rel)); }
    void File(const std::string& rel, const std::string& bytes = "") const {
        std::filesystem::create_directories(std::filesystem::path(Path(rel)).parent_path());
        std::ofstream(Path(rel), std::ios::binary) << bytes;
    }
    void SetMtime(const std::string& rel, int64_t seconds) const {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
        utimensat(AT_FDCWD, Path(rel).c_str(), times, AT_SYMLINK_NOFOLLOW);
    }

private:
    test_support::TempDir dir_;
    std::string root_;
};

}  // namespace zenolt
