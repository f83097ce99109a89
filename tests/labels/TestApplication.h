#pragma once
// The application object the labels' Qt tests need, made once per test program: the renderer's
// tests draw with a QGuiApplication, the preview's pass QApplication.

#include <QGuiApplication>

namespace zenolt::labels {

template <typename App = QGuiApplication>
inline void EnsureApp() {
    static int argc = 1;
    static char name[] = "labels_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new App(argc, argv);
}

}  // namespace zenolt::labels
