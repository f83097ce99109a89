/*
 * Converts a LayoutDocument to an editable JSON source text and compiles that text back into a
 * document. DumpLayoutSource walks the records and, through ToJson, writes only the fields that
 * differ from a default-constructed struct, plus a few forced keys. CompileLayoutSource parses the
 * JSON and drives FromJson through the same Visit* templates, so the key names and their order are
 * defined once for both directions. ToJson and FromJson each offer operator(), Paper, Named, Color
 * and Nested, which is the whole interface the visitors call. Sheet user blocks become readable
 * column, row and pitch fields; other uninterpreted records travel as hex, and kept records are
 * re-read with ReadLayout before they are accepted.
 */
#include "labels/LayoutSource.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <type_traits>

#include "labels/Json.h"
#include "labels/LabelSheet.h"
#include "labels/LayoutReader.h"
#include "labels/LayoutSummary.h"
#include "platform/Coding.h"
#include "platform/Text.h"

namespace zenolt::labels {

namespace {

struct ColorValue {
    int32_t* v;
};

// Maps an enum's numeric value to its source name by index, so each table's order must follow the
// enum's values: BandType::kGroupHeader is 5 and kNames[5] is "groupHeader". Encode and DecodeName
// both index these tables.
template <typename E>
struct EnumNames;
template <>
struct EnumNames<Alignment> {
    static constexpr const char* kNames[] = {"left", "right", "center"};
};
template <>
struct EnumNames<BandType> {
    static constexpr const char* kNames[] = {
        "title",       "pageHeader", "detail",       "pageFooter", "summary", "groupHeader",
        "groupFooter", "subDetail",  "columnHeader", "overlay",    "child"};
};
template <>
struct EnumNames<Units> {
    static constexpr const char* kNames[] = {"mm", "inches", "pixels", "characters", "native"};
};
template <>
struct EnumNames<ShapeKind> {
    static constexpr const char* kNames[] = {"rectangle",      "circle",       "verticalLine",
                                             "horizontalLine", "topAndBottom", "rightAndLeft"};
};
template <>
struct EnumNames<SystemData> {
    static constexpr const char* kNames[] = {"time",        "date",        "dateTime", "pageNumber",
                                             "reportTitle", "detailCount", "detailNo"};
};

// A shape's fill and outline styles, stored as bytes (the renderer maps them).
constexpr const char* kBrushStyleNames[] = {"solid",     "clear",     "horizontal", "vertical",
                                            "fDiagonal", "bDiagonal", "cross",      "diagCross"};
// The index is the stored byte. A byte past the table, such as pen style 6, is written and read as
// a plain number instead.
constexpr const char* kPenStyleNames[] = {"solid", "dash", "dot", "dashDot", "dashDotDot", "clear"};

// Writes two lowercase digits per byte, high nibble first: byte 0xAB becomes "ab". An empty input
// gives an empty string.
std::string Hex(const std::string& bytes) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        out.push_back(kDigits[(uint8_t(c) >> 4) & 15]);
        out.push_back(kDigits[uint8_t(c) & 15]);
    }
    return out;
}

// Accepts either letter case, so "0A1f" gives bytes 0x0A and 0x1F. An odd length is rejected
// before out is touched. A bad digit returns false with out holding only the bytes decoded before
// it.
bool Unhex(const std::string& hex, std::string* out) {
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2) return false;
    out->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(char(hi * 16 + lo));
    }
    return true;
}

// The fields a user adjusts to fit a sheet: written even when they hold their default, so the
// source shows them.
bool AlwaysWritten(std::string_view key) {
    // Matching is by key alone, so "columns" is forced both in a report and in a sheet record.
    // "paperSize" goes through Paper, which writes whatever the value.
    for (const char* k : {"paperSize", "leftMargin", "topMargin", "rightMargin", "bottomMargin",
                          "columns", "rows", "columnPitch", "rowPitch"}) {
        if (key == k) return true;
    }
    return false;
}

// Writes the fields that differ from their default, and the adjustable ones always.
class ToJson {
public:
    explicit ToJson(Json* obj) : obj_(obj) {}

    template <typename T>
    void operator()(const char* key, T& v, const T& d) {
        // The value is written when it differs from d or when the key is forced. Overload
        // resolution on Encode picks the JSON type.
        if (!(v == d) || AlwaysWritten(key)) obj_->Set(key, Encode(v));
    }
    // The paper by its name ("Letter", "A4", "Custom").
    void Paper(const char* key, uint8_t& v, const uint8_t&) {
        // Values 0 to kPaperCustom are written by PaperName and larger bytes as numbers. The
        // default is never consulted, so the paper always appears.
        if (v <= kPaperCustom) {
            obj_->Set(key, Json(std::string(PaperName(v))));
        } else {
            obj_->Set(key, Json(int64_t(v)));
        }
    }
    // A byte with names: by name, one past the names by its number.
    template <size_t N>
    void Named(const char* key, uint8_t& v, const uint8_t& d, const char* const (&names)[N]) {
        // A default byte is omitted. A byte of N or more keeps its number: for the six pen names,
        // style 6 is written as 6.
        if (v == d) return;
        obj_->Set(key, v < N ? Json(names[v]) : Json(int64_t(v)));
    }
    void Color(const char* key, int32_t& v, const int32_t& d) {
        if (v == d) return;
        // Negative values and values with a nonzero top byte are written as integers, because
        // "#RRGGBB" can only carry the low three bytes.
        if (v < 0) {
            obj_->Set(key, Json(int64_t(v)));
            return;
        }
        if (v >> 24) {  // an unusual top byte keeps its number
            obj_->Set(key, Json(int64_t(v)));
            return;
        }
        char buf[16];
        // The low byte is printed first: 0x0000FF becomes "#FF0000". FromJson::Color reverses this
        // order.
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", v & 0xFF, (v >> 8) & 0xFF,
                      (v >> 16) & 0xFF);
        obj_->Set(key, Json(std::string(buf)));
    }
    template <typename S, typename Visit>
    void Nested(const char* key, S& v, const S& d, Visit visit) {
        // The nested struct is compared against its own defaults. If every field is default, the
        // sub-object stays empty and the key is left out, so an untouched frame or font writes
        // nothing.
        Json sub = Json::Object();
        ToJson inner(&sub);
        visit(inner, v, d);
        if (!sub.members().empty()) obj_->Set(key, std::move(sub));
    }

private:
    // These exact overloads win over the template below for bool, double, string and string lists.
    static Json Encode(bool v) { return Json(v); }
    static Json Encode(double v) { return Json(v); }
    static Json Encode(const std::string& v) { return Json(v); }
    static Json Encode(const std::vector<std::string>& v) {
        Json a = Json::Array();
        for (const auto& s : v) a.Push(Json(s));
        return a;
    }
    template <typename T>
    static Json Encode(const T& v) {
        // An enum is written by name when its value is inside the table, otherwise by number: a
        // Units value of 7 is written as 7. Any other integer type becomes int64.
        if constexpr (std::is_enum_v<T>) {
            const size_t i = size_t(v);
            constexpr size_t n = std::size(EnumNames<T>::kNames);
            return i < n ? Json(EnumNames<T>::kNames[i]) : Json(int64_t(i));
        } else {
            return Json(int64_t(v));
        }
    }

    Json* obj_;
};

// Reads the fields present; notes every key it knows so unknown ones can be reported.
class FromJson {
public:
    // where_ prefixes every message, for example "record 3 (band).frame".
    FromJson(const Json* obj, std::string where) : obj_(obj), where_(std::move(where)) {}

    // The key is noted as known even when absent. An absent key leaves v untouched, so a field
    // keeps whatever value it held before the visit; the default argument is ignored.
    template <typename T>
    void operator()(const char* key, T& v, const T&) {
        known_.insert(key);
        const Json* j = obj_->Find(key);
        if (j) Decode(key, *j, &v);
    }
    void Paper(const char* key, uint8_t& v, const uint8_t&) {
        known_.insert(key);
        const Json* j = obj_->Find(key);
        if (!j) return;
        // A string must equal one of PaperName(0..kPaperCustom) exactly, or the error lists every
        // name. A number goes through Decode, which allows 0 to 255.
        if (j->IsString()) {
            std::string names;
            for (unsigned i = 0; i <= kPaperCustom; ++i) {
                if (j->AsString() == PaperName(i)) {
                    v = uint8_t(i);
                    return;
                }
                names += std::string(i ? ", " : "") + PaperName(i);
            }
            return Error(key, ("one of " + names).c_str());
        }
        Decode(key, *j, &v);
    }
    template <size_t N>
    void Named(const char* key, uint8_t& v, const uint8_t&, const char* const (&names)[N]) {
        known_.insert(key);
        const Json* j = obj_->Find(key);
        if (!j) return;
        // Names are looked up in the given table, and numbers are accepted from 0 to 255.
        if (j->IsString()) return DecodeName(key, j->AsString(), names, &v);
        Decode(key, *j, &v);  // as files written before names were
    }
    void Color(const char* key, int32_t& v, const int32_t&) {
        known_.insert(key);
        const Json* j = obj_->Find(key);
        if (!j) return;
        // "#RRGGBB" is turned back with its first byte placed lowest, so "#FF0000" gives 0x0000FF.
        // Any other string, including a 7-character one with bad digits, falls to Decode and fails
        // as not a whole number.
        if (j->IsString() && j->AsString().size() == 7 && j->AsString()[0] == '#') {
            std::string bytes;
            if (Unhex(j->AsString().substr(1), &bytes)) {
                v = int32_t(uint8_t(bytes[0]) | (uint8_t(bytes[1]) << 8) |
                            (uint8_t(bytes[2]) << 16));
                return;
            }
        }
        Decode(key, *j, &v);
    }
    template <typename S, typename Visit>
    void Nested(const char* key, S& v, const S& d, Visit visit) {
        // The inner reader keeps its own known set and runs its own unknown-key check. Its error
        // is copied only when the outer reader has none yet, so an error found earlier in visit
        // order wins.
        known_.insert(key);
        const Json* j = obj_->Find(key);
        if (!j) return;
        if (!j->IsObject()) return Error(key, "an object");
        FromJson inner(j, where_ + "." + key);
        visit(inner, v, d);
        inner.CheckUnknown();
        if (!inner.status().ok() && status_.ok()) status_ = inner.status();
    }
    void Known(const char* key) { known_.insert(key); }
    // Call this after every visit, or keys visited later would be reported as unknown. It reports
    // the first unknown member in members() order, and only when no earlier error exists.
    void CheckUnknown() {
        for (const auto& [k, v] : obj_->members()) {
            if (!known_.count(k) && status_.ok()) {
                status_ = Status::InvalidArgument(where_ + ": unknown field \"" + k + "\"");
            }
        }
    }
    const Status& status() const { return status_; }

private:
    void Error(const char* key, const char* wanted) {
        // Only the first error is kept, so the message names the first bad field in visit order
        // and later problems are dropped.
        if (status_.ok()) {
            status_ = Status::InvalidArgument(where_ + ": \"" + key + "\" must be " + wanted);
        }
    }
    void Decode(const char* key, const Json& j, bool* v) {
        if (!j.IsBool()) return Error(key, "true or false");
        *v = j.AsBool();
    }
    void Decode(const char* key, const Json& j, double* v) {
        if (!j.IsNumber()) return Error(key, "a number");
        *v = j.AsNumber();
    }
    void Decode(const char* key, const Json& j, std::string* v) {
        if (!j.IsString()) return Error(key, "a string");
        // The text must fit Windows-1252 before it is assigned. On failure v keeps its old value
        // and the status carries the error.
        if (!Cp1252Text(key, j.AsString())) return;
        *v = j.AsString();
    }
    void Decode(const char* key, const Json& j, std::vector<std::string>* v) {
        if (!j.IsArray()) return Error(key, "an array of strings");
        // The list is cleared first, so an error partway through leaves v with only the strings
        // accepted before it. The status still fails the compile.
        v->clear();
        for (const Json& s : j.items()) {
            if (!s.IsString()) return Error(key, "an array of strings");
            if (!Cp1252Text(key, s.AsString())) return;
            v->push_back(s.AsString());
        }
    }
    // A layout file holds its text in Windows-1252: a character it cannot hold would become "?".
    bool Cp1252Text(const char* key, const std::string& text) {
        // A string that survives UTF-8 to Windows-1252 and back unchanged fits as a whole.
        // Otherwise the loop steps through it one character at a time.
        if (Cp1252ToUtf8(Utf8ToCp1252(text)) == text) return true;
        // Name the first character that does not fit.
        for (size_t i = 0; i < text.size();) {
            size_t n = 1;
            const unsigned char c = text[i];
            // The lead byte gives the character's length: 0xF0 and above is 4 bytes, 0xE0 is 3,
            // 0xC0 is 2, anything else 1. "中" (E4 B8 AD) is taken as 3 bytes and named in the
            // message.
            if (c >= 0xF0)
                n = 4;
            else if (c >= 0xE0)
                n = 3;
            else if (c >= 0xC0)
                n = 2;
            const std::string ch = text.substr(i, n);
            if (Cp1252ToUtf8(Utf8ToCp1252(ch)) != ch) {
                if (status_.ok()) {
                    status_ = Status::InvalidArgument(where_ + ": \"" + key + "\" holds \"" + ch +
                                                      "\", which a layout file (Windows-1252) "
                                                      "cannot hold");
                }
                return false;
            }
            i += n;
        }
        return true;
    }
    template <typename T>
    void Decode(const char* key, const Json& j, T* v) {
        // An enum takes a name, or a whole number from 0 to 255 even past its named values,
        // matching what Encode writes. Other integers take the range of T: an int16 height of
        // 40000 fails with "a whole number from -32768 to 32767".
        if constexpr (std::is_enum_v<T>) {
            if (j.IsString()) return DecodeName(key, j.AsString(), EnumNames<T>::kNames, v);
            int64_t n = 0;
            if (!Integer(key, j, 0, 255, &n)) return;
            *v = T(n);
        } else {
            int64_t n = 0;
            if (!Integer(key, j, int64_t(std::numeric_limits<T>::min()),
                         int64_t(std::numeric_limits<T>::max()), &n)) {
                return;
            }
            *v = T(n);
        }
    }
    // A name's place in names; a name not there is an error that lists them.
    template <typename T, size_t N>
    void DecodeName(const char* key, const std::string& name, const char* const (&names)[N], T* v) {
        // Names are compared exactly, including letter case.
        for (size_t i = 0; i < N; ++i) {
            if (name == names[i]) {
                *v = T(i);
                return;
            }
        }
        std::string list;
        for (size_t i = 0; i < N; ++i) list += std::string(i ? ", " : "") + names[i];
        Error(key, ("one of " + list).c_str());
    }
    bool Integer(const char* key, const Json& j, int64_t lo, int64_t hi, int64_t* out) {
        // Non-numbers, fractions like 2.5 and out-of-range values are rejected. NaN fails the
        // floor comparison, and infinities fail the range test.
        if (!j.IsNumber() || j.AsNumber() != std::floor(j.AsNumber()) ||
            j.AsNumber() < double(lo) || j.AsNumber() > double(hi)) {
            Error(key, ("a whole number from " + std::to_string(lo) + " to " + std::to_string(hi))
                           .c_str());
            return false;
        }
        *out = int64_t(j.AsNumber());
        return true;
    }

    const Json* obj_;
    std::string where_;
    std::set<std::string> known_;
    Status status_;
};

// The order of these calls sets the key order in the dumped JSON. Both directions share it.
template <typename V>
void VisitFont(V& v, LayoutFont& f, const LayoutFont& d) {
    v.Color("color", f.color, d.color);
    v("height", f.height, d.height);
    v("pitch", f.pitch, d.pitch);
    v("size", f.size, d.size);
    v("style", f.style, d.style);
    v("unused", f.unused, d.unused);
    v("name", f.name, d.name);
    v("hasCharset", f.has_charset, d.has_charset);
    v("charset", f.charset, d.charset);
}

template <typename V>
void VisitFrame(V& v, LayoutFrame& f, const LayoutFrame& d) {
    v.Color("color", f.color, d.color);
    v("bottom", f.bottom, d.bottom);
    v("left", f.left, d.left);
    v("right", f.right, d.right);
    v("top", f.top, d.top);
    v("style", f.style, d.style);
    v("width", f.width, d.width);
}

template <typename V>
void VisitLocks(V& v, uint8_t* locks, const uint8_t* d) {
    static const char* kNames[] = {"lock1", "lock2", "lock3", "lock4", "lock5"};
    // The five locks become flat keys lock1 to lock5 in the enclosing object, not a nested one.
    for (int i = 0; i < 5; ++i) v(kNames[i], locks[i], d[i]);
}

// Visited inside a "header" sub-object of the element, with left and top written before width and
// height.
template <typename V>
void VisitHeader(V& v, ElementHeader& h, const ElementHeader& d) {
    v("bandNum", h.band_num, d.band_num);
    v("enabled", h.enabled, d.enabled);
    v("left", h.left, d.left);
    v("top", h.top, d.top);
    v("width", h.width, d.width);
    v("height", h.height, d.height);
    v.Nested("frame", h.frame, d.frame, [](auto& vv, auto& a, auto& b) { VisitFrame(vv, a, b); });
    VisitLocks(v, h.locks, d.locks);
    v("stretchHeightWithBand", h.stretch_height_with_band, d.stretch_height_with_band);
    v("fixBottomPosition", h.fix_bottom_position, d.fix_bottom_position);
    v("tag", h.tag, d.tag);
    v("groupId", h.group_id, d.group_id);
    v("hint", h.hint, d.hint);
}

// Every element field is visited whatever the tag. Fields that mean nothing for a tag stay at
// their defaults and so are not written. The picture bytes are not visited here; the callers
// handle them as hex.
template <typename V>
void VisitElement(V& v, LayoutElement& e, const LayoutElement& d) {
    v.Nested("header", e.header, d.header,
             [](auto& vv, auto& a, auto& b) { VisitHeader(vv, a, b); });
    v("name", e.name, d.name);
    v.Nested("font", e.font, d.font, [](auto& vv, auto& a, auto& b) { VisitFont(vv, a, b); });
    v("alignment", e.alignment, d.alignment);
    v("alignToBand", e.align_to_band, d.align_to_band);
    v("autoSize", e.auto_size, d.auto_size);
    v("autoStretch", e.auto_stretch, d.auto_stretch);
    v.Color("color", e.color, d.color);
    v("parentFont", e.parent_font, d.parent_font);
    v("wordWrap", e.word_wrap, d.word_wrap);
    v("transparent", e.transparent, d.transparent);
    v("degree", e.degree, d.degree);
    v("master", e.master, d.master);
    v("resetAfterPrint", e.reset_after_print, d.reset_after_print);
    v("expression", e.expression, d.expression);
    v("mask", e.mask, d.mask);
    v("text", e.text, d.text);
    v("systemData", e.system_data, d.system_data);
    v.Color("brushColor", e.brush_color, d.brush_color);
    v.Named("brushStyle", e.brush_style, d.brush_style, kBrushStyleNames);
    v("penMode", e.pen_mode, d.pen_mode);
    v.Named("penStyle", e.pen_style, d.pen_style, kPenStyleNames);
    v.Color("penColor", e.pen_color, d.pen_color);
    v("penWidth", e.pen_width, d.pen_width);
    v("shape", e.shape, d.shape);
    v("center", e.center, d.center);
    v("stretch", e.stretch, d.stretch);
    v("fileName", e.file_name, d.file_name);
    v("embedded", e.embedded, d.embedded);
    v("dataSetRef", e.data_set_ref, d.data_set_ref);
    v("dataSet", e.data_set_name, d.data_set_name);
    v("dataField", e.data_field, d.data_field);
    v("suppressRepeatedValues", e.suppress_repeated, d.suppress_repeated);
    v("reprintOnNewPage", e.reprint_on_new_page, d.reprint_on_new_page);
    v("blankIfZero", e.blank_if_zero, d.blank_if_zero);
    v("reprintOnNewGroup", e.reprint_on_new_group, d.reprint_on_new_group);
    v("lines", e.lines, d.lines);
    v("escapement", e.escapement, d.escapement);
}

// Band fields for all band types. The group and sub-detail fields are simply default, and
// therefore absent, on other bands.
template <typename V>
void VisitBand(V& v, LayoutBand& b, const LayoutBand& d) {
    v("bandNum", b.band_num, d.band_num);
    v("name", b.name, d.name);
    v("bandType", b.band_type, d.band_type);
    v("special", b.special, d.special);
    v("alignToBottom", b.align_to_bottom, d.align_to_bottom);
    VisitLocks(v, b.locks, d.locks);
    v.Color("color", b.color, d.color);
    v("enabled", b.enabled, d.enabled);
    v("height", b.height, d.height);
    v("width", b.width, d.width);
    v("expression", b.expression, d.expression);
    v("startPageNum", b.start_page_num, d.start_page_num);
    v("endPageNum", b.end_page_num, d.end_page_num);
    v("pageStep", b.page_step, d.page_step);
    v("notOnFirstPage", b.not_on_first_page, d.not_on_first_page);
    v("notOnLastPage", b.not_on_last_page, d.not_on_last_page);
    v("forceNewColumn", b.force_new_column, d.force_new_column);
    v("forceNewPage", b.force_new_page, d.force_new_page);
    v.Nested("frame", b.frame, d.frame, [](auto& vv, auto& a, auto& c) { VisitFrame(vv, a, c); });
    v("childBandNum", b.child_band_num, d.child_band_num);
    v("parentBandNum", b.parent_band_num, d.parent_band_num);
    v.Nested("font", b.font, d.font, [](auto& vv, auto& a, auto& c) { VisitFont(vv, a, c); });
    v("hint", b.hint, d.hint);
    v("groupExpression", b.group_expression, d.group_expression);
    v("footerBandNum", b.footer_band_num, d.footer_band_num);
    v("masterBandNum", b.master_band_num, d.master_band_num);
    v("headerBandNum", b.header_band_num, d.header_band_num);
    v("dataSetRef", b.data_set_ref, d.data_set_ref);
    v("dataSet", b.data_set_name, d.data_set_name);
    v("printIfEmpty", b.print_if_empty, d.print_if_empty);
    v("bandOptions", b.band_options, d.band_options);
}

// units comes first and paperSize goes through Paper, so both always lead a report object.
template <typename V>
void VisitReport(V& v, LayoutReportSetup& s, const LayoutReportSetup& d) {
    v("units", s.units, d.units);
    v.Paper("paperSize", s.paper_size, d.paper_size);
    v("orientation", s.orientation, d.orientation);
    v("width", s.width, d.width);
    v("length", s.length, d.length);
    v("leftMargin", s.left_margin, d.left_margin);
    v("topMargin", s.top_margin, d.top_margin);
    v("rightMargin", s.right_margin, d.right_margin);
    v("bottomMargin", s.bottom_margin, d.bottom_margin);
    v("columns", s.columns, d.columns);
    v("columnSpace", s.column_space, d.column_space);
    v("title", s.title, d.title);
    v("dataSetRef", s.data_set_ref, d.data_set_ref);
    v("dataSet", s.data_set_name, d.data_set_name);
    v.Nested("frame", s.frame, d.frame, [](auto& vv, auto& a, auto& c) { VisitFrame(vv, a, c); });
    v("options", s.options, d.options);
    v("ruler", s.ruler, d.ruler);
    v("copies", s.copies, d.copies);
    v("duplex", s.duplex, d.duplex);
    v("outputBin", s.output_bin, d.output_bin);
    v("showProgress", s.show_progress, d.show_progress);
    v("snapToGrid", s.snap_to_grid, d.snap_to_grid);
    v("zoom", s.zoom, d.zoom);
    v("description", s.description, d.description);
    v.Nested("font", s.font, d.font, [](auto& vv, auto& a, auto& c) { VisitFont(vv, a, c); });
    v("hint", s.hint, d.hint);
    v("ignored", s.ignored, d.ignored);
}

struct ElementName {
    uint16_t tag;
    const char* name;
};
// Both directions search this table linearly, matching the tag on dump and the name on compile.
constexpr ElementName kElementNames[] = {
    {kTagLabel, "label"},
    {kTagExpr, "expression"},
    {kTagSysData, "systemData"},
    {kTagShape, "shape"},
    {kTagImage, "image"},
    {kTagDBImage, "dataImage"},
    {kTagMemo, "memo"},
    {kTagDBText, "dataText"},
    {kTagDBRotateLabel, "rotatedDataText"},
    {kTagDBFileRectangle, "fileList"},
};

// Carries the four sheet values between LabelSheetGeometry or EncodeSheet and JSON.
struct SheetFields {
    int32_t columns = 0, rows = 0;
    double column_pitch = 0, row_pitch = 0;  // millimetres, to the micrometre
};
template <typename V>
void VisitSheet(V& v, SheetFields& s, const SheetFields& d) {
    v("columns", s.columns, d.columns);
    v("rows", s.rows, d.rows);
    v("columnPitch", s.column_pitch, d.column_pitch);
    v("rowPitch", s.row_pitch, d.row_pitch);
}

}  // namespace

// Writes "format" and "version" always and "endTag" only when false. The result is the JSON
// indented by two spaces plus a trailing newline.
std::string DumpLayoutSource(const LayoutDocument& doc) {
    Json root = Json::Object();
    root.Set("format", "zenolt-layout");
    root.Set("version", Json(int64_t(doc.version)));
    if (!doc.has_end_tag) root.Set("endTag", false);
    Json records = Json::Array();
    for (const LayoutRecord& rec_const : doc.records) {
        // A copy is needed because the visitors take mutable references, since they are shared
        // with FromJson.
        LayoutRecord rec = rec_const;
        Json obj = Json::Object();
        ToJson v(&obj);
        if (IsElementTag(rec.tag)) {
            for (const auto& n : kElementNames) {
                if (n.tag == rec.tag) obj.Set("record", n.name);
            }
            VisitElement(v, rec.element, LayoutElement());
            // The bitmap is only dumped for embedded pictures; compiling treats its presence as
            // embedded.
            if (rec.element.embedded) obj.Set("picture", Hex(rec.element.picture));
        } else if (rec.tag == kTagBand) {
            obj.Set("record", "band");
            VisitBand(v, rec.band, LayoutBand());
        } else if (rec.tag == kTagReport) {
            obj.Set("record", "report");
            VisitReport(v, rec.report, LayoutReportSetup());
        } else if (rec.tag == kTagUserBlock && IsSheetBlock(rec.user_block)) {
            obj.Set("record", "sheet");
            const LabelSheetGeometry g = DecodeSheet(rec.user_block);
            SheetFields s{g.Columns, g.Rows, g.ColumnPitchMm(), g.RowPitchMm()};
            // Defaults of -1 make every sheet field differ from the default, and AlwaysWritten
            // forces them as well.
            VisitSheet(v, s, SheetFields{-1, -1, -1, -1});
        } else if (rec.tag == kTagUserBlock) {
            obj.Set("record", "userBlock");
            obj.Set("hex", Hex(rec.user_block));
        } else {
            obj.Set("record", "kept");
            obj.Set("tag", Json(int64_t(rec.tag)));
            obj.Set("hex", Hex(rec.raw.bytes));
        }
        records.Push(std::move(obj));
    }
    root.Set("records", std::move(records));
    return root.Dump(2) + "\n";
}

// The document is reset before any record is read. On failure doc holds the header fields and the
// records accepted before the failing one, and compiling stops at the first bad record.
Status CompileLayoutSource(const std::string& source, LayoutDocument* doc) {
    Json root;
    Status s = Json::Parse(source, &root);
    if (!s.ok()) return s;
    if (!root.IsObject()) return Status::InvalidArgument("a layout source is a JSON object");
    *doc = LayoutDocument();
    FromJson top(&root, "layout");
    // "format" is accepted as a key but its value is not checked.
    top.Known("format");
    top.Known("records");
    // The current value doubles as the default, so an absent version stays 1028 and an absent
    // endTag stays true.
    top("version", doc->version, doc->version);
    top("endTag", doc->has_end_tag, doc->has_end_tag);
    top.CheckUnknown();
    if (!top.status().ok()) return top.status();
    // Checked only after the header keys decode cleanly, so a version outside uint16 range reports
    // the range error instead.
    if (doc->version != kVersion1026 && doc->version != kVersion1027 &&
        doc->version != kVersion1028) {
        return Status::InvalidArgument("layout: version must be 1026, 1027 or 1028");
    }
    const Json* records = root.Find("records");
    if (!records || !records->IsArray()) {
        return Status::InvalidArgument("layout: \"records\" must be an array");
    }
    for (size_t i = 0; i < records->items().size(); ++i) {
        const Json& obj = records->items()[i];
        const std::string where = "record " + std::to_string(i + 1);
        // Each record needs a string "record" name before anything else is read.
        if (!obj.IsObject() || !obj.Find("record") || !obj.Find("record")->IsString()) {
            return Status::InvalidArgument(where + ": needs a \"record\" name");
        }
        const std::string kind = obj.Find("record")->AsString();
        FromJson v(&obj, where + " (" + kind + ")");
        v.Known("record");
        LayoutRecord rec;
        bool known = false;
        for (const auto& n : kElementNames) {
            if (kind == n.name) {
                known = true;
                rec.tag = n.tag;
                rec.element.kind = n.tag;
                // kind is set from the table before the fields are visited.
                VisitElement(v, rec.element, LayoutElement());
                v.Known("picture");
                // A picture key sets embedded to true even if "embedded" was false or absent.
                if (const Json* pic = obj.Find("picture")) {
                    if (!pic->IsString() || !Unhex(pic->AsString(), &rec.element.picture)) {
                        return Status::InvalidArgument(where + ": \"picture\" must be hex");
                    }
                    rec.element.embedded = true;
                }
            }
        }
        // Element names match none of these branches, so an element keeps the known flag set
        // above.
        if (kind == "band") {
            known = true;
            rec.tag = kTagBand;
            VisitBand(v, rec.band, LayoutBand());
        } else if (kind == "report") {
            known = true;
            rec.tag = kTagReport;
            VisitReport(v, rec.report, LayoutReportSetup());
        } else if (kind == "sheet") {
            known = true;
            rec.tag = kTagUserBlock;
            SheetFields sheet;
            // The defaults equal the starting zeros, so a missing key leaves that field at 0.
            VisitSheet(v, sheet, sheet);
            for (const double pitch : {sheet.column_pitch, sheet.row_pitch}) {
                // Written as !(x <= 1e6) so that a non-finite pitch is also rejected. A pitch of
                // 1e7 mm fails.
                if (!(std::fabs(pitch) <= 1e6)) {
                    return Status::InvalidArgument(where +
                                                   ": a pitch must be from -1000000 to "
                                                   "1000000 mm");
                }
            }
            rec.user_block =
                EncodeSheet(sheet.columns, sheet.rows, sheet.column_pitch, sheet.row_pitch);
        } else if (kind == "userBlock" || kind == "kept") {
            known = true;
            std::string hex;
            // An absent "hex" leaves an empty string, which decodes to zero bytes.
            v("hex", hex, hex);
            std::string bytes;
            if (!Unhex(hex, &bytes))
                return Status::InvalidArgument(where + ": \"hex\" must be hex");
            if (kind == "userBlock") {
                rec.tag = kTagUserBlock;
                rec.user_block = bytes;
            } else {
                uint16_t tag = 0;
                // An absent tag stays 0 and is then judged by IsRawTag like any other value.
                v("tag", tag, tag);
                if (!IsRawTag(tag)) {
                    return Status::InvalidArgument(where + ": tag " + std::to_string(tag) +
                                                   " is not a record kept as bytes");
                }
                // Kept bytes must be one whole record of their kind.
                std::string probe;
                // The probe is a version word, the tag, the bytes and an end tag. ReadLayout must
                // return exactly one record and reach the end tag, so bytes that stop short or
                // overrun their record are refused.
                PutLE16(&probe, 1028);
                PutLE16(&probe, tag);
                probe += bytes;
                PutLE16(&probe, kTagEnd);
                LayoutDocument check;
                Status ps = ReadLayout(probe, &check);
                if (!ps.ok() || check.records.size() != 1 || !check.has_end_tag) {
                    return Status::InvalidArgument(where + ": the bytes are not one whole record");
                }
                rec.tag = tag;
                rec.raw.bytes = bytes;
            }
        }
        if (!known) return Status::InvalidArgument(where + ": unknown record \"" + kind + "\"");
        // Runs after every visit, so a key foreign to this record kind, such as "picture" on a
        // band, is reported as unknown.
        v.CheckUnknown();
        if (!v.status().ok()) return v.status();
        doc->records.push_back(std::move(rec));
    }
    return Status::Ok();
}

}  // namespace zenolt::labels
