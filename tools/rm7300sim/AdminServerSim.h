#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QCommandLineParser;
class QTcpServer;
class TAdminDatabase;
class TAdminConnection;

// How the simulated administration server behaves, including the faults it can be told to show.
struct TAdminSimOptions
{
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 2106; // 0 picks a free port
    QString password; // the server password (also the scrambling key)
    QByteArray banner = QByteArrayLiteral("RM7300SRV5");
    int bannerDelayMs = 0;
    int answerDelayMs = 0;
    bool async = false; // a request arriving while one runs gets 405
    int closeAfter = 0; // close a connection instead of answering its n-th request
    QString corrupt; // fetch-all answers: zlib, status, nodata, buffer or cut
    QHash<QString, int> forcedStatus; // function code -> status answered without executing
    QList<QHostAddress> allow; // empty: every client may administer
    int idleTimeoutSeconds = 300;
    // Memory bounds. A request line is small (a change of a few records); the bytes of requests
    // not yet read in whole count against one budget for all connections; a client that leaves
    // its answers unread gets no further request handled until it reads them.
    qsizetype maxRequestLine = 4 * 1024 * 1024;
    qsizetype maxBufferedInput = 32 * 1024 * 1024;
    qsizetype maxUnsentOutput = 1024 * 1024;
    int maxConnections = 64;
};

// The command-line options of the administration server half, and reading them back.
void addAdminOptions(QCommandLineParser &parser);
bool adminOptionsFromParser(const QCommandLineParser &parser, TAdminSimOptions &options, QString *error);
// The fault kinds --corrupt accepts.
const QStringList &CorruptKinds();

// A stand-in for the administration server: MidWare over TCP, the 23 function codes with the
// server's semantics on a TAdminDatabase, one administration session at a time.
class TAdminServerSim : public QObject
{
    Q_OBJECT
public:
    TAdminServerSim(TAdminDatabase &database, TAdminSimOptions options, QObject *parent = nullptr);
    ~TAdminServerSim() override;

    bool listen(QString *error = nullptr);
    quint16 port() const;
    const TAdminSimOptions &options() const { return m_options; }
    TAdminSimOptions &options() { return m_options; }
    // Requests received so far, over all connections.
    int requestCount() const { return m_requests; }
    int connectionCount() const;
    // Bytes received and not yet handled, and answer bytes not yet taken by the clients, over all
    // connections.
    qsizetype bufferedInput() const;
    qsizetype unsentOutput() const;

    // The answer line to one request line (no line end); empty when the request is a datagram.
    // `connection` decides the session checks.
    QByteArray answer(const QByteArray &requestLine, TAdminConnection *connection);

signals:
    void logLine(const QString &line);
    void requestHandled(const QString &code, int status);

private:
    friend class TAdminConnection;
    void onNewConnection();
    void connectionGone(TAdminConnection *connection);

    TAdminDatabase &m_db;
    TAdminSimOptions m_options;
    QTcpServer *m_server = nullptr;
    QList<TAdminConnection *> m_connections;
    TAdminConnection *m_sessionOwner = nullptr;
    int m_requests = 0;
};
