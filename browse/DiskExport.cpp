/*
 * Writes one disk as CSV. CsvField quotes a field only when it holds a comma, quote, CR or LF,
 * doubling each inner quote. ExportDiskCsv reads the disk's row and contents, then writes the
 * header and one line per entry in entries() order.
 */
#include "browse/DiskExport.h"

#include "browse/DiskContents.h"

namespace zenolt::browse {

std::string CsvField(std::string_view text) {
    // Example: a"b,c becomes "a""b,c", while Readme.txt is written as it stands.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

bool ExportDiskCsv(CatalogueReader& catalogue, std::string_view title, std::ostream& out) {
    const std::optional<DiskRow> disk = catalogue.Disk(title);
    // A deleted disk counts as absent, and nothing is written to out.
    if (!disk || disk->deleted) return false;
    const DiskContents contents = DiskContents::Read(catalogue, title);
    out << "path,name,size,date,attributes,disk,box,archive\r\n";
    const std::vector<DiskEntry>& entries = contents.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const DiskEntry& e = entries[i];
        // Size is left empty for folders and for entries without a size; archive holds the path of
        // the entry's archive.
        out << CsvField(contents.PathOf(int(i))) << ',' << CsvField(e.name) << ','
            << (e.size && !e.IsFolder() ? std::to_string(*e.size) : std::string()) << ','
            << e.date.ToIsoText() << ',' << AttributeLetters(e.attr) << ','
            << CsvField(disk->diskname) << ',' << CsvField(disk->boxname) << ','
            << (e.IsArchived() ? CsvField(contents.PathOf(e.archive)) : std::string()) << "\r\n";
    }
    return true;
}

}  // namespace zenolt::browse
