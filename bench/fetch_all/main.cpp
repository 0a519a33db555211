// Measures how the fetch-all answer of a database of N records is taken in: (a) the floor, inflating
// and unscrambling the answer, and (b) reading its fields and decoding them into the containers;
// (c) the same piece by piece, and (d) the whole way the console takes it, from the server's
// answer line to the containers. Each N runs in a child process of its own so that its peak memory
// is its own.
//
//   bench_fetch_all                 N = 10k, 100k and 1M
//   bench_fetch_all 50000 200000    other sizes

#include "AllocatorTuning.h"
#include "Commands.h"
#include "FetchAll.h"
#include "Inflater.h"
#include "MidWare.h"
#include "RecordStream.h"
#include "ServerConnect.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

#include <zlib.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

// The default server password: the key the answer is scrambled with.
const QByteArray Key = "5820471369258041379625801473692850374169";

// Resident and peak resident memory in bytes (Linux), or -1.
qint64 statusValue(const char *key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Sets the peak resident memory back to the current size (Linux 4.0 and later).
bool resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

// A small fast generator, so that every run builds the same database.
class TRandom
{
public:
    quint32 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<quint32>(m_state >> 32);
    }
    quint32 below(quint32 n) { return next() % n; }

private:
    quint64 m_state = 0x9E3779B97F4A7C15ull;
};

// Writes the answer the way the server does: record stream, scrambled, zlib-compressed; piece by
// piece so that generating a large database does not itself hold the whole stream.
class TAnswerWriter
{
public:
    TAnswerWriter()
    {
        std::memset(&m_zip, 0, sizeof m_zip);
        deflateInit(&m_zip, Z_DEFAULT_COMPRESSION);
    }

    void text(QByteArrayView name, QByteArrayView data)
    {
        WriteField(m_piece, name, data);
        if (m_piece.size() >= (1 << 20))
            flush(false);
    }
    void number(QByteArrayView name, qint64 value) { text(name, QByteArray::number(value)); }
    void time(QByteArrayView name, double value) { WriteDateTimeField(m_piece, name, value); }

    QByteArray finish()
    {
        flush(true);
        deflateEnd(&m_zip);
        return m_compressed;
    }
    qint64 streamSize() const { return m_position; }

private:
    void flush(bool last)
    {
        ScrambleBytes(Key, m_piece.data(), m_piece.size(), m_position);
        m_position += m_piece.size();
        m_zip.next_in = reinterpret_cast<Bytef *>(m_piece.data());
        m_zip.avail_in = static_cast<uInt>(m_piece.size());
        int status = Z_OK;
        do {
            const qsizetype used = m_compressed.size();
            m_compressed.resize(used + (1 << 18));
            m_zip.next_out = reinterpret_cast<Bytef *>(m_compressed.data() + used);
            m_zip.avail_out = 1 << 18;
            status = deflate(&m_zip, last ? Z_FINISH : Z_NO_FLUSH);
            m_compressed.resize(used + (1 << 18) - m_zip.avail_out);
        } while (m_zip.avail_out == 0 || (last && status != Z_STREAM_END));
        m_piece.clear();
    }

    z_stream m_zip;
    QByteArray m_piece;
    QByteArray m_compressed;
    qint64 m_position = 0;
};

struct TCounts
{
    qint64 users, devices, groups, members, rules, templates, templateRules;
};

// A plausible mix: half the records are access rules, a quarter group memberships.
TCounts countsFor(qint64 n)
{
    TCounts c;
    c.users = n * 8 / 100;
    c.devices = n * 10 / 100;
    c.groups = std::max<qint64>(1, n / 100);
    c.members = n * 25 / 100;
    c.rules = n * 50 / 100;
    c.templates = std::max<qint64>(1, n * 2 / 1000);
    c.templateRules
        = std::max<qint64>(0, n - c.users - c.devices - c.groups - c.members - c.rules - c.templates);
    return c;
}

QByteArray digits(TRandom &random, int count)
{
    QByteArray out(count, '0');
    for (char &c : out)
        c = static_cast<char>('0' + random.below(10));
    return out;
}

QByteArray hexDigits(TRandom &random, int count)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out(count, '0');
    for (char &c : out)
        c = hex[random.below(16)];
    return out;
}

double someTime(TRandom &random)
{
    return 44000 + random.below(2000) + random.below(86400) / 86400.0;
}

QByteArray buildAnswer(qint64 n, qint64 &streamSize)
{
    TRandom random;
    TAnswerWriter w;
    const TCounts c = countsFor(n);
    for (qint64 id = 1; id <= c.users; ++id) {
        w.number("ID", id);
        w.text("UNAME", "User " + QByteArray::number(id));
        w.text("UID", hexDigits(random, 40));
        w.text("UINFO", random.below(10) < 7 ? QByteArray() : "Regional office, duty operator");
        w.text("UGSM", "+49170" + digits(random, 7));
        w.text("UEMAIL", "user" + QByteArray::number(id) + "@example.com");
        w.time("UDTEXPIRE", someTime(random) + 400);
        w.time("UDTCR", someTime(random));
        w.time("UDTMOD", someTime(random));
        w.time("UDTLASTCON", someTime(random));
    }
    for (qint64 id = 1; id <= c.devices; ++id) {
        w.number("DID", id);
        w.text("DIP",
            "10." + QByteArray::number(id >> 16 & 255) + '.' + QByteArray::number(id >> 8 & 255) + '.'
                + QByteArray::number(id & 255));
        w.number("DDPORT", 5000);
        w.number("DSPORT", 5001);
        w.text("DNAME", "RM7300 Site " + QByteArray::number(id));
        w.text("DSERIAL", "RM73" + digits(random, 8));
        w.text("DPASS", hexDigits(random, 8));
        w.text("DGSM", "+49171" + digits(random, 7));
        w.text("DFTPU", "ftp" + QByteArray::number(id));
        w.text("DFTPP", hexDigits(random, 10));
        w.time("DDTCR", someTime(random));
        w.time("DDTMOD", someTime(random));
        TDeviceConfig config;
        config.StreamIP = random.below(3) == 0 ? 0xC0A80000u + static_cast<quint32>(id & 0xFFFF) : 0;
        config.StreamPort = config.StreamIP ? 8000 : 0;
        w.text("DCONFIG", config.toBytes());
    }
    for (qint64 id = 1; id <= c.groups; ++id) {
        w.number("GID", id);
        w.text("GNAME", "Region " + QByteArray::number(id));
        w.number("GX", random.below(4000));
        w.number("GY", random.below(3000));
        w.text("GCONFIG", QByteArray(1, char(random.below(2))));
        w.time("GDTCR", someTime(random));
        w.time("GDTMOD", someTime(random));
    }
    for (qint64 id = 1; id <= c.members; ++id) {
        w.number("GRID", id);
        w.number("GRGID", 1 + random.below(static_cast<quint32>(c.groups)));
        w.number("GRDID", 1 + random.below(static_cast<quint32>(std::max<qint64>(1, c.devices))));
        w.time("GRDTCR", someTime(random));
        w.time("GRDTMOD", someTime(random));
    }
    auto rule = [&](const char *const names[7], qint64 id, qint64 owners) {
        w.number(names[0], id);
        w.number(names[1], 1 + random.below(static_cast<quint32>(std::max<qint64>(1, owners))));
        w.number(names[2], 1 + random.below(static_cast<quint32>(c.groups)));
        const quint32 kind = random.below(20);
        int type = kind < 8 ? rtFrequency : kind < 11 ? rtRange : 2 + static_cast<int>(random.below(6));
        QByteArray value;
        if (type == rtFrequency) {
            value = QByteArray::number(8700 + random.below(2100));
            if (random.below(2))
                value += "\tRadio" + QByteArray::number(random.below(100));
        } else if (type == rtRange) {
            const quint32 low = 8700 + random.below(1000);
            value = QByteArray::number(low) + '-' + QByteArray::number(low + 100 + random.below(1000));
        } else {
            value = "1";
        }
        w.text(names[3], value);
        w.number(names[4], type);
        w.time(names[5], someTime(random));
        w.time(names[6], someTime(random));
    };
    static const char *const ruleNames[7] = { "RID", "RUID", "RGID", "RVALUE", "RTYPE", "RDTCR", "RDTMOD" };
    static const char *const templateRuleNames[7]
        = { "TRID", "TRTID", "TRGID", "TRVALUE", "TRTYPE", "TRDTCR", "TRDTMOD" };
    for (qint64 id = 1; id <= c.rules; ++id)
        rule(ruleNames, id, c.users);
    for (qint64 id = 1; id <= c.templates; ++id) {
        w.number("TID", id);
        w.text("TNAME", "Template " + QByteArray::number(id));
        w.time("TDTCR", someTime(random));
        w.time("TDTMOD", someTime(random));
    }
    for (qint64 id = 1; id <= c.templateRules; ++id)
        rule(templateRuleNames, id, c.templates);
    QByteArray answer = w.finish();
    streamSize = w.streamSize();
    return answer;
}

// The floor: what the server session must do with any answer before it can be read.
QByteArray inflateAnswer(QByteArrayView compressed)
{
    z_stream zip;
    std::memset(&zip, 0, sizeof zip);
    inflateInit(&zip);
    QByteArray out;
    out.resize(compressed.size() * 4);
    zip.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
    zip.avail_in = static_cast<uInt>(compressed.size());
    qsizetype used = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (used == out.size())
            out.resize(out.size() * 2);
        zip.next_out = reinterpret_cast<Bytef *>(out.data() + used);
        zip.avail_out = static_cast<uInt>(std::min<qsizetype>(out.size() - used, 1 << 30));
        const uInt before = zip.avail_out;
        status = inflate(&zip, Z_NO_FLUSH);
        used += before - zip.avail_out;
    }
    inflateEnd(&zip);
    out.resize(used);
    ScrambleStream(Key, out);
    return out;
}

// The floor with the inflater the console uses, streaming in its pieces.
qint64 inflaterFloor(QByteArrayView compressed)
{
    rm::TInflater inflater(std::numeric_limits<qsizetype>::max());
    qint64 position = 0;
    inflater.Feed(compressed, [&position](char *piece, qsizetype size) {
        ScrambleBytes(Key, piece, size, position);
        position += size;
        return true;
    });
    return inflater.finish() ? position : -1;
}

// Wall-clock and processor time; the machine is shared, so the ratios use processor time.
struct TClock
{
    qint64 wall;
    qint64 cpu;
};

TClock now()
{
    timespec cpu;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return { QDateTime::currentMSecsSinceEpoch() * 1000000, qint64(cpu.tv_sec) * 1000000000 + cpu.tv_nsec };
}

// Processor time of the calling thread.
qint64 threadCpu()
{
    timespec cpu;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return qint64(cpu.tv_sec) * 1000000000 + cpu.tv_nsec;
}

TClock since(const TClock &start)
{
    const TClock end = now();
    return { end.wall - start.wall, end.cpu - start.cpu };
}

// Building the answer frees memory the allocator keeps for reuse: a few megabytes, which a small
// decode would fill without a single page fault and a large one hardly notices. Handing it back
// first makes every size decode into fresh memory, as the console's first fetch does.
void freshMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Each size runs in this many fresh processes and the fastest counts: on a shared machine one run
// can be a third slower than the next. Every run decodes into fresh memory, as the console's first
// fetch does: runs within one process would reuse the memory the previous run freed at some sizes
// and not at others (the allocator gives large freed areas back), which skews the growth from one
// size to the next.
constexpr int Repeats = 5;

qint64 recordCount(const TAdminData &data)
{
    qint64 records = data.Users.Count() + data.Devices.Count() + data.Groups.Count() + data.Rules.Count()
        + data.Templates.Count() + data.TemplateRules.Count();
    for (const auto &group : data.Groups)
        records += group->MemberCount();
    return records;
}

// The plain way: the whole answer inflated and unscrambled into one stream (a),
// then read field by field into the containers (b).
int runWhole(qint64 n)
{
    const qint64 baseline = statusValue("VmRSS:");
    qint64 streamSize = 0;
    QByteArray compressed = buildAnswer(n, streamSize);
    const qint64 compressedSize = compressed.size();
    freshMemory();
    TAdminData data;
    TClock start = now();
    const qint64 inflated = inflaterFloor(compressed);
    const TClock newFloorTime = since(start);
    if (inflated != streamSize) {
        std::fprintf(stderr, "%s inflated %lld bytes, expected %lld\n", rm::TInflater::backend(), inflated,
            streamSize);
        return 1;
    }
    start = now();
    const QByteArray stream = inflateAnswer(compressed);
    const TClock floorTime = since(start);
    if (stream.size() != streamSize) {
        std::fprintf(stderr, "inflated %lld bytes, expected %lld\n", qint64(stream.size()), streamSize);
        return 1;
    }
    // The session lets the answer go once it is unpacked, before its owner decodes the stream.
    compressed = QByteArray();
    // What decoding adds on top of the answer and the stream it is given: the peak is set back to
    // the current size first, so that the later peak is the decode's own.
    const qint64 floorPeak = statusValue("VmHWM:");
    const qint64 decodeBase = statusValue("VmRSS:");
    const bool peakReset = resetPeak();
    start = now();
    const TFetchResult result = DecodeFetchAll(stream, data);
    const TClock decodeTime = since(start);
    const qint64 decodePeak = statusValue("VmHWM:");
    const qint64 peak = std::max(floorPeak, decodePeak);
    std::printf("%lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld\n", n, streamSize,
        compressedSize, floorTime.cpu, floorTime.wall, decodeTime.cpu, decodeTime.wall,
        peak >= 0 && baseline >= 0 ? peak - baseline : -1, recordCount(data), qint64(result.Fields),
        qint64(result.Duplicates + result.Orphans + result.Damaged + result.Unclosed),
        peakReset && decodePeak >= 0 && decodeBase >= 0 ? decodePeak - decodeBase : -1, newFloorTime.cpu);
    return 0;
}

// Inflating, unscrambling and decoding piece by piece: the whole stream is never held.
int runStreamed(qint64 n)
{
    const qint64 baseline = statusValue("VmRSS:");
    qint64 streamSize = 0;
    const QByteArray compressed = buildAnswer(n, streamSize);
    freshMemory();
    TAdminData data;
    const TClock start = now();
    if (!DecodeFetchAnswer(compressed, Key, data)) {
        std::fprintf(stderr, "the answer did not decode\n");
        return 1;
    }
    const TClock time = since(start);
    const qint64 peak = statusValue("VmHWM:");
    std::printf("%lld %lld %lld\n", time.cpu, time.wall, peak >= 0 && baseline >= 0 ? peak - baseline : -1);
    return 0;
}

// The server's side of the console's path: one answer line with the database, sent to the first
// client after its request. A process of its own, so that its copies do not count.
int runServe(qint64 n)
{
    qint64 streamSize = 0;
    QByteArray line = mw::answerLine(rm::asSuccess,
        { mw::TRecord { mw::TField { rm::FetchAllCode.toLatin1() },
            mw::TField { buildAnswer(n, streamSize), mw::mwBlob } } });
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 1;
    std::printf("%d %lld\n", int(server.serverPort()), streamSize);
    std::fflush(stdout);
    if (!server.waitForNewConnection(60000))
        return 1;
    QTcpSocket *socket = server.nextPendingConnection();
    socket->write(TServerConnect::ExpectedBanner + "\r\n");
    QByteArray request;
    while (!request.contains('\n')) {
        if (!socket->waitForReadyRead(60000))
            return 1;
        request += socket->readAll();
    }
    socket->write(line);
    line = QByteArray();
    while (socket->bytesToWrite() > 0) {
        if (!socket->waitForBytesWritten(60000))
            return 1;
    }
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->waitForDisconnected(60000);
    return 0;
}

// The console's path: the session receives the answer line, unpacks it into the record stream and
// tells its owner, which decodes the stream into the containers there and then.
int runConsole(qint64 n)
{
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--serve"), QString::number(n) });
    while (server.state() != QProcess::NotRunning && !server.canReadLine())
        server.waitForReadyRead(1000);
    const QList<QByteArray> hello = server.readLine().trimmed().split(' ');
    if (hello.size() != 2)
        return 1;
    const qint64 streamSize = hello[1].toLongLong();
    const qint64 baseline = statusValue("VmRSS:");
    TAdminData data;
    TServerConnect session;
    session.Host = QStringLiteral("127.0.0.1");
    session.Port = hello[0].toInt();
    session.Password = QString::fromLatin1(Key);
    bool done = false;
    bool decoded = false;
    const QMetaObject::Connection events = QObject::connect(
        &session, &TServerConnect::serverEvent, [&](TServerState state, const QString &code, qint32) {
            if (state == ssReady && code == rm::FetchAllCode) {
                std::unique_ptr<TAdminData> fresh = session.takeAnswerData();
                if (fresh)
                    data.adopt(*fresh);
                decoded = fresh != nullptr;
                done = true;
            } else if (state != ssConnected) {
                std::fprintf(
                    stderr, "session: %s %s\n", qPrintable(ServerStateText(state)), qPrintable(code));
                done = true;
            }
        });
    // The longest the event loop went without turning: a precise one-millisecond timer fires on
    // every turn that comes at least a millisecond after the last. A zero-interval timer would
    // find the same stalls but keep the thread spinning, taking one of the machine's cores from
    // the work it measures. Both the wall time between turns and the processor time this thread
    // spent in it are kept: on a loaded machine the wall time mostly measures the other processes.
    QElapsedTimer sinceTurn;
    qint64 longestStall = 0;
    qint64 longestBusy = 0;
    qint64 busyAtTurn = threadCpu();
    auto turned = [&] {
        const qint64 busy = threadCpu();
        longestStall = std::max(longestStall, sinceTurn.nsecsElapsed());
        longestBusy = std::max(longestBusy, busy - busyAtTurn);
        sinceTurn.restart();
        busyAtTurn = busy;
    };
    QTimer turn;
    turn.setTimerType(Qt::PreciseTimer);
    QObject::connect(&turn, &QTimer::timeout, turned);
    turn.start(1);
    const TClock start = now();
    sinceTurn.start();
    busyAtTurn = threadCpu();
    session.SendRequest(rm::FetchAllCode);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    turned();
    const TClock time = since(start);
    turn.stop();
    const qint64 peak = statusValue("VmHWM:");
    QObject::disconnect(events);
    session.Disconnect();
    server.waitForFinished(60000);
    if (!decoded || recordCount(data) != n)
        return 1;
    std::printf("%lld %lld %lld %lld %lld %lld\n", time.cpu, time.wall,
        peak >= 0 && baseline >= 0 ? peak - baseline : -1, streamSize, longestStall, longestBusy);
    return 0;
}

// How a child's allocator is set: as the console sets it, or glibc's defaults.
enum TAllocator { alConsole, alDefaults };

QList<QByteArray> runChildOnce(const QString &mode, qint64 n, TAllocator allocator)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (allocator == alDefaults) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("RM_MALLOC_UNTUNED"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
    }
    child.start(QCoreApplication::applicationFilePath(), { mode, QString::number(n) });
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    return child.readAllStandardOutput().trimmed().split(' ');
}

// The fastest of the runs by the processor time in the given column.
QList<QByteArray> runChild(const QString &mode, qint64 n, int cpuColumn, TAllocator allocator = alConsole)
{
    QList<QByteArray> best;
    for (int i = 0; i < Repeats; ++i) {
        const QList<QByteArray> run = runChildOnce(mode, n, allocator);
        if (run.size() <= cpuColumn)
            return {};
        if (best.isEmpty() || run[cpuColumn].toLongLong() < best[cpuColumn].toLongLong())
            best = run;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    rm::tuneAllocator(argv); // measured with the console's allocator settings
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QStringLiteral("--whole"))
        return runWhole(args[1].toLongLong());
    if (args.size() == 2 && args[0] == QStringLiteral("--streamed"))
        return runStreamed(args[1].toLongLong());
    if (args.size() == 2 && args[0] == QStringLiteral("--serve"))
        return runServe(args[1].toLongLong());
    if (args.size() == 2 && args[0] == QStringLiteral("--console"))
        return runConsole(args[1].toLongLong());
    QList<qint64> sizes;
    for (const QString &arg : args)
        sizes.append(arg.toLongLong());
    if (sizes.isEmpty())
        sizes = { 10000, 100000, 1000000 };

    std::printf("%8s %7s %6s | %15s %8s %8s %15s %5s %9s %9s | %15s %9s | %15s %6s %6s %6s %18s %9s | %s\n",
        "records", "S MB", "zip MB", "(a) ms cpu/wall", "(a') ms", "(a0) ms", "(b) ms cpu/wall", "b/a",
        "peak/S", "(b)adds/S", "(c) ms cpu/wall", "peak/S", "(d) ms cpu/wall", "d/a", "d/a'", "d/a0",
        "stall ms busy/wall", "peak/S", "records / fields / left out");
    double previous = 0;
    for (qint64 n : sizes) {
        const QList<QByteArray> v = runChild(QStringLiteral("--whole"), n, 5);
        const QList<QByteArray> v0 = runChild(QStringLiteral("--whole"), n, 3, alDefaults);
        const QList<QByteArray> c = runChild(QStringLiteral("--streamed"), n, 0);
        const QList<QByteArray> d = runChild(QStringLiteral("--console"), n, 1);
        if (v.size() != 13 || v0.size() != 13 || c.size() != 3 || d.size() != 6) {
            std::fprintf(stderr, "run for %lld records failed\n", n);
            return 1;
        }
        const double stream = v[1].toDouble();
        auto ms = [](const QByteArray &ns) { return ns.toDouble() / 1e6; };
        const double peak = v[7].toDouble();
        const double streamedPeak = c[2].toDouble();
        const double decodePeak = v[11].toDouble();
        std::printf(
            "%8lld %7.1f %6.1f | %7.1f/%7.1f %8.1f %8.1f %7.1f/%7.1f %5.2f %9.2f %9s | %7.1f/%7.1f %9.2f | "
            "%7.1f/%7.1f "
            "%6.2f %6.2f %6.2f %8.1f/%9.1f %9.2f | %s / %s / %s",
            n, stream / 1e6, v[2].toDouble() / 1e6, ms(v[3]), ms(v[4]), ms(v[12]), ms(v0[3]), ms(v[5]),
            ms(v[6]), ms(v[5]) / ms(v[3]), peak / stream,
            decodePeak >= 0 ? QByteArray::number(decodePeak / stream, 'f', 2).constData() : "-", ms(c[0]),
            ms(c[1]), streamedPeak / stream, ms(d[0]), ms(d[1]), ms(d[1]) / ms(v[3]), ms(d[1]) / ms(v[12]),
            ms(d[1]) / ms(v0[3]), ms(d[5]), ms(d[4]), d[2].toDouble() / stream, v[8].constData(),
            v[9].constData(), v[10].constData());
        if (previous > 0)
            std::printf("  (b) x%.1f", ms(v[5]) / previous);
        std::printf("\n");
        std::fflush(stdout);
        previous = ms(v[5]);
    }
    std::printf(
        "(a) inflate (zlib) + unscramble the whole answer; (a') the same with the console's inflater (%s),\n"
        "streaming; (a0) (a) with glibc's default allocator settings (every other column runs with the\n"
        "console's: one arena, transparent huge pages); (b) read its fields and decode them into the\n"
        "containers;\n"
        "(c) inflate, unscramble and decode piece by piece; (d) the console's path: the answer line from a\n"
        "server process over loopback, read by the session, unpacked and decoded on its intake threads and\n"
        "adopted (processor time of all threads / wall time); d/a, d/a' and d/a0 divide its wall time by "
        "the\n"
        "floors' processor time; stall = the longest the event loop went without turning from the request\n"
        "until the data was adopted (a 1 ms timer watches it): the processor time the thread spent in it\n"
        "/ the wall time;\n"
        "fastest of %d processes, processor/wall time;\n"
        "b/a and the growth of (b) use processor time; peak = peak resident memory above the run's start\n"
        "(the answer until it is unpacked, the stream and the records); (b)adds = the peak (b) adds to\n"
        "the stream it is given; S = decoded stream size.\n",
        rm::TInflater::backend(), Repeats);
    return 0;
}
