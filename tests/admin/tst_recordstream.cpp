/*
 * Tests the record stream format and the record builders. Each field is a 16-bit little-endian
 * name length and data length followed by the name and data bytes, and ReadFields parses a stream
 * back into views of it. The tests pin the exact bytes that the user, device, group, rule,
 * membership and template builders produce. A name or data over 65535 bytes must be refused with
 * the stream left untouched. The tests also cover how texts meet the code page, the date and
 * device config encodings, and XOR scrambling with a repeating key. Expected bytes are built by
 * helpers that do not use the code under test.
 */
#include "CodePage.h"
#include "DeviceManager.h"
#include "GroupManager.h"
#include "RecordStream.h"
#include "RuleManager.h"
#include "UserManager.h"

#include <QTest>

#include <bit>

namespace {

// Builds one field by hand: name length low byte then high byte, the data length the same way,
// then name and data. Name "GX" with data "120" gives 02 00 03 00 followed by GX120.
QByteArray fieldBytes(const QByteArray &name, const QByteArray &data)
{
    QByteArray out;
    out.append(char(name.size() & 0xFF)).append(char(name.size() >> 8));
    out.append(char(data.size() & 0xFF)).append(char(data.size() >> 8));
    return out + name + data;
}

QByteArray dateBytes(double value)
{
    // The double's bit pattern in little-endian byte order, as a date field carries it.
    const quint64 bits = std::bit_cast<quint64>(value);
    QByteArray out;
    for (int i = 0; i < 8; ++i)
        out.append(char((bits >> (8 * i)) & 0xFF));
    return out;
}

QList<QByteArray> names(const QByteArray &stream)
{
    QList<QByteArray> out;
    for (const TDRecord &field : ReadFields(stream))
        out.append(field.Name.toByteArray());
    return out;
}

} // namespace

class TestRecordStream : public QObject
{
    Q_OBJECT

private slots:
    // cleanup runs after each test function, so a code page one test sets does not reach the next.
    void cleanup() { rm::setCodePage(rm::DefaultCodePage); }
    void fieldLayout_data();
    void fieldLayout();
    void readBackEveryCut();
    void dateTimeValue_data();
    void dateTimeValue();
    void newUserRecord();
    void deviceRecordBlock();
    void recordTexts_data();
    void recordTexts();
    void groupRecords();
    void ruleRecords();
    void membershipAndTemplate();
    void tooLongIsRefused_data();
    void tooLongIsRefused();
    void builderNeverTruncates();
    void scrambleTwoByteKey();
    void scrambleMatchesReference_data();
    void scrambleMatchesReference();
    void scrambleEmpty();
};

void TestRecordStream::fieldLayout_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("GX 120") << QByteArray("GX") << QByteArray("120")
                            << QByteArray::fromHex("0200030047583132 30");
    QTest::newRow("empty data") << QByteArray("UINFO") << QByteArray()
                                << QByteArray::fromHex("05000000 55494e464f");
    // 300 is 0x012c, so the data length goes out as 2c 01, low byte first.
    QTest::newRow("300 bytes") << QByteArray("N") << QByteArray(300, 'x')
                               << QByteArray::fromHex("01002c014e") + QByteArray(300, 'x');
}

void TestRecordStream::fieldLayout()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, expected);
    QByteArray stream;
    QVERIFY(WriteField(stream, name, QByteArrayView(data)));
    QCOMPARE(stream, expected);
    const TDRecordArray fields = ReadFields(stream);
    QCOMPARE(fields.size(), size_t(1));
    QCOMPARE(fields[0].Name, QByteArrayView(name));
    QCOMPARE(fields[0].Data.toByteArray(), data);
    QCOMPARE(fields[0].NameLength, quint16(name.size()));
    QCOMPARE(fields[0].DataLength, quint16(data.size()));
}

// Every prefix of a valid stream reads without going past its end: whole fields as written, the
// last one with the bytes that are there.
void TestRecordStream::readBackEveryCut()
{
    // Three kinds of field: an integer written as decimal text, a date as 8 raw bytes, and a
    // string.
    QByteArray stream;
    WriteIntField(stream, "GID", 42);
    WriteDateTimeField(stream, "GDTCR", 45000.5);
    WriteField(stream, "GNAME", QStringLiteral("North"));
    QCOMPARE(ReadFields(QByteArray()).size(), size_t(0));
    // Each cut ends inside some header, name or data. ReadFields must still return a field for
    // what the prefix holds.
    for (qsizetype cut = 1; cut <= stream.size(); ++cut) {
        const QByteArray part = stream.left(cut);
        const TDRecordArray fields = ReadFields(part);
        QVERIFY(!fields.empty());
        qsizetype total = 0;
        for (const TDRecord &f : fields) {
            QVERIFY(f.Name.size() <= f.NameLength);
            QVERIFY(f.Data.size() <= f.DataLength);
            // Views must point into the buffer itself, never past its end.
            QVERIFY(f.Name.isEmpty() || (f.Name.data() >= part.data() && f.Name.end() <= part.end()));
            QVERIFY(f.Data.isEmpty() || (f.Data.data() >= part.data() && f.Data.end() <= part.end()));
            // Each field accounts for its 4 header bytes, fewer if the cut falls in the header,
            // plus the name and data bytes present. The sum must equal the prefix length, so no
            // byte is lost or counted twice.
            total += std::min<qsizetype>(4, part.size() - total) + f.Name.size() + f.Data.size();
        }
        QCOMPARE(total, cut);
    }
    const TDRecordArray all = ReadFields(stream);
    QCOMPARE(all.size(), size_t(3));
    QCOMPARE(all[0].Data, QByteArrayView("42"));
    QCOMPARE(all[2].Data, QByteArrayView("North"));
}

void TestRecordStream::dateTimeValue_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("hasValue");
    QTest::addColumn<double>("value");
    // HasValue needs at least 8 data bytes, and only the first 8 are read. Shorter data leaves
    // Value at 0.
    QTest::newRow("8 bytes") << dateBytes(36526.25) << true << 36526.25;
    QTest::newRow("longer keeps the first 8") << dateBytes(-1.5) + "zz" << true << -1.5;
    QTest::newRow("7 bytes") << dateBytes(1.0).left(7) << false << 0.0;
    QTest::newRow("empty") << QByteArray() << false << 0.0;
}

void TestRecordStream::dateTimeValue()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, hasValue);
    QFETCH(double, value);
    const TDRecordArray fields = ReadFields(fieldBytes("UDTCR", data));
    QCOMPARE(fields.size(), size_t(1));
    QCOMPARE(fields[0].HasValue, hasValue);
    QCOMPARE(fields[0].Value, value);
}

void TestRecordStream::newUserRecord()
{
    TUser user;
    user.UID = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    user.Name = QStringLiteral("Ann");
    user.Info = QStringLiteral("line one\r\nline two");
    user.GSM = QStringLiteral("+3591");
    user.Email = QStringLiteral("a@b.c");
    user.Expire = 46000.75;
    user.Created = 1; // server-set fields never travel
    const TRecordStream record = UserRecord(user);
    QVERIFY(record.ok());
    // Fields go out in this fixed order, with the ID field carrying 0 here; Created is not among
    // them.
    const QByteArray expected = fieldBytes("ID", "0") + fieldBytes("UID", user.UID.toString().toLatin1())
        + fieldBytes("UNAME", "Ann") + fieldBytes("UINFO", "line one\r\nline two")
        + fieldBytes("UGSM", "+3591") + fieldBytes("UEMAIL", "a@b.c")
        + fieldBytes("UDTEXPIRE", dateBytes(46000.75));
    QCOMPARE(record.Stream, expected);
}

void TestRecordStream::recordTexts_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QString>("typed"); // a text as a dialog gives it, or null
    QTest::addColumn<QByteArray>("stored"); // else the bytes a fetch brought
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("typed, cyrillic") << QByteArray("windows-1251") << QString::fromUtf8("Приём")
                                     << QByteArray() << QByteArray("\xcf\xf0\xe8\xb8\xec");
    // Null: as the code page's conversion sends it (characters it lacks replaced).
    QTest::newRow("typed, outside the code page")
        << QByteArray("windows-1251") << QString::fromUtf8("Zoë 中") << QByteArray() << QByteArray();
    // Fetched bytes go out unchanged, even a byte the code page leaves undefined.
    QTest::newRow("fetched, undefined byte")
        << QByteArray("windows-1253") << QString() << QByteArray("a\xd2z") << QByteArray("a\xd2z");
    QTest::newRow("fetched, long with high bytes")
        << QByteArray("windows-1252") << QString() << QByteArray("\x81\x8d\x8f\x90\x9d").repeated(10)
        << QByteArray("\x81\x8d\x8f\x90\x9d").repeated(10);
}

// A record's texts go out in the code page as they are held: what a dialog typed is converted
// once, and what a fetch brought is written as it came.
void TestRecordStream::recordTexts()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QString, typed);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, expected);
    QVERIFY(rm::setCodePage(codePage));
    // For a null expected value the bytes come from toAnsi under the same code page, so the record
    // must hold exactly one conversion.
    if (expected.isNull())
        expected = rm::toAnsi(typed);
    // Built from bytes, the text keeps them as fetched; built from a QString, it is converted when
    // written.
    const TAnsiText text = typed.isNull() ? TAnsiText::fromBytes(stored) : TAnsiText(typed);
    TUser user;
    user.Name = text;
    user.Info = text;
    TDevice device;
    device.Name = text;
    device.FTPPassword = text;
    // User and device records each carry two of these text fields, and each must hold exactly the
    // expected bytes.
    for (const TRecordStream &record : { UserRecord(user), DeviceRecord(device) }) {
        QVERIFY(record.ok());
        int texts = 0;
        for (const TDRecord &field : ReadFields(record.Stream)) {
            if (field.Name == "UNAME" || field.Name == "UINFO" || field.Name == "DNAME"
                || field.Name == "DFTPP") {
                QCOMPARE(field.Data.toByteArray(), expected);
                ++texts;
            }
        }
        QCOMPARE(texts, 2);
    }
}

void TestRecordStream::deviceRecordBlock()
{
    TDevice device;
    device.ID = 12;
    device.IP = QStringLiteral("10.0.0.5");
    device.DataPort = 5000;
    device.StatusPort = -1;
    device.Config.ConfigA = 0x01020304;
    device.Config.ConfigB = -2;
    device.Config.ConfigFlag = 7;
    device.Config.StreamIP = 0xC0A80001; // 192.168.0.1
    device.Config.StreamPort = 8000;
    // 17 bytes: ConfigA, ConfigB, the one-byte flag, StreamIP and StreamPort, each 32-bit value
    // low byte first; 8000 = 0x1f40 gives 40 1f 00 00. fromBytes must read it back to the same
    // config.
    const QByteArray block = QByteArray::fromHex("04030201 feffffff 07 0100a8c0 401f0000");
    QCOMPARE(device.Config.toBytes(), block);
    QCOMPARE(TDeviceConfig::fromBytes(block), device.Config);

    const TRecordStream record = DeviceRecord(device);
    QVERIFY(record.ok());
    // Field order is fixed, with DCONFIG last holding the raw block.
    QCOMPARE(names(record.Stream),
        QList<QByteArray>({ "DID", "DIP", "DDPORT", "DSPORT", "DNAME", "DSERIAL", "DPASS", "DGSM", "DFTPU",
            "DFTPP", "DCONFIG" }));
    QVERIFY(record.Stream.startsWith(fieldBytes("DID", "12") + fieldBytes("DIP", "10.0.0.5")
        + fieldBytes("DDPORT", "5000") + fieldBytes("DSPORT", "-1")));
    QVERIFY(record.Stream.endsWith(fieldBytes("DCONFIG", block)));

    const TDeviceConfig fresh;
    // A default config is all zero except the flag byte, which is 1.
    QCOMPARE(fresh.toBytes(), QByteArray::fromHex("0000000000000000010000000000000000"));
    // A block of the wrong size reads as all zero, flag included.
    QCOMPARE(TDeviceConfig::fromBytes(block.left(16)).toBytes(), QByteArray(17, '\0'));
}

void TestRecordStream::groupRecords()
{
    TGroup group;
    group.ID = 3;
    group.Name = QStringLiteral("West");
    group.X = -5;
    group.Y = 120;
    // GCONFIG goes out as a single raw byte, not as text.
    group.Config = 1;
    const TRecordStream record = GroupRecord(group);
    QVERIFY(record.ok());
    QCOMPARE(record.Stream,
        fieldBytes("GID", "3") + fieldBytes("GNAME", "West") + fieldBytes("GX", "-5")
            + fieldBytes("GY", "120") + fieldBytes("GCONFIG", QByteArray(1, '\1')));

    TGroupManager groups;
    for (int id : { 8, 4 }) {
        auto g = std::make_unique<TGroup>();
        g->ID = id;
        g->X = id * 10;
        g->Y = id * 100;
        groups.append(std::move(g));
    }
    // Writes GID, GX, GY for each group in list order (8 before 4 here), with nothing between
    // groups. An empty manager yields an empty stream.
    const TRecordStream coords = GroupCoordinatesRecord(groups);
    QVERIFY(coords.ok());
    QCOMPARE(coords.Stream,
        fieldBytes("GID", "8") + fieldBytes("GX", "80") + fieldBytes("GY", "800") + fieldBytes("GID", "4")
            + fieldBytes("GX", "40") + fieldBytes("GY", "400"));
    QVERIFY(GroupCoordinatesRecord(TGroupManager()).Stream.isEmpty());
}

void TestRecordStream::ruleRecords()
{
    TRule rule;
    rule.ID = -1;
    rule.OwnerID = 7;
    rule.GroupID = 9;
    rule.Value = QByteArray("8750\t\xC0\xE1", 7); // alias bytes travel unchanged
    rule.RuleType = rtFrequency;
    QCOMPARE(RuleRecord(rule).Stream,
        fieldBytes("RID", "-1") + fieldBytes("RUID", "7") + fieldBytes("RGID", "9")
            + fieldBytes("RVALUE", rule.Value) + fieldBytes("RTYPE", "0"));
    rule.RuleType = rtLoggers;
    rule.Value = "1";
    // The template record uses TR-prefixed names for the same five fields.
    QCOMPARE(TemplateRuleRecord(rule).Stream,
        fieldBytes("TRID", "-1") + fieldBytes("TRTID", "7") + fieldBytes("TRGID", "9")
            + fieldBytes("TRVALUE", "1") + fieldBytes("TRTYPE", "7"));
}

void TestRecordStream::membershipAndTemplate()
{
    TGroupRule membership;
    membership.GroupID = 5;
    membership.DeviceID = 2147483647;
    // The membership ID is written as 0 here, and the largest qint32 device ID survives as decimal
    // text.
    QCOMPARE(MembershipRecord(membership).Stream,
        fieldBytes("GRID", "0") + fieldBytes("GRGID", "5") + fieldBytes("GRDID", "2147483647"));
    TGroup templ;
    templ.ID = 4;
    templ.Name = QStringLiteral("Basic");
    QCOMPARE(TemplateRecord(templ).Stream, fieldBytes("TID", "4") + fieldBytes("TNAME", "Basic"));
}

void TestRecordStream::tooLongIsRefused_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("accepted");
    // 65535 is the largest length a 16-bit field holds; anything above must be refused.
    QTest::newRow("65535") << 65535 << true;
    QTest::newRow("65536") << 65536 << false;
    QTest::newRow("70000") << 70000 << false;
}

void TestRecordStream::tooLongIsRefused()
{
    QFETCH(int, length);
    QFETCH(bool, accepted);
    // The stream starts with 4 unrelated bytes. A refused write must leave them as they are, and
    // on success parsing starts after them.
    QByteArray stream = "keep";
    QString error;
    QCOMPARE(WriteField(stream, "UINFO", QByteArrayView(QByteArray(length, 'a')), &error), accepted);
    QCOMPARE(WriteStreamField(stream, "DCONFIG", QByteArrayView(QByteArray(length, 'a'))), accepted);
    if (accepted) {
        QVERIFY(error.isEmpty());
        const TDRecordArray fields = ReadFields(QByteArrayView(stream).sliced(4));
        QCOMPARE(fields.size(), size_t(2));
        QCOMPARE(fields[0].Data.size(), qsizetype(length));
        QCOMPARE(fields[1].Name, QByteArrayView("DCONFIG"));
    } else {
        QCOMPARE(stream, QByteArray("keep"));
        QVERIFY(error.contains(QStringLiteral("UINFO")));
        QVERIFY(error.contains(QString::number(length)));
        QVERIFY(error.contains(QStringLiteral("65535")));
    }
    QString nameError;
    // A name has the same 65535 limit, and its error text is set exactly when the write is
    // refused.
    QCOMPARE(WriteField(stream, QByteArrayView(QByteArray(length, 'N')), QByteArrayView("x"), &nameError),
        accepted);
    QCOMPARE(nameError.isEmpty(), accepted);
}

// The user's Info has no length limit in its dialog: a builder must refuse it, not cut it.
void TestRecordStream::builderNeverTruncates()
{
    TUser user;
    // One character over the limit: the whole record is refused and its stream left empty instead
    // of cut.
    user.Info = QString(65536, QLatin1Char('i'));
    TRecordStream record = UserRecord(user);
    QVERIFY(!record.ok());
    QVERIFY(record.Stream.isEmpty());
    QVERIFY(record.Error.contains(QStringLiteral("UINFO")));

    user.Info = QString(65535, QLatin1Char('i'));
    record = UserRecord(user);
    QVERIFY(record.ok());
    // UINFO is the fourth field, after ID, UID and UNAME.
    QCOMPARE(ReadFields(record.Stream)[3].Data.size(), qsizetype(65535));

    TDevice device;
    device.Name = QString(70000, QLatin1Char('n'));
    QVERIFY(DeviceRecord(device).Error.contains(QStringLiteral("DNAME")));
    TGroup group;
    group.Name = device.Name;
    QVERIFY(!GroupRecord(group).ok());
    QVERIFY(!TemplateRecord(group).ok());
    TRule rule;
    rule.Value = QByteArray(70000, '1');
    QVERIFY(RuleRecord(rule).Error.contains(QStringLiteral("RVALUE")));
    QVERIFY(TemplateRuleRecord(rule).Error.contains(QStringLiteral("TRVALUE")));
}

void TestRecordStream::scrambleTwoByteKey()
{
    // Byte i is XORed with key byte i mod 2: 00^0f = 0f, ff^f0 = 0f, 10^0f = 1f. Scrambling twice
    // with the same key restores the input.
    const QByteArray original = QByteArray::fromHex("00ff1020304050");
    QByteArray stream = original;
    ScrambleStream("\x0f\xf0", stream);
    QCOMPARE(stream, QByteArray::fromHex("0f0f1fd03fb05f"));
    ScrambleStream("\x0f\xf0", stream);
    QCOMPARE(stream, original);
}

// Streams far longer than the key, keys of every length, and pieces scrambled one after another
// must match the byte-by-byte rule.
void TestRecordStream::scrambleMatchesReference_data()
{
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<int>("streamLength");
    QTest::addColumn<int>("piece");
    // Stream lengths both shorter and far longer than the key, with pieces of one byte, of 333
    // bytes, and larger than any stream.
    for (int keyLength : { 1, 2, 3, 7, 40 }) {
        for (int streamLength : { 1, 39, 4097, 20011 }) {
            for (int piece : { 1, 333, 100000 })
                QTest::addRow("key %d, stream %d, piece %d", keyLength, streamLength, piece)
                    << keyLength << streamLength << piece;
        }
    }
}

void TestRecordStream::scrambleMatchesReference()
{
    QFETCH(int, keyLength);
    QFETCH(int, streamLength);
    QFETCH(int, piece);
    QByteArray key;
    for (int i = 0; i < keyLength; ++i)
        key.append(char(0x31 + i * 7));
    QByteArray original;
    for (int i = 0; i < streamLength; ++i)
        original.append(char((i * 131) & 0xFF));
    QByteArray expected = original;
    // The reference rule: byte i is XORed with key byte i mod keyLength.
    for (int i = 0; i < streamLength; ++i)
        expected[i] = char(original[i] ^ key[i % keyLength]);

    QByteArray whole = original;
    ScrambleStream(key, whole);
    QCOMPARE(whole, expected);

    QByteArray pieces = original;
    for (qsizetype at = 0; at < pieces.size(); at += piece)
        ScrambleBytes(key, pieces.data() + at, std::min<qsizetype>(piece, pieces.size() - at), at);
    QCOMPARE(pieces, expected);
}

void TestRecordStream::scrambleEmpty()
{
    QByteArray stream = "unchanged";
    // An empty key leaves the stream unchanged, and an empty stream stays empty.
    ScrambleStream(QByteArrayView(), stream);
    QCOMPARE(stream, QByteArray("unchanged"));
    QByteArray empty;
    ScrambleStream("key", empty);
    QVERIFY(empty.isEmpty());
}

QTEST_GUILESS_MAIN(TestRecordStream)
#include "tst_recordstream.moc"
