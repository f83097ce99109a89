#pragma once
// The command line's label commands, which need the report renderer (Qt Gui, no display):
//   zenolt label TITLE --output FILE.pdf|FILE.png [--layout NAME|FILE.qr2]
//                [--kind floppy|zip|cdrom] [--position N] [--dpi N] [--install-dir DIR]
//   zenolt layout compile SRC.json OUT.qr2
//   zenolt layout dump IN.qr2

#include <iosfwd>
#include <string>
#include <vector>

namespace zenolt {

// True when args name one of these commands (after the program-wide options).
bool IsLabelCommandLine(const std::vector<std::string>& args);

// Runs it; exit codes as every command: 0, 1 with a message on err, 2 for a usage error.
int RunLabelCommandLine(int argc, char** argv, const std::vector<std::string>& args,
                        std::ostream& out, std::ostream& err);

}  // namespace zenolt
