#pragma once
// The system's monotonic millisecond tick counter.

#include "tray/TrayServices.h"

namespace zenolt::tray {

class SteadyTickClock : public ITickClock {
public:
    double TickMs() override;
};

}  // namespace zenolt::tray
