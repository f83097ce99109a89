/*
 * Implements the catalogue-reading commands find, ls, export and duplicates, together with their
 * usage and help texts. Each command parses and checks its arguments with ParseOptions before it
 * opens a TDataModule1 through PrepareCatalogue, so a usage error never touches the catalogue.
 * Entries come from find::CatalogueFinder and pass through EntryRow into a RecordWriter, whose
 * format, NUL ending and header come from the shared output options; ls alone formats its own
 * lines. Finder failures are raised through ThrowIfError, and every callback returns the output
 * stream's state, which is false once writing fails.
 */
#include "app/FindCommands.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "app/CommandOptions.h"
#include "app/RecordOutput.h"
#include "find/CatalogueFinder.h"
#include "platform/Text.h"
#include "store/Catalogue.h"

namespace zenolt {

const char* const kFindUsage =
    "  find TEXT [OPTION]...        entries whose name holds TEXT, ignoring case (zenolt find "
    "--help)\n";
const char* const kLsUsage =
    "  ls TITLE [FOLDER]            a catalogued disk's folder (the root without FOLDER)\n";
const char* const kExportUsage =
    "  export TITLE|--all --format csv|json --output FILE   every entry of a disk or of all\n";
const char* const kDuplicatesUsage =
    "  duplicates [--min-size N]    names with the same name and size on more than one disk\n";

// The column and format paragraphs are shared by several help texts through these two macros,
// which are undefined once the texts are built.
#define ZENOLT_ENTRY_COLUMNS                                                                      \
    "Columns: path (on its disk, \"\\DOCS\\Readme.txt\"; an archive entry below its archive),\n"  \
    "name, kind (file, folder, archived), size (bytes; empty for a folder), date (YYYY-MM-DD),\n" \
    "attributes (R read-only, H hidden, S system, D directory, A archive), disk, box, archive\n"  \
    "(the archive holding an archive entry).\n"

#define ZENOLT_FORMATS                                                                             \
    "Formats: tsv (default; tab, newline, CR and backslash in a value written as \\t, \\n, \\r,\n" \
    "\\\\), csv (RFC 4180, a header line, CR LF line ends), json (one object per line); -0 ends\n" \
    "each record with NUL instead of a line end.\n"

const char* const kFindHelp =
    "Usage: zenolt find TEXT [OPTION]...\n"
    "Entries whose name holds TEXT, ignoring case. With * (any characters) or ? (one\n"
    "character) TEXT is a pattern for the whole name. An empty TEXT (\"\") finds every entry.\n"
    "  --case               case matters\n"
    "  --whole              the whole name equals TEXT\n"
    "  --disk TITLE         on this disk only\n"
    "  --box NAME           on the disks in this storage box only\n"
    "  --files, --dirs, --archived   these kinds only (combinable; default all)\n"
    "  --min-size N[K|M|G], --max-size N[K|M|G]   size bounds, inclusive (K = 1024 bytes)\n"
    "  --after DATE, --before DATE   dated on or after, on or before (YYYY-MM-DD)\n"
    "  -c, --count          print only the number of entries found\n"
    "  --format tsv|csv|json, -0, --header (column names first in tsv)\n" ZENOLT_ENTRY_COLUMNS
        ZENOLT_FORMATS;
const char* const kLsHelp =
    "Usage: zenolt ls TITLE [FOLDER]\n"
    "Lists a catalogued disk's folder like ls -l: attributes, size, date, name (a folder's name\n"
    "ends with \\). FOLDER is a path on the disk (\"Docs/Sub\", \"\\DOCS\\SUB\", case ignored); "
    "an\n"
    "archive's path lists its entries. A tab, newline or backslash in a name is written as\n"
    "\\t, \\n, \\\\.\n";
const char* const kExportHelp =
    "Usage: zenolt export TITLE|--all --format csv|json --output FILE\n"
    "Writes every entry of the disk TITLE (or, with --all, of the catalogue) to FILE (\"-\": the\n"
    "standard output).\n" ZENOLT_ENTRY_COLUMNS
    "csv is RFC 4180 with a header line; json is one object per line.\n";
const char* const kDuplicatesHelp =
    "Usage: zenolt duplicates [--min-size N[K|M|G]] [--format tsv|csv|json] [-0] [--header]\n"
    "Files and archive entries stored under the same name and size on more than one disk,\n"
    "largest first (default --min-size 1). One record per entry.\n"
    "Columns: name, size, disk, box, path (as in zenolt find).\n" ZENOLT_FORMATS;

#undef ZENOLT_ENTRY_COLUMNS
#undef ZENOLT_FORMATS

namespace {

// The column order of every entry record; EntryRow must give its fields in this same order.
const std::vector<std::string> kEntryColumns = {"path",       "name", "kind", "size",   "date",
                                                "attributes", "disk", "box",  "archive"};

// Every kind other than folder or archived, file entries included, is named "file".
const char* KindName(find::EntryKind kind) {
    switch (kind) {
        case find::kFolderEntry:
            return "folder";
        case find::kArchivedEntry:
            return "archived";
        default:
            return "file";
    }
}

// Letters follow the DOS attribute bits read-only 1, hidden 2, system 4, directory 16 and archive
// 32: attr 0x21 gives "RA". Any other bit is ignored.
std::string AttributeLetters(int attr) {
    std::string s;
    if (attr & 1) s += 'R';
    if (attr & 2) s += 'H';
    if (attr & 4) s += 'S';
    if (attr & 16) s += 'D';
    if (attr & 32) s += 'A';
    return s;
}

// An empty date becomes a missing field rather than text.
RecordField DateField(const DbfDate& d) {
    return d.IsEmpty() ? RecordField::Missing() : RecordField::Text(d.ToIsoText());
}

// A folder has no size and an entry outside an archive has no archive; both become missing fields.
std::vector<RecordField> EntryRow(const find::FoundEntry& e) {
    return {RecordField::Text(e.Path()),
            RecordField::Text(e.name),
            RecordField::Text(KindName(e.kind)),
            e.size ? RecordField::Number(*e.size) : RecordField::Missing(),
            DateField(e.date),
            RecordField::Text(AttributeLetters(e.attr)),
            RecordField::Text(e.disk),
            RecordField::Text(e.box),
            e.archive.empty() ? RecordField::Missing() : RecordField::Text(e.archive)};
}

// "-c" and "-0" as the long options they stand for (until "--").
std::vector<std::string> ShortOptions(std::vector<std::string> args) {
    // Only exact "-c" and "-0" are rewritten. The loop stops at "--", so a "-c" after it stays
    // positional text.
    for (std::string& a : args) {
        if (a == "--") break;
        if (a == "-c") a = "--count";
        if (a == "-0") a = "--null";
    }
    return args;
}

// Reads leading digits and then an optional unit, in any case. "12K" gives digits 2, unit "K" and
// shift 10, so the size is 12288. "1.5M" fails because its unit ".5M" is not recognized, and so
// does a text without digits.
int64_t ParseSize(const std::string& option, const std::string& text) {
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    int shift = 0;
    const std::string unit = AsciiUpper(text.substr(digits));
    if (unit == "K") shift = 10;
    if (unit == "M") shift = 20;
    if (unit == "G") shift = 30;
    if (unit == "T") shift = 40;
    // The cap of 18 digits keeps stoll within int64_t, and T is accepted here as well.
    if (digits == 0 || digits > 18 || (!unit.empty() && shift == 0)) {
        throw UsageError{option + " needs a size: a number of bytes, or with K, M, G or T"};
    }
    const int64_t n = std::stoll(text.substr(0, digits));
    // The size is checked against the largest value the shift can hold before it is shifted: a T
    // size above INT64_MAX >> 40 is refused.
    if (n > (INT64_MAX >> shift)) throw UsageError{option + ": the size is too large"};
    return n << shift;
}

DbfDate ParseDate(const std::string& option, const std::string& text) {
    DbfDate d;
    char tail = 0;
    // The fixed length of 10, together with a return of exactly 3, means nothing follows the day.
    // If the fields read fewer characters than expected, %c takes a leftover character, sscanf
    // returns 4, and the text is refused.
    if (text.size() != 10 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &d.year, &d.month, &d.day, &tail) != 3 ||
        d.year < 1 || !d.IsValid()) {
        throw UsageError{option + " needs a date as YYYY-MM-DD"};
    }
    return d;
}

struct OutputOptions {
    // The defaults are tsv, a line end after each record and no header line.
    RecordFormat format = RecordFormat::kTsv;
    bool nul = false;
    bool header = false;
};

OutputOptions OutputOf(const ParsedOptions& p) {
    OutputOptions o;
    if (const auto f = p.Value("--format")) o.format = ParseRecordFormat(*f);
    o.nul = p.Has("--null");
    o.header = p.Has("--header");
    return o;
}

void ThrowIfFailed(const Status& s) { ThrowIfError(s); }

}  // namespace

int FindEntries(CommandContext& c) {
    // A max_positional of 1 makes a second TEXT a usage error during parsing; a missing TEXT is
    // caught on the next line. An empty TEXT still counts as one.
    const ParsedOptions p = ParseOptions(
        ShortOptions(c.args),
        {{"--disk", "--box", "--min-size", "--max-size", "--after", "--before", "--format"},
         {"--case", "--whole", "--files", "--dirs", "--archived", "--count", "--null", "--header"},
         1});
    if (p.positional.size() != 1) throw UsageError{"find needs exactly one TEXT (\"\": all)"};
    find::FindQuery q;
    q.text = p.positional[0];
    q.case_sensitive = p.Has("--case");
    q.whole_name = p.Has("--whole");
    unsigned kinds = 0;
    if (p.Has("--files")) kinds |= find::kFileEntry;
    if (p.Has("--dirs")) kinds |= find::kFolderEntry;
    if (p.Has("--archived")) kinds |= find::kArchivedEntry;
    // Kind flags combine as a bit union, so "--files --dirs" sets both bits. With none given,
    // q.kinds keeps the query's default.
    if (kinds != 0) q.kinds = kinds;
    q.disk = p.Value("--disk");
    q.box = p.Value("--box");
    if (const auto v = p.Value("--min-size")) q.min_size = ParseSize("--min-size", *v);
    if (const auto v = p.Value("--max-size")) q.max_size = ParseSize("--max-size", *v);
    if (const auto v = p.Value("--after")) q.after = ParseDate("--after", *v);
    if (const auto v = p.Value("--before")) q.before = ParseDate("--before", *v);
    const OutputOptions o = OutputOf(p);

    // The catalogue is opened only after every option has been parsed and checked.
    TDataModule1 data;
    PrepareCatalogue(c, data);
    find::CatalogueFinder finder(data);
    if (p.Has("--count")) {
        uint64_t count = 0;
        ThrowIfFailed(finder.Count(q, &count));
        // Under -0 the count ends with NUL, like a record.
        c.out << count << (o.nul ? '\0' : '\n');
        return kExitOk;
    }
    RecordWriter writer(c.out, o.format, kEntryColumns, o.nul, o.header);
    ThrowIfFailed(finder.Find(q, [&](const find::FoundEntry& e) {
        writer.Write(EntryRow(e));
        return bool(c.out);
    }));
    return kExitOk;
}

namespace {

// A folder given on the command line as the disk's "\A\B\" form.
std::string FolderPath(std::string folder) {
    // Both slash styles become the disk's form: "Docs/Sub" gives "\Docs\Sub\", and "" gives "\".
    for (char& ch : folder) {
        if (ch == '/') ch = '\\';
    }
    if (folder.empty() || folder[0] != '\\') folder.insert(0, "\\");
    if (folder.back() != '\\') folder += '\\';
    return folder;
}

// The reader is closed before any throw. A disk marked deleted counts as not catalogued.
void RequireDisk(TDataModule1& data, const std::string& title) {
    CatalogueReader reader = data.Read();
    const std::optional<DiskRow> disk = reader.Disk(title);
    reader.Close();
    if (!disk || disk->deleted) {
        throw ZenoltError(Status::NotFound("No disk titled \"" + title + "\" is catalogued"));
    }
}

}  // namespace

int ListFolder(CommandContext& c) {
    // No options are accepted, and at most TITLE and FOLDER.
    const ParsedOptions p = ParseOptions(c.args, {{}, {}, 2});
    if (p.positional.empty()) throw UsageError{"ls needs the disk's TITLE"};
    const std::string& title = p.positional[0];
    const std::string folder = FolderPath(p.positional.size() > 1 ? p.positional[1] : "");
    // Dropping the trailing backslash gives the archive path that archived entries name, compared
    // with case ignored.
    const std::string archive = folder.substr(0, folder.size() - 1);  // "\DOCS\Arch.zip"

    TDataModule1 data;
    PrepareCatalogue(c, data);
    RequireDisk(data, title);
    find::FindQuery q;
    q.disk = title;
    // The root always exists; any other folder must be seen during the walk, or the command fails
    // with NotFound.
    bool folder_found = folder == "\\";
    std::vector<find::FoundEntry> listed;
    // The whole disk is walked. An entry is kept when it sits directly in folder, or when it is an
    // archived entry of the archive that folder names; an entry with an empty name is never
    // listed.
    ThrowIfFailed(find::CatalogueFinder(data).Find(q, [&](const find::FoundEntry& e) {
        const bool in_archive =
            e.kind == find::kArchivedEntry && EqualsIgnoringAsciiCase(e.archive, archive);
        if (in_archive) folder_found = true;
        if (e.kind != find::kArchivedEntry && EqualsIgnoringAsciiCase(e.Path() + "\\", folder)) {
            folder_found = true;  // the folder's own record (or the archive's)
        }
        if (in_archive || (e.kind != find::kArchivedEntry && !e.name.empty() &&
                           EqualsIgnoringAsciiCase(e.folder, folder))) {
            listed.push_back(e);
        }
        return true;
    }));
    if (!folder_found) {
        throw ZenoltError(
            Status::NotFound("No folder \"" + folder + "\" on the disk \"" + title + "\""));
    }
    for (const find::FoundEntry& e : listed) {
        // The fixed widths need 35 characters. A wider field is cut short by snprintf at the
        // buffer's 63 characters rather than overrunning it.
        char line[64];
        const std::string size = e.size ? std::to_string(*e.size) : "-";
        const std::string date = e.date.IsEmpty() ? "-" : e.date.ToIsoText();
        std::snprintf(line, sizeof line, "%-5s %15s  %-10s  ", AttributeLetters(e.attr).c_str(),
                      size.c_str(), date.c_str());
        c.out << line << TsvEscape(e.name) << (e.kind == find::kFolderEntry ? "\\" : "") << "\n";
    }
    return kExitOk;
}

int ExportEntries(CommandContext& c) {
    const ParsedOptions p = ParseOptions(c.args, {{"--format", "--output"}, {"--all"}, 1});
    const bool all = p.Has("--all");
    // Exactly one of TITLE and --all must be given; both together, or neither, is a usage error.
    if (all == !p.positional.empty()) throw UsageError{"export needs a disk's TITLE or --all"};
    const std::optional<std::string> format = p.Value("--format");
    // There is no default format, and tsv is refused explicitly even though ParseRecordFormat
    // reads it.
    if (!format || *format == "tsv") throw UsageError{"export needs --format csv or json"};
    const RecordFormat f = ParseRecordFormat(*format);
    const std::optional<std::string> output = p.Value("--output");
    if (!output || output->empty()) throw UsageError{"export needs --output FILE"};

    TDataModule1 data;
    PrepareCatalogue(c, data);
    find::FindQuery q;
    if (!all) {
        // RequireDisk turns an unknown title into a NotFound error instead of an empty output.
        RequireDisk(data, p.positional[0]);
        q.disk = p.positional[0];
    }
    const auto write = [&](std::ostream& out) {
        RecordWriter writer(out, f, kEntryColumns);
        ThrowIfFailed(find::CatalogueFinder(data).Find(q, [&](const find::FoundEntry& e) {
            writer.Write(EntryRow(e));
            return bool(out);
        }));
    };
    if (*output == "-") {
        write(c.out);
        return kExitOk;
    }
    // Written beside the target and renamed over it: a failed export leaves no half file.
    const std::string partial = *output + ".partial";
    {
        // Binary mode writes the csv CR LF line ends unchanged. An existing file with the partial
        // name is truncated.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) throw ZenoltError(Status::IoError(*output + ": cannot be written"));
        try {
            write(out);
        } catch (...) {
            // The partial file is closed, then removed, and the original exception is rethrown.
            out.close();
            std::remove(partial.c_str());
            throw;
        }
        // Flushing before the state check catches a write failure still held in the buffer.
        out.flush();
        if (!out) {
            std::remove(partial.c_str());
            throw ZenoltError(Status::IoError(*output + ": cannot be written"));
        }
    }
    std::error_code ec;
    // The rename puts the finished file in place of the output path only after the whole write has
    // succeeded.
    std::filesystem::rename(partial, *output, ec);
    if (ec) {
        std::remove(partial.c_str());
        throw ZenoltError(Status::IoError(*output + ": " + ec.message()));
    }
    return kExitOk;
}

int ListDuplicates(CommandContext& c) {
    const ParsedOptions p =
        ParseOptions(ShortOptions(c.args), {{"--min-size", "--format"}, {"--null", "--header"}, 0});
    int64_t min_size = 1;
    if (const auto v = p.Value("--min-size")) min_size = ParseSize("--min-size", *v);
    const OutputOptions o = OutputOf(p);
    TDataModule1 data;
    PrepareCatalogue(c, data);
    RecordWriter writer(c.out, o.format, {"name", "size", "disk", "box", "path"}, o.nul, o.header);
    ThrowIfFailed(
        find::CatalogueFinder(data).Duplicates(min_size, [&](const find::DuplicateGroup& g) {
            for (const find::FoundEntry& e : g.entries) {
                // Each group gives one record per entry, with the group's name and size repeated
                // on every line.
                writer.Write({RecordField::Text(g.name), RecordField::Number(g.size),
                              RecordField::Text(e.disk), RecordField::Text(e.box),
                              RecordField::Text(e.Path())});
            }
            // The stream is checked once per group, after all of its records are written.
            return bool(c.out);
        }));
    return kExitOk;
}

}  // namespace zenolt
