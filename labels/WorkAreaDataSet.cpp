#include "labels/WorkAreaDataSet.h"

#include <cmath>
#include <cstdio>

#include "store/DbfTable.h"

namespace zenolt::labels {

WorkAreaDataSet::WorkAreaDataSet(TWorkArea& area, std::string name)
    : area_(area), name_(name.empty() ? area.name() : std::move(name)) {}

void WorkAreaDataSet::First() { status_ = area_.IsOpen() ? area_.GoTop() : Status::Ok(); }

void WorkAreaDataSet::Next() {
    if (!Eof()) status_ = area_.Skip();
}

bool WorkAreaDataSet::Eof() const { return !status_.ok() || !area_.IsOpen() || area_.Eof(); }

bool WorkAreaDataSet::Deleted() const { return !Eof() && area_.Deleted(); }

char WorkAreaDataSet::TypeOf(const std::string& field) const {
    if (!area_.IsOpen()) return 0;
    DbfTable* table = area_.table();
    const int i = table ? table->FieldIndex(field) : -1;
    return i < 0 ? 0 : table->field(i).type;
}

bool WorkAreaDataSet::HasField(const std::string& field) const { return TypeOf(field) != 0; }

std::string WorkAreaDataSet::Text(const std::string& field) const {
    const char type = TypeOf(field);
    if (!type || Eof()) return {};
    try {
        switch (type) {
            case 'C':
                return area_.GetString(field);
            case 'N':
            case 'F': {
                if (area_.IsBlank(field)) return {};
                const double v = area_.GetDouble(field);
                char buf[40];
                if (v == std::floor(v) && std::fabs(v) < 1e15) {
                    std::snprintf(buf, sizeof buf, "%.0f", v);
                } else {
                    std::snprintf(buf, sizeof buf, "%g", v);
                }
                return buf;
            }
            case 'D': {
                return area_.GetDate(field).ToIsoText();
            }
            case 'L':
                return area_.GetLogical(field) ? "True" : "False";
            case 'M':
                return area_.GetMemo(field);
            default:
                return {};
        }
    } catch (const std::exception&) {
        return {};  // a damaged memo shows as empty rather than stopping the label
    }
}

std::string WorkAreaDataSet::Bytes(const std::string& field) const { return Text(field); }

}  // namespace zenolt::labels
