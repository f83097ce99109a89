#pragma once
// A disk's entries as CSV (RFC 4180: every field quoted where it holds a comma, a quote or a
// line break; CR LF between records), one header line first:
//   path,name,size,date,attributes,disk,box,archive
// path is the entry's path on the disk ("\Docs\Readme.txt"), size empty for a folder, date
// YYYY-MM-DD, archive the path of the archive an archive entry lies in. The window's Export
// goes through this one function.

#include <ostream>
#include <string_view>

#include "store/Catalogue.h"

namespace zenolt::browse {

// Throws ZenoltError as reading does; false when no disk is stored under the title.
bool ExportDiskCsv(CatalogueReader& catalogue, std::string_view title, std::ostream& out);

// One CSV field, quoted when it must be.
std::string CsvField(std::string_view text);

}  // namespace zenolt::browse
