/*
 * Runs the device subcommands of rm7300ctl in-process against TReceiverSim: backup across firmware
 * versions and section delivery modes, failures reported with exit code 1, usage errors with exit
 * code 2, a probe of the status port, and escaping of receiver text. backupArgs builds the backup
 * command line from a simulator's ports, serial and password with short intervals, and individual
 * cases edit that list. readSettingsFile parses the written file independently of the program, so
 * each section's Working and Saved bytes can be compared with what the simulator holds.
 */
#include "CtlRun.h"
#include "HeldPort.h"
#include "ReceiverSim.h"
#include "ReceiverSimOptions.h"
#include "SettingsSections.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QtEndian>

using namespace rm;

namespace {

// One parsed section: its name and the Working and Saved copies, which the file stores with equal
// lengths.
struct FileSection
{
    QString name;
    QByteArray working;
    QByteArray saved;
};

// The settings file: per section the name length, the name, the data length, Working, Saved.
QList<FileSection> readSettingsFile(const QString &path)
{
    // An unreadable file yields the same empty list as a malformed one.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = file.readAll();
    QList<FileSection> out;
    qsizetype at = 0;
    // Reads a little-endian qint32 at at and advances past it. It fails when fewer than four bytes
    // remain or the value is negative, so a corrupt length cannot move the offset backwards.
    auto int32 = [&](qint32 &value) {
        if (at + 4 > all.size())
            return false;
        value = qFromLittleEndian<qint32>(all.constData() + at);
        at += 4;
        return value >= 0;
    };
    // Worked size: a section named "1" with 100 data bytes takes 4+1+4+2×100 = 209 bytes. An empty
    // file skips the loop and yields an empty list.
    while (at < all.size()) {
        qint32 k = 0;
        qint32 l = 0;
        if (!int32(k) || at + k > all.size())
            return {};
        FileSection s;
        s.name = QString::fromLatin1(all.mid(at, k));
        at += k;
        // Both copies must fit before either is taken. l is widened to qsizetype before doubling,
        // so 2×l cannot overflow a qint32.
        if (!int32(l) || at + 2 * qsizetype(l) > all.size())
            return {};
        s.working = all.mid(at, l);
        s.saved = all.mid(at + l, l);
        at += 2 * qsizetype(l);
        out.append(s);
    }
    return out;
}

} // namespace

class TestDeviceBackup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // A port that refuses connections, placed wherever a case expects an "unreachable" error.
    const THeldPort m_refusing;

    // The password argument replaces the simulator's only when non-empty. --timeout stays last, so
    // failures can overwrite its value by position.
    QStringList backupArgs(
        const TReceiverSim &sim, const QString &out, const QString &password = QString()) const
    {
        return { QStringLiteral("backup"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
            QStringLiteral("--port"), QString::number(sim.dataPort()), QStringLiteral("--serial"),
            sim.config().serial, QStringLiteral("--password"),
            password.isEmpty() ? sim.config().password : password, QStringLiteral("--out"), out,
            QStringLiteral("--request-interval"), QStringLiteral("150"), QStringLiteral("--connect-interval"),
            QStringLiteral("40"), QStringLiteral("--timeout"), QStringLiteral("20") };
    }

private slots:
    void backupEveryFirmware_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<bool>("push");
        QTest::addColumn<bool>("statusPort");
        // Five firmware versions, each once with the simulator pushing its sections unasked and
        // once with the sections fetched on request. Only the on-request rows are also given the
        // status port.
        for (const char *v : { "02.07.00", "02.08.01", "04.05.00", "04.06.00", "05.01.00" }) {
            QTest::addRow("%s pushed", v) << QString::fromLatin1(v) << true << false;
            QTest::addRow("%s on request", v) << QString::fromLatin1(v) << false << true;
        }
    }
    void backupEveryFirmware()
    {
        QFETCH(QString, firmware);
        QFETCH(bool, push);
        QFETCH(bool, statusPort);
        TReceiverConfig config;
        config.firmware = firmware;
        config.pushSections = push;
        TReceiverSim sim(config);
        QVERIFY(sim.listen());
        // The file name combines firmware and mode, so rows do not overwrite each other's backups.
        const QString out = m_dir.filePath(QStringLiteral("%1-%2.r7s").arg(firmware).arg(push));
        QStringList args = backupArgs(sim, out);
        if (statusPort)
            args << QStringLiteral("--status-port") << QString::number(sim.statusPort());
        const Run run = ctl(args);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY(run.out.contains(QStringLiteral("firmware %1").arg(firmware)));

        const QList<FileSection> file = readSettingsFile(out);
        QStringList names;
        for (const FileSection &s : file) {
            names.append(s.name);
            // Every section's Working bytes must equal what the simulator holds, and Saved must
            // repeat Working.
            QCOMPARE(s.working, sim.section(s.name));
            QCOMPARE(s.saved, s.working);
        }
        // Names and their order must match the section list for that firmware.
        QCOMPARE(names, sectionNamesFor(TFirmware::fromVersion(firmware)));
        // The backup must be readable by its owner and not by others.
        QVERIFY(QFile::permissions(out) & QFile::ReadOwner);
        QVERIFY(!(QFile::permissions(out) & QFile::ReadOther));
    }

    void failures_data()
    {
        // Each row configures the simulator through receiverConfigFromOption's text form. An empty
        // option keeps the defaults, so in the wrong-password row the password alone causes the
        // failure.
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("useStatusPort");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("busy") << QStringLiteral("mode=2") << true << QString()
                              << QStringLiteral("receiver busy: Monitor Mode");
        QTest::newRow("serial mismatch on the status port") << QStringLiteral(
            "fault=wrong-serial") << true << QString() << QStringLiteral("serial mismatch: the status port");
        QTest::newRow("serial mismatch on the data port")
            << QStringLiteral("fault=wrong-serial") << false << QString()
            << QStringLiteral("serial mismatch: the receiver reports");
        QTest::newRow("wrong password") << QString() << false << QStringLiteral("wrong")
                                        << QStringLiteral("login refused (3): Wrong Password!");
        QTest::newRow("GSM session") << QStringLiteral("fault=refuse:4") << false << QString()
                                     << QStringLiteral("login refused (4): GSM Session underway!");
        QTest::newRow("incorrect sequence") << QStringLiteral("fault=refuse:7") << false << QString()
                                            << QStringLiteral("Incorrect Authentication Sequence");
        QTest::newRow("no sections") << QStringLiteral("fault=no-sections") << false << QString()
                                     << QStringLiteral(
                                            "sections incomplete after 5 request rounds; missing: 1, 2To1");
        QTest::newRow("link dropped mid-frame")
            << QStringLiteral("fault=drop-mid-frame") << false << QString()
            << QStringLiteral("the receiver closed the link");
        QTest::newRow("silent") << QStringLiteral("fault=silent") << false << QString()
                                << QStringLiteral("timed out after 2 s");
    }
    void failures()
    {
        QFETCH(QString, option);
        QFETCH(bool, useStatusPort);
        QFETCH(QString, password);
        QFETCH(QString, message);
        TReceiverConfig config;
        QVERIFY(receiverConfigFromOption(option, config, nullptr));
        TReceiverSim sim(config);
        QVERIFY(sim.listen());
        const QString out = m_dir.filePath(QStringLiteral("failed.r7s"));
        QStringList args = backupArgs(sim, out, password);
        // With the timeout cut from 20 to 2, the silent row fails as "timed out after 2 s".
        args.replace(args.size() - 1, QStringLiteral("2")); // --timeout
        if (useStatusPort)
            args << QStringLiteral("--status-port") << QString::number(sim.statusPort());
        const Run run = ctl(args);
        // Every failure exits with 1, prints nothing to standard output and leaves no file at
        // --out.
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QVERIFY(!QFile::exists(out));
    }

    void shortSectionKeepsTheOldFile()
    {
        TReceiverSim sim(TReceiverConfig {});
        // Section "1" is cut to 3 bytes, and the error reports it against its 100-byte layout.
        QVERIFY(sim.replaceSection(QStringLiteral("1"), QByteArray("\x01\x02\x03", 3)));
        QVERIFY(sim.listen());
        const QString out = m_dir.filePath(QStringLiteral("kept.r7s"));
        // An earlier file at the output path, which the failed backup must leave alone.
        QFile good(out);
        QVERIFY(good.open(QIODevice::WriteOnly));
        good.write("an earlier backup");
        good.close();
        const Run run = ctl(backupArgs(sim, out));
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("sections shorter than their layout: 1 (3 of 100 bytes)")),
            qPrintable(run.err));
        // The earlier content survives, so a backup with a short section does not replace the
        // existing file.
        QVERIFY(good.open(QIODevice::ReadOnly));
        QCOMPARE(good.readAll(), QByteArray("an earlier backup"));
    }

    void unreachable()
    {
        TReceiverConfig config;
        TReceiverSim sim(config);
        QVERIFY(sim.listen());
        QStringList args = backupArgs(sim, m_dir.filePath(QStringLiteral("x.r7s")));
        // Only the data port is moved to the refusing port, and the error names the address.
        args.replace(args.indexOf(QStringLiteral("--port")) + 1, QString::number(m_refusing.port()));
        Run run = ctl(args);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("unreachable: 127.0.0.1:")), qPrintable(run.err));

        // With the status port refusing as well, the status port is the one reported.
        args << QStringLiteral("--status-port") << QString::number(m_refusing.port());
        run = ctl(args);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("unreachable: status port")), qPrintable(run.err));
    }

    void unwritableFile()
    {
        TReceiverSim sim(TReceiverConfig {});
        QVERIFY(sim.listen());
        // The output's folders do not exist and are not created, so the write fails with exit code
        // 1.
        const Run run = ctl(backupArgs(sim, m_dir.filePath(QStringLiteral("missing/folder/x.r7s"))));
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("cannot write")), qPrintable(run.err));
    }

    void passwordFile()
    {
        TReceiverSim sim(TReceiverConfig {});
        QVERIFY(sim.listen());
        const QString passwordFile = m_dir.filePath(QStringLiteral("pw"));
        QFile f(passwordFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file ends in CR LF. The successful login shows that the line ending is not sent as
        // part of the password.
        f.write(sim.config().password.toUtf8() + "\r\n");
        f.close();
        QStringList args = backupArgs(sim, m_dir.filePath(QStringLiteral("pw.r7s")));
        const qsizetype at = args.indexOf(QStringLiteral("--password"));
        args.replace(at, QStringLiteral("--password-file"));
        args.replace(at + 1, passwordFile);
        const Run run = ctl(args);
        QVERIFY2(run.code == 0, qPrintable(run.err));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        // Each row is malformed before any session: no command, an unknown command, a bad or
        // absent probe port, a missing password, an unknown option, or an oversized timeout.
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("unknown") << QStringList { QStringLiteral("reboot") };
        QTest::newRow("probe without port")
            << QStringList { QStringLiteral("probe"), QStringLiteral("127.0.0.1") };
        QTest::newRow("probe bad port")
            << QStringList { QStringLiteral("probe"), QStringLiteral("127.0.0.1"), QStringLiteral("99999") };
        QTest::newRow("backup without password")
            << QStringList { QStringLiteral("backup"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                   QStringLiteral("--port"), QStringLiteral("7301"), QStringLiteral("--serial"),
                   QStringLiteral("RM730001"), QStringLiteral("--out"), QStringLiteral("x.r7s") };
        QTest::newRow("backup unknown option")
            << QStringList { QStringLiteral("backup"), QStringLiteral("--colour") };
        // Timeouts are in seconds ("2" reports "2 s"). 2147484 s is 2147484000 ms, just past the
        // 2147483647 that a Qt timer's int interval holds.
        QTest::newRow("backup timeout past the timers' range")
            << QStringList { QStringLiteral("backup"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                   QStringLiteral("--port"), QString::number(m_refusing.port()), QStringLiteral("--serial"),
                   QStringLiteral("RM730001"), QStringLiteral("--password"), QStringLiteral("x"),
                   QStringLiteral("--out"), QStringLiteral("x.r7s"), QStringLiteral("--connect-interval"),
                   QStringLiteral("40"), QStringLiteral("--timeout"), QStringLiteral("2147484") };
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        const Run run = ctl(args);
        // Usage errors exit with 2, distinct from the 1 of session failures. The oversized timeout
        // must be refused as usage rather than run into a timeout.
        QCOMPARE(run.code, 2);
        QVERIFY(run.err.startsWith(QStringLiteral("rm7300ctl: ")));
        QVERIFY(!run.err.contains(QStringLiteral("timed out")));
    }

    void probe()
    {
        TReceiverConfig config;
        config.serial = QStringLiteral("RM730009");
        TReceiverSim sim(config);
        QVERIFY(sim.listen());
        Run run = ctl(
            { QStringLiteral("probe"), QStringLiteral("127.0.0.1"), QString::number(sim.statusPort()) });
        // An idle receiver prints its mode name with number and its serial, and exits with 0.
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, QStringLiteral("Mode: Idle (0)\nSerial: RM730009\n"));

        sim.config().mode = 3;
        run = ctl(
            { QStringLiteral("probe"), QStringLiteral("127.0.0.1"), QString::number(sim.statusPort()) });
        // A busy mode still prints the report but exits with 1 and names the receiver as busy.
        QCOMPARE(run.code, 1);
        QVERIFY(run.out.contains(QStringLiteral("GSM Mode (3)")));
        QVERIFY(run.err.contains(QStringLiteral("receiver busy")));

        run = ctl(
            { QStringLiteral("probe"), QStringLiteral("127.0.0.1"), QString::number(m_refusing.port()) });
        QCOMPARE(run.code, 1);
        QVERIFY(run.err.contains(QStringLiteral("unreachable")));
    }

    // What a receiver reports reaches the terminal with its control characters escaped.
    void receiverTextIsEscaped()
    {
        TReceiverConfig config;
        // A serial holding control characters, so the escaping can be checked on both probe and
        // backup output.
        config.serial = QStringLiteral("\x1b]0;X\x07\r\n");
        config.mode = 250;
        TReceiverSim sim(config);
        QVERIFY(sim.listen());
        Run run = ctl(
            { QStringLiteral("probe"), QStringLiteral("127.0.0.1"), QString::number(sim.statusPort()) });
        QCOMPARE(run.code, 1);
        // Control characters come out as \xNN with two lowercase hex digits, carriage return and
        // line feed included. The unknown mode 250 is printed as such with its number.
        QCOMPARE(run.out, QStringLiteral("Mode: Unknown Mode (250)\nSerial: \\x1b]0;X\\x07\\x0d\\x0a\n"));

        sim.config().mode = 0;
        // Mode is set back to idle so the backup gets past the busy check and reaches the serial
        // mismatch, whose message quotes the reported serial.
        sim.config().fault = rfWrongSerial;
        run = ctl(backupArgs(sim, m_dir.filePath(QStringLiteral("escaped.r7s"))));
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("the receiver reports \"\\x1b]0;X\\x07\\x0d")),
            qPrintable(run.err));
        // Nothing but printable characters and newlines may reach standard error.
        for (const QChar c : std::as_const(run.err))
            QVERIFY(c.isPrint() || c == QLatin1Char('\n'));
    }
};

QTEST_GUILESS_MAIN(TestDeviceBackup)
#include "tst_devicebackup.moc"
