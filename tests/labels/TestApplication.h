#pragma once
// The application object the labels' Qt tests need, made once per test program.

#include <QApplication>

namespace zenolt::labels {

inline void EnsureApp() {
    static int argc = 1;
    static char name[] = "labels_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
}

}  // namespace zenolt::labels
