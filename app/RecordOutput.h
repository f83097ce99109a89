#pragma once
// Rows of text for scripts, in the formats the listing commands offer:
//   tsv   fields separated by a tab; tab, newline, carriage return and backslash in a value
//         written as \t, \n, \r and \\, so every record is one line
//   csv   RFC 4180: a header line, fields quoted when they hold a comma, quote, CR or LF (quotes
//         doubled), lines ended by CR LF
//   json  one object per line, keyed by the column names; a missing value is null, numbers bare
// With the NUL separator (-0) each record ends with a NUL byte instead of the line end.
// Text that is not valid UTF-8 is read as Windows-1252, so every JSON line is valid UTF-8.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zenolt {

enum class RecordFormat { kTsv, kCsv, kJson };

// "tsv", "csv", "json"; throws UsageError otherwise.
RecordFormat ParseRecordFormat(const std::string& name);

struct RecordField {
    std::optional<std::string> text;  // none: empty in tsv and csv, null in json
    bool number = false;              // bare in json

    static RecordField Text(std::string value) { return {std::move(value), false}; }
    static RecordField Number(long long value) { return {std::to_string(value), true}; }
    static RecordField Missing() { return {std::nullopt, false}; }
};

class RecordWriter {
public:
    // header: tsv writes the column names first only when asked; csv always does; json never.
    RecordWriter(std::ostream& out, RecordFormat format, std::vector<std::string> columns,
                 bool nul_separated = false, bool tsv_header = false);

    void Write(const std::vector<RecordField>& row);

private:
    void EndRecord();

    std::ostream& out_;
    RecordFormat format_;
    std::vector<std::string> columns_;
    bool nul_;
};

// The escapes of each format, one value at a time.
std::string TsvEscape(std::string_view value);
std::string CsvQuote(std::string_view value);
std::string JsonString(std::string_view value);

}  // namespace zenolt
