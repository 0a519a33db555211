/*
 * Simulates the administration server on TCP. Each accepted socket becomes a TAdminConnection that
 * sends the banner, splits incoming bytes into request lines, queues them and passes them one at a
 * time to TAdminServerSim::answer. answer checks, in order, the function code, the client address,
 * the password and the single session owner. It then returns a forced status, a scrambled and
 * compressed fetch-all stream (damaged when asked), or the status TAdminDatabase::execute gives
 * for the inflated change stream. Connections stop reading while too many requests wait or too
 * much output is unsent. The command-line helpers register the options and check them into
 * TAdminSimOptions.
 */
#include "AdminServerSim.h"

#include "AdminDatabase.h"
#include "CodePage.h"
#include "Commands.h"
#include "MidWare.h"
#include "RecordStream.h"
#include "Zlib.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>
#include <utility>

namespace {

// Sent for a head that is not a function code, and for a request refused under --async while
// another still runs.
constexpr int UnknownRequest = 401;
constexpr int Busy = 405;
// Serves both as the socket's read-buffer cap and as the most bytes onRead takes from the socket
// per pass.
constexpr qint64 ReadChunk = 64 * 1024;
// Request lines queued on one connection at which canTakeMore stops taking more.
constexpr std::size_t MaxWaiting = 64;
// A request's record stream is small; a whole-database change does not exist.
constexpr qsizetype MaxRequestStream = 16 * 1024 * 1024;

// The answer for every path except a successful or damaged fetch: one record whose first field is
// the code converted by rm::toAnsi, plus a second field only when text is non-empty.
mw::TRecords fieldsAnswer(const QString &code, const QByteArray &text = {})
{
    mw::TRecord record { mw::TField { rm::toAnsi(code) } };
    if (!text.isEmpty())
        record.append(mw::TField { text });
    return { record };
}

} // namespace

// One client connection: banner, line splitting, one request executing at a time, idle time-out.
class TAdminConnection : public QObject
{
public:
    // The connection is a child of the server object, and the line reader refuses lines longer
    // than maxRequestLine.
    TAdminConnection(TAdminServerSim &server, QTcpSocket *socket)
        : QObject(&server)
        , m_server(server)
        , m_socket(socket)
        , m_reader(server.m_options.maxRequestLine)
    {
        // Makes the socket a child, so it is destroyed together with this connection.
        socket->setParent(this);
        // Bytes we do not take stay with the kernel, and TCP makes the client wait.
        socket->setReadBufferSize(ReadChunk);
        m_idle.setSingleShot(true);
        // Seconds to milliseconds, e.g. the default 300 gives 300000.
        m_idle.setInterval(server.m_options.idleTimeoutSeconds * 1000);
        // Every read, banner and answer restarts this single-shot timer, so it fires only after a
        // whole interval without traffic.
        connect(&m_idle, &QTimer::timeout, this, [this] {
            m_server.emit logLine(QStringLiteral("%1: idle, closed").arg(peer()));
            close();
        });
        connect(m_socket, &QTcpSocket::readyRead, this, &TAdminConnection::onRead);
        // Draining output can bring bytesToWrite back under maxUnsentOutput, which both runNext
        // and canTakeMore test, so queued work and reading resume here.
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
            runNext();
            onRead();
        });
        connect(m_socket, &QTcpSocket::disconnected, this, &TAdminConnection::close);
        m_idle.start();
        // During the delay the connection may close; sendBanner checks m_closed for that reason.
        const int delay = server.m_options.bannerDelayMs;
        if (delay > 0)
            QTimer::singleShot(delay, this, &TAdminConnection::sendBanner);
        else
            sendBanner();
    }

    QString peer() const
    {
        return QStringLiteral("%1:%2").arg(m_socket->peerAddress().toString()).arg(m_socket->peerPort());
    }
    QHostAddress address() const { return m_socket->peerAddress(); }
    // The next answer goes out only in part, and the connection then ends.
    void cutAnswer() { m_cut = true; }
    qsizetype unsentOutput() const { return m_socket->bytesToWrite(); }
    // Bytes held but not yet answered: the reader's partial data plus the queued lines. The server
    // sums this over all connections.
    qsizetype bufferedInput() const
    {
        qsizetype bytes = m_reader.pending();
        for (const QByteArray &line : m_waiting)
            bytes += line.size();
        return bytes;
    }

    // Guarded by m_closed because the idle timer, the disconnected signal and error paths can each
    // call it. Signals are disconnected before abort so that the abort does not call back in. The
    // object is removed from the server and dies later, because close often runs inside one of its
    // own slots.
    void close()
    {
        if (m_closed)
            return;
        m_closed = true;
        m_idle.stop();
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
        m_server.connectionGone(this);
        deleteLater();
    }

private:
    // Always writes the configured banner followed by CRLF.
    void sendBanner()
    {
        if (m_closed)
            return;
        QByteArray line = m_server.m_options.banner;
        line.append("\r\n");
        m_socket->write(line);
        m_idle.start();
    }

    // Takes requests in only while the client reads its answers and few requests wait.
    bool canTakeMore() const
    {
        // Reading stops when this is false. Bytes left unread then stay in the socket, which has a
        // capped read buffer.
        return !m_closed && m_waiting.size() < MaxWaiting
            && m_socket->bytesToWrite() < m_server.m_options.maxUnsentOutput;
    }

    // Complete lines already in the reader are taken before anything more is read from the socket,
    // so the reader never holds more than one chunk beyond a line.
    void onRead()
    {
        if (m_closed)
            return;
        m_idle.start();
        while (canTakeMore()) {
            QByteArray line;
            const mw::TLineReader::TResult result = m_reader.next(line);
            // An over-long line ends the connection, since the reader cannot resynchronise.
            if (result == mw::TLineReader::rsTooLong) {
                m_server.emit logLine(QStringLiteral("%1: request line too long, closed").arg(peer()));
                close();
                return;
            }
            if (result == mw::TLineReader::rsLine) {
                if (!takeLine(line))
                    return;
                // Starting a queued request right away keeps a full queue from stalling the loop
                // when the answer is sent at once.
                if (m_waiting.size() >= MaxWaiting)
                    runNext();
                continue;
            }
            // Reached only when the reader holds no complete line. An empty read means the socket
            // has nothing more for now.
            const QByteArray chunk = m_socket->read(ReadChunk);
            if (chunk.isEmpty())
                break;
            m_reader.append(chunk);
            // The limit applies to the total over all connections, so the connection that pushes
            // the total past it is the one closed.
            if (m_server.bufferedInput() > m_server.m_options.maxBufferedInput) {
                m_server.emit logLine(
                    QStringLiteral("%1: requests waiting to be read exceed %2 bytes, closed")
                        .arg(peer())
                        .arg(m_server.m_options.maxBufferedInput));
                close();
                return;
            }
        }
        // Starts the first queued request once reading pauses.
        runNext();
    }

    // False when the connection closed.
    bool takeLine(const QByteArray &line)
    {
        // Empty lines and datagrams are skipped and do not count towards closeAfter.
        if (line.isEmpty() || mw::isDatagram(line))
            return true;
        // Counted per connection: with closeAfter 3, the first two requests are answered and the
        // third closes the connection.
        ++m_received;
        const TAdminSimOptions &options = m_server.m_options;
        if (options.closeAfter > 0 && m_received >= options.closeAfter) {
            m_server.emit logLine(
                QStringLiteral("%1: closing instead of answering request %2").arg(peer()).arg(m_received));
            close();
            return false;
        }
        // m_running is set only while an answer delay is pending, so without --answer-delay no
        // request ever gets the busy answer.
        if (m_running && options.async) {
            // What the library does for a request that arrives while an asynchronous server
            // object still runs: refused at once, ahead of the pending answer.
            m_socket->write(mw::answerLine(Busy, { mw::TRecord { mw::TField { "Server object is busy" } } }));
            return true;
        }
        m_waiting.push_back(line);
        return true;
    }

    // Runs at most one request at a time. With no answer delay it replies at once and recurses for
    // the next queued line, until the queue empties or unsent output reaches the limit.
    void runNext()
    {
        if (m_closed || m_running || m_waiting.empty()
            || m_socket->bytesToWrite() >= m_server.m_options.maxUnsentOutput)
            return;
        // Moved out before pop_front, which destroys the front element.
        const QByteArray request = std::move(m_waiting.front());
        m_waiting.pop_front();
        const int delay = m_server.m_options.answerDelayMs;
        if (delay <= 0) {
            reply(request);
            runNext();
            return;
        }
        m_running = true;
        // The lambda keeps its own copy of the request. Because the timer's context is this
        // object, a connection deleted before the timer fires cancels the reply.
        QTimer::singleShot(delay, this, [this, request] {
            m_running = false;
            reply(request);
            runNext();
        });
    }

    // An empty answer writes nothing and leaves the idle timer running.
    void reply(const QByteArray &request)
    {
        if (m_closed)
            return;
        const QByteArray answer = m_server.answer(request, this);
        if (answer.isEmpty())
            return;
        // answer may call cutAnswer on this very connection, so the flag is read, and cleared,
        // only after answer returns.
        if (std::exchange(m_cut, false)) {
            // What was written still reaches the client before the close.
            m_waiting.clear();
            m_socket->write(answer);
            m_socket->disconnectFromHost();
            return;
        }
        m_socket->write(answer);
        // Answers come back from answer without their line end, so it is added here.
        m_socket->write("\r\n");
        m_idle.start();
    }

    // The server outlives its connections, because they are its children and its destructor
    // deletes them.
    TAdminServerSim &m_server;
    QTcpSocket *m_socket;
    mw::TLineReader m_reader;
    std::deque<QByteArray> m_waiting;
    QTimer m_idle;
    int m_received = 0;
    // True while a delayed answer is pending; it blocks runNext and triggers the busy answer under
    // --async.
    bool m_running = false;
    bool m_closed = false;
    bool m_cut = false;
};

// Only a reference to the database is kept, so the database must outlive the server.
TAdminServerSim::TAdminServerSim(TAdminDatabase &database, TAdminSimOptions options, QObject *parent)
    : QObject(parent)
    , m_db(database)
    , m_options(std::move(options))
{ }

// The connections are deleted from a copy of the list, so the loop does not depend on
// m_connections staying unchanged while they are destroyed.
TAdminServerSim::~TAdminServerSim()
{
    const QList<TAdminConnection *> connections = m_connections;
    for (TAdminConnection *connection : connections)
        delete connection;
}

// Listening on port 0 lets the system choose a free port; port() then reports the one chosen.
bool TAdminServerSim::listen(QString *error)
{
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &TAdminServerSim::onNewConnection);
    if (!m_server->listen(m_options.address, m_options.port)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    return true;
}

// Returns 0 before listen has been called.
quint16 TAdminServerSim::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

int TAdminServerSim::connectionCount() const
{
    return static_cast<int>(m_connections.size());
}

qsizetype TAdminServerSim::bufferedInput() const
{
    qsizetype bytes = 0;
    for (const TAdminConnection *connection : m_connections)
        bytes += connection->bufferedInput();
    return bytes;
}

qsizetype TAdminServerSim::unsentOutput() const
{
    qsizetype bytes = 0;
    for (const TAdminConnection *connection : m_connections)
        bytes += connection->unsentOutput();
    return bytes;
}

// Takes every pending socket. Sockets past maxConnections are aborted and never become
// connections.
void TAdminServerSim::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (m_connections.size() >= m_options.maxConnections) {
            emit logLine(QStringLiteral("%1:%2: more than %3 connections, refused")
                             .arg(socket->peerAddress().toString())
                             .arg(socket->peerPort())
                             .arg(m_options.maxConnections));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *connection = new TAdminConnection(*this, socket);
        m_connections.append(connection);
        emit logLine(QStringLiteral("%1: connected").arg(connection->peer()));
    }
}

// Clearing the owner lets the next connection that passes the password check take the session.
void TAdminServerSim::connectionGone(TAdminConnection *connection)
{
    m_connections.removeAll(connection);
    if (m_sessionOwner == connection)
        m_sessionOwner = nullptr;
}

// connection may be null. The allow list and session checks are then skipped, and the log shows no
// peer.
QByteArray TAdminServerSim::answer(const QByteArray &requestLine, TAdminConnection *connection)
{
    const mw::TLineParts parts = mw::splitLine(requestLine);
    const QString received = QString::fromLatin1(parts.head).trimmed();
    const QString code = received.toUpper();
    ++m_requests;
    // Logs and signals every answer built through it. The last two bytes, the line end, are
    // chopped because reply adds CRLF itself.
    auto done = [&](int status, const mw::TRecords &records) {
        emit logLine(QStringLiteral("%1: %2 -> %3")
                         .arg(connection ? connection->peer() : QString(), code)
                         .arg(status));
        emit requestHandled(code, status);
        QByteArray line = mw::answerLine(status, records);
        line.chop(2);
        return line;
    };

    if (!rm::IsFunctionCode(code))
        return done(
            UnknownRequest, { mw::TRecord { mw::TField { parts.head }, mw::TField { "Unknown request" } } });
    // TolerantConversion lets an IPv4 address match its IPv4-mapped IPv6 form.
    if (connection && !m_options.allow.isEmpty()) {
        bool allowed = false;
        for (const QHostAddress &address : m_options.allow)
            allowed = allowed || address.isEqual(connection->address(), QHostAddress::TolerantConversion);
        if (!allowed)
            return done(rm::asRemoteRestricted, fieldsAnswer(code));
    }
    mw::TRecords request;
    const bool readable = mw::decodeBuffer(parts.buffer, request);
    // The password is the first field of the first record. A stream that fails to decode gets the
    // same answer as a wrong password.
    const mw::TField *password = mw::fieldAt(request, 0, 0);
    if (!readable || !password || password->data != rm::toAnsi(m_options.password))
        return done(rm::asWrongPassword, fieldsAnswer(code));
    // The first connection that passes the password check owns the session until it closes. Forced
    // statuses come after this check, so they also claim the session.
    if (connection) {
        if (m_sessionOwner && m_sessionOwner != connection)
            return done(rm::asSessionUnderway, fieldsAnswer(code));
        m_sessionOwner = connection;
    }
    // A forced status answers before the database is touched.
    const auto forced = m_options.forcedStatus.constFind(code);
    if (forced != m_options.forcedStatus.constEnd())
        return done(*forced, fieldsAnswer(code));

    // The scrambling key is the ANSI password cut to 40 bytes; a 50-byte password uses only its
    // first 40 bytes.
    const QByteArray key = rm::toAnsi(m_options.password).left(40);
    if (rm::IsFetchCode(code)) {
        // The fetch answer is the code followed by one blob field: the database stream, scrambled
        // and then compressed.
        QByteArray stream = m_db.fetchAll();
        ScrambleStream(key, stream);
        mw::TRecords records = fieldsAnswer(code);
        records[0].append(mw::TField { rm::zlibCompress(stream), mw::mwBlob });
        const QString &corrupt = m_options.corrupt;
        if (corrupt == QLatin1String("zlib")) {
            // Keeps half of the compressed bytes and appends text, e.g. 100 bytes become 50 bytes
            // plus "garbage", so inflation fails.
            records[0][1].data = records[0][1].data.left(records[0][1].data.size() / 2) + "garbage";
        } else if (corrupt == QLatin1String("nodata")) {
            records[0].removeLast();
        } else if (corrupt == QLatin1String("status")) {
            // Replaces the three status digits. Like buffer and cut, this bypasses done, so
            // requestHandled is not emitted.
            QByteArray line = mw::answerLine(200, records);
            line.chop(2);
            emit logLine(QStringLiteral("%1: %2 -> corrupt status")
                             .arg(connection ? connection->peer() : QString(), code));
            return line.replace(0, 3, "2x0");
        } else if (corrupt == QLatin1String("buffer")) {
            QByteArray line = mw::answerLine(200, records);
            line.chop(4); // without the end marks of record and buffer
            emit logLine(QStringLiteral("%1: %2 -> corrupt buffer")
                             .arg(connection ? connection->peer() : QString(), code));
            return line;
        } else if (corrupt == QLatin1String("cut") && connection) {
            QByteArray line = mw::answerLine(200, records);
            emit logLine(QStringLiteral("%1: %2 -> cut short, closed").arg(connection->peer(), code));
            connection->cutAnswer();
            // Half the full answer line, line end included. reply sees the cut flag and closes
            // after writing it.
            return line.left(line.size() / 2);
        }
        return done(rm::asSuccess, records);
    }

    // A change request carries its compressed stream in the second field of the first record.
    // Inflation is capped at MaxRequestStream, and a missing field or failed inflation answers
    // asFailed.
    const mw::TField *data = mw::fieldAt(request, 0, 1);
    QByteArray stream;
    if (!data || !rm::zlibInflate(data->data, stream, MaxRequestStream))
        return done(rm::asFailed, fieldsAnswer(code));
    ScrambleStream(key, stream);
    // The database status is passed through, while the records are always just the code.
    return done(m_db.execute(code, stream), fieldsAnswer(code));
}

// Built once and shared by option validation and its error message.
const QStringList &CorruptKinds()
{
    static const QStringList kinds { QStringLiteral("zlib"), QStringLiteral("status"),
        QStringLiteral("nodata"), QStringLiteral("buffer"), QStringLiteral("cut") };
    return kinds;
}

void addAdminOptions(QCommandLineParser &parser)
{
    parser.addOptions({
        { QStringLiteral("listen"),
            QStringLiteral("Address of the administration server (default 127.0.0.1)."),
            QStringLiteral("address"), QStringLiteral("127.0.0.1") },
        { QStringLiteral("port"),
            QStringLiteral("Port of the administration server (default 2106; 0 picks a free one)."),
            QStringLiteral("port"), QStringLiteral("2106") },
        { QStringLiteral("password-file"),
            QStringLiteral("File whose first line is the server password (default: the environment variable "
                           "RM7300SIM_PASSWORD, else the console's default password)."),
            QStringLiteral("file") },
        { QStringLiteral("db"), QStringLiteral("SQLite database file (default: in memory)."),
            QStringLiteral("file") },
        { QStringLiteral("seed"), QStringLiteral("Fill an empty database with the demo network.") },
        { QStringLiteral("allow"),
            QStringLiteral("Client address allowed to administer (repeatable; others get 602)."),
            QStringLiteral("address") },
        { QStringLiteral("banner"), QStringLiteral("Banner line to send (default RM7300SRV5)."),
            QStringLiteral("text"), QStringLiteral("RM7300SRV5") },
        { QStringLiteral("banner-delay"), QStringLiteral("Milliseconds to wait before the banner."),
            QStringLiteral("ms"), QStringLiteral("0") },
        { QStringLiteral("answer-delay"), QStringLiteral("Milliseconds each request runs before its answer."),
            QStringLiteral("ms"), QStringLiteral("0") },
        { QStringLiteral("async"),
            QStringLiteral("Answer 405 to a request that arrives while another still runs.") },
        { QStringLiteral("close-after"),
            QStringLiteral("Close a connection instead of answering its n-th request."), QStringLiteral("n"),
            QStringLiteral("0") },
        { QStringLiteral("corrupt"),
            QStringLiteral(
                "Damage fetch-all answers: zlib, status, nodata, buffer or cut (half the answer, then "
                "the connection closes)."),
            QStringLiteral("kind") },
        { QStringLiteral("status"),
            QStringLiteral("Answer CODE with STATUS without executing it (repeatable)."),
            QStringLiteral("CODE=STATUS") },
        { QStringLiteral("idle-timeout"),
            QStringLiteral("Seconds without traffic before a connection is closed."), QStringLiteral("s"),
            QStringLiteral("300") },
    });
}

namespace {
// On failure value is left unchanged and the bounds are inclusive; e.g. port accepts 0 through
// 65535.
bool readInt(
    const QCommandLineParser &parser, const QString &name, int min, int max, int &value, QString *error)
{
    bool ok = false;
    const int v = parser.value(name).toInt(&ok);
    if (!ok || v < min || v > max) {
        if (error)
            *error = QStringLiteral("--%1 must be a whole number from %2 to %3").arg(name).arg(min).arg(max);
        return false;
    }
    value = v;
    return true;
}
} // namespace

// Stops at the first bad option, so options may be partly filled when this returns false.
bool adminOptionsFromParser(const QCommandLineParser &parser, TAdminSimOptions &options, QString *error)
{
    if (!options.address.setAddress(parser.value(QStringLiteral("listen")))) {
        if (error)
            *error = QStringLiteral("--listen needs an IP address");
        return false;
    }
    int port = 0;
    if (!readInt(parser, QStringLiteral("port"), 0, 65535, port, error)
        || !readInt(parser, QStringLiteral("banner-delay"), 0, 3600000, options.bannerDelayMs, error)
        || !readInt(parser, QStringLiteral("answer-delay"), 0, 3600000, options.answerDelayMs, error)
        || !readInt(parser, QStringLiteral("close-after"), 0, 1000000, options.closeAfter, error)
        || !readInt(parser, QStringLiteral("idle-timeout"), 1, 86400, options.idleTimeoutSeconds, error))
        return false;
    options.port = static_cast<quint16>(port);
    // The password comes from the file when one is given, else from the environment variable, else
    // the default.
    options.password = rm::DefaultServerPassword;
    if (parser.isSet(QStringLiteral("password-file"))) {
        QFile file(parser.value(QStringLiteral("password-file")));
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("the password file cannot be read: %1").arg(file.errorString());
            return false;
        }
        // Only the first line is used, trimmed of the line end and spaces; an empty file yields an
        // empty password.
        options.password = QString::fromUtf8(file.readLine()).trimmed();
    } else if (qEnvironmentVariableIsSet("RM7300SIM_PASSWORD")) {
        options.password = qEnvironmentVariable("RM7300SIM_PASSWORD");
    }
    options.banner = parser.value(QStringLiteral("banner")).toLatin1();
    options.async = parser.isSet(QStringLiteral("async"));
    options.corrupt = parser.value(QStringLiteral("corrupt"));
    // An empty value leaves corruption off.
    if (!options.corrupt.isEmpty() && !CorruptKinds().contains(options.corrupt)) {
        if (error)
            *error
                = QStringLiteral("--corrupt takes one of: %1").arg(CorruptKinds().join(QStringLiteral(", ")));
        return false;
    }
    for (const QString &text : parser.values(QStringLiteral("allow"))) {
        QHostAddress address;
        if (!address.setAddress(text)) {
            if (error)
                *error = QStringLiteral("--allow needs an IP address, not \"%1\"").arg(text);
            return false;
        }
        options.allow.append(address);
    }
    for (const QString &text : parser.values(QStringLiteral("status"))) {
        // Text with two '=' splits into three parts and is rejected, as is a status that is not a
        // number. The code is upper-cased, so lower-case codes are accepted.
        const QStringList parts = text.split(QLatin1Char('='));
        bool ok = false;
        const int status = parts.size() == 2 ? parts[1].toInt(&ok) : 0;
        if (!ok || !rm::IsFunctionCode(parts[0].toUpper())) {
            if (error)
                *error = QStringLiteral(
                    "--status needs CODE=STATUS with one of the 23 function codes, not \"%1\"")
                             .arg(text);
            return false;
        }
        options.forcedStatus.insert(parts[0].toUpper(), status);
    }
    return true;
}
