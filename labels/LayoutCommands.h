#pragma once
// The layout commands of the command line, writing to the streams they are given:
//   layout compile SRC.json OUT.qr2   the readable form to a layout file
//   layout dump IN.qr2                a layout file to its readable form
// Each returns the process exit code (0 on success, 1 on failure with a message on err).

#include <ostream>
#include <string>

namespace zenolt::labels {

int LayoutCompile(const std::string& source_path, const std::string& out_path, std::ostream& err);
int LayoutDump(const std::string& layout_path, std::ostream& out, std::ostream& err);

// Reads a whole file (at most 64 MiB); false when it cannot be read.
bool ReadFileBytes(const std::string& path, std::string* bytes);

}  // namespace zenolt::labels
