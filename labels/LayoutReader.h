#pragma once
// Reads the records of a layout file (see LayoutRecords.h) from a bounded byte block.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "labels/LayoutRecords.h"
#include "platform/Status.h"

namespace zenolt::labels {

// Fills doc with the records in file order. A bad version word is a corruption error and leaves
// doc without records; an unknown tag, tags 55 and 56, a Len past its block or a file ending
// inside a record are corruption errors that keep the records read before (the message says which
// tag and at what offset).
Status ReadLayout(const uint8_t* data, size_t size, LayoutDocument* doc);
inline Status ReadLayout(std::string_view bytes, LayoutDocument* doc) {
    return ReadLayout(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), doc);
}

}  // namespace zenolt::labels
