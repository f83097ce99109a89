/*
 * Appends writes to an in-memory buffer and cuts each one short at the capacity.
 */
#include "icons/WorkingFile.h"

#include <algorithm>

namespace zenolt {

size_t WorkingFile::Write(const void* data, size_t n) {
    // Once the file holds capacity bytes no room is left: with capacity 10 and 8 bytes held, a
    // 5-byte write stores 2.
    const size_t room = capacity_ > bytes_.size() ? capacity_ - bytes_.size() : 0;
    const size_t written = std::min(n, room);
    bytes_.append(static_cast<const char*>(data), written);
    return written;
}

}  // namespace zenolt
