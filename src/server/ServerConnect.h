#pragma once

#include "MidWare.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

class QTcpSocket;

// The session states, in the order of their values; ServerStateText gives the status-log text.
enum TServerState : quint8 {
    ssUnknown,
    ssConnected,
    ssConnectFailed,
    ssClosed,
    ssReady,
    ssRequestFail,
    ssFail,
    ssWrongServer,
};
QString ServerStateText(TServerState state);

// Error numbers reported with code "E". Transport errors carry the Winsock numbers operators of
// the server know; the two answer faults are our own.
enum TServerError : qint32 {
    seClosedPrematurely = 10004, // the connection closed before the answer
    seAddressInvalid = 10049,    // no usable port
    seConnectionReset = 10054,
    seTimedOut = 10060,
    seRefused = 10061,
    seHostNotFound = 11001,
    seBadAnswer = 20001, // an answer line that is not status + record buffer
    seBadData = 20002,   // a fetch-all answer whose data is missing, corrupt or too large
};
// One line for an error number: what happened, for the operator.
QString ServerErrorText(qint32 error);

// The console's link to the administration server: one MidWare client connection on the thread
// that created it. Requests go out in order, one on the wire at a time; requests made while the
// connection opens wait for the banner. Every answer line produces one notification, classified
// by the function code the server echoes. Nothing here blocks or runs an event loop.
class TServerConnect : public QObject
{
    Q_OBJECT
public:
    using TOnServerEvent = std::function<void(TServerState state, const QString &code, qint32 value)>;
    using TOnBeforeRequest
        = std::function<void(TServerConnect *sender, const QString &functionCode, const QByteArray *data)>;

    static inline const QByteArray ExpectedBanner = QByteArrayLiteral("RM7300SRV5");
    // The largest record stream a fetch-all answer may unpack to.
    static constexpr qsizetype MaxAnswerStreamSize = 256 * 1024 * 1024;
    // The banner is ten bytes; a longer first line is not our server's.
    static constexpr qsizetype MaxBannerLength = 256;
    static constexpr int DefaultBannerTimeout = 15000;
    static constexpr int DefaultAnswerTimeout = 60000;

    explicit TServerConnect(QObject *parent = nullptr);
    // Closes the connection without notifying: the owner is going away.
    ~TServerConnect() override;

    // Set by the owner; read again for every new connection and every request.
    QString Host;
    qint32 Port = 2106;
    QString Password;
    // Bounds on waiting for the server, in milliseconds; read when a wait starts. The banner must
    // arrive within BannerTimeout of the start of a connection attempt (connecting included). An
    // answer may take long to arrive in whole, so its bound counts from the request and again from
    // every byte received. On expiry the connection closes with ssFail and the value 10060, and
    // every request not answered fails with 10060; LastErrorText says what did not arrive.
    int BannerTimeout = DefaultBannerTimeout;
    int AnswerTimeout = DefaultAnswerTimeout;
    TOnServerEvent OnServerEvent;
    TOnBeforeRequest OnBeforeRequest;

    TServerState State() const { return m_state; }
    const QString &LastCode() const { return m_lastCode; }
    // The record stream of the last fetch-all answer (inflated and unscrambled).
    const QByteArray &AnswerStream() const { return m_answerStream; }
    // Details of the last answer fault or transport error, for the operator.
    const QString &LastErrorText() const { return m_lastError; }

    // Sends one request, opening the connection first when needed. `data`, when given, is a record
    // stream; it is scrambled in place with the password and holds the scrambled bytes afterwards.
    void SendRequest(const QString &functionCode, QByteArray *data = nullptr);
    // Closes the connection or abandons a connection attempt; requests not answered yet fail.
    void Disconnect();
    bool IsConnected() const;
    // True from the start of a connection attempt until the connection is closed.
    bool IsOpen() const { return m_socket != nullptr; }
    // Requests sent or waiting that have not been answered.
    int PendingRequests() const;

    // The bytes of a request, as it goes on the wire.
    static QByteArray BuildRequest(const QString &functionCode, const QString &password, QByteArray *data);
    // The scrambling key: the password as single-byte text, at most 40 bytes.
    static QByteArray ScrambleKey(const QString &password);

private:
    struct TPending
    {
        QString code;
        QByteArray line;
    };
    // Marks a call into the session from the event loop or the owner. A socket is never freed
    // while such a call runs: the owner may run a modal loop inside it, and the socket's own
    // signal may be what the call came from.
    class TEntry;
    enum TWait { wtNone, wtBanner, wtAnswer };

    void openConnection();
    void detachSocket();
    std::size_t dropConnection();
    void onConnected();
    void onSocketError();
    void onDisconnected();
    void onWaitExpired();
    void wait(TWait what);
    bool takeLastAnswers();
    void readSocket();
    void drainSocket();
    void handleLine(QByteArray line);
    void CheckBanner(const QByteArray &banner);
    void refuseBanner(const QString &why);
    void RequestDone(QByteArray answer);
    void answerFault(qint32 error, const QString &text);
    void streamFault(qint32 error, const QString &text);
    void failConnect(qint32 requestError);
    void failRequests(std::size_t count, qint32 error);
    void closeSession(TServerState state, qint32 value, qint32 requestError);
    void endSession(std::size_t unanswered, TServerState state, qint32 value, qint32 requestError);
    void pump();
    void notify(TServerState state, const QString &code, qint32 value);

    QByteArray m_answerStream;
    QString m_lastCode;
    QString m_lastError;
    TServerState m_state = ssUnknown;

    QTcpSocket *m_socket = nullptr;
    mw::TLineReader m_reader;
    std::deque<TPending> m_queue; // not sent yet
    int m_onWire = 0;             // sent, answer not arrived (at most one)
    QString m_wireCode; // the function code of the request on the wire
    QTimer m_waitTimer;
    TWait m_waiting = wtNone;
    int m_depth = 0;
    std::vector<QTcpSocket *> m_retired; // closed while a call was running; freed after it
    bool m_connected = false;     // the current socket reached the connected state
    bool m_bannerOk = false;
    quint64 m_generation = 0; // changes with every connection opened or closed
    bool m_reading = false;
    bool m_readAgain = false;
};
