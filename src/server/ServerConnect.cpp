/*
 * Runs one client session with a server over a TCP socket. Requests are queued and sent one at a
 * time, but only after the server's first line matches the expected banner. Each answer line is
 * parsed piece by piece as bytes arrive: takeBytes splits at LF, linePart and lineBytes handle CR
 * and datagram lines, headBytes reads the status, and the record buffer reader calls back into
 * fieldData and fieldEnd, which stream a successful fetch answer's data to a background intake.
 * RequestDone or intakeDone then classify the answer, emit serverEvent and let pump send the next
 * request. A generation counter, changed on every open and close, lets each step notice that a
 * receiver it notified tore the connection down.
 */
#include "ServerConnect.h"

#include "CodePage.h"
#include "Commands.h"
#include "FetchIntake.h"
#include "RecordStream.h"
#include "ServerLog.h"
#include "Zlib.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {

constexpr qsizetype MaxKeyLength = 40;
// Bytes taken off the socket at a time, and the most the socket object may hold unread: a fetch
// answer is read a piece at a time between the other events, and no faster than it is decoded.
constexpr qsizetype ReadPiece = 256 * 1024;
constexpr qsizetype ReadBufferSize = 1024 * 1024;
// The data of a fetch answer goes to the intake in pieces of about this size.
constexpr qsizetype StagePiece = 64 * 1024;
// The longest status head: "-2147483648".
constexpr qsizetype MaxStatusLength = 11;

// Maps the socket error of a failed connection attempt to the session's error numbers. Any error
// not listed, RemoteHostClosedError included, becomes seClosedPrematurely; it is called only from
// onSocketError before the socket has connected.
qint32 winsockError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return seRefused;
    case QAbstractSocket::HostNotFoundError:
        return seHostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return seTimedOut;
    case QAbstractSocket::NetworkError:
        return seConnectionReset;
    default:
        return seClosedPrematurely;
    }
}

} // namespace

// The switch has no default, so the final return covers a value outside the enum.
QString ServerStateText(TServerState state)
{
    switch (state) {
    case ssUnknown:
        return QStringLiteral("Unknown");
    case ssConnected:
        return QStringLiteral("Connected");
    case ssConnectFailed:
        return QStringLiteral("Connect Failed");
    case ssClosed:
        return QStringLiteral("Close");
    case ssReady:
        return QStringLiteral("Ready");
    case ssRequestFail:
        return QStringLiteral("Request Fail");
    case ssFail:
        return QStringLiteral("Fail");
    case ssWrongServer:
        return QStringLiteral("Wrong Server");
    }
    return QStringLiteral("Unknown");
}

// Numbers outside the enum fall to the default text, so 10053 gives "Error 10053.".
QString ServerErrorText(qint32 error)
{
    switch (error) {
    case seClosedPrematurely:
        return QStringLiteral("The connection closed before the answer arrived.");
    case seAddressInvalid:
        return QStringLiteral("The server address or port is not usable.");
    case seConnectionReset:
        return QStringLiteral("The connection was reset.");
    case seTimedOut:
        return QStringLiteral("The connection timed out.");
    case seRefused:
        return QStringLiteral("The server refused the connection.");
    case seHostNotFound:
        return QStringLiteral("The server's host name was not found.");
    case seBadAnswer:
        return QStringLiteral("The server's answer could not be read.");
    case seBadData:
        return QStringLiteral("The server's data could not be unpacked.");
    default:
        return QStringLiteral("Error %1.").arg(error);
    }
}

// Counts nested calls into the session. Sockets detached while the count is above zero wait in
// m_retired, so a socket stays alive while a signal of its own, or a modal loop run by a receiver,
// is still on the stack.
class TServerConnect::TEntry
{
public:
    explicit TEntry(TServerConnect &session)
        : m_session(session)
    {
        ++m_session.m_depth;
    }
    ~TEntry()
    {
        // Only the outermost call, the one that brings the count back to zero, frees the retired
        // sockets.
        if (--m_session.m_depth > 0)
            return;
        // The socket's own signal may still be on the stack below: free it from the event loop.
        for (QTcpSocket *socket : m_session.m_retired)
            socket->deleteLater();
        m_session.m_retired.clear();
    }
    TEntry(const TEntry &) = delete;
    TEntry &operator=(const TEntry &) = delete;

private:
    TServerConnect &m_session;
};

// Forwards the record buffer reader's events to the session; fieldEnd's third argument is not
// used.
class TServerConnect::TFields : public mw::TBufferReader::TEvents
{
public:
    explicit TFields(TServerConnect &session)
        : m_session(session)
    { }
    void fieldData(qsizetype record, qsizetype field, QByteArrayView bytes) override
    {
        m_session.fieldData(record, field, bytes);
    }
    void fieldEnd(qsizetype record, qsizetype field, int) override { m_session.fieldEnd(record, field); }

private:
    TServerConnect &m_session;
};

TServerConnect::TServerConnect(QObject *parent)
    : QObject(parent)
    , m_fields(std::make_unique<TFields>(*this))
{
    // One timer serves both the banner wait and the answer wait; m_waiting says which one is
    // running.
    m_waitTimer.setSingleShot(true);
    connect(&m_waitTimer, &QTimer::timeout, this, &TServerConnect::onWaitExpired);
}

TServerConnect::~TServerConnect()
{
    // The owner is going away: closing reports nothing.
    disconnect(this, &TServerConnect::serverEvent, nullptr, nullptr);
    disconnect(this, &TServerConnect::beforeRequest, nullptr, nullptr);
    Disconnect();
}

QByteArray TServerConnect::ScrambleKey(const QString &password)
{
    return rm::toAnsi(password).left(MaxKeyLength);
}

// Builds one record: the password as the first field and, when data is given, a blob field. The
// data is scrambled in place first and then compressed, so the blob holds the compressed scrambled
// bytes.
QByteArray TServerConnect::buildRequest(
    const QString &functionCode, const QString &password, QByteArray *data)
{
    mw::TRecord record { mw::TField { rm::toAnsi(password), mw::mwString } };
    if (data) {
        ScrambleStream(ScrambleKey(password), *data);
        record.append(mw::TField { rm::zlibCompress(*data), mw::mwBlob });
    }
    return mw::requestLine(functionCode.toLatin1(), { record });
}

void TServerConnect::SendRequest(const QString &functionCode, QByteArray *data)
{
    TEntry entry(*this);
    // Emitted before buildRequest, so receivers still see the unscrambled stream.
    emit beforeRequest(functionCode, data);
    // The line is built with the Password of this moment; changing Password later does not alter
    // requests already queued.
    m_queue.push_back(TPending { functionCode, buildRequest(functionCode, Password, data) });
    // The line carries the password and the scrambled record: only the code and sizes are logged.
    qCDebug(lcServer, "request %s queued: %lld record bytes, %lld bytes on the line",
        qPrintable(functionCode), static_cast<long long>(data ? data->size() : 0),
        static_cast<long long>(m_queue.back().line.size()));
    // A new connection sends nothing until CheckBanner accepts the banner and calls pump; on an
    // open connection pump sends at once unless an answer is still awaited.
    if (!m_socket)
        openConnection();
    else
        pump();
}

bool TServerConnect::IsConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

// For example, two queued requests plus one on the wire give 3. Once the answer line has ended,
// countAnswer has already brought m_onWire to zero, so an answer still being decoded adds its own
// 1.
int TServerConnect::pendingRequests() const
{
    // An answer whose data is still being decoded has not reached the owner.
    return static_cast<int>(m_queue.size()) + m_onWire + (m_awaitingIntake ? 1 : 0);
}

void TServerConnect::openConnection()
{
    // The new generation makes callbacks left over from an earlier connection do nothing. m_queue
    // is kept, so requests made before this point go out on the new connection.
    ++m_generation;
    m_reader.clear();
    m_connected = false;
    m_bannerOk = false;
    m_onWire = 0;
    resetLine();
    m_socket = new QTcpSocket(this);
    // Once 1 MiB lies unread in the socket object, it stops taking bytes from the system;
    // drainSocket relies on this to hold an answer back while the intake is full.
    m_socket->setReadBufferSize(ReadBufferSize);
    connect(m_socket, &QTcpSocket::connected, this, &TServerConnect::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &TServerConnect::readSocket);
    connect(m_socket, &QTcpSocket::disconnected, this, &TServerConnect::onDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TServerConnect::onSocketError);
    // The socket already exists here, so isOpen is true, and failConnect later counts the queued
    // requests as unanswered.
    if (Port < 1 || Port > 65535) {
        // Reported from the event loop, like every other connection failure.
        const quint64 generation = m_generation;
        QTimer::singleShot(0, this, [this, generation] {
            TEntry entry(*this);
            // A Disconnect or a new connection in the meantime changes the generation, and the
            // deferred report is then dropped.
            if (generation != m_generation || !m_socket)
                return;
            m_lastError = QStringLiteral("Port %1 is not a TCP port.").arg(Port);
            failConnect(seAddressInvalid);
        });
        return;
    }
    wait(wtBanner);
    m_socket->connectToHost(Host, static_cast<quint16>(Port));
}

// Resets all per-connection state but leaves m_queue alone; dropConnection is the caller that also
// clears the queue.
void TServerConnect::detachSocket()
{
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    ++m_generation;
    m_onWire = 0;
    m_connected = false;
    m_bannerOk = false;
    m_reader.clear();
    resetLine();
    m_awaitingIntake = false;
    m_endAfterIntake = false;
    m_held.clear();
    wait(wtNone);
    if (socket) {
        // Disconnecting first keeps the signals raised by abort() from coming back into the
        // session.
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        // A call into the session is running, so the socket is kept until TEntry frees it.
        if (m_depth > 0)
            m_retired.push_back(socket);
        else
            socket->deleteLater();
    }
}

std::size_t TServerConnect::dropConnection()
{
    // The count is taken before detachSocket, because detachSocket zeroes m_onWire and
    // m_awaitingIntake.
    const auto unanswered = static_cast<std::size_t>(pendingRequests());
    m_queue.clear();
    detachSocket();
    return unanswered;
}

void TServerConnect::wait(TWait what)
{
    m_waiting = what;
    if (what == wtNone)
        m_waitTimer.stop();
    else
        m_waitTimer.start(std::max(1, what == wtBanner ? BannerTimeout : AnswerTimeout));
}

void TServerConnect::onWaitExpired()
{
    TEntry entry(*this);
    if (!m_socket || m_waiting == wtNone)
        return;
    // Milliseconds shown as seconds, so a BannerTimeout of 15000 reads "15 s".
    const double seconds = (m_waiting == wtBanner ? BannerTimeout : AnswerTimeout) / 1000.0;
    // The TCP connection itself never finished, so this is reported as a failed connection
    // attempt, not as a closed session.
    if (!m_connected) {
        m_lastError = QStringLiteral("No connection to %1:%2 within %3 s.").arg(Host).arg(Port).arg(seconds);
        failConnect(seTimedOut);
        return;
    }
    if (m_waiting == wtBanner)
        m_lastError = QStringLiteral("The server sent no identification within %1 s.").arg(seconds);
    else
        m_lastError = QStringLiteral("The answer to %1 did not arrive: nothing was received for %2 s.")
                          .arg(m_wireCode)
                          .arg(seconds);
    // Both the session's end and every unanswered request carry 10060.
    closeSession(ssFail, seTimedOut, seTimedOut);
}

void TServerConnect::onConnected()
{
    TEntry entry(*this);
    m_connected = true;
    // The session counts as connected, but requests still wait for the banner.
    m_state = ssConnected;
    notify(ssConnected, QString(), 0);
}

void TServerConnect::onSocketError()
{
    TEntry entry(*this);
    if (!m_socket)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    m_lastError = m_socket->errorString();
    if (!m_connected) {
        failConnect(winsockError(error));
        return;
    }
    // Reads whatever arrived before the error first. It returns false when there is no socket, or
    // when reading the last bytes already ended the connection.
    if (!takeLastAnswers())
        return;
    // A close by the peer is a normal end of the session; anything else is a failure.
    const TServerState state = error == QAbstractSocket::RemoteHostClosedError ? ssClosed : ssFail;
    // While the intake decodes a complete answer, the close is postponed; intakeDone reports the
    // answer and then closes with m_endState.
    if (m_awaitingIntake) {
        // The answer arrived whole: it is reported first.
        m_endAfterIntake = true;
        m_endState = state;
        return;
    }
    // m_closedInAnswer is set only for the notify inside closeSession; endSession clears it
    // afterwards.
    m_closedInAnswer = answerArriving();
    closeSession(state, 0, seClosedPrematurely);
}

void TServerConnect::failConnect(qint32 requestError)
{
    // Reported as one ssConnectFailed, then one ssRequestFail per unanswered request; with two
    // requests queued, that is three events.
    const std::size_t unanswered = dropConnection();
    m_state = ssConnectFailed;
    notify(ssConnectFailed, QStringLiteral("E"), 0);
    failRequests(unanswered, requestError);
}

void TServerConnect::failRequests(std::size_t count, qint32 error)
{
    for (std::size_t i = 0; i < count; ++i) {
        m_state = ssRequestFail;
        // LastCode is empty while each request failure is reported.
        m_lastCode.clear();
        notify(ssRequestFail, QStringLiteral("E"), error);
    }
}

void TServerConnect::onDisconnected()
{
    TEntry entry(*this);
    if (!m_socket || !takeLastAnswers())
        return;
    if (m_awaitingIntake) {
        // A close already postponed by onSocketError keeps the state it chose; otherwise the
        // peer's close becomes ssClosed.
        if (!m_endAfterIntake)
            m_endState = ssClosed;
        m_endAfterIntake = true;
        return;
    }
    m_closedInAnswer = answerArriving();
    closeSession(ssClosed, 0, seClosedPrematurely);
}

bool TServerConnect::answerArriving() const
{
    // Datagram lines never count, and nothing counts before the banner has been accepted.
    return m_bannerOk && m_lineStarted && m_phase != lpDatagram;
}

bool TServerConnect::takeLastAnswers()
{
    // An answer that arrived together with the close still counts.
    if (!m_socket || !m_bannerOk)
        return m_socket != nullptr;
    const quint64 generation = m_generation;
    // readSocket may notify, and a receiver may close or reopen the session; a changed generation
    // means this connection is gone.
    readSocket();
    return generation == m_generation && m_socket;
}

void TServerConnect::closeSession(TServerState state, qint32 value, qint32 requestError)
{
    // The connection is dropped before the owner is told, so IsConnected and isOpen are already
    // false during the notification.
    endSession(dropConnection(), state, value, requestError);
}

void TServerConnect::endSession(std::size_t unanswered, TServerState state, qint32 value, qint32 requestError)
{
    m_state = state;
    // Only ssFail carries the code "E". The requests left unanswered are reported after the
    // session's own event.
    notify(state, state == ssFail ? QStringLiteral("E") : QString(), value);
    m_closedInAnswer = false;
    failRequests(unanswered, requestError);
}

void TServerConnect::Disconnect()
{
    TEntry entry(*this);
    // With no socket, takeLastAnswers returns false, so calling Disconnect when nothing is open
    // reports nothing.
    if (!takeLastAnswers())
        return;
    closeSession(ssClosed, 0, seClosedPrematurely);
}

void TServerConnect::readSocket()
{
    TEntry entry(*this);
    // A message box shown by the owner runs an event loop; bytes that arrive meanwhile wait until
    // the line being handled is done, so answers keep their order.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    do {
        m_readAgain = false;
        drainSocket();
    } while (m_readAgain && m_socket);
    m_reading = false;
}

void TServerConnect::drainSocket()
{
    const quint64 generation = m_generation;
    while (m_socket && generation == m_generation) {
        // Until the intake finishes the answer, nothing more is read. Once it has finished, the
        // answer is reported and the bytes held back behind it are processed next.
        if (m_awaitingIntake) {
            if (!m_intake->Done())
                return; // the intake calls again
            intakeDone();
            if (generation != m_generation || !m_socket)
                return;
            if (!m_held.isEmpty() && !takeBytes(std::exchange(m_held, QByteArray())))
                return;
            continue;
        }
        // No bytes are read while the intake is full. They stay in the socket object, which is
        // bounded by ReadBufferSize.
        if (m_intake && !m_intake->hasRoom())
            return; // the intake calls again once it has room
        const QByteArray bytes = m_socket->read(ReadPiece);
        if (bytes.isEmpty())
            return;
        // Each piece received restarts the answer wait; the banner wait is not restarted by bytes.
        if (m_waiting == wtAnswer)
            wait(wtAnswer);
        if (!takeBytes(bytes))
            return;
    }
}

// False when the connection ended or the bytes after a complete fetch answer were held back.
bool TServerConnect::takeBytes(QByteArrayView bytes)
{
    const quint64 generation = m_generation;
    // The banner goes through the line reader with its own length bound, and answer parsing starts
    // only after it.
    if (!m_bannerOk) {
        m_reader.append(bytes);
        m_reader.setMaxLineLength(MaxBannerLength);
        QByteArray line;
        const mw::TLineReader::TResult result = m_reader.next(line);
        if (result == mw::TLineReader::rsIncomplete)
            return true;
        if (result == mw::TLineReader::rsTooLong) {
            refuseBanner(
                QStringLiteral("The server's first line is longer than %1 bytes.").arg(MaxBannerLength));
            return false;
        }
        CheckBanner(line);
        // CheckBanner may have refused the server and dropped the connection.
        if (generation != m_generation || !m_socket)
            return false;
        const QByteArray rest = m_reader.takeRest();
        // Bytes that came after the banner are fed back through this same method; m_bannerOk is
        // now true, so the recursion goes one level deep.
        return takeBytes(rest);
    }
    while (!bytes.isEmpty()) {
        // The fetch answer before these bytes is still being decoded, so the rest is held in
        // m_held. drainSocket replays it after that answer has been reported, which keeps answers
        // in order.
        if (m_awaitingIntake) {
            m_held.append(bytes);
            return false;
        }
        // The LF itself is dropped. For example, "200 x\nnext" gives the part "200 x", then
        // lineEnd, and "next" starts the following line.
        const qsizetype lf = bytes.indexOf('\n');
        const QByteArrayView part = lf < 0 ? bytes : bytes.first(lf);
        bytes = lf < 0 ? QByteArrayView() : bytes.sliced(lf + 1);
        if (!linePart(part) || generation != m_generation)
            return false;
        if (lf >= 0) {
            lineEnd();
            if (generation != m_generation || !m_socket)
                return false;
        }
    }
    return true;
}

bool TServerConnect::linePart(QByteArrayView part)
{
    // An empty part, such as an LF right after a CR, returns here, so a pending CR before an LF is
    // never passed on; resetLine clears the flag.
    if (part.isEmpty())
        return true;
    // A CR is the line's end only when the LF follows.
    if (m_pendingCR) {
        m_pendingCR = false;
        if (!lineBytes(QByteArrayView("\r", 1)))
            return false;
    }
    if (part.back() == '\r') {
        m_pendingCR = true;
        part.chop(1);
    }
    // The length counts line bytes without the LF or a trailing CR.
    m_lineLength += part.size();
    if (m_lineLength > mw::DefaultMaxLineLength) {
        // The overlong line still counts as the answer to the request on the wire, so streamFault
        // does not also count that request as unanswered.
        countAnswer();
        // The line's end cannot be found any more: the rest of this connection is lost.
        streamFault(seBadAnswer,
            QStringLiteral("The server sent a line longer than %1 bytes.").arg(mw::DefaultMaxLineLength));
        return false;
    }
    return lineBytes(part);
}

bool TServerConnect::lineBytes(QByteArrayView part)
{
    // Datagram lines are read over to their end without being kept.
    if (m_phase == lpDatagram || part.isEmpty())
        return true;
    if (!m_lineStarted) {
        m_lineStarted = true;
        // The line's first byte alone decides whether it may be a datagram.
        m_caret = part.front() == '^';
    }
    if (m_caret) {
        // Lines of three bytes or more that start with '^' are datagrams: read over, never answers.
        m_caretStart.append(part.first(std::min<qsizetype>(part.size(), 3)));
        if (m_caretStart.size() >= 3)
            m_phase = lpDatagram;
        return true;
    }
    // headBytes consumes the status and leaves `part` starting at the space that follows it.
    if (m_phase == lpHead && !headBytes(part))
        return false;
    // The spaces between the status and the record buffer may be spread over several parts.
    if (m_phase == lpSpaces) {
        while (!part.isEmpty() && part.front() == ' ')
            part = part.sliced(1);
        if (part.isEmpty())
            return true;
        m_phase = lpBuffer;
    }
    if (m_phase == lpBuffer && !m_buffer.Feed(part, *m_fields)) {
        badBuffer();
        return false;
    }
    return true;
}

// Takes the status off the front of `part`; false after a status that is not a number.
bool TServerConnect::headBytes(QByteArrayView &part)
{
    const qsizetype space = part.indexOf(' ');
    // Without a space, at most 21 bytes are kept, so m_head stays bounded. More than 11 bytes
    // without a space cannot be a status: eleven digits still pass, twelve fail.
    m_head.append(part.first(space < 0 ? std::min(part.size(), MaxStatusLength + 10) : space));
    if (space < 0) {
        part = QByteArrayView();
        if (m_head.size() > MaxStatusLength) {
            badStatus();
            return false;
        }
        return true;
    }
    // The space stays in `part`, and the lpSpaces phase skips it.
    part = part.sliced(space);
    if (!mw::parseStatus(m_head, m_status)) {
        badStatus();
        return false;
    }
    m_phase = lpSpaces;
    return true;
}

void TServerConnect::badStatus()
{
    countAnswer();
    m_lastCode.clear();
    // At most 20 bytes are shown, percent-encoded except for spaces, so control bytes appear as
    // readable text.
    const QByteArray head = m_head.left(20);
    streamFault(seBadAnswer,
        QStringLiteral("The answer status \"%1\" is not a number.")
            .arg(QString::fromLatin1(head.toPercentEncoding(" "))));
}

void TServerConnect::badBuffer()
{
    countAnswer();
    m_lastCode.clear();
    streamFault(
        seBadAnswer, QStringLiteral("The answer's record buffer is invalid: %1.").arg(m_buffer.Error()));
}

void TServerConnect::countAnswer()
{
    // Each line decrements m_onWire at most once. A line that arrives with nothing on the wire
    // leaves the count at zero.
    if (m_counted)
        return;
    m_counted = true;
    if (m_onWire > 0 && --m_onWire == 0)
        wait(wtNone);
}

// Clears everything about the line being read. m_intakeSerial is not reset, so a queued call from
// a destroyed intake still finds a serial that does not match.
void TServerConnect::resetLine()
{
    m_phase = lpHead;
    m_head.clear();
    m_caretStart.clear();
    m_lineStarted = false;
    m_caret = false;
    m_lineLength = 0;
    m_pendingCR = false;
    m_counted = false;
    m_status = 0;
    m_buffer = mw::TBufferReader();
    m_code.clear();
    m_data.clear();
    m_hasData = false;
    m_fetch = false;
    m_stage.clear();
    m_incoming.clear();
    m_intake.reset();
    m_redecode = false;
}

void TServerConnect::fieldData(qsizetype record, qsizetype field, QByteArrayView bytes)
{
    // Only the first record matters: field 0 is the function code, field 1 the data.
    if (record != 0)
        return;
    if (field == 0) {
        m_code.append(bytes);
    } else if (field == 1) {
        if (!m_fetch) {
            m_data.append(bytes);
            return;
        }
        // The extra 64 bytes leave room for the last chunk that pushes a piece past StagePiece.
        if (m_stage.isEmpty())
            m_stage.reserve(StagePiece + 64);
        m_stage.append(bytes);
        if (m_stage.size() >= StagePiece)
            flushStage();
    }
}

void TServerConnect::fieldEnd(qsizetype record, qsizetype field)
{
    if (record != 0)
        return;
    if (field == 0) {
        m_lastCode = rm::fromAnsi(m_code);
        // m_status is already known, because the head is parsed before the buffer. Deciding here,
        // at the end of the code field, lets the data that follows stream straight to the intake.
        m_fetch = m_status == rm::asSuccess && rm::IsFetchCode(m_lastCode);
        if (m_fetch)
            startIntake();
    } else if (field == 1) {
        m_hasData = true;
        if (m_fetch)
            flushStage();
    }
}

void TServerConnect::flushStage()
{
    if (m_stage.isEmpty())
        return;
    // Each piece is also kept in m_incoming; after a good decode it becomes m_fetchData, for a
    // later decode of the same data.
    m_incoming.append(std::exchange(m_stage, QByteArray()));
    m_intake->push(m_incoming.back());
}

void TServerConnect::startIntake()
{
    // The serial identifies this intake; its callbacks do nothing once a newer intake has been
    // started or none exists.
    const quint64 serial = ++m_intakeSerial;
    m_intake = std::make_unique<TFetchIntake>(ScrambleKey(Password), MaxAnswerStreamSize, [this, serial] {
        // On the intake's thread: only a queued call, which dies with the session.
        QMetaObject::invokeMethod(
            this,
            [this, serial] {
                if (serial == m_intakeSerial && m_intake)
                    readSocket();
            },
            Qt::QueuedConnection);
    });
}

void TServerConnect::lineEnd()
{
    if (m_phase == lpDatagram) {
        resetLine();
        return;
    }
    // A caret line shorter than three bytes is replayed through lineBytes with m_caret off, so it
    // is parsed from its head.
    if (m_caret) {
        // Too short for a datagram: an answer after all.
        m_caret = false;
        if (!lineBytes(std::exchange(m_caretStart, QByteArray())))
            return;
    }
    countAnswer();
    // Still in the head phase at the line's end means no space was seen.
    if (m_phase == lpHead) {
        // No space: the whole line is the status, and the record buffer is missing.
        if (!mw::parseStatus(m_head, m_status)) {
            badStatus();
            return;
        }
    }
    // finish() may still deliver the last field events before the line is handled.
    if (!m_buffer.finish(*m_fields)) {
        badBuffer();
        return;
    }
    RequestDone();
}

void TServerConnect::CheckBanner(const QByteArray &banner)
{
    if (banner == ExpectedBanner) {
        m_bannerOk = true;
        wait(wtNone);
        // Sends the requests that were queued while the connection opened.
        pump();
        return;
    }
    // At most 40 bytes are shown, percent-encoded except for spaces and the listed punctuation.
    const QByteArray shown = banner.left(40).toPercentEncoding(" !#$&'()*+,/:;=?@[]");
    refuseBanner(QStringLiteral("The server introduced itself as \"%1\"%2, not as \"%3\".")
                     .arg(QString::fromLatin1(shown), banner.size() > 40 ? QStringLiteral("...") : QString(),
                         QString::fromLatin1(ExpectedBanner)));
}

void TServerConnect::refuseBanner(const QString &why)
{
    m_lastError = why;
    // The request that opened the connection is never sent; nothing more is read from this server.
    const std::size_t unanswered = dropConnection();
    m_state = ssWrongServer;
    notify(ssWrongServer, QString(), 0);
    endSession(unanswered, ssClosed, 0, seClosedPrematurely);
}

void TServerConnect::RequestDone()
{
    const quint64 generation = m_generation;
    m_lastCode = rm::fromAnsi(m_code);
    qCDebug(lcServer, "answer %s status %d: line of %lld bytes", qPrintable(m_lastCode), m_status,
        static_cast<long long>(m_lineLength));
    // Only a fetch answer streamed to the intake keeps it.
    if (!m_fetch)
        m_intake.reset();
    // Containers of an earlier answer the owner did not take are dropped, never handed out late.
    if (rm::IsFetchCode(m_lastCode))
        m_answerData.reset();
    // The default report is ssRequestFail; only change codes and good fetch answers become
    // ssReady. Any other code answered with success is reported as ssRequestFail with the value
    // asSuccess.
    m_state = ssRequestFail;
    if (m_status != rm::asSuccess) {
        // The report is postponed until intakeDone, which gives ssRequestFail with asFetchNoData
        // and the freshly decoded containers.
        if (m_status == rm::asFetchNoData && m_lastCode == rm::FetchAllCode && !m_fetchData.isEmpty()) {
            // "No data": the owner processes the last good data again, decoded afresh.
            startIntake();
            m_redecode = true;
            for (const QByteArray &piece : std::as_const(m_fetchData))
                m_intake->push(piece);
            m_intake->End();
            m_awaitingIntake = true;
            return;
        }
        // Without any earlier good data, the owner gets empty containers.
        if (m_status == rm::asFetchNoData && m_lastCode == rm::FetchAllCode) {
            m_answerData = std::make_unique<TAdminData>();
            m_answerResult = TFetchResult();
        }
        // The code and status are copied, because resetLine clears the line state.
        const QString code = m_lastCode;
        const int status = m_status;
        resetLine();
        notify(ssRequestFail, code, status);
        // A receiver may have closed or reopened the session during notify.
        if (generation == m_generation)
            pump();
        return;
    }
    if (m_fetch) {
        if (!m_hasData) {
            const QString code = m_lastCode;
            resetLine();
            answerFault(seBadData, QStringLiteral("The %1 answer carries no data.").arg(code));
        } else {
            m_intake->End();
            m_awaitingIntake = true;
            return;
        }
    } else {
        if (rm::IsFetchCode(m_lastCode)) {
            // Only a 200 answer's data reaches the intake; this one had no data field at all.
            resetLine();
            answerFault(seBadData, QStringLiteral("The %1 answer carries no data.").arg(m_lastCode));
        } else {
            if (rm::ChangeCodes().contains(m_lastCode)) {
                // The data field is moved out as AnswerStream; without a data field the stream is
                // empty.
                m_answerStream = m_hasData ? std::exchange(m_data, QByteArray()) : QByteArray();
                m_state = ssReady;
            }
            const QString code = m_lastCode;
            resetLine();
            notify(m_state, code, rm::asSuccess);
        }
    }
    if (generation == m_generation)
        pump();
}

void TServerConnect::intakeDone()
{
    const quint64 generation = m_generation;
    TFetchIntake::TOutcome outcome = m_intake->take();
    m_awaitingIntake = false;
    const QString code = m_lastCode;
    const bool redecode = m_redecode;
    // The pieces are moved out before resetLine, which would clear them.
    QList<QByteArray> incoming = std::move(m_incoming);
    resetLine();
    if (redecode) {
        // A decode that yields no containers still hands the owner empty ones.
        m_answerData = outcome.Data ? std::move(outcome.Data) : std::make_unique<TAdminData>();
        m_answerResult = outcome.Result;
        notify(ssRequestFail, code, rm::asFetchNoData);
    } else if (!outcome.Ok) {
        answerFault(seBadData, QStringLiteral("The %1 answer's data: %2.").arg(code, outcome.Error));
    } else {
        // The compressed pieces are kept for the next "no data" answer to decode again.
        m_fetchData = std::move(incoming);
        m_answerData = std::move(outcome.Data);
        m_answerResult = outcome.Result;
        m_state = ssReady;
        notify(ssReady, code, rm::asSuccess);
    }
    if (generation != m_generation || !m_socket)
        return;
    // A close postponed by onSocketError or onDisconnected is reported only after the answer it
    // followed.
    if (m_endAfterIntake) {
        m_endAfterIntake = false;
        closeSession(m_endState, 0, seClosedPrematurely);
        return;
    }
    pump();
}

void TServerConnect::answerFault(qint32 error, const QString &text)
{
    // The connection stays open; the caller goes on to send the next request.
    m_lastError = text;
    m_state = ssRequestFail;
    notify(ssRequestFail, QStringLiteral("E"), error);
}

void TServerConnect::streamFault(qint32 error, const QString &text)
{
    // After a line that is not an answer nothing more on this connection can be trusted: it is
    // closed before the owner hears of the fault, so that one fault gives one report.
    const std::size_t unanswered = dropConnection();
    // The owner sees this failure first, then the ssFail end, then the unanswered requests.
    answerFault(error, text);
    endSession(unanswered, ssFail, 0, seClosedPrematurely);
}

void TServerConnect::pump()
{
    // Sends only when the banner has been accepted, no answer is awaited or being decoded, and a
    // request is waiting, so at most one request is ever on the wire.
    if (!m_socket || !m_bannerOk || m_onWire > 0 || m_awaitingIntake || m_queue.empty()
        || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    TPending next = std::move(m_queue.front());
    m_queue.pop_front();
    ++m_onWire;
    m_wireCode = next.code;
    wait(wtAnswer);
    qCDebug(lcServer, "request %s sent", qPrintable(next.code));
    m_socket->write(next.line);
}

void TServerConnect::notify(TServerState state, const QString &code, qint32 value)
{
    qCDebug(lcServer, "event %s:%s:%d", qPrintable(ServerStateText(state)), qPrintable(code), value);
    // Receivers run inside this call, so every caller checks the generation or the socket after
    // notifying.
    emit serverEvent(state, code, value);
}
