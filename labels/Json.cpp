/*
 * Holds a JSON value tree and converts it to and from text. Object members sit in a vector in
 * insertion order, and Set keeps their keys unique, so dumping reproduces the order they were
 * added or parsed in. DumpTo writes recursively, adding newlines and indentation only when indent
 * is positive; Parser reads by recursive descent with a depth limit and reports the first error as
 * a line and column.
 */
#include "labels/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Text.h"

namespace zenolt::labels {

// A linear search: an existing key keeps its place and gets the new value, and only a new key is
// appended. Parsed objects go through here, so a repeated key keeps the last value at its first
// position.
void Json::Set(const std::string& key, Json v) {
    for (auto& [k, value] : members_) {
        if (k == key) {
            value = std::move(v);
            return;
        }
    }
    members_.emplace_back(key, std::move(v));
}

// The pointer points into members_, so a later Set that appends may invalidate it.
const Json* Json::Find(const std::string& key) const {
    for (const auto& [k, value] : members_) {
        if (k == key) return &value;
    }
    return nullptr;
}

namespace {

void DumpString(const std::string& s, std::string* out) {
    out->push_back('"');
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"':
                *out += "\\\"";
                break;
            case '\\':
                *out += "\\\\";
                break;
            case '\n':
                *out += "\\n";
                break;
            case '\r':
                *out += "\\r";
                break;
            case '\t':
                *out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    *out += buf;
                } else {
                    out->push_back(ch);
                }
        }
    }
    out->push_back('"');
}

void Newline(std::string* out, int indent, int depth) {
    // An indent of 0 or less gives compact output with no line breaks; otherwise indent 2 at depth
    // 3 gives a newline and 6 spaces.
    if (indent <= 0) return;
    out->push_back('\n');
    out->append(size_t(indent * depth), ' ');
}

}  // namespace

void Json::DumpTo(std::string* out, int indent, int depth) const {
    switch (type_) {
        case Type::kNull:
            *out += "null";
            break;
        case Type::kBool:
            *out += bool_ ? "true" : "false";
            break;
        case Type::kNumber: {
            char buf[32];
            // Whole numbers under 1e15 print without a fraction, so 3.0 is written as 3.
            if (number_ == std::floor(number_) && std::fabs(number_) < 1e15) {
                std::snprintf(buf, sizeof buf, "%.0f", number_);
                *out += buf;
            } else {
                // The shortest text that reads back as the same number: 1.9, not
                // 1.8999999999999999.
                const auto end = std::to_chars(buf, buf + sizeof buf, number_).ptr;
                out->append(buf, end);
            }
            break;
        }
        case Type::kString:
            DumpString(string_, out);
            break;
        case Type::kArray: {
            // Arrays of plain values stay on one line.
            bool flat = true;
            // A single nested array or object puts every item on its own line.
            for (const Json& v : items_) flat = flat && !v.IsArray() && !v.IsObject();
            out->push_back('[');
            for (size_t i = 0; i < items_.size(); ++i) {
                if (i) out->push_back(',');
                if (flat) {
                    if (i) out->push_back(' ');
                } else {
                    Newline(out, indent, depth + 1);
                }
                items_[i].DumpTo(out, indent, depth + 1);
            }
            // Empty containers get no closing line break, so they dump as "[]" and "{}".
            if (!flat && !items_.empty()) Newline(out, indent, depth);
            out->push_back(']');
            break;
        }
        case Type::kObject: {
            out->push_back('{');
            for (size_t i = 0; i < members_.size(); ++i) {
                if (i) out->push_back(',');
                Newline(out, indent, depth + 1);
                DumpString(members_[i].first, out);
                *out += indent > 0 ? ": " : ":";
                members_[i].second.DumpTo(out, indent, depth + 1);
            }
            if (!members_.empty()) Newline(out, indent, depth);
            out->push_back('}');
            break;
        }
    }
}

std::string Json::Dump(int indent) const {
    std::string out;
    DumpTo(&out, indent, 0);
    return out;
}

namespace {

class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    // On failure out may hold a partly built value, because each level assigns into it as it
    // reads.
    Status Run(Json* out) {
        if (!Value(out, 0)) return Error();
        Space();
        // Only whitespace may follow the value: "1 2" fails with "text after the value".
        if (pos_ != s_.size()) {
            what_ = "text after the value";
            return Error();
        }
        return Status::Ok();
    }

private:
    Status Error() const {
        size_t line = 1, col = 1;
        for (size_t i = 0; i < pos_ && i < s_.size(); ++i) {
            if (s_[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        return Status::InvalidArgument("JSON line " + std::to_string(line) + " column " +
                                       std::to_string(col) + ": " + what_);
    }
    // Only JSON's four whitespace characters are skipped.
    void Space() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t')) {
            ++pos_;
        }
    }
    bool Fail(const char* what) {
        what_ = what;
        return false;
    }
    // Value has already stored the literal's value in out before this check, so "tru" fails with
    // "unknown word".
    bool Literal(const char* word) {
        const std::string w(word);
        if (s_.compare(pos_, w.size(), w) != 0) return Fail("unknown word");
        pos_ += w.size();
        return true;
    }
    bool Value(Json* out, int depth) {
        // Each array or object level adds one to depth, so text nested more than 64 levels deep
        // fails before the stack grows further.
        if (depth > 64) return Fail("nested too deeply");
        Space();
        if (pos_ >= s_.size()) return Fail("unexpected end");
        const char c = s_[pos_];
        if (c == '{') return Object(out, depth);
        if (c == '[') return Array(out, depth);
        if (c == '"') {
            std::string s;
            if (!String(&s)) return false;
            *out = Json(std::move(s));
            return true;
        }
        if (c == 't') {
            *out = Json(true);
            return Literal("true");
        }
        if (c == 'f') {
            *out = Json(false);
            return Literal("false");
        }
        if (c == 'n') {
            *out = Json();
            return Literal("null");
        }
        // Any other first character is tried as a number, which fails with "expected a value" when
        // no number character follows.
        return Number(out);
    }
    bool Number(Json* out) {
        const size_t start = pos_;
        // Takes the longest run of number characters and then requires strtod to read all of it:
        // "1-2" fails as "bad number", while "+1" and ".5" are read as numbers because strtod
        // accepts them.
        while (pos_ < s_.size() &&
               std::string("+-0123456789.eE").find(s_[pos_]) != std::string::npos) {
            ++pos_;
        }
        if (start == pos_) return Fail("expected a value");
        const std::string text = s_.substr(start, pos_ - start);
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (end != text.c_str() + text.size()) return Fail("bad number");
        *out = Json(v);
        return true;
    }
    // Reads exactly four hex digits of either case, most significant first: "00e9" gives 0xE9.
    bool Hex4(uint32_t* v) {
        if (pos_ + 4 > s_.size()) return Fail("bad escape");
        *v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[pos_++];
            *v <<= 4;
            if (c >= '0' && c <= '9')
                *v |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                *v |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                *v |= uint32_t(c - 'A' + 10);
            else
                return Fail("bad escape");
        }
        return true;
    }
    bool String(std::string* out) {
        ++pos_;  // opening quote
        while (true) {
            if (pos_ >= s_.size()) return Fail("unterminated string");
            const char c = s_[pos_++];
            if (c == '"') return true;
            // Other bytes, control characters among them, are copied as they are.
            if (c != '\\') {
                out->push_back(c);
                continue;
            }
            if (pos_ >= s_.size()) return Fail("unterminated string");
            const char e = s_[pos_++];
            switch (e) {
                case '"':
                    out->push_back('"');
                    break;
                case '\\':
                    out->push_back('\\');
                    break;
                case '/':
                    out->push_back('/');
                    break;
                case 'b':
                    out->push_back('\b');
                    break;
                case 'f':
                    out->push_back('\f');
                    break;
                case 'n':
                    out->push_back('\n');
                    break;
                case 'r':
                    out->push_back('\r');
                    break;
                case 't':
                    out->push_back('\t');
                    break;
                case 'u': {
                    uint32_t cp = 0;
                    if (!Hex4(&cp)) return false;
                    if (cp >= 0xD800 && cp < 0xDC00 && s_.compare(pos_, 2, "\\u") == 0) {
                        pos_ += 2;
                        uint32_t lo = 0;
                        if (!Hex4(&lo)) return false;
                        if (lo >= 0xDC00 && lo < 0xE000) {
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        }
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                default:
                    return Fail("bad escape");
            }
        }
    }
    bool Array(Json* out, int depth) {
        ++pos_;
        *out = Json::Array();
        Space();
        // The empty array is handled here, so the loop below always reads at least one value; a
        // trailing comma, as in "[1,]", fails in Value.
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return true;
        }
        while (true) {
            Json v;
            if (!Value(&v, depth + 1)) return false;
            out->Push(std::move(v));
            Space();
            if (pos_ >= s_.size()) return Fail("unterminated array");
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == ']') {
                ++pos_;
                return true;
            }
            return Fail("expected , or ]");
        }
    }
    bool Object(Json* out, int depth) {
        ++pos_;
        *out = Json::Object();
        Space();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return true;
        }
        while (true) {
            Space();
            if (pos_ >= s_.size() || s_[pos_] != '"') return Fail("expected a key");
            std::string key;
            if (!String(&key)) return false;
            Space();
            if (pos_ >= s_.size() || s_[pos_] != ':') return Fail("expected :");
            ++pos_;
            Json v;
            if (!Value(&v, depth + 1)) return false;
            // Set replaces an earlier member with the same key, so {"a":1,"a":2} reads as {"a":2}.
            out->Set(key, std::move(v));
            Space();
            if (pos_ >= s_.size()) return Fail("unterminated object");
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == '}') {
                ++pos_;
                return true;
            }
            return Fail("expected , or }");
        }
    }

    // A reference to the caller's text, which must outlive the parser; Parse keeps the text alive
    // for its single call.
    const std::string& s_;
    size_t pos_ = 0;
    std::string what_;
};

}  // namespace

Status Json::Parse(const std::string& text, Json* out) { return Parser(text).Run(out); }

}  // namespace zenolt::labels
