/*
 * Checks the receiver's status-port answer codec and the status log line parser and formatter
 * against fixed inputs. The answer is encoded and decoded both ways against one golden byte
 * string. Mode numbers are mapped to names and to a busy flag. Log lines go through a data-driven
 * table of accepted and rejected rows. A last case formats a line and parses it back, so the
 * formatter and the parser must agree on the layout.
 */
#include "StatusLogLine.h"
#include "StatusPort.h"

#include <QTest>

using namespace rm;

class TestStatusLines : public QObject
{
    Q_OBJECT

private slots:
    void statusPortAnswer()
    {
        const QByteArray golden = QByteArray::fromHex("02000000005231323334353637");
        QCOMPARE(encodeStatusPortAnswer({ 2, QStringLiteral("R1234567") }), golden);
        // Bytes after the answer are ignored: decoding still succeeds and gives back the fields
        // that were encoded.
        const auto answer = decodeStatusPortAnswer(golden + "trailing");
        QVERIFY(answer);
        QCOMPARE(answer->mode, 2);
        QCOMPARE(answer->serial, QStringLiteral("R1234567"));
        // A longer answer whose serial field holds fewer characters decodes to just those
        // characters, here AB.
        QCOMPARE(decodeStatusPortAnswer(QByteArray::fromHex("0100000000414200000000000000"))->serial,
            QStringLiteral("AB"));
        // The golden answer is 13 bytes, and one byte short is too little to decode, so the result
        // is empty.
        QVERIFY(!decodeStatusPortAnswer(golden.left(12)));
        QCOMPARE(receiverModeName(2), QStringLiteral("Monitor Mode"));
        QCOMPARE(receiverModeName(5), QStringLiteral("SNMP Mode"));
        // A mode without a name falls back to a text that carries the number itself.
        QCOMPARE(receiverModeName(9), QStringLiteral("Unknown Mode (9)"));
        // Mode 1 counts as free and mode 2 as busy.
        QVERIFY(!isReceiverBusy(1));
        QVERIFY(isReceiverBusy(2));
    }

    void logLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("key");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        const QDateTime t(QDate(2014, 3, 5), QTime(12, 30, 45));
        QTest::newRow("alarm") << QStringLiteral("A012 05.03.14  12:30:45  RF low on 104.70") << true
                               << int(ltAlarm) << 12 << t << QStringLiteral("RF low on 104.70");
        QTest::newRow("result") << QStringLiteral("R012 05.03.14  12:30:45  mail sent") << true
                                << int(ltResult) << 12 << t << QStringLiteral("mail sent");
        // A type letter outside the known set does not reject the line; the line reads as a system
        // entry.
        QTest::newRow("unknown letter is system") << QStringLiteral("X001 05.03.14  12:30:45  x") << true
                                                  << int(ltSystem) << 1 << t << QStringLiteral("x");
        QTest::newRow("no text") << QStringLiteral("T001 05.03.14  12:30:45") << true << int(ltTest) << 1 << t
                                 << QString();
        // Short lines read as far as they go: missing numbers take their defaults.
        QTest::newRow("date only") << QStringLiteral("I007 05.03.14") << true << int(ltIdle) << 7
                                   << QDateTime(QDate(2014, 3, 5), QTime(0, 0)) << QString();
        QTest::newRow("letter only") << QStringLiteral("S") << true << int(ltSystem) << 0
                                     << QDateTime(QDate(2000, 1, 1), QTime(0, 0)) << QString();
        // A key that is not a number reads as zero without failing the line.
        QTest::newRow("key not a number") << QStringLiteral("Sabc 05.03.14  12:30:45  x") << true
                                          << int(ltSystem) << 0 << t << QStringLiteral("x");
        // Rows that expect rejection fill the other columns with placeholders that logLines never
        // compares.
        QTest::newRow("empty") << QString() << false << 0 << 0 << QDateTime() << QString();
        // An out-of-range month, day or hour rejects the whole line, unlike a short line, which is
        // accepted with defaults.
        QTest::newRow("month 13") << QStringLiteral("A001 05.13.14  12:30:45  x") << false << 0 << 0
                                  << QDateTime() << QString();
        QTest::newRow("day 0") << QStringLiteral("A001 00.03.14  12:30:45  x") << false << 0 << 0
                               << QDateTime() << QString();
        QTest::newRow("hour 24") << QStringLiteral("A001 05.03.14  24:30:45  x") << false << 0 << 0
                                 << QDateTime() << QString();
    }
    void logLines()
    {
        QFETCH(QString, line);
        QFETCH(bool, valid);
        QFETCH(int, type);
        QFETCH(int, key);
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        const auto parsed = parseStatusLogLine(line);
        QCOMPARE(parsed.has_value(), valid);
        // A rejected line has no fields to compare, so the row ends after the presence check.
        if (!valid)
            return;
        QCOMPARE(int(parsed->type), type);
        QCOMPARE(parsed->key, key);
        QCOMPARE(parsed->time, time);
        QCOMPARE(parsed->text, text);
    }

    void formatMatchesParse()
    {
        const TStatusLogLine line { 42, ltAlarm, QDateTime(QDate(2026, 12, 1), QTime(7, 5, 9)),
            QStringLiteral("x y") };
        const QString text = formatStatusLogLine(line);
        // The key is zero-padded to three digits, each date and time field has two digits, and two
        // spaces separate the date, the time and the text.
        QCOMPARE(text, QStringLiteral("A042 01.12.26  07:05:09  x y"));
        const auto parsed = parseStatusLogLine(text);
        QVERIFY(parsed);
        QCOMPARE(parsed->key, 42);
        // The year is written with two digits yet comes back equal, so the parser places it back
        // in the same century.
        QCOMPARE(parsed->time, line.time);
        QCOMPARE(parsed->text, line.text);
    }
};

QTEST_GUILESS_MAIN(TestStatusLines)
#include "tst_statuslines.moc"
