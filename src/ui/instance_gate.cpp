// The lock decides which start is first: the socket alone cannot, since two
// starts at the same moment would both find no one listening, and a socket
// file left by a crash looks like one in use. The first start takes the lock
// for its lifetime, removes a stale socket and listens; a later one finds the
// lock taken and connects, trying again for a moment while the first is
// still setting up. What goes over the socket is one JSON array of the
// videos' URLs and a newline; the first start answers "ok" and a newline
// once it has taken them.
#include "ui/instance_gate.h"

#include "model/files.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>

namespace orvana {

namespace fs = std::filesystem;

namespace {

// Where the lock and the socket live: a folder only this user can read.
fs::path gateFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        return fs::path(runtime) / "orvana";
    return files::programCache();
}

}  // namespace

InstanceGate::InstanceGate(const fs::path& library, QObject* parent) : QObject(parent) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(fs::absolute(library, ec), ec);
    if (ec) canonical = library;
    const QByteArray name =
        QCryptographicHash::hash(QByteArray::fromStdString(canonical.string()), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    const fs::path folder = gateFolder();
    try {
        (void)files::privateFolder(folder);
    } catch (const files::FolderRefused& e) {
        qWarning("Opening videos from another start of Orvana in this window is off: %s", e.what());
        return;
    }
    const fs::path socket = folder / ("window-" + name.toStdString() + ".socket");
    if (socket.string().size() >= sizeof(sockaddr_un::sun_path)) return;  // too long a path for a socket
    socket_ = QString::fromStdString(socket.string());
    const fs::path lock = folder / ("window-" + name.toStdString() + ".lock");
    lock_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock_ < 0) return;
    if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        first_ = false;
        ::close(lock_);
        lock_ = -1;
        return;
    }
    // A socket left by a start that ended without removing it.
    QLocalServer::removeServer(socket_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socket_)) {
        qWarning("Opening videos from another start of Orvana in this window is off: %s",
                 qPrintable(server_->errorString()));
        server_.reset();
        return;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &InstanceGate::take);
}

InstanceGate::~InstanceGate() {
    if (server_) {
        server_->close();
        QLocalServer::removeServer(socket_);
    }
    if (lock_ >= 0) ::close(lock_);
}

void InstanceGate::take() {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
            if (!peer->canReadLine()) {
                if (peer->bytesAvailable() > 1 << 20) peer->abort();  // not one of ours
                return;
            }
            const QJsonDocument message = QJsonDocument::fromJson(peer->readLine());
            QStringList urls;
            for (const QJsonValue& v : message.array())
                if (v.isString()) urls.push_back(v.toString());
            peer->write("ok\n");
            peer->flush();
            peer->disconnectFromServer();
            emit opened(urls);
        });
    }
}

bool InstanceGate::handOver(const QStringList& urls, int timeoutMs) {
    if (first_ || socket_.isEmpty()) return false;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The first start may be between taking the lock and listening.
    for (;;) {
        socket.connectToServer(socket_);
        if (socket.waitForConnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) break;
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    socket.write(QJsonDocument(QJsonArray::fromStringList(urls)).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) return false;
    return socket.readLine().trimmed() == "ok";
}

}  // namespace orvana
