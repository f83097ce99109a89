#pragma once
// The store tests use the shared test support under their own namespace.

#include "store/Catalogue.h"
#include "tests/support/DbfDump.h"
#include "tests/support/TempDir.h"

namespace zenolt::testing_store {

using zenolt::test_support::DumpTable;
using zenolt::test_support::ReadFile;
using zenolt::test_support::TempDir;
using zenolt::test_support::WriteFile;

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
