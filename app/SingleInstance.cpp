/*
 * Keeps one running program per user over a local socket. A later start calls HandToRunning, which
 * sends each value on its own line and ends the message with an empty line. The running program
 * calls Listen, which connects new connections to Accept. Accept gathers each connection's bytes
 * until that empty line arrives, then passes the values to the stored callback.
 */
#include "app/SingleInstance.h"

#include <unistd.h>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace zenolt {

QString SingleInstance::DefaultSocketPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    // The user's id in the name: a shared temporary folder holds every user's socket.
    return dir + QStringLiteral("/zenolt-%1.socket").arg(getuid());
}

SingleInstance::SingleInstance(QString socket_path, QObject* parent)
    : QObject(parent), path_(std::move(socket_path)) {}

bool SingleInstance::HandToRunning(const QStringList& drive_values, int timeout_ms) {
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(timeout_ms)) return false;
    // One value a line; the empty line ends the message even for a start without --drive.
    QByteArray message;
    for (const QString& value : drive_values) message += value.toUtf8() + '\n';
    message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeout_ms)) return false;
    socket.disconnectFromServer();
    // The wait applies only when the disconnect did not finish at once.
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeout_ms);
    return true;
}

bool SingleInstance::Listen(std::function<void(const QStringList&)> on_values) {
    on_values_ = std::move(on_values);
    // UserAccessOption limits the socket to the user who created it.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(path_)) {
        // Nobody answered HandToRunning: the socket is a crashed program's leftover.
        QLocalServer::removeServer(path_);
        if (!server_.listen(path_)) return false;
    }
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::Accept);
    return true;
}

void SingleInstance::Accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Shared by the lambda so that bytes from several readyRead calls add up for this
        // connection.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            // {"/media/a"} arrives as "/media/a\n\n"; an empty list arrives as "\n" alone, which
            // does not end with "\n\n", hence the second test.
            if (!buffer->endsWith("\n\n") && *buffer != "\n") return;
            QStringList values;
            for (const QByteArray& line : buffer->split('\n')) {
                // The terminator and split's empty pieces are dropped, so {"/media/a"} yields one
                // value.
                if (!line.isEmpty()) values << QString::fromUtf8(line);
            }
            buffer->clear();
            if (on_values_) on_values_(values);
        });
    }
}

}  // namespace zenolt
