#pragma once
// Helpers shared by the store tests: a temporary directory removed at the end of the test.

#include <string>

namespace zenolt::testing_store {

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace zenolt::testing_store
