#pragma once
// Timing and shell helpers the benchmark programs share.

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

namespace zenolt::bench {

inline double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of three runs: on a shared machine the least disturbed one.
inline double Best(const std::function<void()>& work) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) best = std::min(best, Seconds(work));
    return best;
}

// Runs a shell command; true when it exits with 0.
inline bool Run(const std::string& command) {
    const int rc = std::system(command.c_str());
    return rc != -1 && WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

inline bool Have(const char* program) {
    return Run(std::string("command -v ") + program + " >/dev/null");
}

}  // namespace zenolt::bench
