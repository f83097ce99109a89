// A write, sync, rename or file creation that fails in the middle of an append, a memo update,
// an index page split or a pack: the operation reports the error with the file's path, and the
// table opened again through the operating system's Env is consistent (the index agrees with
// the table; the records are those stored before, or those and the new ones).

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "StoreTestUtil.h"
#include "platform/FaultInjectionEnv.h"
#include "platform/MemEnv.h"
#include "store/Catalogue.h"
#include "store/WorkArea.h"
#include "store/cdx/CompoundIndex.h"

namespace zenolt {
namespace {

using testing_store::TempDir;
using Op = FaultInjectionEnv::Op;

struct Row {
    std::string disk;
    std::string name;
    std::string note;
    bool deleted = false;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << (r.deleted ? "*" : "") << r.disk << "/" << r.name << "/" << r.note;
}

enum class Operation { kAppend, kMemoUpdate, kIndexSplit, kPack };

struct FaultCase {
    const char* what;
    Operation operation;
    Op fault;
    const char* file;  // the failing operation's path contains this
    int n;
    int err;
    bool sticky;
};

constexpr int kBaseRows = 20;
constexpr int kSplitRows = 300;  // enough long names to split leaves and the root

std::vector<TagSpec> Tags() {
    return {{"DISKNAME", "DISKNAME"}, {"FILENAME", "LEFT(FILENAME,40)"}};
}

Row NewRow(int i) {
    // Names long and different in their first 40 bytes: few keys to a leaf, many splits.
    return {"New disk", "new/" + std::string(30, char('a' + i % 26)) + std::to_string(i),
            i % 3 == 0 ? "note " + std::to_string(i) : ""};
}

class StoreFaultTest : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override {
        path_ = dir_ / "T.dbf";
        ASSERT_TRUE(DbfTable::Create(
                        path_,
                        {CharField("DISKNAME", 25), CharField("FILENAME", 254), MemoField("NOTE")},
                        true)
                        .ok());
        TWorkArea area("T");
        ASSERT_TRUE(area.Open(path_, true, Tags()).ok());
        for (int i = 1; i <= kBaseRows; ++i) {
            Row r{"Disk " + std::to_string(i % 3), "File" + std::to_string(i) + ".txt",
                  i % 2 ? "memo of " + std::to_string(i) : ""};
            Append(area, r);
            base_.push_back(r);
        }
        for (uint32_t recno : {5u, 6u, 12u}) {
            ASSERT_TRUE(area.Go(recno).ok());
            ASSERT_TRUE(area.Delete().ok());
            base_[recno - 1].deleted = true;
        }
        ASSERT_TRUE(area.Close().ok());
    }

    static void Append(TWorkArea& area, const Row& r) {
        ASSERT_TRUE(area.Append().ok());
        area.SetString("DISKNAME", r.disk);
        area.SetString("FILENAME", r.name);
        area.SetMemo("NOTE", r.note);
        ASSERT_TRUE(area.Post().ok());
    }

    // The operation under test; the first error of it and of the close after it. Setters
    // throw (a memo is written when it is set).
    Status Run(Operation operation, Env& env) {
        TWorkArea area("T");
        Status s = area.Open(path_, true, Tags(), env);
        if (!s.ok()) return s;
        try {
            s = Change(operation, area);
        } catch (const ZenoltError& e) {
            s = Status::IoError(e.what());
            EXPECT_EQ(e.kind(), Status::Kind::kIoError);
        }
        Status closed = area.Close();
        return s.ok() ? closed : s;
    }

    static Status Change(Operation operation, TWorkArea& area) {
        Status s;
        switch (operation) {
            case Operation::kAppend:
            case Operation::kIndexSplit: {
                int rows = operation == Operation::kAppend ? 1 : kSplitRows;
                for (int i = 0; i < rows && s.ok(); ++i) {
                    s = area.Append();
                    if (!s.ok()) break;
                    Row r = NewRow(i);
                    area.SetString("DISKNAME", r.disk);
                    area.SetString("FILENAME", r.name);
                    area.SetMemo("NOTE", r.note);
                    s = area.Post();
                }
                break;
            }
            case Operation::kMemoUpdate:
                s = area.Go(3);
                if (s.ok()) {
                    area.SetMemo("NOTE", "a longer memo than the one before it");
                    s = area.Post();
                }
                break;
            case Operation::kPack:
                s = area.Pack();
                break;
        }
        return s;
    }

    // Every record in record order, read through the operating system's Env after a check of
    // the index against the table.
    std::vector<Row> Reopen() {
        TWorkArea area("T");
        Status s = area.Open(path_, true, Tags());
        EXPECT_TRUE(s.ok()) << s.message();
        if (!s.ok()) return {};
        s = area.CheckIndex();
        EXPECT_TRUE(s.ok()) << s.message();
        std::vector<Row> rows;
        for (uint32_t r = 1; r <= area.RecCount(); ++r) {
            EXPECT_TRUE(area.Go(r).ok());
            rows.push_back({area.GetString("DISKNAME"), area.GetString("FILENAME"),
                            area.GetMemo("NOTE"), area.Deleted()});
        }
        EXPECT_TRUE(area.Close().ok());
        return rows;
    }

    static std::vector<Row> Live(std::vector<Row> rows) {
        rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Row& r) { return r.deleted; }),
                   rows.end());
        return rows;
    }

    TempDir dir_;
    std::string path_;
    std::vector<Row> base_;
};

TEST_P(StoreFaultTest, ReportsThePathAndReopensConsistent) {
    const FaultCase& c = GetParam();
    FaultInjectionEnv env(Env::Default());
    env.FailAt(c.fault, c.n, c.err, c.file, c.sticky);
    Status s = Run(c.operation, env);
    ASSERT_TRUE(env.fired()) << "the planned fault never happened";
    EXPECT_EQ(s.kind(), Status::Kind::kIoError);
    EXPECT_NE(s.message().find(dir_ / c.file), std::string::npos) << s.message();
    EXPECT_NE(s.message().find(std::strerror(c.err)), std::string::npos) << s.message();

    std::vector<Row> rows = Reopen();
    switch (c.operation) {
        case Operation::kAppend:
        case Operation::kIndexSplit: {
            // The records posted before the failure may stay: a prefix of the new ones.
            ASSERT_GE(rows.size(), base_.size());
            int added = int(rows.size()) - kBaseRows;
            int tried = c.operation == Operation::kAppend ? 1 : kSplitRows;
            ASSERT_LE(added, tried);
            EXPECT_TRUE(std::equal(base_.begin(), base_.end(), rows.begin()));
            for (int i = 0; i < added; ++i) EXPECT_EQ(rows[size_t(kBaseRows + i)], NewRow(i));
            break;
        }
        case Operation::kMemoUpdate: {
            ASSERT_EQ(rows.size(), base_.size());
            Row changed = base_[2];
            changed.note = "a longer memo than the one before it";
            EXPECT_TRUE(rows[2] == base_[2] || rows[2] == changed) << rows[2];
            rows[2] = base_[2];
            EXPECT_EQ(rows, base_);
            break;
        }
        case Operation::kPack:
            EXPECT_TRUE(rows == base_ || rows == Live(base_));
            break;
    }
    // Nothing of the failed attempt is left beside the table.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"T.cdx", "T.dbf", "T.fpt"}));
}

const FaultCase kCases[] = {
    {"AppendTableWrite", Operation::kAppend, Op::kWrite, "T.dbf", 1, ENOSPC, false},
    {"AppendTableWriteStays", Operation::kAppend, Op::kWrite, "T.dbf", 1, EIO, true},
    {"AppendTableSync", Operation::kAppend, Op::kSync, "T.dbf", 1, EIO, false},
    {"AppendMarkerCreate", Operation::kAppend, Op::kCreate, "T.dirty", 1, ENOSPC, false},
    {"AppendMarkerSync", Operation::kAppend, Op::kSync, "T.dirty", 1, EIO, true},
    {"AppendIndexWrite", Operation::kAppend, Op::kWrite, "T.cdx", 1, EIO, false},
    {"MemoWrite", Operation::kMemoUpdate, Op::kWrite, "T.fpt", 1, ENOSPC, false},
    {"MemoSync", Operation::kMemoUpdate, Op::kSync, "T.fpt", 1, EIO, true},
    {"MemoRecordWrite", Operation::kMemoUpdate, Op::kWrite, "T.dbf", 1, EACCES, false},
    {"SplitIndexWrite", Operation::kIndexSplit, Op::kWrite, "T.cdx", 1, EIO, true},
    {"SplitIndexLaterWrite", Operation::kIndexSplit, Op::kWrite, "T.cdx", 3, ENOSPC, false},
    {"SplitIndexSync", Operation::kIndexSplit, Op::kSync, "T.cdx", 1, EIO, false},
    {"SplitMemoWrite", Operation::kIndexSplit, Op::kWrite, "T.fpt", 20, ENOSPC, true},
    {"PackCopyCreate", Operation::kPack, Op::kCreate, "T.dbf.pack", 1, ENOSPC, false},
    {"PackCopyWrite", Operation::kPack, Op::kWrite, "T.dbf.pack", 1, ENOSPC, false},
    {"PackCopySync", Operation::kPack, Op::kSync, "T.dbf.pack", 1, EIO, false},
    {"PackTableRename", Operation::kPack, Op::kRename, "T.dbf", 1, EACCES, false},
    {"PackIndexWrite", Operation::kPack, Op::kWrite, "T.cdx", 1, ENOSPC, false},
    {"PackIndexRename", Operation::kPack, Op::kRename, "T.cdx", 1, EIO, false},
};

INSTANTIATE_TEST_SUITE_P(Faults, StoreFaultTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.what); });

// The split itself writes: with a small page cache an insert that splits a leaf evicts a changed
// page, and that write fails inside the insert.
TEST(IndexFaultTest, AWriteFailingInsideASplitNamesTheIndex) {
    TempDir dir;
    std::string path = dir / "I.cdx";
    ASSERT_TRUE(cdx::CompoundIndex::Build(path, {{"NAME", "NAME", 40}}, {{}}).ok());
    FaultInjectionEnv env(Env::Default());
    std::unique_ptr<cdx::CompoundIndex> index;
    ASSERT_TRUE(cdx::CompoundIndex::Open(path, &index, env).ok());
    index->SetCachePages(16);
    env.FailAt(Op::kWrite, 1, EIO, "I.cdx", true);
    Status s;
    uint32_t recno = 0;
    while (s.ok() && recno < 5000) {
        std::string key = std::to_string(recno * 7919 % 5000);
        key.resize(40, '.');
        s = index->Insert(0, key, ++recno);
    }
    ASSERT_TRUE(env.fired());
    EXPECT_EQ(s.message(), "cannot write " + path + ": " + std::strerror(EIO));
    index.reset();  // its closing flush fails as well; the file is the table's to rebuild
}

// A disk deletion that stops once it has changed a table (a failing medium here; a kill leaves
// the same files) is finished by the next command that opens the catalogue, a reader too: the disk
// and all its files are gone, the other disk is whole, and the indexes agree with the tables.
TEST(CatalogueFaultTest, InterruptedDeleteDiskIsFinishedByTheNextOpen) {
    struct Case {
        const char* what;
        Op op;
        const char* file;
        bool sticky;
    } const cases[] = {
        {"writing the disks", Op::kWrite, "Disks.dbf", true},
        {"packing the disks", Op::kRename, "Disks.dbf", false},
        {"indexing the packed files", Op::kCreate, "Files.cdx", false},
        {"packing the files", Op::kRename, "Files.dbf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string data = dir.path() + "/data/";
        std::filesystem::create_directories(data);
        ASSERT_TRUE(TDataModule1::CreateEmptyTables(data).ok());
        TDataModule1 dm;
        dm.SetPathParameter(data);
        {
            CatalogueWriter writer = dm.Write();
            for (const char* title : {"One", "Two"}) {
                DiskRow disk;
                disk.diskname = title;
                disk.boxname = "Box";
                writer.AddDisk(disk);
                for (int i = 1; i <= 30; ++i) {
                    FileRecord r;
                    r.diskname = title;
                    r.filename = "File" + std::to_string(i) + ".txt";
                    writer.AddFile(r);
                }
            }
            writer.Close();
        }

        FaultInjectionEnv env(Env::Default());
        dm.SetEnv(env);
        env.FailAt(c.op, 1, EIO, c.file, c.sticky);
        try {
            dm.DeleteDisk("One");
            ADD_FAILURE() << "the deletion reported no error";
        } catch (const ZenoltError& e) {
            EXPECT_NE(std::string(e.what()).find(data + c.file), std::string::npos) << e.what();
        }
        EXPECT_FALSE(dm.IsOpen());

        TDataModule1 again;
        again.SetPathParameter(data);
        CatalogueReader reader = again.Read();
        EXPECT_NO_THROW(reader.CheckIndexes());
        EXPECT_FALSE(reader.Disk("One").has_value());
        EXPECT_TRUE(reader.Disk("Two").has_value());
        EXPECT_EQ(reader.DiskCount(), 1u);
        EXPECT_EQ(reader.FileCount(), 30u);
        for (TableCursor f = reader.AllFiles(); !f.Eof(); f.Next())
            EXPECT_EQ(f.Text(FileColumn::kDiskName), "Two");
        reader.Close();
        EXPECT_FALSE(std::filesystem::exists(data + "zenolt.delete"));
    }
}

// A move to another box that stops after the disk's record has its new box but before all its
// files have (a failing medium here; a kill leaves the same files) is finished by the next open:
// the disk and every one of its files are in the new box, the other disk stays where it was.
TEST(CatalogueFaultTest, InterruptedMoveDiskToBoxIsFinishedByTheNextOpen) {
    TempDir dir;
    std::string data = dir.path() + "/data/";
    std::filesystem::create_directories(data);
    ASSERT_TRUE(TDataModule1::CreateEmptyTables(data).ok());
    TDataModule1 dm;
    dm.SetPathParameter(data);
    {
        CatalogueWriter writer = dm.Write();
        for (const char* title : {"One", "Two"}) {
            DiskRow disk;
            disk.diskname = title;
            disk.boxname = "Shelf";
            writer.AddDisk(disk);
            for (int i = 1; i <= 30; ++i) {
                FileRecord r;
                r.diskname = title;
                r.boxname = "Shelf";
                r.filename = "File" + std::to_string(i) + ".txt";
                writer.AddFile(r);
            }
        }
        writer.Close();
    }

    FaultInjectionEnv env(Env::Default());
    dm.SetEnv(env);
    env.FailAt(Op::kWrite, 1, EIO, "Files.dbf", true);
    EXPECT_THROW(
        {
            CatalogueWriter writer = dm.Write();
            writer.MoveDiskToBox("One", "Attic");
            writer.Close();
        },
        ZenoltError);
    ASSERT_TRUE(env.fired());

    TDataModule1 again;
    again.SetPathParameter(data);
    CatalogueReader reader = again.Read();
    EXPECT_NO_THROW(reader.CheckIndexes());
    for (const char* title : {"One", "Two"}) {
        SCOPED_TRACE(title);
        const std::string box = title == std::string("One") ? "Attic" : "Shelf";
        ASSERT_TRUE(reader.Disk(title).has_value());
        EXPECT_EQ(reader.Disk(title)->boxname, box);
        int files = 0;
        for (TableCursor f = reader.DiskFiles(title); !f.Eof(); f.Next(), ++files) {
            EXPECT_EQ(f.Text(FileColumn::kBoxName), box) << f.Text(FileColumn::kFileName);
        }
        EXPECT_EQ(files, 30);
    }
    reader.Close();
    EXPECT_FALSE(std::filesystem::exists(data + "zenolt.move"));
}

// The pack rewrites the memo file too: replacing a disk again and again does not grow
// Disks.fpt. A pack that stops between its two renames (memo file, then table) is finished by
// the next open, which reads every memo as stored.
TEST(CatalogueFaultTest, PackReclaimsMemoSpaceAndSurvivesAStopBetweenItsRenames) {
    TempDir dir;
    std::string data = dir.path() + "/data/";
    std::filesystem::create_directories(data);
    ASSERT_TRUE(TDataModule1::CreateEmptyTables(data).ok());
    TDataModule1 dm;
    dm.SetPathParameter(data);
    const auto add = [&](const std::string& title, int version) {
        CatalogueWriter writer = dm.Write();
        DiskRow disk;
        disk.diskname = title;
        disk.memo = title + " memo " + std::to_string(version) + std::string(700, 'm');
        disk.graphic = std::string(630, char('a' + version % 26));
        writer.AddDisk(disk);
        writer.Close();
    };
    add("Keep", 0);
    add("Again", 0);
    const auto fpt_size = [&] { return std::filesystem::file_size(data + "Disks.fpt"); };
    const uintmax_t first = fpt_size();
    for (int version = 1; version <= 10; ++version) {
        dm.DeleteDisk("Again");
        add("Again", version);
    }
    EXPECT_LE(fpt_size(), first + 2048);

    FaultInjectionEnv env(Env::Default());
    dm.SetEnv(env);
    env.FailAt(Op::kRename, 1, EIO, "Disks.dbf");
    EXPECT_THROW(dm.DeleteDisk("Again"), ZenoltError);
    EXPECT_TRUE(std::filesystem::exists(data + "Disks.dbf.swap"));

    TDataModule1 again;
    again.SetPathParameter(data);
    CatalogueReader reader = again.Read();
    EXPECT_NO_THROW(reader.CheckIndexes());
    const std::optional<DiskRow> keep = reader.Disk("Keep");
    ASSERT_TRUE(keep.has_value());
    EXPECT_EQ(keep->memo, "Keep memo 0" + std::string(700, 'm'));
    EXPECT_EQ(keep->graphic, std::string(630, 'a'));
    EXPECT_FALSE(reader.Disk("Again").has_value());
    reader.Close();
    for (const char* name : {"Disks.dbf.swap", "Disks.dbf.pack", "Disks.fpt.pack"})
        EXPECT_FALSE(std::filesystem::exists(data + name)) << name;
}

// The whole catalogue runs on the in-memory file layer: nothing reaches the disk.
TEST(CatalogueFaultTest, RunsOnTheInMemoryEnv) {
    MemEnv env;
    ASSERT_TRUE(env.CreateDir("/data").ok());
    ASSERT_TRUE(TDataModule1::CreateEmptyTablesOn(env, "/data/").ok());
    TDataModule1 dm;
    dm.SetEnv(env);
    dm.SetPathParameter("/data/");
    CatalogueWriter writer = dm.Write();
    DiskRow disk;
    disk.diskname = "Mem";
    writer.AddDisk(disk);
    FileRecord r;
    r.diskname = "Mem";
    r.filename = "a.txt";
    writer.AddFile(r);
    writer.Close();
    EXPECT_FALSE(std::filesystem::exists("/data/Files.dbf"));
    CatalogueReader reader = dm.Read();
    EXPECT_EQ(reader.DiskCount(), 1u);
    EXPECT_EQ(reader.FileCount(), 1u);
    EXPECT_NO_THROW(reader.CheckIndexes());
    reader.Close();
}

}  // namespace
}  // namespace zenolt
