/*
 * Checks rm::TInflater against zlib's own one-shot inflate. Test data is compressed with compress2
 * and decompressed once by zlib as the reference. It is then fed to TInflater in pieces of several
 * sizes, and both the output bytes and the accept-or-refuse verdict must agree. Damaged streams
 * come from header edits, hand-built hex streams and seeded random mutations, and a last test
 * checks TInflater's output limit. Every generator is seeded, so each run sees the same bytes.
 */
#include "Inflater.h"

#include <QRandomGenerator>
#include <QTest>

#include <zlib.h>

namespace {

QByteArray deflated(QByteArrayView data, int level)
{
    // compressBound gives the worst-case deflated size, so the buffer fits any level. compress2
    // writes the real length back into size, and the resize trims the slack.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.data()),
        static_cast<uLong>(data.size()), level);
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// zlib itself, the whole input at once: the stream must end exactly where the input does.
bool referenceInflate(QByteArrayView data, QByteArray &out)
{
    z_stream zip {};
    inflateInit(&zip);
    // Output room is 4 MiB, the same figure the TInflater in pieceInflate gets as its limit. Every
    // input here decompresses to less than that.
    out = QByteArray(4 * 1024 * 1024, Qt::Uninitialized);
    zip.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    zip.avail_in = static_cast<uInt>(data.size());
    zip.next_out = reinterpret_cast<Bytef *>(out.data());
    zip.avail_out = static_cast<uInt>(out.size());
    // A single call with all input and the whole output buffer. Anything but Z_STREAM_END counts
    // as a refusal.
    const int rc = inflate(&zip, Z_FINISH);
    out.resize(out.size() - zip.avail_out);
    // Requiring avail_in == 0 makes bytes left after the stream's end a refusal, as the
    // trailing-byte rows need.
    const bool ok = rc == Z_STREAM_END && zip.avail_in == 0;
    inflateEnd(&zip);
    return ok;
}

bool pieceInflate(QByteArrayView data, qsizetype pieceSize, QByteArray &out, QString *error = nullptr)
{
    rm::TInflater inflater(4 * 1024 * 1024);
    out.clear();
    // Appends each decompressed piece to out and always returns true.
    const rm::TInflater::TSink sink = [&out](char *piece, qsizetype size) {
        out.append(piece, size);
        return true;
    };
    // Slices the stream into pieces of pieceSize with a shorter last one; 10 bytes at piece 4 go
    // in as 4, 4, 2. Feed's own result is not checked here: the verdict comes from finish() and
    // Error(). Empty data skips the loop, so finish alone decides.
    for (qsizetype at = 0; at < data.size(); at += pieceSize)
        inflater.Feed(data.sliced(at, std::min(pieceSize, data.size() - at)), sink);
    const bool ok = inflater.finish();
    if (error)
        *error = inflater.Error();
    return ok;
}

// 20000 tab-separated lines from a fixed seed, so every call returns the same text. The text is
// repetitive enough to compress at every level.
QByteArray records()
{
    QByteArray text;
    QRandomGenerator random(7300);
    for (int i = 0; i < 20000; ++i)
        text += "ID" + QByteArray::number(i) + "\tUNAME user " + QByteArray::number(random.bounded(100000))
            + "\tRVALUE " + QByteArray::number(8700 + random.bounded(2100)) + '\n';
    return text;
}

// Seeded random bytes that deflate cannot shrink.
QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(18);
    for (char &c : bytes)
        c = static_cast<char>(random.bounded(256));
    return bytes;
}

} // namespace

// The inflater this build uses (ISA-L where it was found) against zlib: the same bytes for every
// stream, the same streams refused, whatever pieces the stream comes in.
class TestInflate : public QObject
{
    Q_OBJECT
private slots:
    void sameBytes_data();
    void sameBytes();
    void sameRefusals_data();
    void sameRefusals();
    void sameVerdictOnMutations();
    void bound();
};

// Rows cover empty input, one byte, levels from stored (0) to 9, incompressible noise and a long
// single-letter run.
void TestInflate::sameBytes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("level");
    QTest::newRow("nothing") << QByteArray() << 6;
    QTest::newRow("one byte") << QByteArray("a") << 6;
    QTest::newRow("records, level 1") << records() << 1;
    QTest::newRow("records, level 6") << records() << 6;
    QTest::newRow("records, level 9") << records() << 9;
    QTest::newRow("records, stored") << records() << 0;
    QTest::newRow("noise") << noise(300000) << 6;
    QTest::newRow("one letter") << QByteArray(1000000, 'q') << 9;
}

void TestInflate::sameBytes()
{
    QFETCH(QByteArray, data);
    QFETCH(int, level);
    const QByteArray packed = deflated(data, level);
    QByteArray reference;
    QVERIFY(referenceInflate(packed, reference));
    QCOMPARE(reference, data);
    // Pieces of one byte, of 5 bytes, of a page, and the whole stream in one Feed (size + 1 makes
    // the only slice the entire stream).
    for (qsizetype piece : { qsizetype(1), qsizetype(5), qsizetype(4096), packed.size() + 1 }) {
        // Byte-by-byte feeding is only tried on packed streams of at most 20000 bytes.
        if (piece == 1 && packed.size() > 20000)
            continue;
        QByteArray out;
        QString error;
        QVERIFY2(pieceInflate(packed, piece, out, &error), qPrintable(error));
        QVERIFY(out == data);
    }
}

void TestInflate::sameRefusals_data()
{
    QTest::addColumn<QByteArray>("data");
    // Every damaged row starts from this level-6 stream. withHeader overwrites its two zlib header
    // bytes and leaves the body as it is.
    const QByteArray good = deflated(records(), 6);
    auto withHeader = [&good](quint8 cmf, quint8 flg) {
        QByteArray bytes = good;
        bytes[0] = static_cast<char>(cmf);
        bytes[1] = static_cast<char>(flg);
        return bytes;
    };
    QTest::newRow("good") << good;
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header only") << good.left(2);
    QTest::newRow("cut in the middle") << good.left(good.size() / 2);
    QTest::newRow("cut inside the checksum") << good.chopped(2);
    QTest::newRow("trailing bytes") << good + "xx";
    QTest::newRow("trailing byte") << good + "x";
    QByteArray sum = good;
    sum[sum.size() - 1] = static_cast<char>(sum[sum.size() - 1] ^ 1);
    QTest::newRow("bad checksum") << sum;
    QTest::newRow("not deflate") << withHeader(0x79, 0x9c - 0x1d);
    QTest::newRow("window too large") << withHeader(0x88, 0x1c);
    QTest::newRow("check bits wrong") << withHeader(0x78, 0x9d);
    QTest::newRow("preset dictionary") << withHeader(0x78, 0xbb);
    QTest::newRow("small window") << withHeader(0x28, 0xee); // valid check bits, 1 KiB window
    QTest::newRow("reserved block type") << QByteArray::fromHex("789c07000000000000");
    QTest::newRow("distance before the start") << QByteArray::fromHex("789c4b04000000000001");
    QTest::newRow("garbage") << QByteArray("not zlib at all");
}

void TestInflate::sameRefusals()
{
    QFETCH(QByteArray, data);
    QByteArray reference;
    // zlib's verdict is the expectation, whatever the row's name says. TInflater must refuse
    // exactly what zlib refuses and, on success, give zlib's bytes.
    const bool expected = referenceInflate(data, reference);
    for (qsizetype piece : { qsizetype(3), qsizetype(4096), data.size() + 1 }) {
        QByteArray out;
        QString error;
        QCOMPARE(pieceInflate(data, piece, out, &error), expected);
        // An error text must be set on every refusal and left empty on every success.
        QCOMPARE(error.isEmpty(), expected);
        if (expected)
            QVERIFY(out == reference);
    }
}

// Random damage to a real stream: flipped bytes, cuts and splices. Each verdict and each output
// must be zlib's.
void TestInflate::sameVerdictOnMutations()
{
    // The first 200000 characters of records keep each of the 800 rounds short.
    const QByteArray good = deflated(records().left(200000), 6);
    QRandomGenerator random(2306);
    int refused = 0;
    for (int round = 0; round < 800; ++round) {
        QByteArray bad = good;
        // One to three changes per round: a bit flip at at, a cut right after at, or a random byte
        // inserted before it. Later changes apply to the already damaged copy, so at is drawn from
        // its current size.
        const int changes = 1 + random.bounded(3);
        for (int c = 0; c < changes; ++c) {
            const qsizetype at = random.bounded(bad.size());
            switch (random.bounded(3)) {
            case 0:
                bad[at] = static_cast<char>(bad[at] ^ (1 << random.bounded(8)));
                break;
            case 1:
                bad.truncate(at + 1);
                break;
            default:
                bad.insert(at, static_cast<char>(random.bounded(256)));
                break;
            }
        }
        QByteArray reference;
        const bool expected = referenceInflate(bad, reference);
        QByteArray out;
        // A random piece size from 1 to 5000 mixes chunking with the damage.
        const bool ok = pieceInflate(bad, 1 + random.bounded(5000), out);
        if (ok != expected || (ok && out != reference))
            QFAIL(qPrintable(QStringLiteral("round %1: zlib %2, %3 %4")
                                 .arg(round)
                                 .arg(expected)
                                 .arg(QString::fromLatin1(rm::TInflater::backend()))
                                 .arg(ok)));
        refused += ok ? 0 : 1;
    }
    // More than 500 of 800 rounds must be refusals, so the damage reaches the decoder instead of
    // staying harmless.
    QVERIFY(refused > 500);
}

void TestInflate::bound()
{
    // 100001 identical bytes: one more than the first inflater's limit and exactly the second's.
    const QByteArray packed = deflated(QByteArray(100001, 'z'), 6);
    rm::TInflater over(100000);
    const rm::TInflater::TSink sink = [](char *, qsizetype) { return true; };
    // Feed itself fails once output would pass the limit, and Error reports it with the word
    // "exceeds".
    QVERIFY(!over.Feed(packed, sink));
    QVERIFY(over.Error().contains(QLatin1String("exceeds")));
    rm::TInflater exact(100001);
    QVERIFY(exact.Feed(packed, sink) && exact.finish());
    // totalOut counts every byte produced, so it equals the limit when the stream exactly fills
    // it.
    QCOMPARE(exact.totalOut(), qsizetype(100001));
}

QTEST_GUILESS_MAIN(TestInflate)
#include "tst_inflate.moc"
