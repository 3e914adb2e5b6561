#include "app/startup/SingleInstance.h"

#include <QByteArray>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

const QString kRegisterName = QStringLiteral("Orvanta Verdocta Register");
const QByteArray kActivateRequest = QByteArrayLiteral("activate");
constexpr int kActivateTimeoutMilliseconds = 1000;

// The user's runtime folder (XDG_RUNTIME_DIR), or the temporary folder where
// there is none. The socket lies there too, not in the shared temporary
// folder, so that two users on one machine each have their own copy.
QString instanceFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return folder;
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent), folder_(instanceFolder()), lock_(folder_ + QLatin1Char('/') + kRegisterName + ".lock") {
    // The lock is stale only when its process is gone, never for its age:
    // the first copy holds it for as long as it runs.
    lock_.setStaleLockTime(0);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire() {
    if (lock_.tryLock(0)) {
        listen();
        return true;
    }
    // A folder where no lock can be made (not writable, say) is no sign of
    // another copy: refusing there would keep the program from ever starting.
    if (lock_.error() != QLockFile::LockFailedError) return true;
    requestActivation();
    return false;
}

void SingleInstance::listen() {
    const QString socketPath = folder_ + QLatin1Char('/') + kRegisterName;
    // Whoever holds the lock owns the socket: one still there was left by a
    // copy that died, and would make listening fail.
    QLocalServer::removeServer(socketPath);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(socketPath);
}

// A copy that holds the lock but does not listen yet (it is starting) or no
// longer (it is ending) is simply not brought to the front.
void SingleInstance::requestActivation() const {
    QLocalSocket socket;
    socket.connectToServer(folder_ + QLatin1Char('/') + kRegisterName);
    if (!socket.waitForConnected(kActivateTimeoutMilliseconds)) return;
    socket.write(kActivateRequest);
    socket.waitForBytesWritten(kActivateTimeoutMilliseconds);
    socket.disconnectFromServer();
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
    }
}

// One request per connection: the first bytes decide, the rest is not read.
void SingleInstance::readRequest(QLocalSocket* socket) {
    if (socket->bytesAvailable() < kActivateRequest.size()) return;
    const bool activate = socket->read(kActivateRequest.size()) == kActivateRequest;
    socket->disconnectFromServer();
    if (activate) emit activationRequested();
}
