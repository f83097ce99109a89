/*
 * Starts the URL opener with posix_spawnp, passing the address as its one argument, and returns
 * the child's pid. ReapInBackground then waits on that pid from a detached thread. Callers call
 * them in that order.
 */
#include "weblaunch/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace zenolt {

Status StartUrlOpener(const std::string& address, pid_t* pid) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return Status::IoError("Cannot prepare to start " + std::string(kUrlOpenerProgram));
    }
    // Only stdin, stdout and stderr pass to the opener.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // These are writable copies because argv needs non-const char pointers.
    std::string program = kUrlOpenerProgram;
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    const int rc = posix_spawnp(pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return Status::IoError("Cannot start " + program + ": " + std::strerror(rc));
    }
    return Status::Ok();
}

void ReapInBackground(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        // waitpid is retried only when a signal interrupts it, and any other failure ends the
        // loop.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace zenolt
