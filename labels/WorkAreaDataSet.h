#pragma once
// The catalogue's work areas (Disks, Files) as data sets of a report run. Field text: character
// fields without their trailing blanks, numbers in decimal (whole numbers without a point), dates
// as YYYY-MM-DD (empty when blank), logicals "True"/"False", memos as their bytes.

#include <string>

#include "labels/LabelDataSet.h"
#include "store/Catalogue.h"

namespace zenolt::labels {

class WorkAreaDataSet : public LabelDataSet {
public:
    // A walk of one table of an open catalogue (the handle must outlive the data set); name
    // defaults to the table's own ("Disks", "Files").
    explicit WorkAreaDataSet(TableCursor cursor, std::string name = "");

    const std::string& Name() const override { return name_; }
    void First() override;
    void Next() override;
    bool Eof() const override;
    bool Deleted() const override;
    std::string Text(const std::string& field) const override;
    std::string Bytes(const std::string& field) const override;
    bool HasField(const std::string& field) const override;
    Status status() const override { return status_; }

private:
    TableCursor cursor_;
    std::string name_;
    Status status_;  // the store's refusal of the walk
};

}  // namespace zenolt::labels
