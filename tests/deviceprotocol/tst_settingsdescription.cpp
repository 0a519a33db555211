/*
 * Checks the text that describeSection, describeSettings, shownValue, differenceLines and
 * newLayoutOf produce from raw settings sections. The helpers build zero-filled sections of each
 * layout's size and patch chosen bytes in at hand-written offsets, so each case changes one field
 * against an all-zero background. Field cases describe a single section under a layout flag and a
 * seconds flag. The masking, difference and layout cases start from wholeSet, copy it, edit the
 * copy through dataOf and compare the resulting lines. Expected strings are exact, so any change
 * to wording, units or line order in the described output fails here.
 */
#include "SettingsDescription.h"

#include <QTest>

using namespace rm;

namespace {

// A section of the layout's size, zero-filled, with the given bytes written at their offsets.
QByteArray sectionWith(const QString &name, const QList<QPair<int, QByteArray>> &bytes)
{
    // sectionInfo gives no entry for a name outside the table (the sections test shows this for
    // "4.50"), and it is dereferenced here unchecked, so callers must pass a known section name.
    QByteArray data(sectionInfo(name)->layoutSize, '\0');
    // Each value overwrites exactly value.size() bytes from its offset, so the section keeps its
    // layout length as long as offset plus size stays inside it.
    for (const auto &[offset, value] : bytes)
        data.replace(offset, value.size(), value);
    return data;
}

// Returns the value of the first field with the given name; found tells a missing field apart from
// one whose value is empty, which fieldValues relies on when an empty expected value means the
// field must be absent.
QString valueOf(const QList<TDescribedField> &fields, const QString &name, bool *found)
{
    for (const TDescribedField &f : fields) {
        if (f.name == name) {
            *found = true;
            return f.value;
        }
    }
    *found = false;
    return {};
}

// Every section a receiver of the new layout has, zero-filled.
QList<TReceivedSection> wholeSet()
{
    // Built in allSectionNames order, which ends with "IFM"; sectionsOnOneSideOrOfAnotherLength
    // relies on this when it drops the last entry.
    QList<TReceivedSection> sections;
    for (const QString &name : allSectionNames())
        sections.append({ name, QByteArray(sectionInfo(name)->layoutSize, '\0') });
    return sections;
}

// Returns a reference into the list so callers can patch a section in place; an unknown name stops
// the whole test run through qFatal instead of returning.
QByteArray &dataOf(QList<TReceivedSection> &sections, const QString &name)
{
    for (TReceivedSection &s : sections) {
        if (s.name == name)
            return s.data;
    }
    qFatal("no section %s", qPrintable(name));
}

} // namespace

class TestSettingsDescription : public QObject
{
    Q_OBJECT

private slots:
    // The offsets and bytes are written out here, not taken from the descriptors.
    void fieldValues_data()
    {
        // section and offset say where the bytes go; newLayout and seconds become the two options
        // passed to describeSection.
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("newLayout");
        QTest::addColumn<bool>("seconds");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value"); // empty: the field is not described
        // Most rows target section "1", so its name is held once.
        const QString g = QStringLiteral("1");
        // Offset 0 of section "1" packs several fields into one byte: 0x80 turns on forced mono
        // and also reads as 50 µs de-emphasis, 0x7f (top bit clear) reads mono off, and 0x40, 0x20
        // and 0x10 read as 75 µs, narrow bandwidth and RBDS.
        QTest::newRow("forced mono") << g << 0 << QByteArray("\x80") << true << false << "forced mono"
                                     << "on";
        QTest::newRow("mono off") << g << 0 << QByteArray("\x7f") << true << false << "forced mono"
                                  << "off";
        QTest::newRow("de-emphasis 75") << g << 0 << QByteArray("\x40") << true << false << "de-emphasis"
                                        << "75 µs";
        QTest::newRow("de-emphasis 50") << g << 0 << QByteArray("\x80") << true << false << "de-emphasis"
                                        << "50 µs";
        QTest::newRow("narrow") << g << 0 << QByteArray("\x20") << true << false << "bandwidth"
                                << "narrow";
        QTest::newRow("RBDS") << g << 0 << QByteArray("\x10") << true << false << "RDS standard"
                              << "RBDS";
        QTest::newRow("daylight saving") << g << 1 << QByteArray("\x40") << true << false << "daylight saving"
                                         << "on";
        // Time zone byte 15 reads 0.00 and 39 reads +14.00; 40 lies past the known range and is
        // shown as unknown with its decimal value.
        QTest::newRow("time zone 0") << g << 2 << QByteArray("\x0f") << true << false << "time zone"
                                     << "0.00";
        QTest::newRow("time zone last") << g << 2 << QByteArray("\x27") << true << false << "time zone"
                                        << "+14.00";
        QTest::newRow("time zone unknown") << g << 2 << QByteArray("\x28") << true << false << "time zone"
                                           << "unknown (40)";
        // 0x1e is 30, shown with a seconds unit.
        QTest::newRow("hold time") << g << 3 << QByteArray("\x1e") << true << false << "channel hold time"
                                   << "30 s";
        QTest::newRow("scheduler") << g << 4 << QByteArray("\x10") << true << false << "scheduler"
                                   << "on";
        QTest::newRow("GSM notification")
            << g << 4 << QByteArray("\x04") << true << false << "GSM notification"
            << "on";
        // Two-byte numbers are little-endian: 0x88,0x13 is 0x1388 = 5000, and 0x50,0x00 is 80; the
        // explicit length 2 keeps the trailing zero byte that the C-string constructor would drop.
        QTest::newRow("application port")
            << g << 5 << QByteArray("\x88\x13") << true << false << "application port"
            << "5000";
        QTest::newRow("HTTP port") << g << 13 << QByteArray("\x50\x00", 2) << true << false << "HTTP port"
                                   << "80";
        // Text fields are shown in double quotes, and the zero bytes after the written text are
        // not part of the shown value.
        QTest::newRow("site name") << g << 15 << QByteArray("SITE A") << true << false << "site name"
                                   << "\"SITE A\"";
        QTest::newRow("FTP password") << g << 66 << QByteArray("ftp") << true << false << "FTP password"
                                      << "\"ftp\"";
        QTest::newRow("device password") << g << 83 << QByteArray("pw") << true << false << "device password"
                                         << "\"pw\"";
        // E-mail field names carry the account number, 1 or 2, taken from the section they were
        // read from.
        QTest::newRow("recipient") << "2To2" << 0 << QByteArray("a@b.c") << true << false
                                   << "e-mail 2 recipient"
                                   << "\"a@b.c\"";
        QTest::newRow("SMTP port") << "2Pass1" << 17 << QByteArray("\x4b\x02") << true << false
                                   << "e-mail 1 SMTP port"
                                   << "587";
        // The same bytes read under the old layout give no SMTP port field at all, so the expected
        // value is empty and valueOf must report it missing.
        QTest::newRow("SMTP port, old layout")
            << "2Pass1" << 17 << QByteArray("\x4b\x02") << false << false << "e-mail 1 SMTP port"
            << "";
        QTest::newRow("SSL") << "2Pass2" << 19 << QByteArray("\x01") << true << false << "e-mail 2 SSL"
                             << "on";
        // The colons padding the number are dropped from the shown text.
        QTest::newRow("GSM number") << "3" << 21 << QByteArray("+35988123:::::::::::") << true << false
                                    << "GSM number 2"
                                    << "\"+35988123\"";
        QTest::newRow("call duration")
            << "3" << 74 << QByteArray("\x2c\x01") << true << false << "GSM call duration"
            << "300 s";
        // Channel section "4.6" is channel 7 in the field names: 0x6a,0x22 is 0x226a = 8810, shown
        // as 88.10 MHz.
        QTest::newRow("channel frequency")
            << "4.6" << 0 << QByteArray("\x6a\x22") << true << false << "channel 7 frequency"
            << "88.10 MHz";
        QTest::newRow("channel active")
            << "4.49" << 15 << QByteArray("\x01") << true << false << "channel 50 active"
            << "on";
        QTest::newRow("L/R minimum") << "4.0" << 6 << QByteArray("\x1e") << true << false
                                     << "channel 1 L/R min"
                                     << "-5 dB";
        // Offset 15 holds both the active flag (0x01) and the RF max check (0x80); offset 14 holds
        // the RDS min check (0x08) beside the route bits.
        QTest::newRow("RF max check")
            << "4.0" << 15 << QByteArray("\x80") << true << false << "channel 1 RF max check"
            << "on";
        QTest::newRow("RDS min check")
            << "4.0" << 14 << QByteArray("\x08") << true << false << "channel 1 RDS min check"
            << "on";
        // The same 0x4b = 75 at offset 12 reads 75 min. without the seconds flag and 16 min. with
        // it; offset 13 with the flag reads 5 sec.
        QTest::newRow("delay in minutes")
            << "4.0" << 12 << QByteArray("\x4b") << true << false << "channel 1 alarm after"
            << "75 min.";
        QTest::newRow("delay, seconds bit")
            << "4.0" << 12 << QByteArray("\x4b") << true << true << "channel 1 alarm after"
            << "16 min.";
        QTest::newRow("recovery in seconds")
            << "4.0" << 13 << QByteArray("\x05") << true << true << "channel 1 recovery time"
            << "5 sec.";
        // The route bits mean different routes per layout: 0x06 reads e-mail and SNMP trap in the
        // new layout but GSM and e-mail in the old; 0xf8, with its low three bits clear, reads
        // none.
        QTest::newRow("routes, new layout")
            << "4.0" << 14 << QByteArray("\x06") << true << false << "channel 1 alarm routes"
            << "e-mail, SNMP trap";
        QTest::newRow("routes, old layout")
            << "4.0" << 14 << QByteArray("\x06") << false << false << "channel 1 alarm routes"
            << "GSM, e-mail";
        QTest::newRow("no routes") << "4.0" << 14 << QByteArray("\xf8") << true << false
                                   << "channel 1 alarm routes"
                                   << "none";
        // SNMP agent is on only for the value 1; 2 reads off.
        QTest::newRow("SNMP agent") << "SNMP" << 0 << QByteArray("\x01") << true << false << "SNMP agent"
                                    << "on";
        QTest::newRow("SNMP agent other than 1")
            << "SNMP" << 0 << QByteArray("\x02") << true << false << "SNMP agent"
            << "off";
        // The manager IP is shown one decimal per byte, in stored order.
        QTest::newRow("manager IP") << "SNMP" << 17 << QByteArray("\xc0\xa8\x01\x14") << true << false
                                    << "SNMP manager IP"
                                    << "192.168.1.20";
        QTest::newRow("community") << "SNMP" << 8 << QByteArray("public") << true << false << "SNMP community"
                                   << "\"public\"";
        // IF mute reads on for any non-zero byte, unlike the SNMP agent flag.
        QTest::newRow("IF mute any non-zero")
            << "IFM" << 0 << QByteArray("\x05") << true << false << "IF mute"
            << "on";
        QTest::newRow("IF mute threshold")
            << "IFM" << 1 << QByteArray("\x14") << true << false << "IF mute threshold"
            << "20 dBµV";
    }
    // Writes one row's bytes into an otherwise zero section, describes it, and checks both
    // presence and text.
    void fieldValues()
    {
        QFETCH(QString, section);
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, newLayout);
        QFETCH(bool, seconds);
        QFETCH(QString, field);
        QFETCH(QString, value);
        const QList<TDescribedField> fields
            = describeSection(section, sectionWith(section, { { offset, bytes } }), { newLayout, seconds });
        bool found = false;
        const QString got = valueOf(fields, field, &found);
        QCOMPARE(found, !value.isEmpty());
        QCOMPARE(got, value);
    }

    // A section cut short reads its missing fields as zero instead of reading past its end.
    void shortSectionAndUnknownName()
    {
        // Three bytes of 0x01 stop short of the two-byte application port at offset 5, which must
        // read 0 rather than bytes beyond the data.
        const QList<TDescribedField> fields = describeSection(QStringLiteral("1"), QByteArray(3, '\x01'), {});
        bool found = false;
        QCOMPARE(valueOf(fields, QStringLiteral("application port"), &found), QStringLiteral("0"));
        // A name outside the table, "9", gives no fields at all.
        QVERIFY(describeSection(QStringLiteral("9"), QByteArray(10, '\0'), {}).isEmpty());
    }

    // Password fields must be marked secret; the user-name fields beside them must not.
    void secretsAreMasked_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("secret");
        QTest::newRow("device password") << "device password" << true;
        QTest::newRow("FTP password") << "FTP password" << true;
        QTest::newRow("SMTP password") << "e-mail 2 SMTP password" << true;
        QTest::newRow("FTP user") << "FTP user" << false;
        QTest::newRow("SMTP user") << "e-mail 1 SMTP user" << false;
    }
    void secretsAreMasked()
    {
        QFETCH(QString, field);
        QFETCH(bool, secret);
        QList<TReceivedSection> sections = wholeSet();
        // Writing 'x' over each section's first byte gives every section a non-empty first text.
        for (TReceivedSection &s : sections)
            s.data.replace(0, 1, "x"); // every first text a one-letter text
        // Section "1" then gets one-letter texts at 49, 66 and 83, each followed by a zero byte
        // that ends it.
        dataOf(sections, QStringLiteral("1")).replace(49, 2, QByteArray("u\0", 2));
        dataOf(sections, QStringLiteral("1")).replace(66, 2, QByteArray("f\0", 2));
        dataOf(sections, QStringLiteral("1")).replace(83, 2, QByteArray("p\0", 2));
        // The first field with the requested name decides the row; the loop returns after it.
        for (const TDescribedField &f : describeSettings(sections, true)) {
            if (f.name != field)
                continue;
            QCOMPARE(f.secret, secret);
            // shownValue with true returns the value itself; with false a secret reads as eight
            // asterisks, and a non-secret must read otherwise.
            QCOMPARE(shownValue(f, true), f.value);
            QCOMPARE(shownValue(f, false) == QLatin1String("********"), secret);
            return;
        }
        // Reached only when describeSettings produced no field of that name.
        QFAIL("field not described");
    }

    // Each row changes one stretch of bytes in a copy of the whole set and lists every line
    // differenceLines must report, in order.
    void differences_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("showSecrets");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("channel frequency")
            << "4.6" << 0 << QByteArray("\x6a\x22") << false
            << QStringList { QStringLiteral("channel 7 frequency: 0.00 MHz → 88.10 MHz") };
        // Without showSecrets a password change is reported only as changed; with it, the old and
        // new texts are shown quoted.
        QTest::newRow("SMTP password masked")
            << "2Pass1" << 0 << QByteArray("new") << false
            << QStringList { QStringLiteral("e-mail 1 SMTP password: changed (hidden)") };
        QTest::newRow("SMTP password shown")
            << "2Pass1" << 0 << QByteArray("new") << true
            << QStringList { QStringLiteral("e-mail 1 SMTP password: \"\" → \"new\"") };
        // Bytes no field covers are still reported by offset: 63 and 65 change while the zero at
        // 64 stays, so only those two offsets are listed.
        QTest::newRow("GSM bytes no field names")
            << "3" << 63 << QByteArray("\x01\x00\x02", 3) << false
            << QStringList { QStringLiteral("section \"3\": bytes no field names differ at offsets 63, 65") };
        // 0x81 sets the forced mono bit and also bit 0, which no field names, so a field line and
        // an offset line both appear, the field line first.
        QTest::newRow("an unnamed bit beside a named one")
            << "1" << 0 << QByteArray("\x81") << false
            << QStringList { QStringLiteral("forced mono: off → on"),
                   QStringLiteral("section \"1\": bytes no field names differ at offset 0") };
    }
    void differences()
    {
        QFETCH(QString, section);
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, showSecrets);
        QFETCH(QStringList, lines);
        const QList<TReceivedSection> before = wholeSet();
        QList<TReceivedSection> after = before;
        // dataOf returns a reference, so the patch lands in the after list only; before stays all
        // zero.
        dataOf(after, section).replace(offset, bytes.size(), bytes);
        QCOMPARE(differenceLines(before, true, after, true, showSecrets), lines);
        // A set compared with itself must give no lines at all.
        QCOMPARE(differenceLines(before, true, before, true, showSecrets), QStringList());
    }

    // Bytes that differ are never left unsaid, even where every field reads the same: a GSM number
    // padded with colons and one padded with spaces both read "1".
    void bytesThatReadTheSame()
    {
        QList<TReceivedSection> before = wholeSet();
        // Offset 0 holds '1' on both sides and only offsets 1 to 3 change, colons to spaces, so
        // the line lists 1, 2, 3.
        dataOf(before, QStringLiteral("3")).replace(0, 4, "1:::");
        QList<TReceivedSection> after = before;
        dataOf(after, QStringLiteral("3")).replace(0, 4, "1   ");
        QCOMPARE(differenceLines(before, true, after, true, false),
            QStringList {
                QStringLiteral("section \"3\": bytes that read the same differ at offsets 1, 2, 3") });
    }

    // The seconds bit of section "1" changes what every channel delay means.
    void secondsBitReadsEveryDelayAnew()
    {
        const QList<TReceivedSection> before = wholeSet();
        QList<TReceivedSection> after = before;
        // Byte 1 set to 0x02 turns on the seconds bit; with no channel byte changed, each of the
        // ChannelCount channels still reports two delay lines, after the flag line itself.
        dataOf(after, QStringLiteral("1"))[1] = '\x02';
        const QStringList lines = differenceLines(before, true, after, true, false);
        QCOMPARE(lines.size(), 1 + 2 * ChannelCount);
        QCOMPARE(lines.first(), QStringLiteral("alarm delays in seconds: off → on"));
        QVERIFY(lines.contains(QStringLiteral("channel 50 recovery time: 0 min. → 0 sec.")));
    }

    void sectionsOnOneSideOrOfAnotherLength()
    {
        const QList<TReceivedSection> before = wholeSet();
        QList<TReceivedSection> after = before;
        // Dropping the last entry and lengthening 2Pass2 from 20 to 21 bytes gives one length line
        // and one absent line, in table order.
        after.removeLast(); // "IFM"
        dataOf(after, QStringLiteral("2Pass2")).append('\0');
        QCOMPARE(differenceLines(before, true, after, true, false),
            QStringList({ QStringLiteral("section \"2Pass2\": 20 bytes → 21 bytes"),
                QStringLiteral("section \"IFM\": 2 bytes → absent") }));
        // Swapping the sides turns the absent line around.
        QCOMPARE(differenceLines(after, true, before, true, false).last(),
            QStringLiteral("section \"IFM\": absent → 2 bytes"));
    }

    // Without "SNMP" the copy is one of the old layout; the route bits read differently.
    void layoutFromTheSections()
    {
        // The full set, which includes "SNMP", counts as the new layout; removing only that
        // section makes newLayoutOf report the old one.
        QList<TReceivedSection> sections = wholeSet();
        QVERIFY(newLayoutOf(sections));
        sections.removeIf([](const TReceivedSection &s) { return s.name == QLatin1String("SNMP"); });
        QVERIFY(!newLayoutOf(sections));
    }
};

// Runs the slots without a GUI application object; the moc include is needed because the QObject
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestSettingsDescription)
#include "tst_settingsdescription.moc"
