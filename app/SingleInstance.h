#pragma once
// One tray program per user: the first start listens on a local socket in the user's runtime
// folder; a later start hands its --drive values to it and ends. The command-line commands
// never come here.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace zenolt {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket's path in XDG_RUNTIME_DIR (the temporary folder when that is not set).
    static QString DefaultSocketPath();

    explicit SingleInstance(QString socket_path = DefaultSocketPath(), QObject* parent = nullptr);

    // True when a running program took the values (one --drive value each): this start ends.
    bool HandToRunning(const QStringList& drive_values, int timeout_ms = 3000);

    // Becomes the running program: every later start's values reach on_values. A socket left by
    // a program that crashed is replaced. False when the socket cannot be created.
    bool Listen(std::function<void(const QStringList&)> on_values);

private:
    void Accept();

    QString path_;
    QLocalServer server_;
    std::function<void(const QStringList&)> on_values_;
};

}  // namespace zenolt
