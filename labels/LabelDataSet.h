#pragma once
// What the report engine needs of a data set: a forward walk and field values by name.
// The catalogue's work areas are adapted to it; tests and the command line use MemoryDataSet.

#include <string>

#include "platform/Status.h"

namespace zenolt::labels {

class LabelDataSet {
public:
    virtual ~LabelDataSet() = default;
    virtual const std::string& Name() const = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    // Records marked as deleted stay in a walk until the pack; what a label shows skips them.
    virtual bool Deleted() const { return false; }
    // The field's value as text (trailing blanks of character fields removed); empty when the
    // data set has no such field.
    virtual std::string Text(const std::string& field) const = 0;
    // The raw bytes of a memo or blob field (a picture); empty when there are none.
    virtual std::string Bytes(const std::string& field) const { return Text(field); }
    virtual bool HasField(const std::string& field) const = 0;
    // Why the last walk stopped early, Ok when it did not: a walk the source refused reads as
    // finished and keeps its error until the next First(). Whoever walks checks it at the end,
    // so a failed read never passes for an empty selection.
    virtual Status status() const { return Status::Ok(); }
};

}  // namespace zenolt::labels
