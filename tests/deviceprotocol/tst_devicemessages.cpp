/*
 * Pins the byte layouts of the device messages with hand-written vectors. Each encoder must
 * produce the exact bytes, and each decoder must read them back into fields. A decoder returns an
 * empty std::optional when the payload is one byte too short or starts with another message's
 * code. Every payload begins with its one-byte code. Byte order differs from field to field, so
 * each vector fixes it. The status message is 68 bytes, plus a 3-byte fan block that is read only
 * when the caller allows it and the block is complete.
 */
#include "DeviceMessages.h"

#include <QTest>

using namespace rm;

// Byte layouts are pinned by hand-written vectors so that the console and the simulator cannot
// agree on a wrong format.
class TestDeviceMessages : public QObject
{
    Q_OBJECT

    static QByteArray statusGolden()
    {
        // 71 bytes in all: the first 68 form the status, and the last three, speed and flags, form
        // the fan block.
        return QByteArray::fromHex("16"
                                   "0e02050c1e2d" // 14, March, 5th, 12:30:45
                                   "0000" // not used
                                   "01"
                                   "00"
                                   "07"
                                   "00" // mount failed, error 7
                                   "00000040" // 1073741824
                                   "00000020" // 536870912
                                   "01"
                                   "0000" // full
                                   "01"
                                   "02"
                                   "012c" // FTP active, discharging, 300 cycles
                                   "00004841" // 12.5 V
                                   "0000a8c0" // -5.25 °C
                                   "0c1f63" // GSM active, 31, BER 99
                                   "56495641434f4d00000000000000000000" // "VIVACOM"
                                   "0a000007" // 10.0.0.7
                                   "001a2b3c4d5e"
                                   "4908" // port 2121
                                   "05dc"
                                   "07"); // 1500 rpm, warning + failure + reported
    }

private slots:
    void requests_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("bytes");
        // Each of these requests is nothing but its code byte.
        for (int code : { 5, 12, 21, 23, 25, 31, 36, 40, 42 })
            QTest::addRow("%d", code) << code << QByteArray(1, char(code));
    }
    void requests()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, bytes);
        QCOMPARE(encodeRequest(TMessageCode(code)), bytes);
    }

    void password_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("bytes");
        // A password is code 2 followed by the text padded with spaces to 20 bytes; longer text is
        // cut to its first 20 characters.
        QTest::newRow("short") << QStringLiteral("secret")
                               << QByteArray::fromHex("02736563726574") + QByteArray(14, ' ');
        QTest::newRow("empty") << QString() << QByteArray(1, 2) + QByteArray(20, ' ');
        QTest::newRow("cut to 20") << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY")
                                   << QByteArray("\x02"
                                                 "ABCDEFGHIJKLMNOPQRST");
    }
    void password()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, bytes);
        QCOMPARE(encodePassword(password), bytes);
        // Decoding drops the padding spaces and gives back at most 20 characters.
        QCOMPARE(decodePassword(bytes), std::optional<QString>(password.left(20)));
    }

    void fixedLayouts()
    {
        QCOMPARE(encodeTestRequest(), QByteArray::fromHex("2003"));
        // The time value is little-endian: 0x12345678 is sent as 78 56 34 12.
        QCOMPARE(encodeSetTime(0x12345678), QByteArray::fromHex("2378563412"));
        QCOMPARE(decodeSetTime(QByteArray::fromHex("2378563412")), std::optional<quint32>(0x12345678));
        const QByteArray wan
            = QByteArray::fromHex("29") + QByteArray(18, '\0') + QByteArray::fromHex("0a010203");
        QCOMPARE(encodeSetWan({ 10, 1, 2, 3 }), wan);
        QCOMPARE(decodeSetWan(wan), std::optional<TIPv4>(TIPv4 { 10, 1, 2, 3 }));
        QCOMPARE(encodeSerial(u"RM000123"), QByteArray("\x01RM000123"));
        QCOMPARE(encodeAuthResult(2), QByteArray::fromHex("0202"));
        // The relative timer is big-endian: 8640000 is 0x0083D600, sent as 00 83 d6 00.
        QCOMPARE(encodeRelativeTimer(8640000), QByteArray::fromHex("0e0083d600"));
        QCOMPARE(encodeMac({ 0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e }), QByteArray::fromHex("17001a2b3c4d5e"));
        QCOMPARE(encodeTestStatus({ 1, 5, 2 }), QByteArray::fromHex("21010502"));
        // A bits byte, then two big-endian 16-bit replies: 535 is 0x0217 and 1001 is 0x03E9.
        QCOMPARE(encodeDeliveryResults({ 0x9d, 535, 1001 }), QByteArray::fromHex("229d021703e9"));
        // A log line is the code 0x61 followed by the text, with no length and no terminator.
        QCOMPARE(encodeStatusLogLine(u"S001 x"), QByteArray("\x61S001 x"));
    }

    void decoders()
    {
        // The serial field is eight bytes, and trailing zero bytes are dropped from the text.
        QCOMPARE(decodeSerial(QByteArray("\x01"
                                         "AB\0\0\0\0\0\0",
                     9)),
            std::optional<QString>(QStringLiteral("AB")));
        QCOMPARE(
            decodeSerial(QByteArray("\x01RM000123")), std::optional<QString>(QStringLiteral("RM000123")));
        QCOMPARE(decodeAuthResult(QByteArray::fromHex("0203")), std::optional<quint8>(3));
        QCOMPARE(decodeRelativeTimer(QByteArray::fromHex("0e0083d600")), std::optional<quint32>(8640000));
        QCOMPARE(decodeMac(QByteArray::fromHex("17001a2b3c4d5e")),
            (std::optional<std::array<quint8, 6>>({ 0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e })));
        const auto test = decodeTestStatus(QByteArray::fromHex("21010502"));
        QVERIFY(test);
        QCOMPARE(test->requestState, 1);
        QCOMPARE(test->bufferCapacity, 5);
        QCOMPARE(test->bufferState, 2);
        const auto delivery = decodeDeliveryResults(QByteArray::fromHex("229d021703e9"));
        QVERIFY(delivery);
        QCOMPARE(delivery->bits, 0x9d);
        QCOMPARE(delivery->primaryReply, 535);
        QCOMPARE(delivery->secondaryReply, 1001);
        QCOMPARE(decodeStatusLogLine(QByteArray("\x61"
                                                "A002 hello")),
            std::optional<QString>(QStringLiteral("A002 hello")));
        // A log line with only its code decodes to empty text, while an empty payload is refused.
        QCOMPARE(decodeStatusLogLine(QByteArray("\x61")), std::optional<QString>(QString()));
    }

    void status()
    {
        const QByteArray golden = statusGolden();
        // 71 is the 68-byte status plus the 3-byte fan block.
        QCOMPARE(golden.size(), 71);
        const auto s = decodeStatus(golden, true);
        QVERIFY(s);
        QCOMPARE(s->year, 14);
        QCOMPARE(s->month, 2);
        QCOMPARE(s->day, 5);
        QCOMPARE(s->hour, 12);
        QCOMPARE(s->minute, 30);
        QCOMPARE(s->second, 45);
        QCOMPARE(s->storageMount, 1);
        QCOMPARE(s->storageError, 7);
        QCOMPARE(s->storageSize, 1073741824u);
        QCOMPARE(s->storageFree, 536870912u);
        QCOMPARE(s->storageFull, 1);
        QCOMPARE(s->ftpActive, 1);
        QCOMPARE(s->batteryState, 2);
        QCOMPARE(s->chargeCycles, 300);
        QCOMPARE(s->batteryVoltage, 12.5f);
        QCOMPARE(s->temperature, -5.25f);
        QCOMPARE(s->gsmState, 12);
        QCOMPARE(s->gsmStrength, 31);
        QCOMPARE(s->gsmBitErrorRate, 99);
        QCOMPARE(s->gsmOperator, QStringLiteral("VIVACOM"));
        QCOMPARE(ipv4ToText(s->ftpClientIp), QStringLiteral("10.0.0.7"));
        QCOMPARE(macToText(s->ftpClientMac), QStringLiteral("00-1a-2b-3c-4d-5e"));
        QCOMPARE(s->ftpClientPort, 2121);
        QVERIFY(s->hasFanBlock);
        QCOMPARE(s->fanSpeed, 1500);
        QCOMPARE(s->fanFlags, 7);
        // Re-encoding the decoded fields gives back all 71 bytes, with the unused pair as zeros.
        QCOMPARE(encodeStatus(*s), golden);
    }

    void statusFanBlock_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("fanAllowed");
        QTest::addColumn<bool>("hasFan");
        // The block counts only when all three bytes are present and fan data is allowed; a
        // partial block is ignored rather than failing the decode, and fanSpeed then stays 0.
        QTest::newRow("68 bytes, major 4") << 68 << true << false;
        QTest::newRow("69 bytes: block cut") << 69 << true << false;
        QTest::newRow("70 bytes: block cut") << 70 << true << false;
        QTest::newRow("71 bytes, major 4") << 71 << true << true;
        QTest::newRow("71 bytes, major 2") << 71 << false << false;
    }
    void statusFanBlock()
    {
        QFETCH(int, length);
        QFETCH(bool, fanAllowed);
        QFETCH(bool, hasFan);
        const auto s = decodeStatus(statusGolden().left(length), fanAllowed);
        QVERIFY(s);
        QCOMPARE(s->hasFanBlock, hasFan);
        QCOMPARE(s->fanSpeed, hasFan ? 1500 : 0);
    }

    void version()
    {
        // Code 0x1f, then for each of the two components a 9-byte version, a 9-byte build and 13
        // zero bytes: 1 + 2 × 31 = 63.
        const QByteArray golden = QByteArray::fromHex("1f") + QByteArray("04.06.00\0", 9)
            + QByteArray("1234\0\0\0\0\0", 9) + QByteArray(13, '\0') + QByteArray("01.02.03\0", 9)
            + QByteArray("77\0\0\0\0\0\0\0", 9) + QByteArray(13, '\0');
        QCOMPARE(golden.size(), 63);
        const auto v = decodeVersion(golden);
        QVERIFY(v);
        QCOMPARE(v->mainVersion, QStringLiteral("04.06.00"));
        QCOMPARE(v->mainBuild, QStringLiteral("1234"));
        QCOMPARE(v->secondVersion, QStringLiteral("01.02.03"));
        QCOMPARE(v->secondBuild, QStringLiteral("77"));
        QCOMPARE(encodeVersion(*v), golden);
        // A full 9-character field has no terminator; the text ends with the field.
        QByteArray full = golden;
        // Nine characters fill the version field, leaving no zero byte before the build field.
        full.replace(1, 9, "123456789");
        QCOMPARE(decodeVersion(full)->mainVersion, QStringLiteral("123456789"));
    }

    void network()
    {
        // The code, then IP, mask, gateway and DNS at four bytes each, one DHCP byte, and four WAN
        // bytes: 22 bytes in all.
        const QByteArray golden = QByteArray::fromHex("24c0a80114ffffff00c0a801010808080801"
                                                      "55443322");
        const auto n = decodeNetwork(golden);
        QVERIFY(n);
        QCOMPARE(ipv4ToText(n->ip), QStringLiteral("192.168.1.20"));
        QCOMPARE(ipv4ToText(n->mask), QStringLiteral("255.255.255.0"));
        QCOMPARE(ipv4ToText(n->gateway), QStringLiteral("192.168.1.1"));
        QCOMPARE(ipv4ToText(n->dns), QStringLiteral("8.8.8.8"));
        QVERIFY(n->dhcp);
        QCOMPARE(ipv4ToText(n->wan), QStringLiteral("85.68.51.34"));
        QCOMPARE(encodeNetwork(*n), golden);
    }

    // Every decoder ignores a payload one byte shorter than its layout, or one with another code.
    void shortOrForeignPayloadsAreIgnored()
    {
        const QByteArray status = statusGolden();
        QVERIFY(!decodeStatus(status.left(67), true));
        QVERIFY(!decodeSerial(QByteArray("\x01RM00012")));
        QVERIFY(!decodeAuthResult(QByteArray(1, 2)));
        QVERIFY(!decodeRelativeTimer(QByteArray::fromHex("0e0083d6")));
        QVERIFY(!decodeMac(QByteArray::fromHex("17001a2b3c4d")));
        QVERIFY(!decodeVersion(QByteArray(62, 31)));
        QVERIFY(!decodeTestStatus(QByteArray::fromHex("210105")));
        QVERIFY(!decodeDeliveryResults(QByteArray::fromHex("229d021703")));
        QVERIFY(!decodeNetwork(QByteArray(21, 36)));
        QVERIFY(!decodeSetTime(QByteArray::fromHex("23785634")));
        QVERIFY(!decodeSetWan(QByteArray(22, 41)));
        QVERIFY(!decodePassword(QByteArray(20, 2)));
        QVERIFY(!decodeStatusLogLine(QByteArray()));
        // These last two have a usable length but another message's code, 23 and 22 being the MAC
        // and status codes, so decoders check the code and not just the size.
        QVERIFY(!decodeStatus(QByteArray(71, 23), true));
        QVERIFY(!decodeMac(QByteArray(7, 22)));
    }

    void setTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<quint32>("seconds");
        const QDateTime noonJuly(QDate(2024, 7, 1), QTime(12, 0, 0, 600), Qt::UTC);
        // A fixed +2:00 zone: standard time is all there is.
        QTest::newRow("fixed +2, rounds up") << QByteArray() << 7200 << noonJuly << 1719835201u;
        // For a fixed zone, local time minus the standard bias is UTC, so both fixed rows give the
        // UTC second rounded to the nearest: 600 ms rounds up by one, and 400 ms rounds down.
        QTest::newRow("fixed -5, rounds down")
            << QByteArray() << -18000 << noonJuly.addMSecs(-200) << 1719835200u;
        // Summer in Sofia: local 15:00 (UTC+3) minus the standard bias of 2 hours.
        QTest::newRow("Sofia summer")
            << QByteArray("Europe/Sofia") << 0 << noonJuly.addMSecs(-600) << 1719838800u;
        // In winter the zone is on standard time, so the result is plain UTC; the summer row, at
        // an exact second, comes out 3600 higher than UTC.
        QTest::newRow("Sofia winter") << QByteArray("Europe/Sofia") << 0
                                      << QDateTime(QDate(2024, 1, 15), QTime(8, 0), Qt::UTC) << 1705305600u;
    }
    void setTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, offset);
        QFETCH(QDateTime, now);
        QFETCH(quint32, seconds);
        // A zone name wins; the offset column is used only when the name is empty.
        const QTimeZone tz = zone.isEmpty() ? QTimeZone(offset) : QTimeZone(zone);
        if (!tz.isValid())
            QSKIP("time zone data for this row is not installed");
        QCOMPARE(setTimeSeconds(now, tz), seconds);
    }

    void ipv4Text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QStringLiteral("192.168.1.20") << true;
        QTest::newRow("zeros") << QStringLiteral("0.0.0.0") << true;
        // Exactly four parts, each made only of digits and at most 255; an empty part or a sign
        // fails.
        QTest::newRow("too big") << QStringLiteral("192.168.1.256") << false;
        QTest::newRow("three parts") << QStringLiteral("10.1.2") << false;
        QTest::newRow("letters") << QStringLiteral("10.1.2.x") << false;
        QTest::newRow("empty part") << QStringLiteral("10..2.3") << false;
        QTest::newRow("sign") << QStringLiteral("10.+1.2.3") << false;
    }
    void ipv4Text()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto address = ipv4FromText(text);
        QCOMPARE(address.has_value(), valid);
        // Every valid row is written in the form ipv4ToText produces, so the text must come back
        // unchanged.
        if (valid)
            QCOMPARE(ipv4ToText(*address), text);
    }
};

QTEST_GUILESS_MAIN(TestDeviceMessages)
#include "tst_devicemessages.moc"
