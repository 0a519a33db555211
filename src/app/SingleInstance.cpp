/*
 * Decides whether this process is the first copy under its name and, if it is not, asks the first
 * copy to come forward. IsFirstInstance takes a lock file in the runtime folder, or the temp
 * folder when there is none. The copy that gets the lock opens a local server under the same name
 * and emits activationRequested whenever a client sends data containing "activate". A copy that
 * does not get the lock connects to that server, sends ActivateMessage and returns false. The lock
 * is held as long as the object exists, and the destructor closes the server.
 */
#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

const QByteArray ActivateMessage = QByteArrayLiteral("activate\n");

QString userName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    return user;
}

} // namespace

QString TSingleInstance::defaultName()
{
    // The user part comes from USER, else USERNAME. The digest part is the first 12 hex characters
    // of the SHA-1 of RM7300ADM_HOME's absolute path, so each home folder gets a name of its own.
    QString name = QStringLiteral("RM7300ADMTAVO_ONEINSTANCE-") + userName();
    const QString home = qEnvironmentVariable("RM7300ADM_HOME");
    if (!home.isEmpty()) {
        const QByteArray digest
            = QCryptographicHash::hash(QDir(home).absolutePath().toUtf8(), QCryptographicHash::Sha1);
        name += QLatin1Char('-') + QString::fromLatin1(digest.toHex().left(12));
    }
    return name;
}

TSingleInstance::TSingleInstance(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
{ }

TSingleInstance::~TSingleInstance()
{
    if (m_server)
        m_server->close();
}

bool TSingleInstance::IsFirstInstance()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    m_lock = std::make_unique<QLockFile>(folder + QLatin1Char('/') + m_name + QStringLiteral(".lock"));
    // A lock left by a crashed copy is taken over: QLockFile checks whether its owner still runs.
    m_lock->setStaleLockTime(0);
    // tryLock(0) does not wait; on failure the lock object is dropped, so this copy holds nothing.
    if (!m_lock->tryLock(0)) {
        signalRunningInstance();
        m_lock.reset();
        return false;
    }

    m_server = new QLocalServer(this);
    // UserAccessOption limits the socket to the current user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Removes a socket left under this name so that listen can take it; holding the lock shows
    // that no running copy owns it.
    QLocalServer::removeServer(m_name);
    if (!m_server->listen(m_name)) {
        // Without the socket a second copy could not reach us; we still run as the only copy.
        qWarning("single instance: cannot listen on %s: %s", qPrintable(m_name),
            qPrintable(m_server->errorString()));
    }
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::onNewConnection);
    return true;
}

bool TSingleInstance::signalRunningInstance()
{
    // The first copy may hold the lock a moment before it listens: try for a short while.
    QDeadlineTimer deadline(3000);
    // Each pass waits up to 500 ms for the connection and then sleeps 100 ms, so when every wait
    // runs out there are about five tries before the 3 seconds pass.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_name);
        if (socket.waitForConnected(500)) {
            socket.write(ActivateMessage);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

void TSingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Each accepted socket deletes itself once the other copy disconnects.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const QByteArray data = socket->readAll();
            if (!data.contains("activate"))
                return;
            emit activationRequested();
        });
    }
}
