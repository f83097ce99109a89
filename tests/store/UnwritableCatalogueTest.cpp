// A catalogue that needs repair on a medium that refuses the repair's writes (full, or not ours
// to write): a reader works from a copy repaired in memory and is told so once, the files stay
// as they were; a deletion that cannot be written leaves the catalogue as it was.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "StoreTestUtil.h"
#include "platform/FaultInjectionEnv.h"
#include "store/Catalogue.h"

namespace zenolt {
namespace {

using testing_store::ReadFile;
using testing_store::TempDir;
using testing_store::WriteFile;
using Op = FaultInjectionEnv::Op;

// Two disks of 30 files each.
void FillTwoDisks(TDataModule1& dm) {
    CatalogueWriter writer = dm.Write();
    for (const char* title : {"One", "Two"}) {
        DiskRow disk;
        disk.diskname = title;
        disk.memo = std::string("memo of ") + title;
        writer.AddDisk(disk);
        for (int i = 1; i <= 30; ++i) {
            FileRecord r;
            r.diskname = title;
            r.filename = std::string(title) + std::to_string(i) + ".txt";
            writer.AddFile(r);
        }
    }
    writer.Close();
}

// The tables, their memo and index files and the deletion intent, each with its size and a
// hash of its bytes (scratch files a failed repair may leave or remove are left out).
std::map<std::string, std::string> Snapshot(const std::string& data) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(data)) {
        const std::string name = e.path().filename().string();
        const std::string ext = e.path().extension().string();
        const std::string bytes = ReadFile(e.path().string());
        if (ext == ".dbf" || ext == ".fpt" || ext == ".cdx" || name == "zenolt.delete") {
            files[name] = std::to_string(bytes.size()) + " bytes, hash " +
                          std::to_string(std::hash<std::string>()(bytes));
        }
    }
    return files;
}

std::vector<std::string> Titles(CatalogueReader& reader) {
    std::vector<std::string> titles;
    for (const DiskRow& d : reader.Disks()) titles.push_back(d.diskname);
    return titles;
}

TEST(UnwritableCatalogueTest, ReaderRepairsInMemoryWhenTheRepairCannotBeWritten) {
    enum class Damage { kDirtyTable, kMissingIndex, kInterruptedDelete };
    struct Case {
        const char* what;
        Damage damage;
        Op op;
        int err;
    } const cases[] = {
        {"dirty table, full disk", Damage::kDirtyTable, Op::kCreate, ENOSPC},
        {"dirty table, no permission", Damage::kDirtyTable, Op::kWrite, EACCES},
        {"missing index, full disk", Damage::kMissingIndex, Op::kWrite, ENOSPC},
        {"interrupted deletion, full disk", Damage::kInterruptedDelete, Op::kCreate, ENOSPC},
        {"interrupted deletion, read-only", Damage::kInterruptedDelete, Op::kWrite, EROFS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string data = dir.path() + "/data/";
        std::filesystem::create_directories(data);
        ASSERT_TRUE(TDataModule1::CreateEmptyTables(data).ok());
        TDataModule1 dm;
        dm.SetPathParameter(data);
        FillTwoDisks(dm);
        std::vector<std::string> expected = {"One", "Two"};
        switch (c.damage) {
            case Damage::kDirtyTable:
                WriteFile(data + "Files.dirty", "");
                break;
            case Damage::kMissingIndex:
                std::filesystem::remove(data + "Files.cdx");
                break;
            case Damage::kInterruptedDelete: {
                // Stopped when the files' table is to be replaced: marks and intent stay behind.
                FaultInjectionEnv failing(Env::Default());
                dm.SetEnv(failing);
                failing.FailAt(Op::kRename, 1, EIO, "Files.dbf");
                EXPECT_THROW(dm.DeleteDisk("One"), ZenoltError);
                dm.SetEnv(Env::Default());
                ASSERT_TRUE(std::filesystem::exists(data + "zenolt.delete"));
                expected = {"Two"};
                break;
            }
        }
        const auto before = Snapshot(data);

        FaultInjectionEnv env(Env::Default());
        env.FailAt(c.op, 1, c.err, "", true);
        TDataModule1 reading;
        reading.SetPathParameter(data);
        reading.SetEnv(env);
        std::vector<std::string> notices;
        reading.SetNoticeCallback([&](const std::string& text) { notices.push_back(text); });
        for (int round = 0; round < 2; ++round) {
            CatalogueReader reader = reading.Read();
            EXPECT_FALSE(reader.IsWritable());
            EXPECT_EQ(Titles(reader), expected);
            std::map<std::string, int> files;
            for (TableCursor f = reader.FindFiles(""); !f.Eof(); f.Next()) {
                ++files[f.Text(FileColumn::kDiskName)];
            }
            std::map<std::string, int> want;
            for (const std::string& t : expected) want[t] = 30;
            EXPECT_EQ(files, want);
            ASSERT_TRUE(reader.Disk("Two").has_value());
            EXPECT_EQ(reader.Disk("Two")->memo, "memo of Two");
            EXPECT_NO_THROW(reader.CheckIndexes());
            reader.Close();
        }
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("needs repair"), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find(std::strerror(c.err)), std::string::npos) << notices[0];
        EXPECT_EQ(Snapshot(data), before);

        // A writer cannot work from a copy: it fails and changes nothing either.
        EXPECT_THROW(reading.Write(), ZenoltError);
        EXPECT_EQ(Snapshot(data), before);

        // Once the medium takes writes again, the next reader repairs for real.
        env.Clear();
        notices.clear();
        CatalogueReader reader = reading.Read();
        EXPECT_EQ(Titles(reader), expected);
        EXPECT_NO_THROW(reader.CheckIndexes());
        reader.Close();
        EXPECT_TRUE(notices.empty());
        EXPECT_FALSE(std::filesystem::exists(data + "Files.dirty"));
        EXPECT_FALSE(std::filesystem::exists(data + "zenolt.delete"));
    }
}

// A deletion on a full disk fails before or while copying the packed table: it says the
// catalogue is as it was, and it is (no marks, no intent, indexes in agreement).
TEST(UnwritableCatalogueTest, DeletionThatCannotBeWrittenLeavesTheCatalogueAsItWas) {
    struct Case {
        const char* what;
        Op op;
        const char* file;
    } const cases[] = {
        {"the intent", Op::kWrite, "zenolt.delete"},
        {"the packed copy", Op::kWrite, "Files.dbf.pack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string data = dir.path() + "/data/";
        std::filesystem::create_directories(data);
        ASSERT_TRUE(TDataModule1::CreateEmptyTables(data).ok());
        TDataModule1 dm;
        dm.SetPathParameter(data);
        FillTwoDisks(dm);

        FaultInjectionEnv env(Env::Default());
        dm.SetEnv(env);
        env.FailAt(c.op, 1, ENOSPC, c.file, true);
        try {
            dm.DeleteDisk("One");
            ADD_FAILURE() << "the deletion reported no error";
        } catch (const ZenoltError& e) {
            const std::string text = e.what();
            EXPECT_EQ(text.rfind("Could not delete \"One\": ", 0), 0u) << text;
            EXPECT_NE(text.find(std::strerror(ENOSPC)), std::string::npos) << text;
            EXPECT_NE(text.find("the catalogue is as it was"), std::string::npos) << text;
        }
        EXPECT_TRUE(env.fired());
        env.Clear();
        dm.SetEnv(Env::Default());
        EXPECT_FALSE(std::filesystem::exists(data + "zenolt.delete"));

        CatalogueReader reader = dm.Read();
        EXPECT_EQ(Titles(reader), (std::vector<std::string>{"One", "Two"}));
        EXPECT_EQ(reader.FileCount(), 60u);
        for (TableCursor f = reader.AllFiles(); !f.Eof(); f.Next()) EXPECT_FALSE(f.Deleted());
        EXPECT_NO_THROW(reader.CheckIndexes());
        reader.Close();
    }
}

// A disk stored on a medium that fills up (or fails) midway: whichever write is refused (the
// disk's record, its memo, the file records, an index page, the closing flush), the records the
// writer appended go again and the catalogue is as it was.
TEST(UnwritableCatalogueTest, StoringThatCannotBeWrittenLeavesTheCatalogueAsItWas) {
    struct Case {
        const char* what;
        Op op;
        const char* file;
        int n;
        int err;
    } const cases[] = {
        {"the disk's memo", Op::kWrite, "Disks.fpt", 1, ENOSPC},
        {"the disk's record", Op::kWrite, "Disks.dbf", 1, ENOSPC},
        {"the first file records", Op::kWrite, "Files.dbf", 1, ENOSPC},
        {"later file records", Op::kWrite, "Files.dbf", 3, ENOSPC},
        {"an index page", Op::kWrite, "Files.cdx", 1, ENOSPC},
        {"a failing medium", Op::kWrite, "Files.dbf", 2, EIO},
        {"the closing sync", Op::kSync, "Files.dbf", 1, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string data = dir.path() + "/data/";
        std::filesystem::create_directories(data);
        ASSERT_TRUE(TDataModule1::CreateEmptyTables(data).ok());
        TDataModule1 dm;
        dm.SetPathParameter(data);
        FillTwoDisks(dm);

        FaultInjectionEnv env(Env::Default());
        dm.SetEnv(env);
        // One write fails: taking the records back (cutting the file) is still possible, as on
        // a disk that is full.
        env.FailAt(c.op, c.n, c.err, c.file);
        try {
            CatalogueWriter writer = dm.Write();
            DiskRow disk;
            disk.diskname = "Three";
            disk.memo = "memo of Three";
            writer.AddDisk(disk);
            writer.Flush(true);
            // Enough long records to pass the table's append buffer several times.
            for (int i = 0; i < 3000; ++i) {
                FileRecord r;
                r.diskname = "Three";
                r.filename = std::string(200, 'x') + std::to_string(i);
                writer.AddFile(r);
            }
            writer.Close();
            ADD_FAILURE() << "storing reported no error";
        } catch (const ZenoltError& e) {
            EXPECT_NE(std::string(e.what()).find("the catalogue is as it was"), std::string::npos)
                << e.what();
        }
        EXPECT_TRUE(env.fired());
        EXPECT_FALSE(dm.IsOpen());
        env.Clear();
        dm.SetEnv(Env::Default());

        CatalogueReader reader = dm.Read();
        EXPECT_EQ(Titles(reader), (std::vector<std::string>{"One", "Two"}));
        EXPECT_EQ(reader.DiskCount(), 2u);
        EXPECT_EQ(reader.FileCount(), 60u);
        EXPECT_NO_THROW(reader.CheckIndexes());
        reader.Close();
    }
}

}  // namespace
}  // namespace zenolt
