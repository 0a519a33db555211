/*
 * Tests ValidateSettings and fillFormat against a TRemoteSettings filled with zeroed sections and
 * a TSettingsInput that passes every check. Each data row of checks names a change to that input
 * as comma-separated key=value parts. The test applies those parts, runs the validator, and
 * compares the reported field, page, formatted message and title. ValidateSettings may also edit
 * the settings it is given: activatesChannelOne checks that, with the scheduler off and no channel
 * active, it sets the first channel's active flag. The placeholder tests show that a message's
 * %N:d markers pick arguments by index, so the text may order them freely.
 */
#include "SettingsValidation.h"

#include "RemoteSettings.h"
#include "SectionFields.h"
#include "SettingsSections.h"

#include <QTest>

using namespace rm;
using namespace Qt::Literals::StringLiterals;

namespace {

// Every section received, channel 3 active, "SNMP" present when asked for.
void fill(TRemoteSettings &settings, bool snmp, bool anyActive)
{
    // Sections are added and stored as received so that the validator finds each one. The SNMP
    // section can be left out to test the community check without it.
    for (const QString &name : allSectionNames()) {
        if (name == u"SNMP"_s && !snmp)
            continue;
        const std::optional<TSectionInfo> info = sectionInfo(name);
        settings.AddSection(name);
        // The buffer is zero bytes of the section's layout size, so every flag starts cleared; a
        // layout size of zero is raised to one byte.
        settings.StoreReceived(name, QByteArray(std::max<qsizetype>(info->layoutSize, 1), '\0'));
    }
    if (anyActive)
        setFlag(settings.FindSection(channelSectionName(2))->Working, channel::Active, true);
}

// The site name is upper case with a space, and the GSM numbers include a leading plus, spaces and
// an empty entry, all of which pass. The ports are distinct, with HTTP at 80 and FTP command at
// 21, and the community is plain letters.
TSettingsInput valid()
{
    TSettingsInput in;
    in.siteName = u"SOFIA 2"_s;
    in.gsm = { u"+359 888 123"_s, QString(), u"0888"_s };
    in.appPort = 4001;
    in.httpPort = 80;
    in.statusPort = 4002;
    in.ftpDataPort = 4003;
    in.ftpCommandPort = 21;
    in.community = u"public"_s;
    return in;
}

} // namespace

class TestSettingsValidation : public QObject
{
    Q_OBJECT

private slots:
    void checks_data()
    {
        // A row's change is applied to valid(); field sfNone means the input must pass, and page
        // and text are then not checked.
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("text");
        // Messages are compared after fillFormat has put the result's arguments into its text, so
        // this is the finished wording.
        const QString port = u"Port must be equal to 21 or between 1024 and 5000"_s;
        QTest::newRow("valid") << QString() << int(sfNone) << 0 << QString();
        QTest::newRow("scheduler on, nothing active")
            << u"scheduler"_s << int(sfScheduler) << int(spScheduler)
            << u"Please Activate AT LEAST ONE Channel or disactivate Scheduler!"_s;
        QTest::newRow("site name in small letters") << u"site=Sofia"_s << int(sfSiteName) << int(spGeneral)
                                                    << u"Please enter only alphanumeric characters"_s;
        QTest::newRow("site name with a dash") << u"site=A-B"_s << int(sfSiteName) << int(spGeneral)
                                               << u"Please enter only alphanumeric characters"_s;
        QTest::newRow("GSM 2 with a letter")
            << u"gsm2=0888a"_s << int(sfGsm2) << int(spAlarms) << u"Please enter only digits"_s;
        // GSM 1 and GSM 3 are both made invalid; the expected field shows that GSM 1 is reported
        // first.
        QTest::newRow("GSM 1 before GSM 3")
            << u"gsm13=x"_s << int(sfGsm1) << int(spAlarms) << u"Please enter only digits"_s;
        QTest::newRow("FTP command port 22")
            << u"ftp=22"_s << int(sfFtpCommandPort) << int(spGeneral) << port;
        // 1024 is the lower end of the allowed range, so it passes while 22 fails.
        QTest::newRow("FTP command port 1024") << u"ftp=1024"_s << int(sfNone) << 0 << QString();
        QTest::newRow("HTTP port 81") << u"http=81"_s << int(sfHttpPort) << int(spGeneral)
                                      << u"Port must be equal to 80 or between 1024 and 5000"_s;
        QTest::newRow("HTTP port 1025") << u"http=1025"_s << int(sfNone) << 0 << QString();
        QTest::newRow("application port as FTP data port")
            << u"app=4003"_s << int(sfAppPort) << int(spGeneral) << u"Identical Ports are not allowed"_s;
        QTest::newRow("status port as FTP data port")
            << u"status=4003"_s << int(sfStatusPort) << int(spGeneral)
            << u"Identical Ports are not allowed"_s;
        // Both ports are set to 1500, which is in range, so only the duplicate check fails, and it
        // is reported against HTTP rather than FTP command.
        QTest::newRow("HTTP port as FTP command port")
            << u"http=1500,ftp=1500"_s << int(sfHttpPort) << int(spGeneral)
            << u"Identical Ports are not allowed"_s;
        QTest::newRow("empty community")
            << u"community="_s << int(sfCommunity) << int(spAlarms) << u"Please specify Community"_s;
        QTest::newRow("community with a space") << u"community=pub lic"_s << int(sfCommunity) << int(spAlarms)
                                                << u"Spaces and \"\\\" are not allowed"_s;
        QTest::newRow("community ending with a tilde")
            << u"community=public~"_s << int(sfCommunity) << int(spAlarms)
            << u"Spaces and \"\\\" are not allowed"_s;
        QTest::newRow("community with a backslash")
            << u"community=a\\b"_s << int(sfCommunity) << int(spAlarms)
            << u"Spaces and \"\\\" are not allowed"_s;
        QTest::newRow("community of letters") << u"community=Private"_s << int(sfNone) << 0 << QString();
        // With the SNMP section absent, an empty community is not rejected.
        QTest::newRow("no community without SNMP") << u"community=,nosnmp"_s << int(sfNone) << 0 << QString();
    }
    void checks()
    {
        QFETCH(QString, change);
        QFETCH(int, field);
        QFETCH(int, page);
        QFETCH(QString, text);
        TSettingsInput in = valid();
        bool snmp = true;
        bool active = true;
        // Each part is split at its first '=' into key and value; keys not matched below are
        // ignored.
        for (const QString &part : change.split(u',', Qt::SkipEmptyParts)) {
            const QString key = part.section(u'=', 0, 0);
            const QString value = part.section(u'=', 1);
            // Turning the scheduler on also makes fill leave every channel inactive, the one case
            // the scheduler check rejects.
            if (key == u"scheduler"_s) {
                in.scheduler = true;
                active = false;
            } else if (key == u"site"_s) {
                in.siteName = value;
            } else if (key == u"gsm2"_s) {
                in.gsm[1] = value;
            } else if (key == u"gsm13"_s) {
                in.gsm[0] = value;
                in.gsm[2] = value;
            } else if (key == u"ftp"_s) {
                in.ftpCommandPort = value.toInt();
            } else if (key == u"http"_s) {
                in.httpPort = value.toInt();
            } else if (key == u"app"_s) {
                in.appPort = value.toInt();
            } else if (key == u"status"_s) {
                in.statusPort = value.toInt();
            } else if (key == u"community"_s) {
                in.community = value;
            } else if (key == u"nosnmp"_s) {
                snmp = false;
            }
        }
        TRemoteSettings settings;
        fill(settings, snmp, active);
        const TValidationResult r = ValidateSettings(settings, in);
        // The test requires ok to be true exactly when the expected field is sfNone, and the
        // reported field to match in both cases.
        QCOMPARE(r.ok, field == sfNone);
        QCOMPARE(int(r.field), field);
        if (!r.ok) {
            QCOMPARE(int(r.page), page);
            QCOMPARE(rm::fillFormat(r.text, r.arguments), text);
            // The scheduler case is titled Ambiguous, and range and duplicate-port messages are
            // Erroneous Port. Every other failure is Erroneous Input.
            QCOMPARE(r.title,
                field == sfScheduler ? u"Ambiguous"_s
                    : r.text.startsWith(u"Port"_s) || r.text.startsWith(u"Identical"_s)
                    ? u"Erroneous Port"_s
                    : u"Erroneous Input"_s);
        }
    }

    // The scheduler off and no channel active: channel 1 is made active without a word.
    void activatesChannelOne()
    {
        TRemoteSettings settings;
        fill(settings, true, false);
        // The Working bytes are copied before validation so the change can be compared afterwards.
        const QByteArray before = settings.FindSection(channelSectionName(0))->Working;
        const TValidationResult r = ValidateSettings(settings, valid());
        QVERIFY(r.ok);
        const QByteArray after = settings.FindSection(channelSectionName(0))->Working;
        // ValidateSettings reports success here and still writes into the settings it was passed.
        QVERIFY(getFlag(after, channel::Active));
        // Only that bit.
        QCOMPARE(after.at(15), char(before.at(15) | 1));
        // Channels after the first must stay inactive, so only one channel is switched on.
        for (int c = 1; c < ChannelCount; ++c)
            QVERIFY(!getFlag(settings.FindSection(channelSectionName(c))->Working, channel::Active));
        // With one active, nothing changes.
        TRemoteSettings other;
        // Here the third channel is already active, so the validator must leave the first one as
        // it was.
        fill(other, true, true);
        QVERIFY(ValidateSettings(other, valid()).ok);
        QVERIFY(!getFlag(other.FindSection(channelSectionName(0))->Working, channel::Active));
    }

    void formatPlaceholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("in order") << u"%0:d or %1:d and %2:d"_s << u"21 or 1024 and 5000"_s;
        QTest::newRow("reordered by a translation") << u"%2:d, %0:d"_s << u"5000, 21"_s;
        QTest::newRow("no placeholder") << u"plain"_s << u"plain"_s;
    }
    void formatPlaceholders()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Every row gets the arguments 21, 1024 and 5000. %N:d takes the argument at index N
        // wherever it stands in the text, and text without markers comes back unchanged.
        QCOMPARE(rm::fillFormat(text, { 21, 1024, 5000 }), expected);
    }
};

QTEST_MAIN(TestSettingsValidation)
#include "tst_settingsvalidation.moc"
