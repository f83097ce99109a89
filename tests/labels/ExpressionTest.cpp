// The condition and expression language.

#include <gtest/gtest.h>

#include <map>

#include "labels/Expression.h"

namespace zenolt::labels {
namespace {

// Answers only for the "Disks" data set or for no data set, and gives nothing for unknown fields.
// DISKNAME carries trailing spaces so comparison and TRIM are tested, and BOXNAME is empty.
FieldLookup Fields() {
    return [](const std::string& data_set, const std::string& field) -> std::optional<std::string> {
        static const std::map<std::string, std::string> kFields = {
            {"DISKNAME", "Holiday 2026     "},
            {"DISKTYPE", "2"},
            {"BOXNAME", ""},
            {"FREESPACE", "1024"}};
        if (!data_set.empty() && data_set != "Disks") return std::nullopt;
        auto it = kFields.find(field);
        if (it == kFields.end()) return std::nullopt;
        return it->second;
    };
}

// Each condition is evaluated against the same fields. Anything that cannot be read or resolved
// comes out true, while a readable false stays false.
TEST(Expression, Conditions) {
    struct Case {
        const char* expression;
        bool expected;
    } cases[] = {
        {"", true},
        {"   ", true},
        {"False", false},
        {"true", true},
        {".F.", false},
        {"DISKNAME = 'Holiday 2026'", true},  // padding ignored
        {"Disks.DISKNAME <> \"Holiday 2026\"", false},
        {"DISKTYPE = 2", true},
        {"DISKTYPE > 10", false},
        {"FREESPACE >= 1024 AND DISKTYPE < 3", true},
        {"BOXNAME <> '' OR DISKTYPE = 0", false},
        {"NOT (BOXNAME = '')", false},
        {"BOXNAME", false},  // an empty text is false
        {"DISKNAME", true},
        {"IF(DISKTYPE = 2, 'cd', '') = 'cd'", true},
        // Unreadable or unknown: true, so a label is never blank by accident.
        {"DISKNAME = ", true},
        {"NOSUCHFIELD = 1", true},
        {"Files.DISKNAME = 'x'", true},
        {"((((", true},
        {"'unterminated", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EvaluateCondition(c.expression, Fields()), c.expected) << c.expression;
    }
}

// The third argument is taken as today's date, so DATE() gives it back unchanged. LEN gives 12,
// the length of "Holiday 2026" after TRIM.
TEST(Expression, Values) {
    struct Case {
        const char* expression;
        const char* text;
    } cases[] = {
        {"'Box: ' + TRIM(DISKNAME)", "Box: Holiday 2026"},
        {"UPPER(TRIM(DISKNAME))", "HOLIDAY 2026"},
        {"FREESPACE + 1", "1025"},
        {"FREESPACE - 24", "1000"},
        {"LEN(TRIM(DISKNAME))", "12"},
        {"STR(DISKTYPE)", "2"},
        {"DATE()", "2026-12-12"},
        {"-3 + 1", "-2"},
    };
    for (const Case& c : cases) {
        auto v = EvaluateExpression(c.expression, Fields(), "2026-12-12");
        ASSERT_TRUE(v.has_value()) << c.expression;
        EXPECT_EQ(v->ToText(), c.text) << c.expression;
    }
    // 200 nested brackets and a blank 5000-character text both give no value, unlike conditions,
    // where blank means true.
    EXPECT_FALSE(EvaluateExpression(std::string(200, '(') + "1" + std::string(200, ')'), Fields()));
    EXPECT_FALSE(EvaluateExpression(std::string(5000, ' '), Fields()));
}

}  // namespace
}  // namespace zenolt::labels
