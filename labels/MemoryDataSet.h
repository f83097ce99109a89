#pragma once
// A data set held in memory: rows of field values by name (names compared without case).

#include <map>
#include <string>
#include <vector>

#include "labels/LabelDataSet.h"

namespace zenolt::labels {

class MemoryDataSet : public LabelDataSet {
public:
    struct Row {
        std::map<std::string, std::string> values;  // upper-case field name -> value
        bool deleted = false;
    };

    explicit MemoryDataSet(std::string name) : name_(std::move(name)) {}

    void AddRow(const std::map<std::string, std::string>& values, bool deleted = false);
    size_t size() const { return rows_.size(); }

    const std::string& Name() const override { return name_; }
    void First() override { pos_ = 0; }
    void Next() override {
        if (pos_ < rows_.size()) ++pos_;
    }
    bool Eof() const override { return pos_ >= rows_.size(); }
    bool Deleted() const override { return !Eof() && rows_[pos_].deleted; }
    std::string Text(const std::string& field) const override;
    bool HasField(const std::string& field) const override;

private:
    std::string name_;
    std::vector<Row> rows_;
    size_t pos_ = 0;
};

}  // namespace zenolt::labels
