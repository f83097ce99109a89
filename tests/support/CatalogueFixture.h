#pragma once
// A catalogue for one test: a data directory holding the three empty tables, removed with the
// test, and the rows tests put into it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "store/Catalogue.h"
#include "tests/support/TempDir.h"

namespace zenolt::test_support {

class CatalogueDir {
public:
    CatalogueDir() : data_(dir_.path() + "/data/") {
        std::filesystem::create_directories(data_);
        EXPECT_TRUE(Catalogue::CreateEmptyTables(data_).ok());
    }
    // The data directory, with a trailing "/".
    const std::string& data() const { return data_; }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    std::string data_;
};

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

}  // namespace zenolt::test_support
