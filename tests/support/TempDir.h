#pragma once
// A temporary directory for one test, made under $TMPDIR (or /tmp) with a unique name and removed
// with everything in it when the test ends, also parts a test made unreadable.

#include <string>
#include <string_view>

namespace zenolt::test_support {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // The path of name inside the directory.
    std::string File(std::string_view name) const;
    std::string operator/(std::string_view name) const { return File(name); }
    // Writes bytes to name inside the directory and returns its path.
    std::string Write(std::string_view name, std::string_view bytes) const;

private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);

}  // namespace zenolt::test_support
