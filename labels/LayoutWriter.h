#pragma once
// Writes a layout document as a layout file (see LayoutRecords.h). Every fixed block is written
// at its full size with its Len; text is encoded as Windows-1252 ("?" for what it cannot hold) and
// cut to the 255 bytes a pstr holds; kept records are written back as their bytes. A file written
// here reads back to a document that writes the same bytes again.

#include <string>

#include "labels/LayoutRecords.h"

namespace zenolt::labels {

std::string WriteLayout(const LayoutDocument& doc);

}  // namespace zenolt::labels
