/*
 * A tagged value that holds one of six kinds, of which only the field matching type_ means
 * anything; the others keep their defaults. Arrays and objects start empty from Array() and
 * Object() and are filled with Push and Set. Parse reports failure through its Status and fills
 * the out value, while Dump hands its indent to the private DumpTo, which also carries a depth.
 */
#pragma once
// A small JSON value with a parser and a printer, for the readable form of layouts. Objects keep
// their keys in insertion order so a dump reads in the order fields are written.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Status.h"

namespace zenolt::labels {

class Json {
public:
    enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };

    Json() = default;
    Json(bool b) : type_(Type::kBool), bool_(b) {}                        // NOLINT
    Json(double n) : type_(Type::kNumber), number_(n) {}                  // NOLINT
    // Stored as a double, so integers beyond 2^53 lose their low digits.
    Json(int64_t n) : type_(Type::kNumber), number_(double(n)) {}         // NOLINT
    // Delegating keeps a plain int literal from being ambiguous between the bool, double and
    // int64_t constructors.
    Json(int n) : Json(int64_t(n)) {}                                     // NOLINT
    Json(std::string s) : type_(Type::kString), string_(std::move(s)) {}  // NOLINT
    // Without this overload a string literal would convert to bool, a standard conversion, in
    // preference to the user-defined conversion to std::string.
    Json(const char* s) : Json(std::string(s)) {}                         // NOLINT
    static Json Array() {
        Json j;
        j.type_ = Type::kArray;
        return j;
    }
    static Json Object() {
        Json j;
        j.type_ = Type::kObject;
        return j;
    }

    Type type() const { return type_; }
    bool IsNull() const { return type_ == Type::kNull; }
    bool IsBool() const { return type_ == Type::kBool; }
    bool IsNumber() const { return type_ == Type::kNumber; }
    bool IsString() const { return type_ == Type::kString; }
    bool IsArray() const { return type_ == Type::kArray; }
    bool IsObject() const { return type_ == Type::kObject; }
    // The accessors do not check the type: asked of the wrong kind they return false, 0 or an
    // empty string.
    bool AsBool() const { return bool_; }
    double AsNumber() const { return number_; }
    const std::string& AsString() const { return string_; }
    const std::vector<Json>& items() const { return items_; }
    const std::vector<std::pair<std::string, Json>>& members() const { return members_; }

    // Push leaves type_ alone, so it belongs on a value made by Array().
    void Push(Json v) { items_.push_back(std::move(v)); }
    void Set(const std::string& key, Json v);
    const Json* Find(const std::string& key) const;

    std::string Dump(int indent = 0) const;
    static Status Parse(const std::string& text, Json* out);

private:
    void DumpTo(std::string* out, int indent, int depth) const;

    Type type_ = Type::kNull;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<Json> items_;
    // A vector of pairs rather than a map, so members keep the order of Set and a key is found by
    // walking them.
    std::vector<std::pair<std::string, Json>> members_;
};

}  // namespace zenolt::labels
