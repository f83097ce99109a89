#pragma once
// Helpers shared by the store tests: a temporary directory removed at the end of the test, file
// reading and writing, and the independent reader's view of a table.

#include <string>
#include <vector>

#include "store/Catalogue.h"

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

// A Disks row from its values, in the order the table holds them.
inline DiskRow MakeDisk(std::string name, std::string box, std::string comment, int64_t freespace,
                        DbfDate entry, DbfDate update, std::string memo, int type) {
    DiskRow d;
    d.diskname = std::move(name);
    d.boxname = std::move(box);
    d.comment = std::move(comment);
    d.freespace = freespace;
    d.entrydate = entry;
    d.updatedate = update;
    d.memo = std::move(memo);
    d.disktype = type;
    return d;
}

}  // namespace zenolt::testing_store
