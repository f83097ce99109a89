// bench_store: the catalogue store against SQLite (one transaction, the same two indexes) on the
// same Files-shaped records, disks x names of them. Each figure is printed beside SQLite's with
// the ratio ours/SQLite.
//
// The name search is timed twice. Asked for names only, SQLite answers from its index alone,
// while we read each record (our key is the name cut to its first characters, and records
// marked as deleted are hidden). Asked for the columns the search shows, both read every row.
//
//   bench_store [--disks N] [--names M] [--work DIR] [--sweep]
//
// --sweep also times appends and name searches for several FILENAME key lengths.
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "store/Catalogue.h"
#include "store/WorkArea.h"  // the key length sweep times the table engine itself

namespace {

using zenolt::CatalogueReader;
using zenolt::DbfDate;
using zenolt::FileColumn;
using zenolt::FileRecord;
using zenolt::TableCursor;
using zenolt::TDataModule1;
using Clock = std::chrono::steady_clock;

// These are set from the command line before any use; FileName's value range and Sweep's record
// count depend on them.
int g_disks = 1000;
int g_names = 1000;

// Zero-padded to five digits, for example d = 42 gives "Disk 00042", so disk names sort in number
// order.
std::string DiskName(int d) {
    char b[32];
    std::snprintf(b, sizeof b, "Disk %05d", d);
    return b;
}

// About ten names share each five-digit number, so a seven-character prefix finds about 100.
std::string FileName(int d, int i) {
    char b[64];
    // This is computed in long so the products do not overflow int. With 1000 x 1000 the modulus
    // is 100001: d = 0 and i = 1 give 104729 % 100001 = 4728, so the name is "Doc04728 file 1 of
    // disk 0.txt". The prefix "Doc0042" matches v from 420 to 429.
    long v = (long(d) * 7919 + long(i) * 104729) % (long(g_disks) * g_names / 10 + 1);
    std::snprintf(b, sizeof b, "Doc%05ld file %d of disk %d.txt", v, i, d);
    return b;
}

// Only the disk name, size, date, tree position and file name vary; the month is 1 to 12 and the
// day is 1 to 28, so every date is a valid calendar day.
FileRecord Record(int d, int i) {
    FileRecord r;
    r.diskname = DiskName(d);
    r.size = 1000 + i;
    r.datetime = DbfDate{2020, 1 + i % 12, 1 + i % 28};
    r.type = "txt";
    r.boxname = "Box";
    r.treeposition = i + 1;
    r.subdirectory = "\\DOCS\\SUB\\";
    r.indentlevel = 2;
    r.filename = FileName(d, i);
    r.attr = 32;
    return r;
}

// The fastest of reps runs: the machine is shared, and the minimum is the least disturbed.
double Seconds(const std::function<void()>& f, int reps = 1) {
    // The result starts huge so that the first run always replaces it; with reps = 0 that huge
    // value is what gets returned.
    double best = 1e30;
    for (int i = 0; i < reps; ++i) {
        auto t0 = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

// A ratio above 1 means our side was slower than SQLite.
void Print(const char* what, double ours, double theirs, const char* target) {
    std::printf("%-44s ours %10.6f s  sqlite %10.6f s  ratio %6.2f  %s\n", what, ours, theirs,
                ours / theirs, target);
    std::fflush(stdout);
}

// ru_maxrss is the process's highest resident size since start, in KiB on Linux, so it never falls
// between two readings.
long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Step results pass through here as well, so DONE and ROW count as success; any other code ends
// the whole process.
void Check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// ---- ours

std::string MakeCatalogue(const std::string& dir, int disks, int names) {
    // Clearing the directory first means every catalogue starts empty, whatever a previous run
    // left.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The tables must exist before the data module opens them; ThrowIfError turns a failure into
    // an exception, which main reports.
    zenolt::ThrowIfError(TDataModule1::CreateEmptyTables(dir));
    TDataModule1 dm;
    dm.SetPathParameter(dir + "/");
    // Writes one disk row, then that disk's file rows, disk after disk, in the same order
    // MakeSqlite inserts them.
    zenolt::CatalogueWriter catalogue = dm.Write();
    zenolt::DiskRow disk;
    disk.boxname = "Box";
    disk.freespace = 1000;
    disk.entrydate = disk.updatedate = {2024, 1, 1};
    disk.disktype = 1;
    for (int d = 0; d < disks; ++d) {
        disk.diskname = DiskName(d);
        catalogue.AddDisk(disk);
        for (int i = 0; i < names; ++i) catalogue.AddFile(Record(d, i));
    }
    // Returns the path with its trailing slash, in the form SetPathParameter is given later.
    catalogue.Close();
    return dir + "/";
}

// ---- SQLite

void SqliteExec(sqlite3* db, const char* sql) {
    Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

void MakeSqlite(const std::string& path, int disks, int names) {
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    Check(sqlite3_open(path.c_str(), &db), db, "open");
    // The column names are cut to ten characters; files gets the disk and name indexes, and disks
    // gets one on its name.
    SqliteExec(db,
               "CREATE TABLE disks(diskname TEXT, boxname TEXT, diskcommen TEXT, freespace "
               "INTEGER, entrydate TEXT, updatedate TEXT, diskmemo BLOB, disktype INTEGER, "
               "diskgraphi BLOB, marked INTEGER);"
               "CREATE INDEX disks_name ON disks(diskname);"
               "CREATE TABLE files(recnum INTEGER, diskname TEXT, size INTEGER, datetime TEXT, "
               "type TEXT, boxname TEXT, treepositi INTEGER, subdirecto TEXT, comments TEXT, "
               "indentleve INTEGER, filename TEXT, attr INTEGER);"
               "CREATE INDEX files_disk ON files(diskname);"
               "CREATE INDEX files_name ON files(filename);");
    // Every insert runs inside one transaction; without it, SQLite would commit each statement on
    // its own.
    SqliteExec(db, "BEGIN");
    sqlite3_stmt* disk = nullptr;
    sqlite3_stmt* file = nullptr;
    Check(sqlite3_prepare_v2(
              db, "INSERT INTO disks VALUES(?,?,'',1000,'20240101','20240101',NULL,1,NULL,NULL)",
              -1, &disk, nullptr),
          db, "prepare");
    // recnum is NULL and comments is empty text; the ten placeholders are bound below in column
    // order.
    Check(sqlite3_prepare_v2(db, "INSERT INTO files VALUES(NULL,?,?,?,?,?,?,?,'',?,?,?)", -1, &file,
                             nullptr),
          db, "prepare");
    for (int d = 0; d < disks; ++d) {
        std::string dn = DiskName(d);
        // SQLITE_TRANSIENT makes SQLite copy texts whose buffers are locals that change on each
        // pass; the "Box" literal lasts for the whole program, so STATIC is enough for it.
        sqlite3_bind_text(disk, 1, dn.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(disk, 2, "Box", -1, SQLITE_STATIC);
        Check(sqlite3_step(disk), db, "insert disk");
        // Resetting lets the prepared statement be stepped again; the old bindings stay until they
        // are rebound.
        sqlite3_reset(disk);
        for (int i = 0; i < names; ++i) {
            FileRecord r = Record(d, i);
            // The date is kept in a named string so its buffer stays alive until the bind copies
            // it.
            std::string date = r.datetime.ToField();
            sqlite3_bind_text(file, 1, r.diskname.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(file, 2, r.size.value_or(0));
            sqlite3_bind_text(file, 3, date.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(file, 4, r.type.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(file, 5, r.boxname.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(file, 6, r.treeposition);
            sqlite3_bind_text(file, 7, r.subdirectory.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(file, 8, r.indentlevel);
            sqlite3_bind_text(file, 9, r.filename.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(file, 10, r.attr);
            Check(sqlite3_step(file), db, "insert file");
            sqlite3_reset(file);
        }
    }
    sqlite3_finalize(disk);
    sqlite3_finalize(file);
    SqliteExec(db, "COMMIT");
    // Both statements are finalized first, because sqlite3_close refuses to close while prepared
    // statements remain.
    Check(sqlite3_close(db), db, "close");
}

sqlite3* SqliteOpen(const std::string& path) {
    sqlite3* db = nullptr;
    // The file is opened without SQLITE_OPEN_CREATE, so a missing file fails here instead of
    // producing an empty database.
    Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    return db;
}

// Rows of a query with one text parameter (the schema is read by the first prepare).
long SqliteQuery(const std::string& path, const char* sql, const std::string& a,
                 const std::string& b = {}) {
    // Each call opens and closes its own connection, so every timed query includes the open and
    // the schema read, like the dm.Read on our side.
    sqlite3* db = SqliteOpen(path);
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, sql);
    sqlite3_bind_text(st, 1, a.c_str(), -1, SQLITE_TRANSIENT);
    // The second parameter is bound only for the two-parameter range query; single-parameter
    // queries leave b empty.
    if (!b.empty()) sqlite3_bind_text(st, 2, b.c_str(), -1, SQLITE_TRANSIENT);
    long n = 0;
    size_t bytes = 0;
    // Every column of every row is fetched, so SQLite produces each value instead of only stepping
    // over rows.
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++n;
        for (int c = 0; c < columns; ++c) bytes += size_t(sqlite3_column_bytes(st, c));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    // bytes % 1 is always zero, so the count returned is n; the byte sum only makes the column
    // reads feed into the result.
    return n + long(bytes % 1);
}

// Reads only the file name of each record, the same column the names-only SQLite query selects.
long OursWalk(TableCursor& f) {
    long n = 0;
    size_t bytes = 0;
    for (; !f.Eof(); f.Next()) {
        bytes += f.Text(FileColumn::kFileName).size();
        ++n;
    }
    return n + long(bytes % 1);
}

// The columns `zenolt search` prints for each row.
long OursRows(TableCursor& f) {
    long n = 0;
    size_t bytes = 0;
    for (; !f.Eof(); f.Next()) {
        bytes += f.Text(FileColumn::kFileName).size() + f.Text(FileColumn::kDiskName).size() +
                 f.Text(FileColumn::kBoxName).size() + f.Text(FileColumn::kSubdirectory).size() +
                 f.Text(FileColumn::kComments).size() + size_t(f.Int(FileColumn::kSize) & 1) +
                 size_t(f.Date(FileColumn::kDateTime).day & 1);
        ++n;
    }
    return n + long(bytes % 1);
}

// For each key length, this builds a two-column table and times appends and prefix searches
// directly through the work area.
void Sweep(const std::string& work) {
    std::printf("\nFILENAME key length sweep (%d records, appends through the work area)\n",
                g_disks * g_names);
    // n is the key length of the name tag: with n = 24 its expression is LEFT(<name column>,24).
    for (int n : {24, 40, 64, 100, 160, 240}) {
        std::string dir = work + "/sweep";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::string path = dir + "/Files.dbf";
        const std::string disk_col = zenolt::Column(FileColumn::kDiskName).name;
        const std::string name_col = zenolt::Column(FileColumn::kFileName).name;
        // The disk name column is 25 characters wide and the file name column 254.
        zenolt::ThrowIfError(zenolt::DbfTable::Create(
            path, {zenolt::CharField(disk_col, 25), zenolt::CharField(name_col, 254)}, true));
        std::vector<zenolt::TagSpec> tags = {
            {disk_col, disk_col}, {name_col, "LEFT(" + name_col + "," + std::to_string(n) + ")"}};
        // The same work area object is reused for each length's appends and search.
        zenolt::TWorkArea a("Files");
        // This is timed once and includes Open and Close, so writing the table and index out is
        // counted.
        double append = Seconds([&] {
            zenolt::ThrowIfError(a.Open(path, true, tags));
            for (int d = 0; d < g_disks; ++d) {
                for (int i = 0; i < g_names; ++i) {
                    // After each Append, fields are set by position: 0 is the disk name and 1 the
                    // file name, in the order Create was given.
                    zenolt::ThrowIfError(a.Append());
                    a.SetString(0, DiskName(d));
                    a.SetString(1, FileName(d, i));
                }
            }
            zenolt::ThrowIfError(a.Close());
        });
        zenolt::ThrowIfError(a.Open(path, false, tags));
        // The name tag is chosen as the order, so the prefix query below walks that index.
        zenolt::ThrowIfError(a.SetOrder(name_col));
        long found = 0;
        // This runs 20 times; found is reset at the start of each run, so it ends with the row
        // count of the last run.
        double search = Seconds(
            [&] {
                zenolt::ThrowIfError(
                    a.SetQuery({zenolt::TableQuery::Match::kPrefix, 1, "Doc0042"}));
                for (found = 0; !a.Eof(); zenolt::ThrowIfError(a.Skip())) ++found;
            },
            20);
        zenolt::ThrowIfError(a.Close());
        // The index size is read from Files.cdx after Close, so every key written is included.
        std::printf("key %3d: append %7.3f s  search %8.5f s (%ld rows)  index %6.1f MB\n", n,
                    append, search, found,
                    double(std::filesystem::file_size(dir + "/Files.cdx")) / 1e6);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string work = std::filesystem::temp_directory_path() / "zenolt-bench-store";
    bool sweep = false;
    bool append_only = false;      // for profiling our appends alone
    bool profile_queries = false;  // our selections and searches in a loop, for a profiler
    // A flag that takes a value consumes the next argument only when one exists; any other
    // argument prints usage and exits with 2.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--disks" && i + 1 < argc)
            g_disks = std::atoi(argv[++i]);
        else if (a == "--names" && i + 1 < argc)
            g_names = std::atoi(argv[++i]);
        else if (a == "--work" && i + 1 < argc)
            work = argv[++i];
        else if (a == "--sweep")
            sweep = true;
        else if (a == "--append-only")
            append_only = true;
        else if (a == "--profile-queries")
            profile_queries = true;
        else {
            std::fprintf(stderr,
                         "usage: bench_store [--disks N] [--names M] [--work DIR] [--sweep] "
                         "[--append-only] [--profile-queries]\n");
            return 2;
        }
    }
#ifndef NDEBUG
    std::printf("WARNING: built with assertions; figures are not representative\n");
#endif
    // Exceptions from ThrowIfError or std::filesystem land here and exit with 1; SQLite failures
    // already exit inside Check.
    try {
        std::filesystem::create_directories(work);
        const long records = long(g_disks) * g_names;
        std::printf("bench_store: %d disks x %d names = %ld Files records, work dir %s\n", g_disks,
                    g_names, records, work.c_str());

        // Appending every record in one command.
        std::string big, small;
        // Both readings are process peaks, so rss_after includes everything up to and including
        // the append.
        long rss_before = PeakRssKb();
        double ours_append = Seconds([&] { big = MakeCatalogue(work + "/big", g_disks, g_names); });
        long rss_after = PeakRssKb();
        // --append-only stops before any SQLite work, leaving only our append in the process.
        if (append_only) {
            std::printf("ours append %.3f s, peak %.1f MB\n", ours_append,
                        double(rss_after) / 1024);
            return 0;
        }
        double sqlite_append = Seconds([&] { MakeSqlite(work + "/big.sqlite", g_disks, g_names); });
        Print("append all records", ours_append, sqlite_append, "(target <= 1.5)");
        std::printf("%-44s ours %10.1f MB (process peak %.1f MB before; target < 64 MB)\n",
                    "peak memory while appending", double(rss_after) / 1024,
                    double(rss_before) / 1024);

        // This holds about 1,000 records: with 300 names it makes 3 disks x 300 = 900; with 1,000
        // names, 1 disk.
        int small_disks = std::max(1, 1000 / std::max(1, g_names));
        small = MakeCatalogue(work + "/small", small_disks, std::min(g_names, 1000));
        MakeSqlite(work + "/small.sqlite", small_disks, std::min(g_names, 1000));

        // Open and close.
        TDataModule1 dm;
        // The module is shared, and its path is switched on each call; each of the 50 runs opens a
        // reader and closes it.
        auto open_close = [&](const std::string& dir) {
            dm.SetPathParameter(dir);
            return Seconds([&] { dm.Read().Close(); }, 50);
        };
        auto sqlite_open_close = [&](const std::string& path) {
            return Seconds(
                [&] {
                    sqlite3* db = SqliteOpen(path);
                    // The query forces SQLite to read the schema, which sqlite3_open alone puts
                    // off.
                    SqliteExec(db, "SELECT count(*) FROM sqlite_schema");
                    sqlite3_close(db);
                },
                50);
        };
        double oc_small = open_close(small), oc_big = open_close(big);
        Print("open+close, about 1,000 records", oc_small,
              sqlite_open_close(work + "/small.sqlite"), "");
        Print("open+close, all records", oc_big, sqlite_open_close(work + "/big.sqlite"), "");
        // Shows how opening cost grows with table size between the small and big catalogues.
        std::printf("%-44s %.2f (target <= 1.5)\n", "open+close all / open+close 1,000",
                    oc_big / oc_small);

        // Disk selection with its walk.
        dm.SetPathParameter(big);
        // The middle disk: with 1,000 disks this is "Disk 00500".
        std::string disk = DiskName(g_disks / 2);
        // --profile-queries repeats the selection and the search 3,000 times without timing, then
        // exits.
        if (profile_queries) {
            for (int i = 0; i < 3000; ++i) {
                CatalogueReader catalogue = dm.Read();
                TableCursor files = catalogue.DiskFiles(disk);
                OursWalk(files);
                files = catalogue.FindFiles("Doc0042");
                OursWalk(files);
                catalogue.Close();
            }
            return 0;
        }
        long ours_rows = 0, sqlite_rows = 0;
        double ours_select = Seconds(
            [&] {
                CatalogueReader catalogue = dm.Read();
                TableCursor files = catalogue.DiskFiles(disk);
                ours_rows = OursWalk(files);
                catalogue.Close();
            },
            20);
        // ORDER BY rowid returns the disk's rows in insertion order.
        double sqlite_select = Seconds(
            [&] {
                sqlite_rows = SqliteQuery(
                    work + "/big.sqlite",
                    "SELECT filename FROM files WHERE diskname=?1 ORDER BY rowid", disk);
            },
            20);
        Print("SelectDisk + walk its records", ours_select, sqlite_select, "(target <= 1.0)");
        std::printf("%-44s ours %ld rows, sqlite %ld rows\n", "", ours_rows, sqlite_rows);

        // Name search, read as a walk over names only and as one over the rows it shows.
        auto name_search = [&](const char* what, long (*walk)(TableCursor&), const char* columns,
                               const char* target) {
            double ours = Seconds(
                [&] {
                    CatalogueReader catalogue = dm.Read();
                    TableCursor files = catalogue.FindFiles("Doc0042");
                    ours_rows = walk(files);
                    catalogue.Close();
                },
                20);
            // The prefix "Doc0042" is written as the half-open range ["Doc0042", "Doc0043"), which
            // SQLite can answer from its filename index.
            const std::string sql = std::string("SELECT ") + columns +
                                    " FROM files WHERE filename >= ?1 AND filename < ?2 ORDER BY "
                                    "filename";
            double theirs = Seconds(
                [&] {
                    sqlite_rows =
                        SqliteQuery(work + "/big.sqlite", sql.c_str(), "Doc0042", "Doc0043");
                },
                20);
            Print(what, ours, theirs, target);
            std::printf("%-44s ours %ld rows, sqlite %ld rows\n", "", ours_rows, sqlite_rows);
        };
        // Selecting only filename lets SQLite answer from the files_name index without reading the
        // table rows.
        name_search("name-prefix search, names only", OursWalk, "filename",
                    "(sqlite answers from its index alone)");
        // Every column `zenolt search` prints: both read the rows.
        name_search("name-prefix search, the rows it shows", OursRows,
                    "filename, diskname, boxname, subdirecto, size, datetime, comments",
                    "(target <= 1.0)");

        // Disk deletion with its pack.
        std::string victim = DiskName(g_disks / 3);
        // Each side is timed once, because the deletion changes the big catalogue and could not be
        // repeated on the same disk.
        double ours_delete = Seconds([&] { dm.DeleteDisk(victim); });
        double sqlite_delete = Seconds([&] {
            sqlite3* db = SqliteOpen(work + "/big.sqlite");
            SqliteExec(db, "BEGIN");
            // The string's COMMIT ends the BEGIN above; VACUUM comes after it because it cannot
            // run inside a transaction.
            std::string q = "DELETE FROM files WHERE diskname='" + victim +
                            "'; DELETE FROM disks WHERE diskname='" + victim + "'; COMMIT; VACUUM";
            SqliteExec(db, q.c_str());
            sqlite3_close(db);
        });
        Print("DeleteDisk with pack (sqlite: DELETE+VACUUM)", ours_delete, sqlite_delete, "");

        // The sweep builds its own table in a separate directory, with g_disks x g_names records.
        if (sweep) Sweep(work);
        // The work directory is removed only on success; after an exception it is left in place.
        std::filesystem::remove_all(work);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_store: %s\n", e.what());
        return 1;
    }
    return 0;
}
