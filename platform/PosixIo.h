#pragma once
// The one retry of system calls interrupted by a signal, shared by the platform's POSIX code.

#include <cerrno>

namespace zenolt {

// Calls op() again while it fails (returns a negative value) with EINTR.
template <typename Op>
auto RetryOnEintr(Op op) {
    for (;;) {
        auto r = op();
        if (r >= 0 || errno != EINTR) return r;
    }
}

}  // namespace zenolt
