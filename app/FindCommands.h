#pragma once
// The finder's commands: find, ls, export, duplicates (find/CatalogueFinder.h does the work).

#include "app/CommandLine.h"

namespace zenolt {

int FindEntries(CommandContext& c);
int ListFolder(CommandContext& c);
int ExportEntries(CommandContext& c);
int ListDuplicates(CommandContext& c);

// Usage lines and own help (with the output columns) of each.
extern const char* const kFindUsage;
extern const char* const kFindHelp;
extern const char* const kLsUsage;
extern const char* const kLsHelp;
extern const char* const kExportUsage;
extern const char* const kExportHelp;
extern const char* const kDuplicatesUsage;
extern const char* const kDuplicatesHelp;

}  // namespace zenolt
