/*
 * Tests the byte-level accessors for device settings sections: bit flags, little- and big-endian
 * numbers, zero-terminated text, colon-padded GSM numbers, delay codes, alarm routes, and the
 * SNMP, IF mute and SMTP account layouts. It also tests the table of TFieldRow descriptors that
 * the generic setFieldValue, fieldValue and copyField work through. Nearly every test fills a
 * QByteArray with a marker byte, writes one field and compares whole ranges, so a write that
 * strays past its field shows up as a changed marker. Offsets and expected bytes are written out
 * by hand, giving numbers independent of the descriptors. The slots share no state.
 */
#include "ByteFields.h"
#include "SectionFields.h"
#include "SettingsSections.h"
#include "SmtpDefaults.h"

#include <QTest>

#include <QHash>
#include <QSet>

#include <functional>

using namespace rm;
using namespace Qt::Literals::StringLiterals;

// QFETCH and addColumn need these types registered with the meta-type system; the pointer type
// lets data rows carry a field descriptor by address.
Q_DECLARE_METATYPE(rm::TFlagField)
Q_DECLARE_METATYPE(const rm::TFieldRow *)

class TestSectionFields : public QObject
{
    Q_OBJECT

private slots:
    // Every flag sits where the section layouts put it and changes only its own bit. The offsets
    // and bits are written out here, not taken from the descriptors under test.
    void flagsTouchOnlyTheirBit_data()
    {
        QTest::addColumn<TFlagField>("field");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("bit");
        // Each entry pairs a flag descriptor with the byte offset and bit it is expected to occupy
        // within its section.
        const struct
        {
            const char *name;
            TFlagField field;
            int offset;
            int bit;
        } rows[] = {
            { "forced mono", general::ForcedMono, 0, 7 },
            { "de-emphasis 75", general::Deemphasis75, 0, 6 },
            { "narrow bandwidth", general::NarrowBandwidth, 0, 5 },
            { "RBDS", general::Rbds, 0, 4 },
            { "daylight saving", general::DaylightSaving, 1, 6 },
            { "clock synchronisation", general::InternetClockSync, 1, 5 },
            { "delays in seconds", general::DelaysInSeconds, 1, 1 },
            { "scheduler", general::Scheduler, 4, 4 },
            { "e-mail notification", general::EmailNotification, 4, 3 },
            { "GSM notification", general::GsmNotification, 4, 2 },
            { "SMTP SSL", email::UseSsl, 19, 0 },
            { "SMTP authentication", email::Authenticate, 19, 1 },
            { "channel active", channel::Active, 15, 0 },
            { "RF minimum check", minCheckField(qtRf), 14, 7 },
            { "MPX minimum check", minCheckField(qtMpx), 14, 6 },
            { "L/R minimum check", minCheckField(qtLr), 14, 5 },
            { "pilot minimum check", minCheckField(qtPilot), 14, 4 },
            { "RDS minimum check", minCheckField(qtRds), 14, 3 },
            { "RF maximum check", maxCheckField(qtRf), 15, 7 },
            { "MPX maximum check", maxCheckField(qtMpx), 15, 6 },
            { "L/R maximum check", maxCheckField(qtLr), 15, 5 },
            { "pilot maximum check", maxCheckField(qtPilot), 15, 4 },
            { "RDS maximum check", maxCheckField(qtRds), 15, 3 },
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << row.field << row.offset << row.bit;
    }
    void flagsTouchOnlyTheirBit()
    {
        QFETCH(TFlagField, field);
        QFETCH(int, offset);
        QFETCH(int, bit);
        // 0x00 and 0xff test uniform bytes. 0x5a and 0xa5 are complements, so across the two every
        // bit starts once at 0 and once at 1, and a write touching any other bit would change the
        // byte.
        for (quint8 start : { quint8(0x00), quint8(0xff), quint8(0x5a), quint8(0xa5) }) {
            // 100 bytes covers the largest offset listed, 19, so every write lands inside the
            // buffer.
            const QByteArray before(100, char(start));
            QByteArray section = before;
            setFlag(section, field, true);
            QByteArray expected = before;
            // Only the one bit may change, e.g. start 0x5a with bit 7 at offset 0 gives 0xda there
            // and 0x5a everywhere else.
            expected[offset] = char(start | (1 << bit));
            QCOMPARE(section, expected);
            QVERIFY(getFlag(section, field));
            setFlag(section, field, false);
            // Clearing must drop that same bit only, e.g. 0xff with bit 7 becomes 0x7f.
            expected[offset] = char(start & ~(1 << bit));
            QCOMPARE(section, expected);
            QVERIFY(!getFlag(section, field));
        }
    }

    // Each write at offset 3 of ten bytes changes its own bytes and none beside them.
    void writesKeepTheirNeighbours()
    {
        // Runs one write on ten bytes of 0xaa and returns the result.
        const auto written = [](const std::function<void(QByteArray &)> &write) {
            QByteArray data(10, '\xaa');
            write(data);
            return data;
        };
        // Builds the expected ten bytes: three markers, the field's bytes from hex, then markers
        // up to ten, so a four-byte field leaves three markers after it.
        const auto around = [](const char *hex) {
            const QByteArray field = QByteArray::fromHex(hex);
            return QByteArray(3, '\xaa') + field + QByteArray(7 - field.size(), '\xaa');
        };
        QCOMPARE(written([](QByteArray &d) { bytes::setU16le(d, 3, 0x1234); }), around("3412"));
        QCOMPARE(written([](QByteArray &d) { bytes::setU16be(d, 3, 0x1234); }), around("1234"));
        QCOMPARE(written([](QByteArray &d) { bytes::setU32le(d, 3, 0x12345678); }), around("78563412"));
        QCOMPARE(written([](QByteArray &d) { bytes::setU32be(d, 3, 0x12345678); }), around("12345678"));
        // 12.5 as an IEEE 754 single is 0x41480000, so little-endian order stores 00 00 48 41.
        QCOMPARE(written([](QByteArray &d) { bytes::setF32le(d, 3, 12.5f); }), around("00004841"));
        const TIPv4 address { 192, 168, 1, 20 };
        QCOMPARE(written([&](QByteArray &d) { bytes::setIpv4(d, 3, address); }), around("c0a80114"));
    }

    void generalSection()
    {
        // 0xee marks bytes no write should reach, such as the one after the site name's
        // terminator.
        QByteArray section(100, '\xee');
        setNumber(section, general::AppPort, 3000);
        setNumber(section, general::StatusPort, 0x10000 + 3001); // truncated to 16 bits
        setNumber(section, general::HoldTime, 300); // truncated to 8 bits
        setText(section, general::SiteName, u"SOFIA 1");
        setText(section, general::DevicePassword, u"0123456789ABCDEFGHIJ"); // cut to 16 + zero
        // Bytes 5 to 8 hold the application port then the status port, each little-endian: 3000 is
        // 0x0bb8 and 3001 is 0x0bb9.
        QCOMPARE(section.mid(5, 4), QByteArray::fromHex("b80bb90b"));
        QCOMPARE(getNumber(section, general::AppPort), 3000);
        QCOMPARE(getNumber(section, general::StatusPort), 3001);
        // 300 kept in one byte reads back as 44.
        QCOMPARE(getNumber(section, general::HoldTime), 300 - 256);
        // The site name starts at offset 15 and is written with one zero after it; the byte after
        // that keeps its marker.
        QCOMPARE(section.mid(15, 9), QByteArray("SOFIA 1\0\xee", 9));
        QCOMPARE(getText(section, general::SiteName), QStringLiteral("SOFIA 1"));
        // The password field is 17 bytes from offset 83, so twenty characters are cut to sixteen
        // plus the zero, ending at the section's last byte.
        QCOMPARE(section.mid(83, 17), QByteArray("0123456789ABCDEF\0", 17));
        QCOMPARE(getText(section, general::DevicePassword), QStringLiteral("0123456789ABCDEF"));
        // The time zone list holds forty texts in step order; zero is written with a leading
        // space, and quarter-hour offsets such as +5.45 sit among the hours.
        QCOMPARE(timeZoneTexts().size(), 40);
        QCOMPARE(timeZoneTexts()[0], QStringLiteral("-12.00"));
        QCOMPARE(timeZoneTexts()[15], QStringLiteral(" 0.00"));
        QCOMPARE(timeZoneTexts()[24], QStringLiteral("+5.45"));
        QCOMPARE(timeZoneTexts()[39], QStringLiteral("+14.00"));
    }

    // A section shorter than its layout: missing fields read as nothing, writes to them are
    // dropped, and the length never changes.
    void shortSection()
    {
        // In 90 bytes the password field, which needs bytes 83 to 99, is only partly present,
        // while the HTTP port lies wholly inside.
        QByteArray section(90, 'x');
        setText(section, general::DevicePassword, u"pw");
        setNumber(section, general::HttpPort, 8080);
        QCOMPARE(section.size(), 90);
        QCOMPARE(section.mid(83), QByteArray(7, 'x'));
        QCOMPARE(getNumber(section, general::HttpPort), 8080);
        // The password write was dropped, and reading returns the seven bytes that are present,
        // with no terminator among them.
        QCOMPARE(getText(section, general::DevicePassword), QStringLiteral("xxxxxxx"));
        QByteArray tiny(1, '\x01');
        // One byte holds neither the port at offset 5 nor the scheduler flag at offset 4, so the
        // read gives 0 and both writes leave the byte as it was.
        QCOMPARE(getNumber(tiny, general::AppPort), 0);
        setNumber(tiny, general::AppPort, 5);
        setFlag(tiny, general::Scheduler, true);
        QCOMPARE(tiny, QByteArray(1, '\x01'));
        QByteArray empty;
        // Writes never grow an empty buffer, and reading a GSM number from it gives a null string.
        setGsmNumber(empty, 0, u"123");
        setSnmpManagerIp(empty, { 1, 2, 3, 4 });
        QVERIFY(empty.isEmpty());
        QCOMPARE(gsmNumber(empty, 0), QString());
    }

    // A GSM number occupies 21 bytes: twenty characters padded with ':' after the digits, then a
    // zero. Spaces typed by the user are dropped and anything past twenty characters is cut.
    void gsmNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("+359 88 123") << QStringLiteral("+359 88 123")
                                     << QByteArray("+35988123:::::::::::\0", 21)
                                     << QStringLiteral("+35988123");
        QTest::newRow("empty") << QString() << QByteArray(20, ':') + QByteArray(1, '\0') << QString();
        QTest::newRow("too long") << QStringLiteral("1234567890 1234567890 12")
                                  << QByteArray("12345678901234567890\0", 21)
                                  << QStringLiteral("12345678901234567890");
    }
    void gsmNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        QFETCH(QString, readBack);
        // 76 bytes hold three numbers at 0, 21 and 42 plus the call duration at 74; number 1 goes
        // at 21 and both neighbours must keep their 0x55 markers.
        QByteArray section(76, '\x55');
        setGsmNumber(section, 1, typed);
        QCOMPARE(section.mid(21, 21), stored);
        QCOMPARE(section.left(21), QByteArray(21, '\x55'));
        QCOMPARE(section.mid(42), QByteArray(76 - 42, '\x55'));
        QCOMPARE(gsmNumber(section, 1), readBack);
    }

    void gsmReadsColonsAsSpaces()
    {
        QByteArray section(76, '\0');
        // Number 2 starts at offset 42; colons inside the number read back as spaces and those at
        // either end are trimmed.
        bytes::setRaw(section, 42, "::+359:88:123::::::");
        QCOMPARE(gsmNumber(section, 2), QStringLiteral("+359 88 123"));
        setNumber(section, gsm::CallDuration, 120);
        // The call duration is a little-endian 16-bit number after the three numbers: 120 is
        // stored as 78 00.
        QCOMPARE(section.mid(74, 2), QByteArray::fromHex("7800"));
    }

    // With the seconds bit set, codes below 60 are seconds and codes from 60 up are minutes
    // counted from 59, so 60 is 1 minute, 75 is 16 and 239 is 180. Without the bit a code is
    // minutes as it stands.
    void delayCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("secondsBit");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("75, seconds bit") << 75 << true << 16 << false << QStringLiteral("16 min.");
        QTest::newRow("75, no seconds bit") << 75 << false << 75 << false << QStringLiteral("75 min.");
        QTest::newRow("59, seconds bit") << 59 << true << 59 << true << QStringLiteral("59 sec.");
        QTest::newRow("60, seconds bit") << 60 << true << 1 << false << QStringLiteral("1 min.");
        QTest::newRow("239, seconds bit") << 239 << true << 180 << false << QStringLiteral("180 min.");
        QTest::newRow("0, seconds bit") << 0 << true << 0 << true << QStringLiteral("0 sec.");
    }
    void delayCodes()
    {
        QFETCH(int, code);
        QFETCH(bool, secondsBit);
        QFETCH(int, value);
        QFETCH(bool, seconds);
        QFETCH(QString, text);
        const TDelay delay = delayFromCode(code, secondsBit);
        QCOMPARE(delay.value, value);
        QCOMPARE(delay.seconds, seconds);
        QCOMPARE(delayText(code, secondsBit), text);
        // Encoding the decoded value must give back the original code.
        QCOMPARE(delayToCode(value, seconds, secondsBit), code);
    }

    void delayEntry()
    {
        // 5 minutes with the seconds bit encodes as 5 + 59 = 64, 5 seconds as 5, and 0 minutes as
        // 0 rather than 59; without the bit the seconds flag makes no difference.
        QCOMPARE(delayToCode(5, false, true), 64);
        QCOMPARE(delayToCode(5, true, true), 5);
        QCOMPARE(delayToCode(0, false, true), 0);
        QCOMPARE(delayToCode(5, true, false), 5);
    }

    void channelLevels()
    {
        QByteArray ch(16, '\0');
        setNumber(ch, channel::Frequency, 10470); // 104.70 MHz
        setLrLevel(ch, channel::LrMin, -35);
        setLrLevel(ch, channel::LrMax, 2);
        setNumber(ch, channel::RfMin, 9);
        // Frequency sits at 0, RF minimum at 2, and L/R minimum and maximum at 6 and 7. 10470 is
        // 0x28e6, stored e6 28; L/R levels are kept plus 35, so -35 becomes 00 and 2 becomes 0x25.
        QCOMPARE(ch.left(8),
            QByteArray::fromHex("e628"
                                "0900"
                                "0000"
                                "0025"));
        QCOMPARE(lrLevel(ch, channel::LrMin), -35);
        QCOMPARE(lrLevel(ch, channel::LrMax), 2);
        setFlag(ch, minCheckField(qtRf), true);
        setFlag(ch, maxCheckField(qtRds), true);
        setFlag(ch, channel::Active, true);
        // Byte 14 carries the minimum checks from bit 7 down (RF is 0x80). Byte 15 carries the
        // maximum checks the same way plus Active in bit 0, so RDS maximum 0x08 with Active gives
        // 0x09.
        QCOMPARE(quint8(ch[14]), 0x80);
        QCOMPARE(quint8(ch[15]), 0x09);
    }

    // Routes live in the low bits of byte 14 and the layout flag moves them. In the new layout bit
    // 0 is GSM, bit 1 e-mail and bit 2 SNMP; in the old one bit 1 is GSM, bit 2 e-mail and there
    // is no SNMP. The alarm type index is bits 1 and 2 in either layout, e.g. 0xfc gives 2.
    void alarmRoutes_data()
    {
        QTest::addColumn<int>("byte14");
        QTest::addColumn<bool>("newLayout");
        QTest::addColumn<bool>("gsm");
        QTest::addColumn<bool>("email");
        QTest::addColumn<bool>("snmp");
        QTest::addColumn<int>("typeIndex");
        QTest::newRow("0x06, major 3") << 0x06 << false << true << true << false << 3;
        QTest::newRow("0x06, major 4") << 0x06 << true << false << true << true << 3;
        QTest::newRow("0x01, major 3") << 0x01 << false << false << false << false << 0;
        QTest::newRow("0x01, major 4") << 0x01 << true << true << false << false << 0;
        QTest::newRow("0xfc, major 3") << 0xfc << false << false << true << false << 2;
    }
    void alarmRoutes()
    {
        QFETCH(int, byte14);
        QFETCH(bool, newLayout);
        QFETCH(bool, gsm);
        QFETCH(bool, email);
        QFETCH(bool, snmp);
        QFETCH(int, typeIndex);
        QByteArray ch(16, '\0');
        ch[14] = char(byte14);
        const TAlarmRoutes routes = rm::alarmRoutes(ch, newLayout);
        QCOMPARE(routes.gsm, gsm);
        QCOMPARE(routes.email, email);
        QCOMPARE(routes.snmp, snmp);
        QCOMPARE(alarmTypeIndex(ch), typeIndex);
        // Writing the routes back changes nothing; clearing them keeps the check bits.
        setAlarmRoutes(ch, routes, newLayout);
        QCOMPARE(quint8(ch[14]), quint8(byte14));
        // Clearing removes bits 0 to 2 in the new layout, keeping mask 0xf8, but only bits 1 and 2
        // in the old one, keeping 0xf9.
        setAlarmRoutes(ch, {}, newLayout);
        QCOMPARE(quint8(ch[14]), quint8(byte14 & (newLayout ? 0xf8 : 0xf9)));
    }

    void alarmTypeIndexWrites()
    {
        // 0xf9 sets every bit outside the index field, so each write must leave those set while
        // bits 1 and 2 take the index.
        QByteArray ch(16, '\0');
        ch[14] = char(0xf9);
        for (int index = 0; index < 4; ++index) {
            setAlarmTypeIndex(ch, index);
            QCOMPARE(alarmTypeIndex(ch), index);
            QCOMPARE(quint8(ch[14]) & 0xf9, 0xf9);
        }
        // Index 3 sets both bits 1 and 2, which the old layout reads as GSM and e-mail, matching
        // the text.
        QCOMPARE(alarmTypeTexts()[3], QStringLiteral("GSM+Email"));
    }

    void snmpSection()
    {
        // The SNMP section is 21 bytes: agent switch at 0, then agent port, manager port and agent
        // ID as little-endian pairs from 2, community text from 8 to 16, and manager address from
        // 17.
        QByteArray snmp(21, '\x77');
        setSnmpManagerIp(snmp, *ipv4FromText(u"192.168.1.20"));
        QCOMPARE(snmp.mid(17, 4), QByteArray::fromHex("c0a80114"));
        QCOMPARE(ipv4ToText(snmpManagerIp(snmp)), QStringLiteral("192.168.1.20"));
        setText(snmp, snmp::Community, u"");
        // An empty community writes only the zero terminator; the eight bytes after it keep their
        // markers.
        QCOMPARE(snmp.mid(8, 9), QByteArray(1, '\0') + QByteArray(8, '\x77'));
        QCOMPARE(getText(snmp, snmp::Community), QString());
        setText(snmp, snmp::Community, u"public");
        QCOMPARE(snmp.mid(8, 9), QByteArray("public\0\x77\x77", 9));
        QVERIFY(!getSwitch(snmp, snmp::AgentEnabled)); // 0x77 is not 1
        setSwitch(snmp, snmp::AgentEnabled, true);
        // Turning the switch on stores exactly 1.
        QCOMPARE(snmp[0], '\x01');
        setNumber(snmp, snmp::AgentPort, 161);
        setNumber(snmp, snmp::ManagerPort, 162);
        setNumber(snmp, snmp::AgentId, 65535);
        // 161 is 0xa1, 162 is 0xa2, and 65535 fills both bytes of the agent ID.
        QCOMPARE(snmp.mid(2, 6), QByteArray::fromHex("a100a200ffff"));
    }

    void ifMuteSection()
    {
        // Two bytes: the switch at 0 and the threshold at 1, here 0x14, which is 20.
        QByteArray ifm("\x05\x14", 2);
        QVERIFY(getSwitch(ifm, ifmute::Enabled)); // any non-zero value
        setSwitch(ifm, ifmute::Enabled, false);
        QCOMPARE(ifm[0], '\0');
        // Turning the switch on stores 1, not the earlier 5.
        setSwitch(ifm, ifmute::Enabled, true);
        QCOMPARE(ifm[0], '\x01');
        QCOMPARE(getNumber(ifm, ifmute::Threshold), 20);
    }

    void emailAccount()
    {
        // An account spans three buffers: server and user name texts of 121 bytes each, and a
        // 20-byte block holding password, port and flags.
        QByteArray server(121, '\0');
        QByteArray user(121, '\0');
        QByteArray pass(20, '\0');
        const TSmtpDefaults defaults;
        QCOMPARE(defaults.password, QStringLiteral("lumo5870"));
        const TSmtpAccount wanted = defaultAccount(defaults, 2);
        setText(server, email::Text, wanted.server);
        setText(user, email::Text, wanted.userName);
        setText(pass, email::Password, wanted.password);
        setNumber(pass, email::Port, wanted.port);
        setFlag(pass, email::UseSsl, wanted.useSsl);
        setFlag(pass, email::Authenticate, wanted.authenticate);
        // The password text and its zero padding fill bytes 0 to 16 and the port follows
        // little-endian, 25 as 19 00. Byte 19 holds the flags, authentication bit 1 set and SSL
        // bit 0 clear, giving 0x02.
        QCOMPARE(pass, QByteArray("lumo5870\0\0\0\0\0\0\0\0\0\x19\x00\x02", 20));
        const TSmtpAccount read = readSmtpAccount(server, user, pass);
        QVERIFY(isDefaultAccount(read, defaults, 2));
        QVERIFY(!isDefaultAccount(read, defaults, 1)); // each account has its own address
        // A different configured password or a changed SSL choice stops the read account from
        // matching the default.
        TSmtpDefaults configured;
        configured.password = QStringLiteral("other");
        QVERIFY(!isDefaultAccount(read, configured, 2));
        TSmtpAccount ssl = read;
        ssl.useSsl = true;
        QVERIFY(!isDefaultAccount(ssl, defaults, 2));
        // A cleared account uses port 25 without authentication.
        QCOMPARE(clearedAccount().port, 25);
        QVERIFY(!clearedAccount().authenticate);
    }

    // The field table: every row lies inside its section's layout, and no two rows of a section
    // share a bit, so that writing one field never changes another.
    void rowsStayInsideTheirSectionsApart()
    {
        QHash<int, QByteArray> taken; // per kind of section: the bits rows hold, byte by byte
        QSet<QString> names;
        for (const TFieldRow *row : settingsFields()) {
            // Rows are keyed by section name and words, so two rows with the same description
            // fail.
            const QString where = sectionNameOf(row->section, 1) + u": "_s + QString::fromUtf8(row->words);
            QVERIFY2(!names.contains(where), qPrintable(where));
            names.insert(where);
            const std::optional<TSectionInfo> info = sectionInfo(sectionNameOf(row->section, 1));
            QVERIFY2(info, qPrintable(where));
            // Each row must be non-empty and end within its section's layout size.
            QVERIFY2(row->size > 0 && row->offset >= 0 && row->offset + row->size <= info->layoutSize,
                qPrintable(where));
            QVERIFY2(row->bit >= 0 && row->bit < 8, qPrintable(where));
            QByteArray &mask = taken[row->section];
            // A section kind's mask is made on its first row, sized to its layout.
            if (mask.isEmpty())
                mask = QByteArray(info->layoutSize, '\0');
            // A flag claims one bit, a routes row the low three bits, and any other kind the whole
            // byte.
            const quint8 bits = row->kind == fkFlag ? quint8(1 << row->bit)
                : row->kind == fkRoutes             ? 0x07
                                                    : 0xff;
            // Each byte is checked against bits already claimed before this row's bits are added,
            // so any overlap fails whichever row comes first.
            for (qsizetype at = row->offset; at < row->offset + row->size; ++at) {
                QVERIFY2(!(quint8(mask[at]) & bits), qPrintable(where));
                mask[at] = char(quint8(mask[at]) | bits);
            }
        }
    }

    // What makes a receiver itself: never to be copied to another one.
    void identityFields()
    {
        // Identity rows are collected in table order, and the comparison checks both which rows
        // they are and their order.
        QStringList identity;
        for (const TFieldRow *row : settingsFields()) {
            if (row->identity)
                identity.append(sectionNameOf(row->section, 1) + u": "_s + QString::fromUtf8(row->words));
        }
        QCOMPARE(identity,
            (QStringList { u"1: application port"_s, u"1: status port"_s, u"1: FTP data port"_s,
                u"1: FTP command port"_s, u"1: HTTP port"_s, u"1: site name"_s, u"1: device ID"_s,
                u"1: device password"_s }));
    }

    // Each kind of row takes and gives its value as the window's controls hold it, and changes
    // nothing beside its own bits.
    void rowValues_data()
    {
        QTest::addColumn<const TFieldRow *>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("stored"); // the field's bytes afterwards
        // Scheduler is bit 4 of byte 4, so 0xa5 with 0x10 set is 0xb5; forced mono is bit 7 of
        // byte 0, so clearing it gives 0x25.
        QTest::newRow("flag") << static_cast<const TFieldRow *>(&general::Scheduler) << QVariant(true)
                              << QByteArray::fromHex("b5");
        QTest::newRow("flag cleared") << static_cast<const TFieldRow *>(&general::ForcedMono)
                                      << QVariant(false) << QByteArray::fromHex("25");
        QTest::newRow("number") << static_cast<const TFieldRow *>(&general::HttpPort) << QVariant(8080)
                                << QByteArray::fromHex("901f");
        // L/R minimum is kept plus 35, so -30 is stored as 5.
        QTest::newRow("number kept plus 35")
            << static_cast<const TFieldRow *>(&channel::LrMin) << QVariant(-30) << QByteArray::fromHex("05");
        // The site name is 25 bytes: AB, its zero, then 22 bytes untouched.
        QTest::newRow("text") << static_cast<const TFieldRow *>(&general::SiteName) << QVariant(u"AB"_s)
                              << QByteArray("AB\0", 3) + QByteArray(22, '\xa5');
        QTest::newRow("switch, only 1 is on") << static_cast<const TFieldRow *>(&snmp::AgentEnabled)
                                              << QVariant(true) << QByteArray::fromHex("01");
        QTest::newRow("switch, off") << static_cast<const TFieldRow *>(&ifmute::Enabled) << QVariant(false)
                                     << QByteArray::fromHex("00");
        // Six characters, fourteen colons and the zero fill the 21-byte GSM slot.
        QTest::newRow("GSM number") << static_cast<const TFieldRow *>(&gsm::Number2) << QVariant(u"+35988"_s)
                                    << QByteArray("+35988") + QByteArray(14, ':') + QByteArray(1, '\0');
        QTest::newRow("address") << static_cast<const TFieldRow *>(&snmp::ManagerIp)
                                 << QVariant(u"10.1.2.3"_s) << QByteArray::fromHex("0a010203");
        // Route value 2 replaces only the low three bits: 0xa5 keeps 0xa0 and becomes 0xa2.
        QTest::newRow("alarm routes")
            << static_cast<const TFieldRow *>(&channel::Routes) << QVariant(2) << QByteArray::fromHex("a2");
    }
    void rowValues()
    {
        QFETCH(const TFieldRow *, field);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, stored);
        // 121 bytes covers every listed field, and 0xa5 has bits both set and clear, so a change
        // to any neighbouring bit shows.
        const QByteArray before(121, '\xa5');
        QByteArray section = before;
        QVERIFY(setFieldValue(section, *field, value));
        QCOMPARE(section.mid(field->offset, field->size), stored);
        QCOMPARE(section.left(field->offset), before.left(field->offset));
        QCOMPARE(section.mid(field->offset + field->size), before.mid(field->offset + field->size));
        // Reading back must give the same value the control supplied.
        QCOMPARE(fieldValue(section, *field), value);
    }

    void addressThatDoesNotReadIsNotWritten()
    {
        const QByteArray before(21, '\x11');
        QByteArray section = before;
        // A malformed address makes setFieldValue return false and leave every byte as it was.
        QVERIFY(!setFieldValue(section, snmp::ManagerIp, u"10.1..3"_s));
        QCOMPARE(section, before);
    }

    // Putting a field back takes its own bits from the other copy, and nothing else.
    void copyFieldTakesOnlyItsOwnBits()
    {
        const QByteArray from(121, '\xff');
        QByteArray section(121, '\0');
        // From all ones into zeros, scheduler yields 0x10 in byte 4, the routes 0x07 in byte 14,
        // and the site name its 25 bytes from offset 15.
        copyField(section, from, general::Scheduler);
        copyField(section, from, channel::Routes);
        copyField(section, from, general::SiteName);
        QByteArray expected(121, '\0');
        expected[4] = char(0x10);
        expected[14] = char(0x07);
        expected.replace(15, 25, QByteArray(25, '\xff'));
        QCOMPARE(section, expected);
        // From a copy too short to hold the field: nothing.
        copyField(section, QByteArray(20, '\x55'), general::SiteName);
        // The 20-byte copy ends before offset 40, where the site name ends, so the section stays
        // as expected.
        QCOMPARE(section, expected);
    }
};

// Runs the slots without a GUI application; the .moc include builds the meta-object for the class
// declared in this file.
QTEST_GUILESS_MAIN(TestSectionFields)
#include "tst_sectionfields.moc"
