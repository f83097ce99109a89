#pragma once
// Helpers shared by the store tests: a temporary directory removed at the end of the test, file
// reading and writing, and the independent reader's view of a table.

#include <string>
#include <vector>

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

// The lines dump_dbf.py prints for a table, read by dbfread (mode "hex": values as hex bytes).
// The script's failure fails the test.
std::vector<std::string> DumpTable(const std::string& table, const std::string& mode = "");

}  // namespace zenolt::testing_store
