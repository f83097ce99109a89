#pragma once
// The quick search (the tray menu's "Search"): asks for the beginning of a file name, lists
// the catalogued files whose name begins with it in the results window, and leaves the
// catalogue closed.
//
// The catalogue is open, for reading, only while the first rows are read: no lock is held
// while the window waits for the user. The results window reads further rows, and stores each
// edit or deletion, under a lock of its own (FoundFilesModel). A search text is matched
// literally, double quotes included.

#include <string>

namespace zenolt {

class SearchInput;
class TFastFindForm;

inline constexpr const char* kQuickSearchCaption = "Quick Search";
inline constexpr const char* kQuickSearchPrompt = "Please enter portion of file name";

// Throws ZenoltError when the catalogue cannot be opened or read; the catalogue is closed
// again whatever happens.
void QuickSearch1Click(TFastFindForm& FastFindForm, SearchInput& input);

}  // namespace zenolt
