/*
 * Announce queues the drive and writes one byte to a non-blocking pipe. Handles exposes the pipe's
 * read end for polling, and TakeMounted drains the pipe and hands over the queue.
 */
#include "platform/FakeMountWatch.h"

#include <fcntl.h>
#include <unistd.h>

namespace zenolt {

FakeMountWatch::FakeMountWatch() {
    // On failure both ends become -1, and Handles then returns nothing.
    if (pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) pipe_[0] = pipe_[1] = -1;
}

FakeMountWatch::~FakeMountWatch() {
    for (int fd : pipe_) {
        if (fd >= 0) close(fd);
    }
}

void FakeMountWatch::Announce(const Drive& drive) {
    pending_.push_back(drive);
    const char byte = 1;
    if (pipe_[1] >= 0) (void)!write(pipe_[1], &byte, 1);
}

std::vector<WatchHandle> FakeMountWatch::Handles() const {
    if (pipe_[0] < 0) return {};
    return {WatchHandle{pipe_[0], false}};
}

std::vector<Drive> FakeMountWatch::TakeMounted() {
    char buffer[64];
    // The empty loop keeps reading until the non-blocking pipe is empty.
    while (pipe_[0] >= 0 && read(pipe_[0], buffer, sizeof buffer) > 0) {
    }
    std::vector<Drive> taken;
    taken.swap(pending_);
    return taken;
}

}  // namespace zenolt
