#pragma once

#include "FetchAll.h"
#include "MidWare.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

class QTcpSocket;
class TFetchIntake;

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
    seAddressInvalid = 10049, // no usable port
    seConnectionReset = 10054,
    seTimedOut = 10060,
    seRefused = 10061,
    seHostNotFound = 11001,
    seBadAnswer = 20001, // an answer line that is not status + record buffer
    seBadData = 20002, // a fetch-all answer whose data is missing, corrupt or too large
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
    // every request not answered fails with 10060; lastErrorText says what did not arrive.
    int BannerTimeout = DefaultBannerTimeout;
    int AnswerTimeout = DefaultAnswerTimeout;

    TServerState State() const { return m_state; }
    const QString &LastCode() const { return m_lastCode; }
    // The data field of the last change answer, as it came.
    const QByteArray &AnswerStream() const { return m_answerStream; }
    // The containers decoded from the fetch-all answer just reported (ssReady), or for an ADMING
    // answered 400, from the last good one before it (none before any: empty containers). Taken
    // once; the owner adopts them in one step (TAdminData::adopt). Fetch answers are inflated and
    // decoded on a thread of the session's while they arrive, so the owner's thread never waits
    // on a whole database.
    std::unique_ptr<TAdminData> takeAnswerData() { return std::move(m_answerData); }
    // What the decoding of that answer did with its records.
    const TFetchResult &answerResult() const { return m_answerResult; }
    // The compressed data of the last good fetch-all answer, in the pieces it came in.
    const QList<QByteArray> &fetchData() const { return m_fetchData; }
    // While a close is being reported: the peer ended the connection in the middle of an answer
    // line, so what the owner shows is still the last good data.
    bool closedInAnswer() const { return m_closedInAnswer; }
    // Details of the last answer fault or transport error, for the operator.
    const QString &lastErrorText() const { return m_lastError; }

    // Sends one request, opening the connection first when needed. `data`, when given, is a record
    // stream; it is scrambled in place with the password and holds the scrambled bytes afterwards.
    void SendRequest(const QString &functionCode, QByteArray *data = nullptr);
    // Closes the connection or abandons a connection attempt; requests not answered yet fail.
    void Disconnect();
    bool IsConnected() const;
    // True from the start of a connection attempt until the connection is closed.
    bool isOpen() const { return m_socket != nullptr; }
    // Requests sent or waiting that have not been answered.
    int pendingRequests() const;

    // The bytes of a request, as it goes on the wire.
    static QByteArray buildRequest(const QString &functionCode, const QString &password, QByteArray *data);
    // The scrambling key: the password as single-byte text, at most 40 bytes.
    static QByteArray ScrambleKey(const QString &password);

signals:
    // One per answer line, state change or failed request, emitted directly from the call or event
    // that caused it: a receiver may send requests, run a modal loop or destroy the session in it.
    void serverEvent(TServerState state, const QString &code, qint32 value);
    // From SendRequest before the request is queued; `data` is the record stream, not scrambled yet.
    void beforeRequest(const QString &functionCode, const QByteArray *data);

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
    bool takeBytes(QByteArrayView bytes);
    bool linePart(QByteArrayView part);
    bool lineBytes(QByteArrayView part);
    bool headBytes(QByteArrayView &part);
    void lineEnd();
    void countAnswer();
    void resetLine();
    void badStatus();
    void badBuffer();
    void fieldData(qsizetype record, qsizetype field, QByteArrayView bytes);
    void fieldEnd(qsizetype record, qsizetype field);
    void flushStage();
    void startIntake();
    void CheckBanner(const QByteArray &banner);
    void refuseBanner(const QString &why);
    void RequestDone();
    void intakeDone();
    void answerFault(qint32 error, const QString &text);
    void streamFault(qint32 error, const QString &text);
    void failConnect(qint32 requestError);
    void failRequests(std::size_t count, qint32 error);
    void closeSession(TServerState state, qint32 value, qint32 requestError);
    // Bytes of an answer line have come and its end has not.
    bool answerArriving() const;
    void endSession(std::size_t unanswered, TServerState state, qint32 value, qint32 requestError);
    void pump();
    void notify(TServerState state, const QString &code, qint32 value);

    class TFields;
    // Where the answer line being read stands.
    enum TLinePhase { lpHead, lpSpaces, lpBuffer, lpDatagram };

    QByteArray m_answerStream;
    std::unique_ptr<TAdminData> m_answerData;
    TFetchResult m_answerResult;
    QList<QByteArray> m_fetchData;
    QString m_lastCode;
    QString m_lastError;
    TServerState m_state = ssUnknown;

    QTcpSocket *m_socket = nullptr;
    mw::TLineReader m_reader;
    std::deque<TPending> m_queue; // not sent yet
    int m_onWire = 0; // sent, answer not arrived (at most one)
    QString m_wireCode; // the function code of the request on the wire
    QTimer m_waitTimer;
    TWait m_waiting = wtNone;
    int m_depth = 0;
    std::vector<QTcpSocket *> m_retired; // closed while a call was running; freed after it
    bool m_connected = false; // the current socket reached the connected state
    bool m_bannerOk = false;
    quint64 m_generation = 0; // changes with every connection opened or closed
    bool m_reading = false;
    bool m_readAgain = false;

    // The answer line being read, taken in as it arrives.
    TLinePhase m_phase = lpHead;
    QByteArray m_head; // up to the first space: the status
    QByteArray m_caretStart; // the first bytes of a line that starts like a datagram
    bool m_lineStarted = false;
    bool m_caret = false; // the line starts with '^'
    qsizetype m_lineLength = 0;
    bool m_pendingCR = false; // a CR that ends the line if an LF follows
    bool m_counted = false; // the line was taken as the answer to the request on the wire
    int m_status = 0;
    mw::TBufferReader m_buffer;
    std::unique_ptr<TFields> m_fields;
    QByteArray m_code; // field 0 of the first record
    QByteArray m_data; // field 1 of a change answer
    bool m_hasData = false;
    bool m_fetch = false; // a 200 fetch answer: its data goes to the intake as it comes
    QByteArray m_stage; // data bytes gathered into a piece for the intake
    QList<QByteArray> m_incoming; // the data of the fetch answer being read
    std::unique_ptr<TFetchIntake> m_intake;
    quint64 m_intakeSerial = 0;
    bool m_awaitingIntake = false; // the line is complete, its data still being decoded
    bool m_redecode = false; // the intake decodes the last good data again (400)
    QByteArray m_held; // bytes after that line, read with it
    bool m_endAfterIntake = false; // the peer closed after the answer
    bool m_closedInAnswer = false; // only while the close is reported
    TServerState m_endState = ssClosed;
};
