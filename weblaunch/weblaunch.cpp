// weblaunch: opens the product web page in the user's browser and ends. No window, no display
// needed; arguments are ignored, the outcome is not reported, and the exit code is always 0.

#include "weblaunch/UrlOpener.h"
#include "zenolt_config.h"

int main() {
    pid_t pid = 0;
    // The opener outlives us; init reaps it.
    (void)zenolt::StartUrlOpener(ZENOLT_WEB_ADDRESS, &pid);
    return 0;
}
