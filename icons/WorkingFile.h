#pragma once
// A working file of the converter, kept in memory instead of beside the program.

#include <cstddef>
#include <limits>
#include <string>

namespace zenolt {

// A working file kept in memory. It can be given a capacity, past which writes come up short,
// and made to report an error on closing: the two ways a real file fails its writer.
class WorkingFile {
public:
    WorkingFile() = default;
    static WorkingFile Failing(size_t capacity, bool close_fails) {
        WorkingFile f;
        f.capacity_ = capacity;
        f.close_fails_ = close_fails;
        return f;
    }

    // Starts the file anew (its failure settings stay).
    void Clear() { bytes_.clear(); }
    // Returns the count of bytes written, fewer than n when the capacity is reached.
    size_t Write(const void* data, size_t n);
    // False when closing reports an I/O error.
    bool Close() const { return !close_fails_; }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    size_t capacity_ = std::numeric_limits<size_t>::max();
    bool close_fails_ = false;
};

}  // namespace zenolt
