/*
 * Evaluates expression text in a single recursive-descent pass: each grammar level (Or, And, Not,
 * Compare, Sum, Primary) computes its value as it reads, so no tree is built. Any failure, from a
 * syntax error to an unknown field or function, throws ParseError, which EvaluateExpression turns
 * into nullopt and EvaluateCondition counts as true. Field values come only from the caller's
 * lookup, and DATE() returns the caller's today string.
 */
#include "labels/Expression.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Text.h"

namespace zenolt::labels {

std::string ExprValue::ToText() const {
    switch (kind) {
        case Kind::kText:
            return text;
        case Kind::kBool:
            return boolean ? "True" : "False";
        case Kind::kNumber: {
            char buf[40];
            // Whole numbers under 1e15 print without a fraction, so 3.0 gives "3"; other numbers
            // use %g with six significant digits, so 2.5 gives "2.5" and 1e20 gives "1e+20".
            if (number == std::floor(number) && std::fabs(number) < 1e15) {
                std::snprintf(buf, sizeof buf, "%.0f", number);
            } else {
                std::snprintf(buf, sizeof buf, "%g", number);
            }
            return buf;
        }
    }
    return text;
}

bool ExprValue::ToBool() const {
    switch (kind) {
        case Kind::kBool:
            return boolean;
        case Kind::kNumber:
            return number != 0;
        case Kind::kText:
            // Text counts as true unless it is empty or all blanks, so a padded empty field is
            // false.
            return !std::string(TrimTrailingBlanks(text)).empty();
    }
    return false;
}

namespace {

struct ParseError {};

ExprValue Text(std::string s) {
    ExprValue v;
    v.text = std::move(s);
    return v;
}
ExprValue Number(double n) {
    ExprValue v;
    v.kind = ExprValue::Kind::kNumber;
    v.number = n;
    return v;
}
ExprValue Bool(bool b) {
    ExprValue v;
    v.kind = ExprValue::Kind::kBool;
    v.boolean = b;
    return v;
}

// Bools never convert. Text converts only when, after blanks are trimmed from both ends, strtod
// reads all of it: " 12 " gives 12, while "12a" and "" fail.
bool AsNumber(const ExprValue& v, double* out) {
    if (v.kind == ExprValue::Kind::kNumber) {
        *out = v.number;
        return true;
    }
    if (v.kind != ExprValue::Kind::kText) return false;
    std::string t(TrimTrailingBlanks(v.text));
    size_t start = t.find_first_not_of(' ');
    if (start == std::string::npos) return false;
    t = t.substr(start);
    char* end = nullptr;
    const double n = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size()) return false;
    *out = n;
    return true;
}

class Evaluator {
public:
    // Keeps references to the caller's text, lookup and date, so it lives only inside
    // EvaluateExpression's call.
    Evaluator(const std::string& s, const FieldLookup& lookup, const std::string& today)
        : s_(s), lookup_(lookup), today_(today) {}

    ExprValue Run() {
        ExprValue v = Or();
        Space();
        // All the text must be consumed: "A = 1 = 2" stops after one comparison and fails here on
        // the rest.
        if (pos_ != s_.size()) throw ParseError{};
        return v;
    }

private:
    void Space() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    // Matches a keyword without regard to case, but only at a word boundary, so "ORDER" is not
    // read as OR; pos_ moves past the word only on a match.
    bool Word(const char* w) {
        Space();
        const std::string word(w);
        if (pos_ + word.size() > s_.size()) return false;
        if (!EqualsIgnoringAsciiCase(s_.substr(pos_, word.size()), word)) return false;
        const size_t after = pos_ + word.size();
        if (after < s_.size() &&
            (std::isalnum(static_cast<unsigned char>(s_[after])) || s_[after] == '_')) {
            return false;
        }
        pos_ = after;
        return true;
    }
    // An exact, case-sensitive match, so the dotted operators are recognised only in upper case.
    bool Symbol(const char* sym) {
        Space();
        const std::string s(sym);
        if (s_.compare(pos_, s.size(), s) != 0) return false;
        pos_ += s.size();
        return true;
    }
    ExprValue Or() {
        if (++depth_ > 64) throw ParseError{};  // nesting bounded: the stack stays small
        ExprValue v = And();
        // Both sides are always evaluated, without short-circuit, so an unknown field on the right
        // fails the whole expression even when the left is true.
        while (Word("OR") || Symbol(".OR.")) {
            ExprValue r = And();
            v = Bool(v.ToBool() || r.ToBool());
        }
        --depth_;
        return v;
    }
    ExprValue And() {
        ExprValue v = Not();
        while (Word("AND") || Symbol(".AND.")) {
            ExprValue r = Not();
            v = Bool(v.ToBool() && r.ToBool());
        }
        return v;
    }
    ExprValue Not() {
        if (Word("NOT") || Symbol(".NOT.")) {
            if (++depth_ > 64) throw ParseError{};
            const bool b = Not().ToBool();
            --depth_;
            return Bool(!b);
        }
        return Compare();
    }
    ExprValue Compare() {
        ExprValue a = Sum();
        // Two-character operators come first so that "<=" is not taken as "<" followed by "=";
        // only one comparison is read at this level.
        static const char* kOps[] = {"<>", "!=", "<=", ">=", "=", "#", "<", ">"};
        for (const char* op : kOps) {
            if (Symbol(op)) {
                ExprValue b = Sum();
                int c = 0;
                double x = 0, y = 0;
                // Numbers win when both sides convert, even two texts: '10' > '9' is true.
                // Otherwise a bool on either side sets c to 0 or 1 by comparing truth values, and
                // everything else compares bytes with trailing blanks dropped, so "AB  " = "AB".
                if (AsNumber(a, &x) && AsNumber(b, &y)) {
                    c = x < y ? -1 : x > y ? 1 : 0;
                } else if (a.kind == ExprValue::Kind::kBool || b.kind == ExprValue::Kind::kBool) {
                    c = a.ToBool() == b.ToBool() ? 0 : 1;
                } else {
                    const std::string l(TrimTrailingBlanks(a.ToText()));
                    const std::string r(TrimTrailingBlanks(b.ToText()));
                    c = l < r ? -1 : l > r ? 1 : 0;
                }
                const std::string o(op);
                if (o == "=") return Bool(c == 0);
                if (o == "<>" || o == "!=" || o == "#") return Bool(c != 0);
                if (o == "<") return Bool(c < 0);
                if (o == ">") return Bool(c > 0);
                if (o == "<=") return Bool(c <= 0);
                return Bool(c >= 0);
            }
        }
        return a;
    }
    ExprValue Sum() {
        ExprValue v = Primary();
        while (true) {
            if (Symbol("+")) {
                ExprValue r = Primary();
                double x = 0, y = 0;
                // "+" adds only when one side is already a number and both convert: "1" + 2 is 3,
                // but '1' + '2' joins to "12" and 'A' + 1 to "A1".
                const bool numeric =
                    v.kind == ExprValue::Kind::kNumber || r.kind == ExprValue::Kind::kNumber;
                if (numeric && AsNumber(v, &x) && AsNumber(r, &y)) {
                    v = Number(x + y);
                } else {
                    v = Text(v.ToText() + r.ToText());
                }
            } else if (Symbol("-")) {
                ExprValue r = Primary();
                double x = 0, y = 0;
                // Subtraction has no meaning for text, so a side that does not convert fails the
                // expression.
                if (!AsNumber(v, &x) || !AsNumber(r, &y)) throw ParseError{};
                v = Number(x - y);
            } else {
                return v;
            }
        }
    }
    std::vector<ExprValue> Args() {
        std::vector<ExprValue> args;
        if (!Symbol("(")) throw ParseError{};
        // An empty list is accepted here; Call checks the count each function needs.
        if (Symbol(")")) return args;
        do {
            args.push_back(Or());
        } while (Symbol(","));
        if (!Symbol(")")) throw ParseError{};
        return args;
    }
    ExprValue Primary() {
        Space();
        if (pos_ >= s_.size()) throw ParseError{};
        const char c = s_[pos_];
        if (c == '(') {
            ++pos_;
            ExprValue v = Or();
            if (!Symbol(")")) throw ParseError{};
            return v;
        }
        if (c == '\'' || c == '"') {
            // Quoted text has no escapes and ends at the next quote of the same kind, so 'say
            // "hi"' keeps its double quotes.
            const size_t end = s_.find(c, pos_ + 1);
            if (end == std::string::npos) throw ParseError{};
            ExprValue v = Text(s_.substr(pos_ + 1, end - pos_ - 1));
            pos_ = end + 1;
            return v;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
            // Checked before strtod because both start with a dot, as the number .5 does.
            if (Symbol(".T.")) return Bool(true);
            if (Symbol(".F.")) return Bool(false);
            char* end = nullptr;
            const double n = std::strtod(s_.c_str() + pos_, &end);
            if (end == s_.c_str() + pos_) throw ParseError{};
            pos_ = size_t(end - s_.c_str());
            return Number(n);
        }
        if (c == '-') {
            // Minus binds to one primary only, so -2 + 3 is 1, and its operand must convert to a
            // number.
            ++pos_;
            if (++depth_ > 64) throw ParseError{};
            double x = 0;
            if (!AsNumber(Primary(), &x)) throw ParseError{};
            return Number(-x);
        }
        if (!std::isalpha(static_cast<unsigned char>(c)) && c != '_') throw ParseError{};
        std::string name = Name();
        if (EqualsIgnoringAsciiCase(name, "TRUE")) return Bool(true);
        if (EqualsIgnoringAsciiCase(name, "FALSE")) return Bool(false);
        Space();
        // A name followed by "(" is a function call; upper-casing the name makes function names
        // case-insensitive.
        if (pos_ < s_.size() && s_[pos_] == '(') return Call(AsciiUpper(name), Args());
        std::string data_set;
        // A dot followed by a letter or underscore splits a data-set prefix from the field, as in
        // "Disks.DISKNAME".
        if (pos_ < s_.size() && s_[pos_] == '.' && pos_ + 1 < s_.size() &&
            (std::isalpha(static_cast<unsigned char>(s_[pos_ + 1])) || s_[pos_ + 1] == '_')) {
            ++pos_;
            data_set = name;
            name = Name();
        }
        // A missing lookup, or one that does not know the name, fails the expression; found values
        // are always text, so numeric use relies on AsNumber.
        std::optional<std::string> value = lookup_ ? lookup_(data_set, name) : std::nullopt;
        if (!value) throw ParseError{};
        return Text(*value);
    }
    std::string Name() {
        const size_t start = pos_;
        while (pos_ < s_.size() &&
               (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) {
            ++pos_;
        }
        return s_.substr(start, pos_ - start);
    }
    ExprValue Call(const std::string& f, const std::vector<ExprValue>& a) {
        // Throws when the argument count differs, so UPPER() or UPPER(a, b) fails.
        auto need = [&](size_t n) {
            if (a.size() != n) throw ParseError{};
        };
        if (f == "UPPER") {
            need(1);
            return Text(AsciiUpper(a[0].ToText()));
        }
        if (f == "LOWER") {
            need(1);
            return Text(AsciiLower(a[0].ToText()));
        }
        if (f == "TRIM" || f == "RTRIM") {
            need(1);
            return Text(std::string(TrimTrailingBlanks(a[0].ToText())));
        }
        if (f == "LTRIM") {
            need(1);
            const std::string t = a[0].ToText();
            const size_t p = t.find_first_not_of(' ');
            return Text(p == std::string::npos ? "" : t.substr(p));
        }
        if (f == "LEN") {
            need(1);
            return Number(double(CountUtf8Chars(a[0].ToText())));
        }
        if (f == "IF" || f == "IIF") {
            need(3);
            // All three arguments are already evaluated, so a failing branch fails the call even
            // when it is not chosen.
            return a[0].ToBool() ? a[1] : a[2];
        }
        if (f == "STR") {
            need(1);
            double x = 0;
            // Normalises a number's text: STR(' 7') gives "7" and STR(2.5) gives "2.5".
            if (!AsNumber(a[0], &x)) throw ParseError{};
            return Text(Number(x).ToText());
        }
        if (f == "DATE") {
            need(0);
            return Text(today_);
        }
        throw ParseError{};
    }

    const std::string& s_;
    const FieldLookup& lookup_;
    const std::string& today_;
    size_t pos_ = 0;
    int depth_ = 0;
};

}  // namespace

std::optional<ExprValue> EvaluateExpression(const std::string& expression,
                                            const FieldLookup& lookup, const std::string& today) {
    // Text longer than 4096 characters is refused before parsing starts.
    if (expression.size() > 4096) return std::nullopt;
    try {
        return Evaluator(expression, lookup, today).Run();
    } catch (const ParseError&) {
        return std::nullopt;
    }
}

bool EvaluateCondition(const std::string& expression, const FieldLookup& lookup) {
    // Empty text, or text of only spaces, counts as true without parsing.
    if (std::string(TrimTrailingBlanks(expression)).find_first_not_of(' ') == std::string::npos) {
        return true;
    }
    // No today is passed, so DATE() in a condition gives empty text.
    const std::optional<ExprValue> v = EvaluateExpression(expression, lookup);
    return v ? v->ToBool() : true;
}

}  // namespace zenolt::labels
