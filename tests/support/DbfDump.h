#pragma once
// Another reader's view of a table: the lines dump_dbf.py prints for it, read by python3-dbfread.

#include <string>
#include <vector>

namespace zenolt::test_support {

// mode "hex" prints values as hex bytes. The script's failure fails the test.
std::vector<std::string> DumpTable(const std::string& table, const std::string& mode = "");

}  // namespace zenolt::test_support
