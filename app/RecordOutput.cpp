/*
 * Turns rows of RecordField values into tsv, csv or json records on a stream. The constructor
 * fixes the format and column names and may emit a header row through Write. Write escapes each
 * field with the matching helper, and EndRecord closes the record with a NUL, CR LF or LF.
 */
#include "app/RecordOutput.h"

#include <cstdio>
#include <ostream>

#include "app/CommandOptions.h"
#include "platform/Text.h"

namespace zenolt {

RecordFormat ParseRecordFormat(const std::string& name) {
    // Names match case-sensitively, so "TSV" throws.
    if (name == "tsv") return RecordFormat::kTsv;
    if (name == "csv") return RecordFormat::kCsv;
    if (name == "json") return RecordFormat::kJson;
    throw UsageError{"--format must be tsv, csv or json"};
}

std::string TsvEscape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        switch (ch) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += ch;
        }
    }
    return out;
}

std::string CsvQuote(std::string_view value) {
    // Values with no comma, quote, CR or LF pass through unquoted, while a"b becomes "a""b".
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
    std::string out = "\"";
    for (const char ch : value) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

std::string JsonString(std::string_view raw) {
    // The text passes through Cp1252OrUtf8ToUtf8 before escaping, and bytes from 0x80 up are then
    // copied unchanged.
    const std::string value = Cp1252OrUtf8ToUtf8(raw);
    std::string out = "\"";
    for (const char ch : value) {
        const auto b = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (b < 0x20 || b == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", b);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

RecordWriter::RecordWriter(std::ostream& out, RecordFormat format, std::vector<std::string> columns,
                           bool nul_separated, bool tsv_header)
    : out_(out), format_(format), columns_(std::move(columns)), nul_(nul_separated) {
    // The header row goes through Write, so csv column names are quoted like data and the header
    // ends like any other record.
    if (format_ == RecordFormat::kCsv || (format_ == RecordFormat::kTsv && tsv_header)) {
        std::vector<RecordField> names;
        for (const std::string& c : columns_) names.push_back(RecordField::Text(c));
        Write(names);
    }
}

void RecordWriter::Write(const std::vector<RecordField>& row) {
    switch (format_) {
        case RecordFormat::kTsv:
            for (size_t i = 0; i < row.size(); ++i) {
                if (i > 0) out_ << '\t';
                // A missing field writes nothing, leaving two separators side by side.
                if (row[i].text) out_ << TsvEscape(*row[i].text);
            }
            break;
        case RecordFormat::kCsv:
            for (size_t i = 0; i < row.size(); ++i) {
                if (i > 0) out_ << ',';
                if (row[i].text) out_ << CsvQuote(*row[i].text);
            }
            break;
        case RecordFormat::kJson:
            out_ << '{';
            // Fields beyond the column list are dropped, and columns beyond the row's fields are
            // left out of the object.
            for (size_t i = 0; i < row.size() && i < columns_.size(); ++i) {
                if (i > 0) out_ << ',';
                out_ << JsonString(columns_[i]) << ':';
                if (!row[i].text) {
                    out_ << "null";
                } else if (row[i].number) {
                    // Number fields are written as their text, without quotes or escaping.
                    out_ << *row[i].text;
                } else {
                    out_ << JsonString(*row[i].text);
                }
            }
            out_ << '}';
            break;
    }
    EndRecord();
}

void RecordWriter::EndRecord() {
    // The NUL separator takes precedence over every format's line end, including csv's CR LF.
    if (nul_) {
        out_ << '\0';
    } else if (format_ == RecordFormat::kCsv) {
        out_ << "\r\n";
    } else {
        out_ << '\n';
    }
}

}  // namespace zenolt
