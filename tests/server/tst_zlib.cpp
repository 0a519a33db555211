/*
 * Qt Test cases for rm::zlibCompress and rm::zlibInflate. Data-driven round trips cover empty,
 * short, random and highly repetitive inputs. A fixed stream must inflate to a known value, and a
 * table of malformed streams must be refused without touching the output. The output size limit is
 * checked on both sides of its boundary.
 */
#include "Zlib.h"

#include <QRandomGenerator>
#include <QTest>

class TestZlib : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void knownStream();
    void refusesBadInput_data();
    void refusesBadInput();
    void limit();
};

void TestZlib::roundTrip_data()
{
    QTest::addColumn<QByteArray>("data");
    // The generator uses a fixed seed, so a failing row reproduces. 200000 bytes of uniform noise
    // barely compress. The 3000000-byte row of one letter compresses heavily, so its inflated
    // output is many times the packed size.
    QByteArray random(200000, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (char &c : random)
        c = static_cast<char>(gen.bounded(256));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("UNAME user");
    QTest::newRow("random") << random;
    QTest::newRow("repetitive") << QByteArray(3000000, 'x');
}

void TestZlib::roundTrip()
{
    QFETCH(QByteArray, data);
    const QByteArray packed = rm::zlibCompress(data);
    // An RFC 1950 header at the default level, no length prefix of Qt's own.
    QCOMPARE(packed.left(2).toHex(), QByteArray("789c"));
    // out starts non-empty, so the final comparison proves that inflate replaces the buffer rather
    // than appending to it.
    QByteArray out = "stale";
    QString error;
    // The limit 1 << 30 (1073741824 bytes) is far above the largest row, so only a decode error
    // can fail here.
    QVERIFY2(rm::zlibInflate(packed, out, 1 << 30, &error), qPrintable(error));
    QCOMPARE(out, data);
}

void TestZlib::knownStream()
{
    // "a" stored in a fixed-Huffman block, as zlib writes it.
    QByteArray out;
    QVERIFY(rm::zlibInflate(QByteArray::fromHex("789c4b040000620062"), out, 100));
    QCOMPARE(out, QByteArray("a"));
}

void TestZlib::refusesBadInput_data()
{
    QTest::addColumn<QByteArray>("data");
    const QByteArray good = rm::zlibCompress(QByteArray(1000, 'q'));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("garbage") << QByteArray("not zlib at all");
    // Dropping the last 3 bytes cuts into the 4-byte Adler-32 trailer that RFC 1950 puts at the
    // end of the stream.
    QTest::newRow("cut short") << good.left(good.size() - 3);
    QTest::newRow("trailing bytes") << good + "xx";
    QByteArray flipped = good;
    // XOR with 0x55 changes the final trailer byte, so the data still decodes but the checksum no
    // longer matches.
    flipped[good.size() - 1] = static_cast<char>(flipped[good.size() - 1] ^ 0x55);
    QTest::newRow("bad checksum") << flipped;
    QTest::newRow("header only") << QByteArray::fromHex("789c");
}

void TestZlib::refusesBadInput()
{
    QFETCH(QByteArray, data);
    // A refused stream must leave out exactly as it was, which the preset text checks.
    QByteArray out = "untouched";
    QString error;
    QVERIFY(!rm::zlibInflate(data, out, 1 << 20, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(out, QByteArray("untouched"));
}

void TestZlib::limit()
{
    // With 100001 bytes, a limit of 100000 is one byte short and must fail with "exceeds". A limit
    // equal to the size must succeed, so the limit is inclusive.
    const QByteArray packed = rm::zlibCompress(QByteArray(100001, 'z'));
    QByteArray out;
    QString error;
    QVERIFY(!rm::zlibInflate(packed, out, 100000, &error));
    QVERIFY(error.contains(QLatin1String("exceeds")));
    QVERIFY(rm::zlibInflate(packed, out, 100001, &error));
    QCOMPARE(out.size(), 100001);
}

QTEST_GUILESS_MAIN(TestZlib)
#include "tst_zlib.moc"
