#include "ServerConnect.h"

#include "CodePage.h"
#include "Commands.h"
#include "RecordStream.h"
#include "Zlib.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {

constexpr qsizetype MaxKeyLength = 40;

qint32 winsockError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return seRefused;
    case QAbstractSocket::HostNotFoundError: return seHostNotFound;
    case QAbstractSocket::SocketTimeoutError: return seTimedOut;
    case QAbstractSocket::NetworkError: return seConnectionReset;
    default: return seClosedPrematurely;
    }
}

} // namespace

QString ServerStateText(TServerState state)
{
    switch (state) {
    case ssUnknown: return QStringLiteral("Unknown");
    case ssConnected: return QStringLiteral("Connected");
    case ssConnectFailed: return QStringLiteral("Connect Failed");
    case ssClosed: return QStringLiteral("Close");
    case ssReady: return QStringLiteral("Ready");
    case ssRequestFail: return QStringLiteral("Request Fail");
    case ssFail: return QStringLiteral("Fail");
    case ssWrongServer: return QStringLiteral("Wrong Server");
    }
    return QStringLiteral("Unknown");
}

QString ServerErrorText(qint32 error)
{
    switch (error) {
    case seClosedPrematurely: return QStringLiteral("The connection closed before the answer arrived.");
    case seAddressInvalid: return QStringLiteral("The server address or port is not usable.");
    case seConnectionReset: return QStringLiteral("The connection was reset.");
    case seTimedOut: return QStringLiteral("The connection timed out.");
    case seRefused: return QStringLiteral("The server refused the connection.");
    case seHostNotFound: return QStringLiteral("The server's host name was not found.");
    case seBadAnswer: return QStringLiteral("The server's answer could not be read.");
    case seBadData: return QStringLiteral("The server's data could not be unpacked.");
    default: return QStringLiteral("Error %1.").arg(error);
    }
}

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

TServerConnect::TServerConnect(QObject *parent)
    : QObject(parent)
{
    m_waitTimer.setSingleShot(true);
    connect(&m_waitTimer, &QTimer::timeout, this, &TServerConnect::onWaitExpired);
}

TServerConnect::~TServerConnect()
{
    OnServerEvent = nullptr;
    OnBeforeRequest = nullptr;
    Disconnect();
}

QByteArray TServerConnect::ScrambleKey(const QString &password)
{
    return rm::toAnsi(password).left(MaxKeyLength);
}

QByteArray TServerConnect::BuildRequest(const QString &functionCode, const QString &password, QByteArray *data)
{
    mw::TRecord record{mw::TField{rm::toAnsi(password), mw::mwString}};
    if (data) {
        ScrambleStream(ScrambleKey(password), *data);
        record.append(mw::TField{rm::zlibCompress(*data), mw::mwBlob});
    }
    return mw::requestLine(functionCode.toLatin1(), {record});
}

void TServerConnect::SendRequest(const QString &functionCode, QByteArray *data)
{
    TEntry entry(*this);
    if (OnBeforeRequest)
        OnBeforeRequest(this, functionCode, data);
    m_queue.push_back(TPending{functionCode, BuildRequest(functionCode, Password, data)});
    if (!m_socket)
        openConnection();
    else
        pump();
}

bool TServerConnect::IsConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

int TServerConnect::PendingRequests() const
{
    return static_cast<int>(m_queue.size()) + m_onWire;
}

void TServerConnect::openConnection()
{
    ++m_generation;
    m_reader.clear();
    m_connected = false;
    m_bannerOk = false;
    m_onWire = 0;
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &TServerConnect::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &TServerConnect::readSocket);
    connect(m_socket, &QTcpSocket::disconnected, this, &TServerConnect::onDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TServerConnect::onSocketError);
    if (Port < 1 || Port > 65535) {
        // Reported from the event loop, like every other connection failure.
        const quint64 generation = m_generation;
        QTimer::singleShot(0, this, [this, generation] {
            TEntry entry(*this);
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

void TServerConnect::detachSocket()
{
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    ++m_generation;
    m_onWire = 0;
    m_connected = false;
    m_bannerOk = false;
    m_reader.clear();
    wait(wtNone);
    if (socket) {
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        if (m_depth > 0)
            m_retired.push_back(socket);
        else
            socket->deleteLater();
    }
}

std::size_t TServerConnect::dropConnection()
{
    const auto unanswered = static_cast<std::size_t>(PendingRequests());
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
    const double seconds = (m_waiting == wtBanner ? BannerTimeout : AnswerTimeout) / 1000.0;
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
    closeSession(ssFail, seTimedOut, seTimedOut);
}

void TServerConnect::onConnected()
{
    TEntry entry(*this);
    m_connected = true;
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
    if (!takeLastAnswers())
        return;
    // A close by the peer is a normal end of the session; anything else is a failure.
    closeSession(error == QAbstractSocket::RemoteHostClosedError ? ssClosed : ssFail, 0, seClosedPrematurely);
}

void TServerConnect::failConnect(qint32 requestError)
{
    const std::size_t unanswered = dropConnection();
    m_state = ssConnectFailed;
    notify(ssConnectFailed, QStringLiteral("E"), 0);
    failRequests(unanswered, requestError);
}

void TServerConnect::failRequests(std::size_t count, qint32 error)
{
    for (std::size_t i = 0; i < count; ++i) {
        m_state = ssRequestFail;
        m_lastCode.clear();
        notify(ssRequestFail, QStringLiteral("E"), error);
    }
}

void TServerConnect::onDisconnected()
{
    TEntry entry(*this);
    if (!m_socket || !takeLastAnswers())
        return;
    closeSession(ssClosed, 0, seClosedPrematurely);
}

bool TServerConnect::takeLastAnswers()
{
    // An answer that arrived together with the close still counts.
    if (!m_socket || !m_bannerOk)
        return m_socket != nullptr;
    const quint64 generation = m_generation;
    readSocket();
    return generation == m_generation && m_socket;
}

void TServerConnect::closeSession(TServerState state, qint32 value, qint32 requestError)
{
    endSession(dropConnection(), state, value, requestError);
}

void TServerConnect::endSession(std::size_t unanswered, TServerState state, qint32 value, qint32 requestError)
{
    m_state = state;
    notify(state, state == ssFail ? QStringLiteral("E") : QString(), value);
    failRequests(unanswered, requestError);
}

void TServerConnect::Disconnect()
{
    TEntry entry(*this);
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
    if (!m_socket)
        return;
    const quint64 generation = m_generation;
    const QByteArray bytes = m_socket->readAll();
    if (!bytes.isEmpty() && m_waiting == wtAnswer)
        wait(wtAnswer);
    m_reader.append(bytes);
    QByteArray line;
    while (generation == m_generation) {
        m_reader.setMaxLineLength(m_bannerOk ? mw::DefaultMaxLineLength : MaxBannerLength);
        const mw::TLineReader::TResult result = m_reader.next(line);
        if (result == mw::TLineReader::rsIncomplete)
            return;
        if (result == mw::TLineReader::rsTooLong) {
            if (!m_bannerOk) {
                refuseBanner(
                    QStringLiteral("The server's first line is longer than %1 bytes.").arg(MaxBannerLength));
                return;
            }
            if (m_onWire > 0)
                --m_onWire;
            // The line's end cannot be found any more: the rest of this connection is lost.
            streamFault(seBadAnswer,
                QStringLiteral("The server sent a line longer than %1 bytes.").arg(mw::DefaultMaxLineLength));
            return;
        }
        handleLine(std::move(line));
        line = QByteArray();
    }
}

void TServerConnect::handleLine(QByteArray line)
{
    if (!m_bannerOk) {
        CheckBanner(line);
        return;
    }
    if (mw::isDatagram(line))
        return;
    if (m_onWire > 0 && --m_onWire == 0)
        wait(wtNone);
    const quint64 generation = m_generation;
    RequestDone(std::move(line));
    if (generation == m_generation)
        pump();
}

void TServerConnect::CheckBanner(const QByteArray &banner)
{
    if (banner == ExpectedBanner) {
        m_bannerOk = true;
        wait(wtNone);
        pump();
        return;
    }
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

void TServerConnect::RequestDone(QByteArray answer)
{
    m_lastCode.clear();
    const mw::TLineView parts = mw::splitLineView(answer);
    int status = 0;
    if (!mw::parseStatus(parts.head, status)) {
        const QByteArray head = parts.head.first(std::min<qsizetype>(parts.head.size(), 20)).toByteArray();
        streamFault(seBadAnswer,
            QStringLiteral("The answer status \"%1\" is not a number.")
                .arg(QString::fromLatin1(head.toPercentEncoding(" "))));
        return;
    }
    mw::TRecords records;
    QString error;
    if (!mw::decodeBuffer(parts.buffer, records, &error)) {
        streamFault(seBadAnswer, QStringLiteral("The answer's record buffer is invalid: %1.").arg(error));
        return;
    }
    // A fetch answer carries the whole database: the line goes as soon as it is read, and its data
    // field as soon as it is unpacked, so that the owner decodes the stream with neither around.
    answer = QByteArray();
    const mw::TField *code = mw::fieldAt(records, 0, 0);
    m_lastCode = code ? rm::fromAnsi(code->data) : QString();
    if (status != rm::asSuccess) {
        m_state = ssRequestFail;
        notify(ssRequestFail, m_lastCode, status);
        return;
    }
    m_state = ssRequestFail;
    const bool hasData = mw::fieldAt(records, 0, 1) != nullptr;
    if (rm::IsFetchCode(m_lastCode)) {
        if (!hasData) {
            answerFault(seBadData, QStringLiteral("The %1 answer carries no data.").arg(m_lastCode));
            return;
        }
        const QByteArray compressed = std::move(records[0][1].data);
        records = mw::TRecords();
        QByteArray stream;
        if (!rm::zlibInflate(compressed, stream, MaxAnswerStreamSize, &error)) {
            answerFault(seBadData, QStringLiteral("The %1 answer's data: %2.").arg(m_lastCode, error));
            return;
        }
        ScrambleStream(ScrambleKey(Password), stream);
        m_answerStream = std::move(stream);
        m_state = ssReady;
    } else if (rm::ChangeCodes().contains(m_lastCode)) {
        m_answerStream = hasData ? std::move(records[0][1].data) : QByteArray();
        m_state = ssReady;
    }
    notify(m_state, m_lastCode, status);
}

void TServerConnect::answerFault(qint32 error, const QString &text)
{
    m_lastError = text;
    m_state = ssRequestFail;
    notify(ssRequestFail, QStringLiteral("E"), error);
}

void TServerConnect::streamFault(qint32 error, const QString &text)
{
    // After a line that is not an answer nothing more on this connection can be trusted: it is
    // closed before the owner hears of the fault, so that one fault gives one report.
    const std::size_t unanswered = dropConnection();
    answerFault(error, text);
    endSession(unanswered, ssFail, 0, seClosedPrematurely);
}

void TServerConnect::pump()
{
    if (!m_socket || !m_bannerOk || m_onWire > 0 || m_queue.empty()
        || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    TPending next = std::move(m_queue.front());
    m_queue.pop_front();
    ++m_onWire;
    m_wireCode = next.code;
    wait(wtAnswer);
    m_socket->write(next.line);
}

void TServerConnect::notify(TServerState state, const QString &code, qint32 value)
{
    if (OnServerEvent)
        OnServerEvent(state, code, value);
}
