#include "../admin/AdminDump.h"
#include "FetchAll.h"
#include "FetchIntake.h"
#include "RecordStream.h"

#include <QDir>
#include <QTest>

#include <zlib.h>

#include <atomic>

namespace {

const QByteArray Key = "k3y";

// A stream of users and rules long enough to unpack into many more pieces than the intake keeps
// room for, so that the room is handed back and forth between its threads many times.
QByteArray sampleStream()
{
    QByteArray stream;
    for (int id = 1; id <= 40000; ++id) {
        WriteIntField(stream, "ID", id);
        WriteField(stream, "UNAME", QByteArrayView("User " + QByteArray::number(id)));
        WriteField(stream, "UEMAIL",
            QByteArrayView("user" + QByteArray::number(id * 7919 % 100003) + "@example.com"));
        WriteDateTimeField(stream, "UDTLASTCON", 45000.5 + id);
    }
    for (int id = 1; id <= 40000; ++id) {
        WriteIntField(stream, "RID", id);
        WriteIntField(stream, "RUID", 1 + id % 40000);
        WriteIntField(stream, "RGID", 0);
        WriteField(stream, "RVALUE", QByteArrayView(QByteArray::number(8700 + id * 31 % 2100)));
        WriteIntField(stream, "RTYPE", id % 8);
        WriteDateTimeField(stream, "RDTMOD", 45000.25 + id);
    }
    return stream;
}

QByteArray compress(QByteArray stream)
{
    ScrambleStream(Key, stream);
    uLongf size = compressBound(static_cast<uLong>(stream.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
        reinterpret_cast<const Bytef *>(stream.constData()), static_cast<uLong>(stream.size()), 6);
    out.resize(static_cast<qsizetype>(size));
    return out;
}

bool sameResult(const TFetchResult &a, const TFetchResult &b)
{
    return a.Fields == b.Fields && a.Added == b.Added && a.Duplicates == b.Duplicates
        && a.Orphans == b.Orphans && a.Damaged == b.Damaged && a.Unclosed == b.Unclosed
        && a.CutShort == b.CutShort;
}

// Hands the data over in pieces of the given size and waits for the outcome.
TFetchIntake::TOutcome runIntake(
    QByteArrayView data, qsizetype pieceSize, std::atomic<int> *notified = nullptr)
{
    TFetchIntake intake(Key, 1 << 30, [notified] {
        if (notified)
            ++*notified;
    });
    for (qsizetype at = 0; at < data.size(); at += pieceSize)
        intake.push(data.sliced(at, std::min(pieceSize, data.size() - at)).toByteArray());
    intake.End();
    if (!QTest::qWaitFor([&] { return intake.Done(); }, 30000))
        return {};
    return intake.take();
}

// The threads of this process, as the system lists them.
qsizetype threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

class TestFetchIntake : public QObject
{
    Q_OBJECT
private slots:
    void piecesGiveTheSameContainers_data();
    void piecesGiveTheSameContainers();
    void faultyAnswerIsRefused_data();
    void faultyAnswerIsRefused();
    void roomIsReportedAfterAFault();
    void abandonedMidAnswer_data();
    void abandonedMidAnswer();
};

void TestFetchIntake::piecesGiveTheSameContainers_data()
{
    QTest::addColumn<qsizetype>("pieceSize");
    QTest::newRow("7 bytes") << qsizetype(7);
    QTest::newRow("4 KiB") << qsizetype(4096);
    QTest::newRow("one piece") << (qsizetype(1) << 30);
}

// The unpacked pieces pass from one thread to the other in order: any cut of the compressed data
// gives the containers and counts that one decode of the whole stream gives.
void TestFetchIntake::piecesGiveTheSameContainers()
{
    QFETCH(qsizetype, pieceSize);
    const QByteArray stream = sampleStream();
    TAdminData expected;
    const TFetchResult expectedResult = DecodeFetchAll(stream, expected);
    QVERIFY(stream.size() > 4 * TFetchIntake::UnpackedPieces * 256 * 1024 / 2);

    std::atomic<int> notified { 0 };
    TFetchIntake::TOutcome outcome = runIntake(compress(stream), pieceSize, &notified);
    QVERIFY2(outcome.Ok, qPrintable(outcome.Error));
    QVERIFY(outcome.Data);
    QVERIFY(sameResult(outcome.Result, expectedResult));
    QCOMPARE(outcome.Data->Users.Count(), 40000);
    QCOMPARE(dump(*outcome.Data), dump(expected));
    QVERIFY(notified >= 1);
}

void TestFetchIntake::faultyAnswerIsRefused_data()
{
    QTest::addColumn<QByteArray>("data");
    const QByteArray compressed = compress(sampleStream());
    QByteArray damaged = compressed;
    for (qsizetype i = damaged.size() / 2; i < damaged.size(); i += 101)
        damaged[i] = char(damaged[i] ^ 0x5A);
    QTest::newRow("damaged in the middle") << damaged;
    QTest::newRow("cut short") << compressed.first(compressed.size() * 3 / 4);
    QTest::newRow("bytes after the end") << compressed + "more";
    QTest::newRow("nothing") << QByteArray();
}

// A fault found while unpacking ends both stages with the inflater's reason, and no containers
// are handed out, however the data is cut into pieces.
void TestFetchIntake::faultyAnswerIsRefused()
{
    QFETCH(QByteArray, data);
    TAdminData into;
    QString expectedError;
    QVERIFY(!DecodeFetchAnswer(data, Key, into, nullptr, &expectedError));
    for (qsizetype pieceSize : { qsizetype(1000), qsizetype(1) << 30 }) {
        const TFetchIntake::TOutcome outcome = runIntake(data, pieceSize);
        QVERIFY(!outcome.Ok);
        QVERIFY(!outcome.Data);
        QCOMPARE(outcome.Error, expectedError);
    }
}

// The owner stops reading while the queue is full and waits to be told there is room: the
// compressed data is taken off the queue even after a fault stopped the unpacking.
void TestFetchIntake::roomIsReportedAfterAFault()
{
    std::atomic<int> notified { 0 };
    TFetchIntake intake(Key, 1 << 30, [&notified] { ++notified; });
    intake.push(QByteArray(TFetchIntake::MaxQueued + 1, 'x'));
    QTRY_VERIFY_WITH_TIMEOUT(intake.hasRoom() && notified >= 1, 30000);
    intake.push(QByteArray(1000, 'y'));
    intake.End();
    QTRY_VERIFY_WITH_TIMEOUT(intake.Done(), 30000);
    const TFetchIntake::TOutcome outcome = intake.take();
    QVERIFY(!outcome.Ok);
    QVERIFY(!outcome.Error.isEmpty());
    QVERIFY(notified >= 2);
}

void TestFetchIntake::abandonedMidAnswer_data()
{
    QTest::addColumn<int>("share"); // percent of the data handed over
    QTest::addColumn<bool>("ended");
    QTest::newRow("before any data") << 0 << false;
    QTest::newRow("a tenth") << 10 << false;
    QTest::newRow("all but the end") << 100 << false;
    QTest::newRow("all, the end given") << 100 << true;
}

// The connection closes in the middle of an answer: the intake is destroyed wherever its threads
// are (waiting for data, for room, or decoding) and waits for both: no thread is left running.
void TestFetchIntake::abandonedMidAnswer()
{
    QFETCH(int, share);
    QFETCH(bool, ended);
    const QByteArray compressed = compress(sampleStream());
    const qsizetype threads = threadCount();
    QVERIFY(threads > 0);
    {
        TFetchIntake intake(Key, 1 << 30, [] {});
        QCOMPARE(threadCount(), threads + 2);
        const qsizetype handed = compressed.size() * share / 100;
        for (qsizetype at = 0; at < handed; at += 4096)
            intake.push(compressed.sliced(at, std::min<qsizetype>(4096, handed - at)));
        if (ended)
            intake.End();
    }
    QCOMPARE(threadCount(), threads);
}

QTEST_GUILESS_MAIN(TestFetchIntake)
#include "tst_fetchintake.moc"
