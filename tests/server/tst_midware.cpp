/*
 * Checks the MidWare line format in both directions. Requests, answers and record buffers are
 * compared byte for byte with expected hex. Encoded record lists must decode back unchanged,
 * hand-written buffers in forms the encoder never writes must decode to the listed records, and
 * broken buffers must be refused with an error. The piecewise TBufferReader is held to whatever
 * decodeBuffer does with the same bytes. TLineReader is driven with every chunk size to show that
 * lines come out the same however the bytes arrive, and that its length limit, once hit, holds
 * until clear().
 */
#include "MidWare.h"

#include <QTest>

using namespace mw;

namespace {
// Removes the blanks before QByteArray::fromHex so that expected bytes can be written as
// space-separated pairs.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
} // namespace

class TestMidWare : public QObject
{
    Q_OBJECT
private slots:
    void encodeGolden_data();
    void encodeGolden();
    void decodeRoundTrip_data();
    void decodeRoundTrip();
    void decodeReadsLibraryForms_data();
    void decodeReadsLibraryForms();
    void decodeRefusesBrokenBuffers_data();
    void decodeRefusesBrokenBuffers();
    void readerTakesAnyPieces_data();
    void readerTakesAnyPieces();
    void splitAndStatus();
    void readerEveryChunking();
    void readerLimit();
};

// Each row pairs a line built by requestLine, answerLine or encodeBuffer with the exact bytes it
// must equal. The blob request reuses the plain request's record with one blob field added, so the
// two expected rows differ only by that field.
void TestMidWare::encodeGolden_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");

    // A record with one string field, shared by both request rows.
    const TRecord pw { TField { "pw", mwString } };
    QTest::newRow("request ADMING") << requestLine("ADMING", { pw })
                                    << hex("41 44 4D 49 4E 47 20 7F 12 14 70 77 12 14 14 0D 0A");
    TRecord withBlob = pw;
    withBlob.append(TField { hex("00 0D 0A 7C FF"), mwBlob });
    QTest::newRow("request with blob")
        << requestLine("ADMING", { withBlob })
        << hex("41 44 4D 49 4E 47 20 7F 12 14 70 77 12 7F 54 31 7F 4E 7F 43 7F 4C 7C FF 12 14 14 0D 0A");
    QTest::newRow("answer 200 with blob")
        << answerLine(200, { TRecord { TField { "ADMING", mwString }, TField { hex("78 9C 03"), mwBlob } } })
        << hex("32 30 30 20 7F 12 14 41 44 4D 49 4E 47 12 7F 54 31 78 9C 03 12 14 14 0D 0A");
    QTest::newRow("answer 401") << answerLine(
        401, { TRecord { TField { "FOO", mwString }, TField { "Unknown request", mwString } } })
                                << hex("34 30 31 20 7F 12 14 46 4F 4F 12 55 6E 6B 6E 6F 77 6E 20 72 65 71 75 "
                                       "65 73 74 12 14 14 0D 0A");
    // Even with no records the answer keeps its status, framing bytes and line end.
    QTest::newRow("empty buffer") << answerLine(200, {}) << hex("32 30 30 20 7F 12 14 14 14 0D 0A");
    QTest::newRow("escapes") << encodeBuffer({ TRecord { TField { hex("7F 12 14 0D 0A 00 41"), mwString } } })
                             << hex("7F 12 14 7F 7F 7F 46 7F 52 7F 43 7F 4C 7F 4E 41 12 14 14");
    // The second record ends in an empty field, so its expected bytes fix how an empty field is
    // framed.
    QTest::newRow("two records") << encodeBuffer(
        { TRecord { TField { "A" }, TField { "B" } }, TRecord { TField { "C" }, TField { "" } } })
                                 << hex("7F 12 14 41 12 42 12 14 43 12 12 14 14");
}

void TestMidWare::encodeGolden()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    // Comparing hex texts rather than raw arrays makes a failure print readable byte listings.
    QCOMPARE(line.toHex(' '), expected.toHex(' '));
}

void TestMidWare::decodeRoundTrip_data()
{
    // All 256 byte values must survive encodeBuffer followed by decodeBuffer, for both string and
    // blob fields.
    QTest::addColumn<TRecords>("records");
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    QTest::newRow("every byte, string") << TRecords { TRecord { TField { all, mwString } } };
    QTest::newRow("every byte, blob") << TRecords { TRecord { TField { "pw" }, TField { all, mwBlob } } };
    // An empty blob must come back as an empty blob field, not vanish or turn into a string.
    QTest::newRow("empty blob") << TRecords { TRecord { TField { "x" }, TField { {}, mwBlob } } };
    QTest::newRow("three records") << TRecords { TRecord { TField { "a" } },
        TRecord { TField { "b" }, TField { "c" } }, TRecord { TField { "d" } } };
}

void TestMidWare::decodeRoundTrip()
{
    QFETCH(TRecords, records);
    TRecords decoded;
    QString error;
    QVERIFY2(decodeBuffer(encodeBuffer(records), decoded, &error), qPrintable(error));
    // The comparison covers each field's type as well as its bytes, because the rows build fields
    // with explicit types.
    QCOMPARE(decoded, records);
}

void TestMidWare::decodeReadsLibraryForms_data()
{
    // These buffers are written by hand. They are forms the decoder accepts although encodeBuffer
    // does not produce them.
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<TRecords>("expected");
    QTest::newRow("empty") << hex("7F 12 14 14 14") << TRecords {};
    // The metadata part becomes a record holding one empty field, and the real record follows it.
    QTest::newRow("session id metadata record")
        << hex("7F 12 14 7F 49 61 62 63 7F 69 14 70 77 12 14 14")
        << TRecords { TRecord { TField {} }, TRecord { TField { "pw" } } };
    // A field marked with type S decodes as an ordinary string, equal to a default TField.
    QTest::newRow("type S is a string")
        << hex("7F 12 14 7F 54 53 61 12 14 14") << TRecords { TRecord { TField { "a" } } };
    // The last field of a record may end at the record mark without a field separator of its own.
    QTest::newRow("last field without terminator")
        << hex("7F 12 14 61 12 62 14 14") << TRecords { TRecord { TField { "a" }, TField { "b" } } };
    // This buffer uses different separator bytes throughout yet yields the same two fields, so the
    // decoder cannot have the separators hard-wired.
    QTest::newRow("other separators")
        << hex("1B 01 02 61 01 62 01 02 02") << TRecords { TRecord { TField { "a" }, TField { "b" } } };
}

void TestMidWare::decodeReadsLibraryForms()
{
    QFETCH(QByteArray, buffer);
    QFETCH(TRecords, expected);
    TRecords decoded;
    QString error;
    QVERIFY2(decodeBuffer(buffer, decoded, &error), qPrintable(error));
    QCOMPARE(decoded, expected);
}

// The faults a record buffer can have; both the whole and the piecewise reader are tried on them.
static void addBrokenBufferRows()
{
    // The caller must already have added the "buffer" column; both data functions below do so
    // first.
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("two bytes") << hex("7F 12");
    QTest::newRow("no end mark") << hex("7F 12 14 61 12 14");
    QTest::newRow("cut inside record") << hex("7F 12 14 61 12 62 12");
    QTest::newRow("escape at end") << hex("7F 12 14 61 62 7F");
    QTest::newRow("invalid escape") << hex("7F 12 14 61 7F 01 12 14 14");
    // Buffers cut off after a type marker, or with metadata left open, must be refused rather than
    // giving partial records.
    QTest::newRow("type marker cut") << hex("7F 12 14 61 12 7F 54");
    QTest::newRow("open metadata") << hex("7F 12 14 7F 49 61 62 14 14");
}

void TestMidWare::decodeRefusesBrokenBuffers_data()
{
    QTest::addColumn<QByteArray>("buffer");
    addBrokenBufferRows();
}

void TestMidWare::decodeRefusesBrokenBuffers()
{
    QFETCH(QByteArray, buffer);
    // Starting with a stale record proves that a failed decode empties the output instead of
    // leaving old contents.
    TRecords decoded { TRecord { TField { "stale" } } };
    QString error;
    QVERIFY(!decodeBuffer(buffer, decoded, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(decoded.isEmpty());
}

void TestMidWare::readerTakesAnyPieces_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    QTest::newRow("every byte, twice")
        << encodeBuffer({ TRecord { TField { "pw" }, TField { all + all, mwBlob } } });
    QTest::newRow("three records") << encodeBuffer({ TRecord { TField { "a" } },
        TRecord { TField { "b" }, TField { "c" } }, TRecord { TField { "d" } } });
    // The rows below take their expected outcome from decodeBuffer itself, so a row need not state
    // whether it succeeds.
    QTest::newRow("five bytes hold nothing") << hex("7F 12 14 61 62");
    QTest::newRow("metadata") << hex("7F 12 14 7F 49 61 7F 12 7F 69 14 70 7F 4A 78 7F 6A 77 12 14 14");
    QTest::newRow("type S") << hex("7F 12 14 7F 54 53 61 12 14 14");
    QTest::newRow("other separators") << hex("1B 01 02 61 01 62 01 02 02");
    // Bytes after the end mark must be handled by the piecewise reader exactly as the whole-buffer
    // decoder handles them.
    QTest::newRow("bytes after the end mark") << hex("7F 12 14 61 12 14 14 99 7F");
    addBrokenBufferRows();
}

// A buffer handed over one byte or a few bytes at a time reads as it does whole: the same records,
// or the same refusal. The rows are the forms and the faults above plus a long escaped field.
void TestMidWare::readerTakesAnyPieces()
{
    QFETCH(QByteArray, buffer);
    TRecords expected;
    QString expectedError;
    // decodeBuffer's result and error text are the reference; the reader must agree on both.
    const bool expectedOk = decodeBuffer(buffer, expected, &expectedError);
    // Rebuilds TRecords from the reader's callbacks. A field's bytes may arrive over several
    // fieldData calls and are appended, and fieldEnd sets the type once the field closes.
    class TCollect : public TBufferReader::TEvents
    {
    public:
        void fieldData(qsizetype record, qsizetype field, QByteArrayView bytes) override
        {
            at(record, field).data.append(bytes);
        }
        void fieldEnd(qsizetype record, qsizetype field, int type) override { at(record, field).type = type; }
        // Grows the lists on demand, so a callback for any record or field index finds a slot
        // ready.
        TField &at(qsizetype record, qsizetype field)
        {
            while (records.size() <= record)
                records.append(TRecord());
            while (records[record].size() <= field)
                records[record].append(TField());
            return records[record][field];
        }
        TRecords records;
    };
    // Piece sizes 1, 2, 3 and 7 cut multi-byte sequences at every offset inside them.
    for (qsizetype piece : { qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7) }) {
        TBufferReader reader;
        TCollect collect;
        bool ok = true;
        // Feeding stops at the first failure, and finish runs only if every piece was accepted, so
        // a failure in either step reaches the same check.
        for (qsizetype at = 0; ok && at < buffer.size(); at += piece)
            ok = reader.Feed(QByteArrayView(buffer).sliced(at, std::min(piece, buffer.size() - at)), collect);
        ok = ok && reader.finish(collect);
        QCOMPARE(ok, expectedOk);
        // The error text must match even on success, where the reader must report whatever
        // decodeBuffer left, here an empty text.
        QCOMPARE(reader.Error(), expectedError);
        // Records are compared only on success, since a failing reader may already have delivered
        // partial fields.
        if (ok)
            QCOMPARE(collect.records, expected);
    }
}

void TestMidWare::splitAndStatus()
{
    // The head ends at the first blank and the whole run of blanks is dropped: "200" followed by
    // three blanks gives head "200" and the rest as buffer.
    TLineParts parts = splitLine("200   \x7f\x12\x14\x14\x14");
    QCOMPARE(parts.head, QByteArray("200"));
    QCOMPARE(parts.buffer, QByteArray("\x7f\x12\x14\x14\x14"));
    // A line with no blank is all head, with an empty buffer.
    parts = splitLine("RM7300SRV5");
    QCOMPARE(parts.head, QByteArray("RM7300SRV5"));
    QVERIFY(parts.buffer.isEmpty());

    int status = 0;
    QVERIFY(parseStatus("200", status));
    QCOMPARE(status, 200);
    QVERIFY(parseStatus("-5", status));
    QCOMPARE(status, -5);
    // Only an optional minus followed by decimal digits that fit an int is accepted. A plus sign,
    // a leading blank, letter O, a hex prefix and any value past 2147483647 are all refused.
    for (const char *bad : { "", "-", "+200", " 200", "2OO", "0x10", "99999999999", "2147483648" })
        QVERIFY2(!parseStatus(QByteArray(bad), status), bad);
    QVERIFY(parseStatus("2147483647", status));

    // A datagram needs the caret as its first byte and at least two more bytes; a caret later in
    // the line does not count.
    QVERIFY(isDatagram("^ab"));
    QVERIFY(!isDatagram("^a"));
    QVERIFY(!isDatagram("200 ^abc"));
}

void TestMidWare::readerEveryChunking()
{
    const QByteArray first = hex("32 30 30 20 7F 12 14 41 44 4D 49 4E 47 12 7F 54 31 78 9C 03 12 14 14");
    const QByteArray datagram = QByteArray("^Note \x7f") + "hello";
    const QByteArray second = "201 \x7f\x12\x14"
                              "ADMINUE\x12\x14\x14";
    // The second answer ends in a bare LF, which is accepted.
    const QByteArray stream = first + "\r\n" + datagram + "\r\n" + second + "\n" + "20";

    // Every chunk size from 1 to the whole stream is tried, so each CR LF pair is split at every
    // possible point.
    for (qsizetype chunk = 1; chunk <= stream.size(); ++chunk) {
        TLineReader reader;
        QList<QByteArray> lines;
        for (qsizetype pos = 0; pos < stream.size(); pos += chunk) {
            reader.append(QByteArrayView(stream).sliced(pos, std::min(chunk, stream.size() - pos)));
            QByteArray line;
            // One append can complete several lines or none, so next is called until it stops
            // returning rsLine.
            while (reader.next(line) == TLineReader::rsLine)
                lines.append(line);
        }
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], first);
        QCOMPARE(lines[1], datagram);
        QVERIFY(isDatagram(lines[1]));
        QCOMPARE(lines[2], second);
        // The unfinished "20" is held back as two pending bytes instead of being returned as a
        // line.
        QCOMPARE(reader.pending(), 2);
    }
}

void TestMidWare::readerLimit()
{
    // With a limit of 10, a 10-byte line plus CR LF is accepted, but 11 bytes without a line end
    // are too long.
    TLineReader reader(10);
    reader.append("0123456789\r\n");
    QByteArray line;
    QCOMPARE(reader.next(line), TLineReader::rsLine);
    QCOMPARE(line, QByteArray("0123456789"));
    reader.append("0123456789A");
    QCOMPARE(reader.next(line), TLineReader::rsTooLong);
    // Once failed it stays failed: the line end can no longer be trusted.
    reader.append("\n200 x\r\n");
    QCOMPARE(reader.next(line), TLineReader::rsTooLong);
    // After clear() the reader takes lines again.
    reader.clear();
    reader.append("200 x\r\n");
    QCOMPARE(reader.next(line), TLineReader::rsLine);

    // A line of the largest length is taken however its bytes arrive, its CR before its LF too.
    const QByteArray longest = "0123456789\r\n";
    for (qsizetype chunk = 1; chunk <= longest.size(); ++chunk) {
        TLineReader chunked(10);
        QList<TLineReader::TResult> results;
        for (qsizetype pos = 0; pos < longest.size(); pos += chunk) {
            chunked.append(QByteArrayView(longest).sliced(pos, std::min(chunk, longest.size() - pos)));
            // next is called after every append, so results from partial pieces are collected too.
            // None of them may be rsTooLong, including the point where the CR has arrived but the
            // LF has not.
            results.append(chunked.next(line));
        }
        QCOMPARE(results.last(), TLineReader::rsLine);
        QCOMPARE(line, QByteArray("0123456789"));
        QVERIFY(!results.contains(TLineReader::rsTooLong));
    }
    // One byte more is too long, also when it is a second CR.
    TLineReader twoReturns(10);
    twoReturns.append("0123456789\r\r");
    // The second CR cannot be a line end, so the reader now holds 11 bytes of line, one over the
    // limit.
    QCOMPARE(twoReturns.next(line), TLineReader::rsTooLong);
}

QTEST_GUILESS_MAIN(TestMidWare)
#include "tst_midware.moc"
