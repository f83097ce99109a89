#pragma once
// The small expression language of band conditions and expression elements.
//
//   expr     := or
//   or       := and { OR and }          and  := not { AND not }        not := NOT not | compare
//   compare  := sum [ (= | <> | # | != | < | > | <= | >=) sum ]
//   sum      := primary { (+ | -) primary }
//   primary  := number | 'text' | "text" | TRUE | FALSE | .T. | .F. | name [ . name ]
//             | function ( [expr {, expr}] ) | ( expr )
//   functions: UPPER, LOWER, TRIM, LTRIM, LEN, IF(c, a, b), STR(n), DATE()
//
// Names are field names of the data sets ("DISKNAME", "Disks.DISKNAME"), without regard to case.
// Text compares with trailing blanks ignored, as xBase fields are padded; a field whose text is a
// number compares as a number with a number. "+" joins text and adds numbers. Words are matched
// without regard to case. An expression that cannot be read or names an unknown field has no
// value; a band condition without a value counts as true, so a label is never blank by accident.

#include <functional>
#include <optional>
#include <string>

namespace zenolt::labels {

struct ExprValue {
    enum class Kind { kText, kNumber, kBool } kind = Kind::kText;
    std::string text;
    double number = 0;
    bool boolean = false;

    std::string ToText() const;
    bool ToBool() const;
};

// Looks a name up (with its data set prefix, when one was written); nullopt when unknown.
using FieldLookup = std::function<std::optional<std::string>(const std::string& data_set,
                                                             const std::string& field)>;

std::optional<ExprValue> EvaluateExpression(const std::string& expression,
                                            const FieldLookup& lookup,
                                            const std::string& today = "");

// Empty counts as true, and so does an expression without a value.
bool EvaluateCondition(const std::string& expression, const FieldLookup& lookup);

}  // namespace zenolt::labels
