/*
 * Tests for TPARM7300, which splits a byte stream into frames and builds frames for sending. A
 * frame is a length byte from 1 to 255 followed by that many payload bytes; zero bytes between
 * frames are skipped, and a partial frame is kept across Feed calls until Reset. Feed reports all
 * frames it completes in one callback, each with Flag 0 and a time stamp. Step only queues frames,
 * which the next Feed delivers, and without a callback frames are dropped. Encode and EncodeText
 * build the same framing and refuse empty or overlong payloads.
 */
#include "DateTimeDouble.h"
#include "ProtocolAutomata.h"

#include <QTest>

namespace {

// Lets frames be written as a length byte plus payload in hex.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Records every callback with the frames it brought.
struct FrameSink
{
    QList<TChangeArray> calls;
    QList<int> counts;
    // Keeps each callback's array and count, so a test can check that the count matches the array
    // size.
    void onFrames(const TChangeArray &frames, int count)
    {
        calls.append(frames);
        counts.append(count);
    }
};

} // namespace

class TestPARM7300 : public QObject
{
    Q_OBJECT

private slots:
    void identity();
    void feeding_data();
    void feeding();
    void frameSurvivesAcrossFeeds();
    void resetMidFrame();
    void encode_data();
    void encode();
    void encodeText();
    void frameTime();
    void stepWaitsForFeed();
    void noCallbackDropsFrames();
    void callbackReplacedOnlyWhenDifferent();
};

void TestPARM7300::identity()
{
    TPARM7300 automaton;
    QCOMPARE(automaton.GetName(), QStringLiteral("PA_RM7300"));
    QCOMPARE(automaton.GetVersion(), 514);
}

void TestPARM7300::feeding_data()
{
    QTest::addColumn<QByteArray>("input");
    // With 0 the input goes in one Feed; otherwise it goes in slices of that many bytes.
    QTest::addColumn<int>("chunk"); // 0 = all in one call
    QTest::addColumn<QList<QByteArray>>("frames");
    // Frames completed in one Feed share a callback: two frames fed whole give {2}, and the same
    // bytes fed one at a time give {1, 1}.
    QTest::addColumn<QList<int>>("perCall"); // frames per callback

    const QList<QByteArray> abc { hex("414243") };
    QTest::newRow("one call") << hex("03414243") << 0 << abc << QList<int> { 1 };
    QTest::newRow("byte by byte") << hex("03414243") << 1 << abc << QList<int> { 1 };
    QTest::newRow("chunks of 3") << hex("03414243") << 3 << abc << QList<int> { 1 };
    QTest::newRow("two frames one call")
        << hex("0201020109") << 0 << QList<QByteArray> { hex("0102"), hex("09") } << QList<int> { 2 };
    QTest::newRow("two frames byte by byte")
        << hex("0201020109") << 1 << QList<QByteArray> { hex("0102"), hex("09") } << QList<int> { 1, 1 };
    QTest::newRow("zero byte skipped") << hex("00") << 0 << QList<QByteArray> {} << QList<int> {};
    QTest::newRow("zero before frame")
        << hex("0000020a0b") << 0 << QList<QByteArray> { hex("0a0b") } << QList<int> { 1 };
    // Once a length byte is read, zero bytes count as payload.
    QTest::newRow("zero inside payload is data")
        << hex("020000") << 0 << QList<QByteArray> { hex("0000") } << QList<int> { 1 };
    // Announces five bytes but gives three, so nothing is reported.
    QTest::newRow("incomplete frame") << hex("05010203") << 0 << QList<QByteArray> {} << QList<int> {};
    // A 0xff length byte followed by 255 bytes is the largest frame; in chunks of seven it takes
    // 37 Feed calls.
    QByteArray longest(1, char(0xff));
    longest.append(QByteArray(255, 'x'));
    QTest::newRow("255-byte payload in chunks of 7")
        << longest << 7 << QList<QByteArray> { QByteArray(255, 'x') } << QList<int> { 1 };
}

void TestPARM7300::feeding()
{
    QFETCH(QByteArray, input);
    QFETCH(int, chunk);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QList<int>, perCall);

    TPARM7300 automaton;
    FrameSink sink;
    automaton.SetOnFrames(TOnFramesEvent(&sink, &FrameSink::onFrames));
    // With chunk 0 the step is the whole size, so the loop runs once; otherwise the last slice is
    // clamped, e.g. four bytes in chunks of three feed 3 and then 1.
    const int step = chunk == 0 ? int(input.size()) : chunk;
    for (int i = 0; i < input.size(); i += step)
        automaton.Feed(QByteArrayView(input).sliced(i, std::min<qsizetype>(step, input.size() - i)));

    QList<QByteArray> got;
    QList<int> counts;
    for (int c = 0; c < sink.calls.size(); ++c) {
        QCOMPARE(sink.counts[c], sink.calls[c].size());
        counts.append(sink.counts[c]);
        for (const TChange &change : sink.calls[c]) {
            QCOMPARE(change.Flag, 0u);
            got.append(change.Data);
        }
    }
    QCOMPARE(got, frames);
    QCOMPARE(counts, perCall);
}

void TestPARM7300::frameSurvivesAcrossFeeds()
{
    TPARM7300 automaton;
    FrameSink sink;
    automaton.SetOnFrames(TOnFramesEvent(&sink, &FrameSink::onFrames));
    // The frame is split across two Feed calls; inFrame stays true until its last byte arrives.
    automaton.Feed(hex("0341"));
    QVERIFY(automaton.inFrame());
    QVERIFY(sink.calls.isEmpty());
    automaton.Feed(hex("4243"));
    QCOMPARE(sink.calls.size(), 1);
    QCOMPARE(sink.calls[0][0].Data, hex("414243"));
    QVERIFY(!automaton.inFrame());
}

void TestPARM7300::resetMidFrame()
{
    TPARM7300 automaton;
    FrameSink sink;
    automaton.SetOnFrames(TOnFramesEvent(&sink, &FrameSink::onFrames));
    automaton.Feed(hex("054142"));
    automaton.Reset();
    QVERIFY(!automaton.inFrame());
    // Without the reset these bytes would finish the cut-off frame.
    automaton.Feed(hex("02434401"));
    // The trailing "01" opens a new frame, so the automaton is in a frame again.
    QVERIFY(automaton.inFrame());
    QCOMPARE(sink.calls.size(), 1);
    QCOMPARE(sink.calls[0].size(), 1);
    QCOMPARE(sink.calls[0][0].Data, hex("4344"));
}

void TestPARM7300::encode_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("frame");

    // The length byte comes first; 255 bytes is the longest payload accepted, and empty or
    // 256-byte payloads are refused.
    QTest::newRow("keep-alive code") << hex("0c") << true << hex("010c");
    QTest::newRow("three bytes") << hex("020304") << true << hex("03020304");
    QByteArray longest(255, 'y');
    QTest::newRow("255 bytes") << longest << true << QByteArray(1, char(0xff)) + longest;
    QTest::newRow("empty") << QByteArray() << false << QByteArray();
    QTest::newRow("256 bytes") << QByteArray(256, 'z') << false << QByteArray();
}

void TestPARM7300::encode()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, ok);
    QFETCH(QByteArray, frame);
    TPARM7300 automaton;
    // Prefilled so the test shows Encode replaces the output on success and clears it on refusal
    // rather than appending.
    QByteArray out("stale");
    QCOMPARE(automaton.Encode(payload, out), ok);
    QCOMPARE(out, frame);
}

void TestPARM7300::encodeText()
{
    TPARM7300 automaton;
    QByteArray out;
    QVERIFY(automaton.EncodeText(QStringLiteral("St\u00e4"), out));
    // Three characters encode to three bytes, hence the 03 prefix.
    QCOMPARE(out, hex("035374e4")); // windows-1252
}

void TestPARM7300::frameTime()
{
    TPARM7300 automaton;
    FrameSink sink;
    automaton.SetOnFrames(TOnFramesEvent(&sink, &FrameSink::onFrames));
    // The time stamp must fall between readings taken just before and just after Feed.
    const double before = rm::nowAsDouble();
    automaton.Feed(hex("0101"));
    const double after = rm::nowAsDouble();
    QCOMPARE(sink.calls.size(), 1);
    QVERIFY(sink.calls[0][0].Time >= before);
    QVERIFY(sink.calls[0][0].Time <= after);
}

void TestPARM7300::stepWaitsForFeed()
{
    TPARM7300 automaton;
    FrameSink sink;
    automaton.SetOnFrames(TOnFramesEvent(&sink, &FrameSink::onFrames));
    for (char c : hex("020a0b"))
        automaton.Step(quint8(c));
    // Three Steps complete one frame, which waits in pending and is not reported.
    QCOMPARE(automaton.pending().size(), 1);
    QVERIFY(sink.calls.isEmpty());
    automaton.Feed(hex("010c"));
    // The queued frame and the new frame 0c arrive together in one callback of two.
    QCOMPARE(sink.counts, QList<int> { 2 });
    QVERIFY(automaton.pending().isEmpty());
}

void TestPARM7300::noCallbackDropsFrames()
{
    TPARM7300 automaton;
    // Without a callback, the completed frame is discarded rather than queued.
    automaton.Feed(hex("0101"));
    QVERIFY(automaton.pending().isEmpty());
    FrameSink sink;
    automaton.SetOnFrames(TOnFramesEvent(&sink, &FrameSink::onFrames));
    automaton.Feed(hex("0102"));
    QCOMPARE(sink.calls.size(), 1);
    QCOMPARE(sink.calls[0].size(), 1); // the earlier frame did not linger
}

void TestPARM7300::callbackReplacedOnlyWhenDifferent()
{
    TPARM7300 automaton;
    FrameSink first;
    FrameSink second;
    automaton.SetOnFrames(TOnFramesEvent(&first, &FrameSink::onFrames));
    // Setting the same callback twice does not double its deliveries: first sees one call.
    automaton.SetOnFrames(TOnFramesEvent(&first, &FrameSink::onFrames));
    automaton.Feed(hex("0101"));
    QCOMPARE(first.calls.size(), 1);
    // A different callback replaces the first, which then receives nothing more.
    automaton.SetOnFrames(TOnFramesEvent(&second, &FrameSink::onFrames));
    automaton.Feed(hex("0101"));
    QCOMPARE(first.calls.size(), 1);
    QCOMPARE(second.calls.size(), 1);
}

QTEST_GUILESS_MAIN(TestPARM7300)
#include "tst_parm7300.moc"
