/*
 * Upper-cases field names when rows are added and again on lookup. That way "name" and "Name"
 * reach the same value, and Text gives an empty string past the end or for a missing field.
 */
#include "labels/MemoryDataSet.h"

#include "platform/Text.h"

namespace zenolt::labels {

void MemoryDataSet::AddRow(const std::map<std::string, std::string>& values, bool deleted) {
    Row row;
    row.deleted = deleted;
    for (const auto& [k, v] : values) row.values[AsciiUpper(k)] = v;
    rows_.push_back(std::move(row));
}

std::string MemoryDataSet::Text(const std::string& field) const {
    if (Eof()) return {};
    auto it = rows_[pos_].values.find(AsciiUpper(field));
    return it == rows_[pos_].values.end() ? std::string() : it->second;
}

bool MemoryDataSet::HasField(const std::string& field) const {
    const std::string key = AsciiUpper(field);
    // Every row is searched, deleted ones included, so a field present in only one row still
    // counts.
    for (const Row& row : rows_) {
        if (row.values.count(key)) return true;
    }
    return false;
}

}  // namespace zenolt::labels
