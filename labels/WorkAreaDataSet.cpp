/*
 * Adapts a TableCursor to LabelDataSet. Store errors thrown by the cursor are caught and kept in
 * status_; after that Eof reports true, so every walk stops. Text turns each column type into
 * report text and gives empty text for unknown fields, blanks and unreadable values.
 */
#include "labels/WorkAreaDataSet.h"

#include <cmath>
#include <cstdio>

namespace zenolt::labels {

WorkAreaDataSet::WorkAreaDataSet(TableCursor cursor, std::string name)
    : cursor_(cursor), name_(name.empty() ? cursor.TableName() : std::move(name)) {}

void WorkAreaDataSet::First() {
    // Clearing the earlier refusal lets a walk be retried from the start.
    status_ = Status::Ok();
    try {
        cursor_.First();
    } catch (const ZenoltError& e) {
        status_ = e.status();
    }
}

void WorkAreaDataSet::Next() {
    // Does nothing at the end or after a refusal, so the cursor is never moved past either.
    if (Eof()) return;
    try {
        cursor_.Next();
    } catch (const ZenoltError& e) {
        status_ = e.status();
    }
}

bool WorkAreaDataSet::Eof() const { return !status_.ok() || cursor_.Eof(); }

bool WorkAreaDataSet::Deleted() const { return !Eof() && cursor_.Deleted(); }

bool WorkAreaDataSet::HasField(const std::string& field) const {
    // Column type 0 means the table has no such field.
    return cursor_.ColumnType(field) != 0;
}

std::string WorkAreaDataSet::Text(const std::string& field) const {
    const char type = cursor_.ColumnType(field);
    if (!type || Eof()) return {};
    try {
        switch (type) {
            case 'C':
                return cursor_.Text(field);
            case 'N':
            case 'F': {
                if (cursor_.IsBlank(field)) return {};
                const double v = cursor_.Number(field);
                char buf[40];
                // Whole values below 1e15 print without a point: 42.0 gives "42", 2.5 gives "2.5"
                // and 1e15 gives "1e+15" through %g.
                if (v == std::floor(v) && std::fabs(v) < 1e15) {
                    std::snprintf(buf, sizeof buf, "%.0f", v);
                } else {
                    std::snprintf(buf, sizeof buf, "%g", v);
                }
                return buf;
            }
            case 'D': {
                return cursor_.Date(field).ToIsoText();
            }
            case 'L':
                return cursor_.Logical(field) ? "True" : "False";
            case 'M':
                return cursor_.Memo(field);
            default:
                return {};
        }
    } catch (const std::exception&) {
        return {};  // a damaged memo shows as empty rather than stopping the label
    }
}

// The same text as Text, memos included.
std::string WorkAreaDataSet::Bytes(const std::string& field) const { return Text(field); }

}  // namespace zenolt::labels
