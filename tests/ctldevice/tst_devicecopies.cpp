/*
 * Runs the file-based and restore subcommands of rm7300ctl in-process. It covers show as text or
 * JSON, diff between two copies, rejection of malformed files, and restore against TReceiverSim,
 * including dry runs, refusals of copies that do not fit, notes about what the database holds, and
 * read-back checks. Copies start from initialSections, are edited in place with dataOf and
 * setText, and are written through TRemoteSettings, so the program reads them in its own file
 * format. Restores use sessionArgs, and a QSignalSpy on sectionWritten shows which sections a
 * restore sent and in which order.
 */
#include "CtlRun.h"
#include "ReceiverSim.h"
#include "RemoteSettings.h"
#include "SettingsDescription.h"
#include "SettingsSections.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace rm;

namespace {

// A settings copy as the console writes it: the values after the save, then those before.
bool writeCopy(
    const QString &path, const QList<TReceivedSection> &after, const QList<TReceivedSection> &before = {})
{
    TRemoteSettings settings;
    // Each section starts from before's data when before has a section of that name, else from its
    // own data. That goes in through StoreReceived, and Working is then overwritten with the after
    // data. With before empty, both hold the same bytes.
    for (const TReceivedSection &s : after) {
        settings.AddSection(s.name);
        QByteArray old = s.data;
        for (const TReceivedSection &b : before) {
            if (b.name == s.name)
                old = b.data;
        }
        settings.StoreReceived(s.name, old);
        settings.FindSection(s.name)->Working = s.data;
    }
    return settings.SaveToFile(path);
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Returns a reference so callers edit the section in place. A name that is not present aborts the
// whole run through qFatal.
QByteArray &dataOf(QList<TReceivedSection> &sections, const QString &name)
{
    for (TReceivedSection &s : sections) {
        if (s.name == name)
            return s.data;
    }
    qFatal("no section %s", qPrintable(name));
}

// Bytes 0 and 1 are read little-endian and divided by 100; e.g. 0x0f, 0x27 give 0x270f = 9999,
// that is 99.99. An absent section gives 0.
double frequencyOf(const QList<TReceivedSection> &sections, const QString &name)
{
    for (const TReceivedSection &s : sections) {
        if (s.name == name)
            return (quint8(s.data[0]) | (quint8(s.data[1]) << 8)) / 100.0;
    }
    return 0;
}

// Writes text plus its terminating NUL over text.size()+1 bytes at offset, so the section keeps
// its length; "changed" overwrites 8 bytes.
void setText(QByteArray &data, int offset, const QByteArray &text)
{
    data.replace(offset, text.size() + 1, text + '\0');
}

} // namespace

class TestDeviceCopies : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Same shape as a backup command line, but the file goes under fileOption (--out or --in),
    // with longer request interval and timeout, and --timeout last.
    static QStringList sessionArgs(
        const QString &command, const TReceiverSim &sim, const QString &fileOption, const QString &file)
    {
        return { command, QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
            QString::number(sim.dataPort()), QStringLiteral("--serial"), sim.config().serial,
            QStringLiteral("--password"), sim.config().password, fileOption, file,
            QStringLiteral("--request-interval"), QStringLiteral("300"), QStringLiteral("--connect-interval"),
            QStringLiteral("40"), QStringLiteral("--timeout"), QStringLiteral("40") };
    }

    // A receiver's sections as the simulator starts with them.
    static QList<TReceivedSection> receiverSections(const QString &firmware = QStringLiteral("04.06.00"))
    {
        // Only the firmware is set; initialSections gives the sections the simulator would start
        // with for it.
        TReceiverConfig config;
        config.firmware = firmware;
        return initialSections(config);
    }

private slots:
    void showText()
    {
        QList<TReceivedSection> sections = receiverSections();
        // Gives the first e-mail SMTP password a value that the output must never show without
        // --show-secrets.
        setText(dataOf(sections, QStringLiteral("2Pass1")), 0, "smtp-secret");
        const QString file = path(QStringLiteral("show.r7s"));
        QVERIFY(writeCopy(file, sections));

        Run run = ctl({ QStringLiteral("show"), file });
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY(run.out.startsWith(
            QStringLiteral("File: %1\nSections: %2 (firmware 4 or later)\n").arg(file).arg(sections.size())));
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Two header lines, then one line per field that describeSettings lists for this layout.
        QCOMPARE(lines.size(), 2 + describeSettings(sections, true).size());
        QVERIFY(lines.contains(QStringLiteral("device password: ********")));
        QVERIFY(lines.contains(QStringLiteral("e-mail 1 SMTP password: ********")));
        QVERIFY(lines.contains(QStringLiteral("FTP user: \"ftp01\"")));
        QVERIFY(!run.out.contains(QStringLiteral("smtp-secret")));
        QVERIFY(!run.out.contains(QStringLiteral("demo01")));

        // With --show-secrets, both the SMTP and the device password are printed quoted.
        run = ctl({ QStringLiteral("show"), file, QStringLiteral("--show-secrets") });
        QCOMPARE(run.code, 0);
        QVERIFY(run.out.contains(QStringLiteral("e-mail 1 SMTP password: \"smtp-secret\"\n")));
        QVERIFY(run.out.contains(QStringLiteral("device password: \"demo01\"\n")));
    }

    void showJson()
    {
        // A 02.08.01 copy uses the older layout. JSON reports "firmware before 4", marks the
        // device password in section 1 as secret and masked, and has no "e-mail 1 SMTP port"
        // field.
        const QList<TReceivedSection> sections = receiverSections(QStringLiteral("02.08.01"));
        const QString file = path(QStringLiteral("json.r7s"));
        QVERIFY(writeCopy(file, sections));
        const Run run
            = ctl({ QStringLiteral("show"), file, QStringLiteral("--format"), QStringLiteral("json") });
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QJsonParseError error;
        const QJsonObject root = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(root.value(QStringLiteral("layout")).toString(), QStringLiteral("firmware before 4"));
        QCOMPARE(root.value(QStringLiteral("sections")).toArray().size(), sections.size());
        const QJsonArray fields = root.value(QStringLiteral("fields")).toArray();
        QCOMPARE(fields.size(), describeSettings(sections, false).size());
        bool sawPassword = false;
        for (const QJsonValue &v : fields) {
            const QJsonObject f = v.toObject();
            if (f.value(QStringLiteral("field")).toString() == QLatin1String("device password")) {
                sawPassword = true;
                QCOMPARE(f.value(QStringLiteral("section")).toString(), QStringLiteral("1"));
                QCOMPARE(f.value(QStringLiteral("value")).toString(), QStringLiteral("********"));
                QVERIFY(f.value(QStringLiteral("secret")).toBool());
            }
            QVERIFY(f.value(QStringLiteral("field")).toString() != QLatin1String("e-mail 1 SMTP port"));
        }
        QVERIFY(sawPassword);
    }

    void diff()
    {
        const QList<TReceivedSection> a = receiverSections();
        QList<TReceivedSection> b = a;
        QByteArray &channel = dataOf(b, QStringLiteral("4.6"));
        channel[0] = char(0x0f); // 99.99 MHz
        channel[1] = char(0x27);
        setText(dataOf(b, QStringLiteral("2Pass1")), 0, "changed");
        const QString fileA = path(QStringLiteral("a.r7s"));
        const QString fileB = path(QStringLiteral("b.r7s"));
        // The values before a save are not the copy's: B's differ from A's only in what it saved.
        QVERIFY(writeCopy(fileA, a));
        QVERIFY(writeCopy(fileB, b, a));

        // Differences exit with 1 and give one line per changed field: a secret as "changed
        // (hidden)", other fields as old → new. Only the copies' saved values are compared.
        Run run = ctl({ QStringLiteral("diff"), fileA, fileB });
        QCOMPARE(run.code, 1);
        // The old frequency is read from A's bytes and formatted with two decimals, as the program
        // prints it.
        const QString oldFrequency
            = QStringLiteral("%1 MHz").arg(frequencyOf(a, QStringLiteral("4.6")), 0, 'f', 2);
        QCOMPARE(run.out,
            QStringLiteral("e-mail 1 SMTP password: changed (hidden)\nchannel 7 frequency: %1 → 99.99 MHz\n")
                .arg(oldFrequency));
        QVERIFY(run.err.isEmpty());

        run = ctl({ QStringLiteral("diff"), fileA, fileB, QStringLiteral("--show-secrets") });
        QCOMPARE(run.code, 1);
        QVERIFY(run.out.contains(QStringLiteral("e-mail 1 SMTP password: \"")));
        QVERIFY(run.out.contains(QStringLiteral("→ \"changed\"")));

        // Identical copies exit with 0 and print nothing.
        run = ctl({ QStringLiteral("diff"), fileA, fileA });
        QCOMPARE(run.code, 0);
        QVERIFY(run.out.isEmpty());
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        QList<TReceivedSection> good = receiverSections();
        TRemoteSettings settings;
        for (const TReceivedSection &s : good) {
            settings.AddSection(s.name);
            settings.StoreReceived(s.name, s.data);
        }
        // whole is a valid file built through the same calls as writeCopy. The rows below corrupt
        // it, or rebuild it with one section dropped, resized, emptied or added.
        const QByteArray whole = settings.toBytes();
        QTest::newRow("empty") << QByteArray() << "holds no settings sections";
        // Dropping the last 5 bytes cuts the final section's data short.
        QTest::newRow("truncated") << whole.left(whole.size() - 5) << "is cut short";
        QTest::newRow("foreign") << QByteArray("PK\x03\x04 this is a zip file, not a copy")
                                 << "is not a whole settings file";
        // A first length field of all ones reads as -1.
        QTest::newRow("negative length") << QByteArray("\xff\xff\xff\xff", 4) << "has a name length of -1";

        auto without = [&](const QString &name) {
            TRemoteSettings s;
            for (const TReceivedSection &x : good) {
                if (x.name == name)
                    continue;
                s.AddSection(x.name);
                s.StoreReceived(x.name, x.data);
            }
            return s.toBytes();
        };
        QTest::newRow("section missing") << without(QStringLiteral("2To1")) << "section \"2To1\" is missing";
        auto changed = [&](const QString &name, const QByteArray &data) {
            TRemoteSettings s;
            for (const TReceivedSection &x : good) {
                s.AddSection(x.name);
                s.StoreReceived(x.name, x.name == name ? data : x.data);
            }
            return s.toBytes();
        };
        QTest::newRow("another firmware") << changed(QStringLiteral("2Pass1"), QByteArray(17, '\0'))
                                          << "section \"2Pass1\" has 17 bytes where its layout needs 20";
        QTest::newRow("section cut short") << changed(QStringLiteral("1"), QByteArray(3, '\0'))
                                           << "section \"1\" has 3 bytes where its layout needs 100";
        QTest::newRow("section never received")
            << changed(QStringLiteral("4.3"), QByteArray()) << "section \"4.3\" holds no data";
        TRemoteSettings unknown;
        for (const TReceivedSection &x : good) {
            unknown.AddSection(x.name);
            unknown.StoreReceived(x.name, x.data);
        }
        unknown.AddSection(QStringLiteral("ZZ"));
        unknown.StoreReceived(QStringLiteral("ZZ"), QByteArray("abc"));
        QTest::newRow("unknown section") << unknown.toBytes() << "a section \"ZZ\" that no receiver has";
    }
    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        const QString bad = path(QStringLiteral("bad.r7s"));
        QVERIFY(writeBytes(bad, bytes));
        const QString good = path(QStringLiteral("good.r7s"));
        QVERIFY(writeCopy(good, receiverSections()));
        // Each problem must be reported for show and for diff with the bad file in either
        // position. Every report names the quoted bad file, exits with 2 and leaves standard
        // output empty.
        for (const QStringList &args :
            { QStringList { QStringLiteral("show"), bad }, QStringList { QStringLiteral("diff"), good, bad },
                QStringList { QStringLiteral("diff"), bad, good } }) {
            const Run run = ctl(args);
            QCOMPARE(run.code, 2);
            QVERIFY2(run.err.contains(QStringLiteral("\"%1\"").arg(bad)), qPrintable(run.err));
            QVERIFY2(run.err.contains(problem), qPrintable(run.err));
            QVERIFY(run.out.isEmpty());
        }
    }

    void missingFile()
    {
        // A file that cannot be opened is also a usage error with exit code 2, naming the file.
        const Run run = ctl({ QStringLiteral("show"), path(QStringLiteral("none.r7s")) });
        QCOMPARE(run.code, 2);
        QVERIFY2(run.err.contains(QStringLiteral("none.r7s\" cannot be opened")), qPrintable(run.err));
    }

    // Backup, two fields changed on the receiver, restore: exactly their two sections go out, in
    // the window's order, and the receiver holds the copy again. A second restore sends nothing.
    void restoreSendsOnlyWhatDiffers()
    {
        TReceiverSim sim(TReceiverConfig {});
        QVERIFY(sim.listen());
        const QString copy = path(QStringLiteral("backup.r7s"));
        Run run = ctl(sessionArgs(QStringLiteral("backup"), sim, QStringLiteral("--out"), copy));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // What the receiver held at backup time, which the restore must bring back section by
        // section.
        const QList<TReceivedSection> original = sim.sections();

        QByteArray snmp = sim.section(QStringLiteral("SNMP"));
        // Writes 8 bytes from offset 8, leaving the length unchanged. The restore's output must
        // show this as the SNMP community going from "private" back to "public".
        snmp.replace(8, 8, QByteArray("private\0", 8));
        QByteArray channel = sim.section(QStringLiteral("4.6"));
        channel[15] = char(channel[15] ^ 1); // active flag
        QVERIFY(sim.writeSection(QStringLiteral("SNMP"), snmp));
        QVERIFY(sim.writeSection(QStringLiteral("4.6"), channel));

        // Created after the two edits so that only writes made during the restore are recorded.
        QSignalSpy written(&sim, &TReceiverSim::sectionWritten);
        const QString logs = path(QStringLiteral("logs-restore"));
        run = ctl(sessionArgs(QStringLiteral("restore"), sim, QStringLiteral("--in"), copy)
            << QStringLiteral("--logs") << logs);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QStringList names;
        for (const QList<QVariant> &call : std::as_const(written))
            names.append(call.at(0).toString());
        // Only the two edited sections are sent, 4.6 before SNMP.
        QCOMPARE(names, QStringList({ QStringLiteral("4.6"), QStringLiteral("SNMP") }));
        QCOMPARE(sim.sections().size(), original.size());
        for (const TReceivedSection &s : original)
            QCOMPARE(sim.section(s.name), s.data);
        QVERIFY2(run.out.contains(QStringLiteral("channel 7 active: ")), qPrintable(run.out));
        QVERIFY(run.out.contains(QStringLiteral("SNMP community: \"private\" → \"public\"")));
        QVERIFY(run.out.contains(
            QStringLiteral("Restored 2 sections on RM730001 (4.6, SNMP), read back and verified")));
        QVERIFY(run.err.isEmpty());
        // What the receiver held before the restore is kept like every save's copy.
        QDir logFolder(logs);
        // The pre-restore state lands in a subfolder of the --logs folder.
        QVERIFY(!logFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

        // Cleared so the second restore's writes, which must be none, are counted alone.
        written.clear();
        run = ctl(sessionArgs(QStringLiteral("restore"), sim, QStringLiteral("--in"), copy)
            << QStringLiteral("--logs") << logs);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY(run.out.contains(QStringLiteral("already holds the copy; nothing sent")));
        QCOMPARE(written.size(), 0);
    }

    void dryRunSendsNothing()
    {
        TReceiverSim sim(TReceiverConfig {});
        QVERIFY(sim.listen());
        QList<TReceivedSection> sections = sim.sections();
        // The copy sets e-mail 2's SMTP server, which is empty on the receiver, so exactly one
        // section differs.
        setText(dataOf(sections, QStringLiteral("2Serv2")), 0, "smtp.example.org");
        const QString copy = path(QStringLiteral("dry.r7s"));
        QVERIFY(writeCopy(copy, sections));
        QSignalSpy written(&sim, &TReceiverSim::sectionWritten);
        const Run run = ctl(sessionArgs(QStringLiteral("restore"), sim, QStringLiteral("--in"), copy)
            << QStringLiteral("--dry-run") << QStringLiteral("--logs") << path(QStringLiteral("logs-dry")));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(run.out,
            QStringLiteral("e-mail 2 SMTP server: \"\" → \"smtp.example.org\"\nWould send 1 sections to "
                           "RM730001: 2Serv2\n"));
        QCOMPARE(written.size(), 0);
        QVERIFY(sim.section(QStringLiteral("2Serv2")).startsWith('\0'));
        // A dry run sends nothing, leaves the receiver's section as it was and creates no log
        // folder.
        QVERIFY(!QFile::exists(path(QStringLiteral("logs-dry"))));
    }

    // A copy that does not fit the receiver is refused before anything is sent.
    void refusesACopyThatDoesNotFit_data()
    {
        QTest::addColumn<QString>("copyFirmware");
        QTest::addColumn<QString>("receiverFirmware");
        QTest::addColumn<QString>("longer"); // a section the receiver holds longer
        QTest::addColumn<QString>("problem");
        const struct
        {
            // Rows pair firmware versions whose section lengths or section sets differ. The last
            // row keeps one firmware and lengthens section 3 on the simulator by 4 bytes, 76 to
            // 80.
            const char *name, *copy, *receiver, *longer, *problem;
        } rows[] = {
            { "newer copy", "04.06.00", "02.07.00", "",
                "section \"2Pass1\" has 20 bytes in the copy and 17 on the receiver" },
            { "older copy", "02.07.00", "04.06.00", "", "section \"SNMP\" is missing in the copy" },
            { "without IF mute", "05.01.00", "04.06.00", "",
                "section \"IFM\" of the copy is missing on the receiver" },
            { "another length", "04.06.00", "04.06.00", "3",
                "section \"3\" has 76 bytes in the copy and 80 on the receiver" },
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << QString::fromLatin1(row.copy) << QString::fromLatin1(row.receiver)
                                    << QString::fromLatin1(row.longer) << QString::fromLatin1(row.problem);
    }
    void refusesACopyThatDoesNotFit()
    {
        QFETCH(QString, copyFirmware);
        QFETCH(QString, receiverFirmware);
        QFETCH(QString, longer);
        QFETCH(QString, problem);
        QList<TReceivedSection> sections = receiverSections(copyFirmware);
        // Makes the copy differ from the receiver, so the refusal cannot be explained by there
        // being nothing to send.
        setText(dataOf(sections, QStringLiteral("1")), 15, "OTHER SITE");
        const QString copy = path(QStringLiteral("other.r7s"));
        QVERIFY(writeCopy(copy, sections));
        TReceiverConfig config;
        config.firmware = receiverFirmware;
        TReceiverSim sim(config);
        if (!longer.isEmpty())
            QVERIFY(sim.replaceSection(longer, sim.section(longer) + QByteArray(4, '\0')));
        QVERIFY(sim.listen());
        QSignalSpy written(&sim, &TReceiverSim::sectionWritten);
        const Run run = ctl(sessionArgs(QStringLiteral("restore"), sim, QStringLiteral("--in"), copy)
            << QStringLiteral("--logs") << path(QStringLiteral("logs-refused")));
        // Refusal exits with 1, names the receiver's firmware and the specific mismatch, and
        // writes no section.
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(
                     QStringLiteral("the copy does not fit the receiver (firmware %1), nothing was sent")
                         .arg(receiverFirmware)),
            qPrintable(run.err));
        QVERIFY2(run.err.contains(problem), qPrintable(run.err));
        QCOMPARE(written.size(), 0);
    }

    // The ports and the password are also in the administration database: the operator is told.
    void notesWhatTheDatabaseHolds()
    {
        TReceiverSim sim(TReceiverConfig {});
        QVERIFY(sim.listen());
        QList<TReceivedSection> sections = sim.sections();
        QByteArray &general = dataOf(sections, QStringLiteral("1"));
        general[7] = char(0x10); // status port 0x??10
        // The note must name the device password, yet the text written here must appear in neither
        // output.
        setText(general, 83, "newpass");
        const QString copy = path(QStringLiteral("ports.r7s"));
        QVERIFY(writeCopy(copy, sections));
        const Run run = ctl(sessionArgs(QStringLiteral("restore"), sim, QStringLiteral("--in"), copy)
            << QStringLiteral("--logs") << path(QStringLiteral("logs-ports")));
        // The restore still succeeds; the note about ports and password goes to standard error.
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY2(run.err.startsWith(
                     QStringLiteral("rm7300ctl: note: the restore changes the receiver's status port ")),
            qPrintable(run.err));
        QVERIFY(run.err.contains(QStringLiteral(", device password; the device's record")));
        QVERIFY(!run.err.contains(QStringLiteral("newpass")));
        QVERIFY(!run.out.contains(QStringLiteral("newpass")));
        // Section 1 on the receiver ends up holding the copy's bytes, new port and password
        // included.
        QCOMPARE(sim.section(QStringLiteral("1")), general);
    }

    // A receiver that does not keep what it was sent fails the read-back.
    void readBackMustMatch()
    {
        TReceiverSim sim(TReceiverConfig {});
        QVERIFY(sim.listen());
        QList<TReceivedSection> sections = sim.sections();
        const QByteArray old = sim.section(QStringLiteral("4.0"));
        // Raises the first byte by 5, which changes the value read from bytes 0 and 1 as a
        // frequency.
        dataOf(sections, QStringLiteral("4.0"))[0] = char(old[0] + 5);
        const QString copy = path(QStringLiteral("forgetful.r7s"));
        QVERIFY(writeCopy(copy, sections));
        // Puts the old bytes back whenever a section is written, so the verifying read returns the
        // pre-restore values.
        connect(&sim, &TReceiverSim::sectionWritten, &sim,
            [&sim, old](const QString &name) { sim.replaceSection(name, old); });
        const Run run = ctl(sessionArgs(QStringLiteral("restore"), sim, QStringLiteral("--in"), copy)
            << QStringLiteral("--logs") << path(QStringLiteral("logs-forgetful")));
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("read back, the receiver does not hold the copy's values")),
            qPrintable(run.err));
        // The error lists the field whose value did not stick.
        QVERIFY(run.err.contains(QStringLiteral("channel 1 frequency: ")));
    }

    void restoreOfABadFile()
    {
        TReceiverSim sim(TReceiverConfig {});
        QVERIFY(sim.listen());
        const QString bad = path(QStringLiteral("restore-bad.r7s"));
        // Bytes that stop short of a whole settings file.
        QVERIFY(writeBytes(bad,
            QByteArray("\x01\x00\x00\x00"
                       "1"
                       "\x64\x00\x00\x00",
                9)));
        // The simulator logs nothing, showing that the bad file is refused before a session
        // starts.
        QSignalSpy sessions(&sim, &TReceiverSim::logLine);
        const Run run = ctl(sessionArgs(QStringLiteral("restore"), sim, QStringLiteral("--in"), bad));
        QCOMPARE(run.code, 2);
        QVERIFY2(run.err.contains(QStringLiteral("\"%1\" is not a whole settings file").arg(bad)),
            qPrintable(run.err));
        QCOMPARE(sessions.size(), 0);
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        // Each row is malformed on the command line alone: wrong file counts, an unknown format or
        // option, a restore without --in, or a restore given a bare file.
        QTest::newRow("show without file") << QStringList { QStringLiteral("show") };
        QTest::newRow("show two files")
            << QStringList { QStringLiteral("show"), QStringLiteral("a"), QStringLiteral("b") };
        QTest::newRow("show bad format") << QStringList { QStringLiteral("show"), QStringLiteral("a"),
            QStringLiteral("--format"), QStringLiteral("xml") };
        QTest::newRow("diff one file") << QStringList { QStringLiteral("diff"), QStringLiteral("a") };
        QTest::newRow("restore without --in")
            << QStringList { QStringLiteral("restore"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                   QStringLiteral("--port"), QStringLiteral("7301"), QStringLiteral("--serial"),
                   QStringLiteral("RM730001"), QStringLiteral("--password"), QStringLiteral("x") };
        QTest::newRow("restore with a file argument")
            << QStringList { QStringLiteral("restore"), QStringLiteral("x.r7s") };
        QTest::newRow("diff unknown option") << QStringList { QStringLiteral("diff"), QStringLiteral("a"),
            QStringLiteral("b"), QStringLiteral("--colour") };
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        const Run run = ctl(args);
        // Every such row exits with 2, and the message carries the program's prefix.
        QCOMPARE(run.code, 2);
        QVERIFY(run.err.startsWith(QStringLiteral("rm7300ctl: ")));
    }
};

QTEST_GUILESS_MAIN(TestDeviceCopies)
#include "tst_devicecopies.moc"
