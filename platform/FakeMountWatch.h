#pragma once
// A mount watch for tests: Announce queues a drive and makes the watch's descriptor readable,
// so the event loop sees a mount arrive as it would from the system.

#include <vector>

#include "platform/MountWatch.h"

namespace zenolt {

class FakeMountWatch : public MountWatch {
public:
    FakeMountWatch();
    ~FakeMountWatch() override;
    FakeMountWatch(const FakeMountWatch&) = delete;
    FakeMountWatch& operator=(const FakeMountWatch&) = delete;

    void Announce(const Drive& drive);
    // True until TakeMounted has taken what was announced.
    bool Pending() const { return !pending_.empty(); }

    std::vector<WatchHandle> Handles() const override;
    std::vector<Drive> TakeMounted() override;

private:
    int pipe_[2] = {-1, -1};
    std::vector<Drive> pending_;
};

}  // namespace zenolt
