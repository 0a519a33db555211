/*
 * Exercises saving edited settings sections from a loaded session back to a simulated receiver
 * over loopback, and the naming and placement of the settings copy file written at the start of
 * each save. Each test builds a Setup, waits for the ready state, edits the Working bytes of
 * chosen sections, calls beginSave with a logs folder and waits for saveFinished. The simulator's
 * sectionWritten signals and the Recorder's send log then show which sections went out, in what
 * order and with what spacing. Other cases cover nothing modified, a copy file that cannot be
 * made, the link dropping mid-save and after the last section, maintenance commands, and copy file
 * names.
 */
#include "SessionFixture.h"

#include "DeviceMessages.h"
#include "SectionFields.h"
#include "SettingsCopyFile.h"
#include "SettingsSections.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace rm;
using namespace sessiontest;
using namespace Qt::Literals::StringLiterals;

namespace {

// Upper bound in ms for each wait on the simulator or the session; qWaitFor returns as soon as its
// condition holds, so the bound only costs time when a check fails.
constexpr int Wait = 10000;

// One loaded session against one simulated receiver, with what the receiver kept in order.
struct Setup
{
    // makeFast sets the short intervals before anything runs, and the Recorder hooks the
    // connection before Attach so that sends from the start are recorded. SetConfig points the
    // device at the simulator's loopback ports. Both simulator connections use the simulator as
    // context, so they go away with it.
    explicit Setup(const TReceiverConfig &config = receiver())
        : sim(config)
    {
        listening = sim.listen();
        session = std::make_unique<TSettingsSession>();
        makeFast(*session);
        recorder = std::make_unique<Recorder>(*session);
        session->Device()->SetConfig(paramsOf(sim));
        session->Attach();
        QObject::connect(
            &sim, &TReceiverSim::sectionWritten, &sim, [this](const QString &name) { written.append(name); });
        QObject::connect(
            &sim, &TReceiverSim::logLine, &sim, [this](const QString &line) { simLog.append(line); });
    }
    // Start is left to this call so that a test can change the session first. The result is false
    // when the simulator failed to listen or when the session did not reach acReady within Wait.
    bool ready()
    {
        session->Start();
        return listening && QTest::qWaitFor([&] { return session->acquisitionState() == acReady; }, Wait);
    }
    // A reference into the session's own settings, so setNumber and setText on it edit the data
    // the save compares and sends.
    QByteArray &working(const QString &name) { return session->settings().FindSection(name)->Working; }
    bool waitForSave(QSignalSpy &finished)
    {
        // The spy keeps each saveFinished emission, and the first one ends the wait.
        return QTest::qWaitFor([&] { return !finished.isEmpty(); }, Wait);
    }
    // The section writes sent from the given send on (the session's own requests and
    // keep-alives are not counted).
    QList<quint8> writesFrom(qsizetype from) const
    {
        // Only codes that carry a section write are kept, so requests and keep-alives mixed in
        // with the save do not disturb the comparisons.
        static const QList<quint8> writeCodes { mcSection1, mcEmailSection, mcSection3, mcChannel, mcSnmp,
            mcWriteIfMute };
        QList<quint8> out;
        // from is an index into the Recorder's send log taken before beginSave, so earlier sends
        // are skipped.
        for (qsizetype i = from; i < recorder->sent.size(); ++i) {
            if (writeCodes.contains(recorder->sent[i].code))
                out.append(recorder->sent[i].code);
        }
        return out;
    }
    // The sends of one code after the save started.
    QList<Recorder::Sent> sentOf(quint8 code, qsizetype from) const
    {
        QList<Recorder::Sent> out;
        for (qsizetype i = from; i < recorder->sent.size(); ++i) {
            if (recorder->sent[i].code == code)
                out.append(recorder->sent[i]);
        }
        return out;
    }

    // Declared first, so it is destroyed last, after the session and the recorder that talk to it.
    TReceiverSim sim;
    bool listening = false;
    std::unique_ptr<TSettingsSession> session;
    std::unique_ptr<Recorder> recorder;
    QStringList written;
    QStringList simLog;
    // Temporary logs folder for settings copy files, removed together with the Setup.
    QTemporaryDir logs;
};

} // namespace

class TestSettingsSave : public QObject
{
    Q_OBJECT

private slots:
    void sendsOnlyWhatChanged_data()
    {
        QTest::addColumn<bool>("generalToo");
        QTest::newRow("channel 7") << false;
        QTest::newRow("channel 7 and section 1") << true;
    }
    void sendsOnlyWhatChanged()
    {
        QFETCH(bool, generalToo);
        Setup s;
        QVERIFY(s.ready());
        // Channel section 4.7 is edited in each row; the second row also edits the HTTP port in
        // section 1.
        setNumber(s.working(u"4.7"_s), channel::Frequency, 9050);
        if (generalToo)
            setNumber(s.working(u"1"_s), general::HttpPort, 4080);
        // Index of the first send that belongs to the save, used by writesFrom and sentOf.
        const qsizetype from = s.recorder->sent.size();
        QSignalSpy finished(s.session.get(), &TSettingsSession::saveFinished);
        const TSettingsSession::TSaveStart start = s.session->beginSave(s.logs.path());
        QVERIFY2(start.ok, qPrintable(start.error));
        // sections counts only the modified sections: 1 or 2 here.
        QCOMPARE(start.sections, generalToo ? 2 : 1);
        QVERIFY(s.session->Saving());
        QVERIFY(s.waitForSave(finished));
        // The first argument of saveFinished is the success flag.
        QCOMPARE(finished.first().first().toBool(), true);
        // The simulator's record of written sections is awaited on its own, after saveFinished.
        QVERIFY(QTest::qWaitFor([&] { return s.written.size() == start.sections; }, Wait));
        // Section 1 comes after the channel section, as updatesTheDeviceDescription also requires.
        QCOMPARE(s.written, (generalToo ? QStringList { u"4.7"_s, u"1"_s } : QStringList { u"4.7"_s }));
        QCOMPARE(getNumber(s.sim.section(u"4.7"_s), channel::Frequency), 9050);
        // Only the changed sections; no keep-alive between them; the spacing and the event loop
        // running in between (the window paints).
        QCOMPARE(s.writesFrom(from),
            (generalToo ? QList<quint8> { mcChannel, mcSection1 } : QList<quint8> { mcChannel }));
        if (generalToo) {
            const QList<Recorder::Sent> channel = s.sentOf(mcChannel, from);
            const QList<Recorder::Sent> general = s.sentOf(mcSection1, from);
            // The two writes lie at least SavePause apart, less 20 ms of timer slack.
            QVERIFY(general.first().at - channel.first().at >= s.session->SavePause - 20);
            // More than one event loop pass between the writes shows that the pause is waited out
            // in the loop, not by blocking.
            QVERIFY(general.first().turn > channel.first().turn + 1);
            // No keep-alive may fall between the first channel write and the first section 1
            // write.
            for (qsizetype i = from; i < s.recorder->sent.size(); ++i) {
                const Recorder::Sent &sent = s.recorder->sent[i];
                QVERIFY(
                    sent.code != mcKeepAlive || sent.at < channel.first().at || sent.at > general.first().at);
            }
            // The data port stays as it was, because only the HTTP port of section 1 was edited.
            QCOMPARE(s.session->Params()->DataPort, quint32(s.sim.dataPort()));
        }
        QVERIFY(s.recorder->inOrder({ u"Save Settings 4.7"_s }));
        QCOMPARE(s.recorder->inOrder({ u"Save Settings 1"_s }), generalToo);
        QCOMPARE(s.session->Status().Text, u"Save Settings Done"_s);
        // After a successful save no section stays modified, and Saving is false again.
        QCOMPARE(s.session->settings().AnyModified(), false);
        QVERIFY(!s.session->Saving());
    }

    // Section "1" goes last and the device description takes its ports, password and FTP account.
    void updatesTheDeviceDescription()
    {
        Setup s;
        QVERIFY(s.ready());
        QByteArray &general = s.working(u"1"_s);
        // AppPort becomes the description's DataPort, and the general StatusPort becomes its
        // StatusPort, as checked after the save.
        setNumber(general, general::AppPort, 4001);
        setNumber(general, general::StatusPort, 4002);
        setText(general, general::DevicePassword, u"new-password");
        setText(general, general::FtpUser, u"newftp");
        setText(general, general::FtpPassword, u"newftppass");
        // A second modified section, so that section 1 can be seen going last.
        setText(s.working(u"2To1"_s), email::Text, u"someone@example.net");
        QSignalSpy finished(s.session.get(), &TSettingsSession::saveFinished);
        QVERIFY(s.session->beginSave(s.logs.path()).ok);
        // Not before the section is out.
        QCOMPARE(s.session->Params()->DataPort, quint32(s.sim.dataPort()));
        QVERIFY(s.waitForSave(finished));
        const TDeviceParams *params = s.session->Params();
        QCOMPARE(params->DataPort, 4001u);
        QCOMPARE(params->StatusPort, 4002u);
        QCOMPARE(params->Password, u"new-password"_s);
        QCOMPARE(params->FTPUser, u"newftp"_s);
        QCOMPARE(params->FTPPassword, u"newftppass"_s);
        QVERIFY(QTest::qWaitFor([&] { return s.written.size() == 2; }, Wait));
        QCOMPARE(s.written, (QStringList { u"2To1"_s, u"1"_s }));
        QVERIFY(
            s.recorder->inOrder({ u"Save Settings 2t1"_s, u"Save Settings 1"_s, u"Save Settings Done"_s }));
    }

    void nothingModified()
    {
        Setup s;
        QVERIFY(s.ready());
        // Overwritten locally so that the check at the end can show the description being set back
        // to the receiver's password, although no section is sent.
        s.session->Params()->Password = u"stale"_s;
        const qsizetype from = s.recorder->sent.size();
        QSignalSpy finished(s.session.get(), &TSettingsSession::saveFinished);
        const TSettingsSession::TSaveStart start = s.session->beginSave(s.logs.path());
        QVERIFY(start.ok);
        // Zero sections still starts a save, which finishes and writes the copy file.
        QCOMPARE(start.sections, 0);
        QVERIFY(s.waitForSave(finished));
        QVERIFY(QFile::exists(start.copyFile));
        // The copy is placed in the day's folder under the logs path.
        QVERIFY(
            start.copyFile.startsWith(s.logs.path() + u'/' + settingsCopyDayFolder(QDate::currentDate())));
        // Owner only: it holds passwords.
        QCOMPARE(
            QFile(start.copyFile).permissions() & 0x0FFF, QFileDevice::ReadUser | QFileDevice::WriteUser);
        // Gives any stray write time to show up before the checks that none was made.
        QTest::qWait(300);
        QVERIFY(s.written.isEmpty());
        QVERIFY(s.writesFrom(from).isEmpty());
        // The description is as the receiver has it, and nothing says "Done".
        QCOMPARE(s.session->Params()->Password, s.sim.config().password);
        QVERIFY(!s.recorder->texts().contains(u"Save Settings Done"_s));
    }

    void copyFileFailureSendsNothing()
    {
        Setup s;
        QVERIFY(s.ready());
        setNumber(s.working(u"4.7"_s), channel::Frequency, 9050);
        // The logs folder is a file: neither the day's folder nor the copy can be made.
        const QString notAFolder = s.logs.filePath(u"logs"_s);
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // beginSave fails up front, before any section goes out, and says why in error.
        const TSettingsSession::TSaveStart start = s.session->beginSave(notAFolder);
        QVERIFY(!start.ok);
        QVERIFY(!start.error.isEmpty());
        QVERIFY(!s.session->Saving());
        QTest::qWait(300);
        QVERIFY(s.written.isEmpty());
        // The edited section stays modified for a later attempt.
        QVERIFY(s.session->settings().FindSection(u"4.7"_s)->Modified);
    }

    // The link drops after the first of several sections: the rest stay modified and are named.
    void linkDroppedMidSave()
    {
        Setup s;
        QVERIFY(s.ready());
        // The receiver goes the moment it has the first section; the next is due long after, so
        // that a slow machine still sees the drop before it.
        s.session->SavePause = 5000;
        // Every section write makes the simulator drop its links, so only the first section
        // reaches it.
        QObject::connect(&s.sim, &TReceiverSim::sectionWritten, &s.sim, [&s] { s.sim.dropConnections(); });
        setNumber(s.working(u"4.3"_s), channel::Frequency, 9050);
        setNumber(s.working(u"4.7"_s), channel::Frequency, 9060);
        setNumber(s.working(u"1"_s), general::AppPort, 4001);
        QSignalSpy finished(s.session.get(), &TSettingsSession::saveFinished);
        QVERIFY(s.session->beginSave(s.logs.path()).ok);
        QVERIFY(s.waitForSave(finished));
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(s.written, QStringList { u"4.3"_s });
        // Unsent sections are named in save order: 4.7, then 1.
        QCOMPARE(s.session->unsentSections(), (QStringList { u"4.7"_s, u"1"_s }));
        // The status lists the unsent sections, joined by a comma and a space.
        QVERIFY(s.session->Status().Text.contains(u"4.7, 1"_s));
        QVERIFY(!s.recorder->texts().contains(u"Save Settings Done"_s));
        TRemoteSettings &settings = s.session->settings();
        settings.AnyModified();
        QVERIFY(!settings.FindSection(u"4.3"_s)->Modified);
        QVERIFY(settings.FindSection(u"4.7"_s)->Modified);
        QVERIFY(settings.FindSection(u"1"_s)->Modified);
        // Section "1" never reached the receiver: the description keeps the old values.
        QCOMPARE(s.session->Params()->DataPort, quint32(s.sim.dataPort()));
    }

    // The link drops while the last section's pause runs: everything was handed over, so the
    // save is complete, nothing is named as unsent and the disconnect is shown after it.
    void linkDroppedAfterTheLastSection()
    {
        Setup s;
        QVERIFY(s.ready());
        s.session->SavePause = 5000;
        QObject::connect(&s.sim, &TReceiverSim::sectionWritten, &s.sim, [&s] { s.sim.dropConnections(); });
        setNumber(s.working(u"4.3"_s), channel::Frequency, 9050);
        QSignalSpy finished(s.session.get(), &TSettingsSession::saveFinished);
        QVERIFY(s.session->beginSave(s.logs.path()).ok);
        QVERIFY(s.waitForSave(finished));
        // The save counts as a success because the only section was handed over before the drop.
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(s.written, QStringList { u"4.3"_s });
        QVERIFY(s.session->unsentSections().isEmpty());
        QVERIFY(s.recorder->texts().contains(u"Save Settings Done"_s));
        // The final status is the disconnect, shown after Save Settings Done.
        QCOMPARE(s.session->Status().Text, u"Disconnected"_s);
        s.session->settings().AnyModified();
        QVERIFY(!s.session->settings().FindSection(u"4.3"_s)->Modified);
    }

    void maintenanceCommands()
    {
        Setup s(receiver(u"04.06.00"_s));
        QVERIFY(s.ready());
        // Sets the receiver clock an hour ahead. The check compares against standardUtc of the
        // same target and allows 5 s for the time the request takes.
        QVERIFY(s.session->setTime(QDateTime::currentDateTime().addSecs(3600)));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return qAbs(s.sim.clock().secsTo(standardUtc(QDateTime::currentDateTime().addSecs(3600))))
                    < 5;
            },
            Wait));
        const qsizetype from = s.recorder->sent.size();
        QVERIFY(s.session->changeWan({ 198, 51, 100, 9 }));
        QVERIFY(QTest::qWaitFor([&] { return s.sim.wanAddress() == TIPv4 { 198, 51, 100, 9 }; }, Wait));
        QList<quint8> codes;
        // Keep-alives are left out because they can fall anywhere in between.
        for (qsizetype i = from; i < s.recorder->sent.size(); ++i) {
            if (s.recorder->sent[i].code != mcKeepAlive)
                codes.append(s.recorder->sent[i].code);
        }
        // A network request may also follow a late version answer; the WAN change comes first.
        QVERIFY(codes.size() >= 2);
        // The WAN change is followed by a network request, whose answer shows what the receiver
        // took.
        QCOMPARE(codes.mid(0, 2), (QList<quint8> { mcSetWan, mcNetwork }));
        // The network answer that follows shows what the receiver took.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto network = decodeNetwork(s.session->networkBlock());
                return network && network->wan == TIPv4 { 198, 51, 100, 9 };
            },
            Wait));
        QVERIFY(s.session->requestTest());
        // requestTest resets the status and queue labels to their bare captions at once; the
        // receiver's answer then fills the status label.
        QCOMPARE(s.session->view().Text(lbReqStatus), u"Status:"_s);
        QCOMPARE(s.session->view().Text(lbQueueCount), u"Queue Free Space:"_s);
        QVERIFY(QTest::qWaitFor([&] { return s.session->view().Text(lbReqStatus) != u"Status:"_s; }, Wait));
        QVERIFY(s.session->formatStorage());
        QVERIFY(QTest::qWaitFor([&] { return s.simLog.join(u'\n').contains(u"storage formatted"_s); }, Wait));
        QVERIFY(s.session->resetDevice());
        QVERIFY(QTest::qWaitFor([&] { return s.simLog.join(u'\n').contains(u"reset"_s); }, Wait));
        // Without the link nothing goes.
        QVERIFY(QTest::qWaitFor([&] { return !s.session->Device()->IsConnected(); }, Wait));
        // With the link gone, the commands return false and send nothing.
        QVERIFY(!s.session->requestTest());
        QVERIFY(!s.session->formatStorage());
    }

    void copyFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("expected");
        // Name, serial and time are joined by underscores, with the time as hh_mm_ss and the
        // extension r7s.
        QTest::newRow("plain") << u"Sofia"_s << u"RM730001"_s << u"Sofia_RM730001_13_05_09.r7s"_s;
        QTest::newRow("slash and colon") << u"A/B"_s << u"12:34"_s << u"A_B_12_34_13_05_09.r7s"_s;
        // Each of the nine reserved characters becomes an underscore, and the separator before the
        // serial adds a tenth.
        QTest::newRow("every reserved character")
            << u"\"*/:<>?\\|"_s << u"x"_s << u"__________x_13_05_09.r7s"_s;
        QTest::newRow("control characters") << u"a\tb\u0001"_s << u"s"_s << u"a_b__s_13_05_09.r7s"_s;
        QTest::newRow("letters beyond ASCII stay") << u"Зона"_s << u"1"_s << u"Зона_1_13_05_09.r7s"_s;
        // Dots pass through unchanged.
        QTest::newRow("a parent folder") << u".."_s << u".."_s << u".._.._13_05_09.r7s"_s;
        // An empty name and an empty serial still leave both separators before the time.
        QTest::newRow("empty") << QString() << QString() << u"__13_05_09.r7s"_s;
    }
    void copyFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, serial);
        QFETCH(QString, expected);
        QCOMPARE(settingsCopyFileName(name, serial, QTime(13, 5, 9)), expected);
    }

    void longNamesAreShortened()
    {
        // 300 copies of a letter that takes two bytes in UTF-8, 600 bytes in all. Shortening trims
        // the name, keeps the serial and time suffix, and counts bytes rather than characters.
        const QString name = QString(300, QChar(0x0417));
        const QString file = settingsCopyFileName(name, u"RM730001"_s, QTime(1, 2, 3));
        QVERIFY(file.toUtf8().size() <= MaxFileNameBytes);
        QVERIFY(file.endsWith(u"_RM730001_01_02_03.r7s"_s));
        QVERIFY(file.startsWith(QChar(0x0417)));
        // Written where it belongs.
        TRemoteSettings settings;
        settings.AddSection(u"1"_s);
        QTemporaryDir logs;
        const TCopyFileResult r = writeSettingsCopy(
            settings, logs.path(), name, u"RM730001"_s, QDateTime(QDate(2014, 3, 5), QTime(1, 2, 3)));
        QVERIFY2(r.ok, qPrintable(r.error));
        // The day's folder is named dd_MM_yy from the date passed in.
        QCOMPARE(QFileInfo(r.path).absolutePath(), QDir(logs.path()).absoluteFilePath(u"05_03_14"_s));
    }

    void dayFolderFallsBackToTheLogsFolder()
    {
        QTemporaryDir logs;
        // A file where the day's folder would be.
        QFile blocker(logs.filePath(u"05_03_14"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        TRemoteSettings settings;
        settings.AddSection(u"1"_s);
        // The day's folder cannot be made because a file holds its name, so the copy goes straight
        // into the logs folder instead of failing.
        const TCopyFileResult r = writeSettingsCopy(
            settings, logs.path(), u"A"_s, u"1"_s, QDateTime(QDate(2014, 3, 5), QTime(1, 2, 3)));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.path, logs.filePath(u"A_1_01_02_03.r7s"_s));
    }
};

QTEST_MAIN(TestSettingsSave)
#include "tst_settingssave.moc"
