/*
 * Reads the steady clock, which never goes backwards, as fractional milliseconds since its epoch.
 */
#include "tray/SteadyTickClock.h"

#include <chrono>

namespace zenolt::tray {

double SteadyTickClock::TickMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace zenolt::tray
