#pragma once
// Runs a walk on a thread of its own and hands its events to the walker's own handlers on the
// calling thread, in walk order, a batch at a time: the caller stores what the walk found while
// the walk reads further. A few batches at most wait, so memory stays bounded however large the
// tree. An exception thrown by a handler stops the walk and reaches the caller; so does one
// thrown by the walk itself, after the events before it.

#include <string>

#include "catalog/RunDirs.h"

namespace zenolt {

void RunWalkAhead(TRunDirs& walker, const std::string& mask, const std::string& start);

}  // namespace zenolt
