/*
 * Checks two things from FirmwareGates.h with Qt's data-driven tests. The first is how VersionPart
 * picks one dotted component out of a firmware version text. The second is which of twelve gate
 * predicates hold for a TFirmware built from a given version. Each *_data slot adds one row per
 * case, and the slot of the same name fetches that row's columns with QFETCH and compares. The
 * gate test joins the twelve results into one string of letters, so a single comparison shows
 * every gate at once.
 */
#include "FirmwareGates.h"

#include <QTest>

using namespace rm;

class TestFirmwareGates : public QObject
{
    Q_OBJECT

private slots:
    // Rows pin the reading rules: a component counts only when a dot follows it, so in 04.06.00
    // index 2 gives 0 but in 02.08.01. it gives 1. Empty text, an empty component or an index past
    // the end all give 0.
    void versionPart_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expected");
        QTest::newRow("major") << QStringLiteral("04.06.00") << 0 << 4;
        QTest::newRow("minor") << QStringLiteral("04.06.00") << 1 << 6;
        // Only components followed by a dot count.
        QTest::newRow("last component") << QStringLiteral("04.06.00") << 2 << 0;
        QTest::newRow("no dot") << QStringLiteral("4") << 0 << 0;
        QTest::newRow("empty text") << QString() << 0 << 0;
        QTest::newRow("empty component") << QStringLiteral(".06.") << 0 << 0;
        QTest::newRow("index beyond") << QStringLiteral("04.06.00") << 5 << 0;
        QTest::newRow("trailing dot") << QStringLiteral("02.08.01.") << 2 << 1;
        // Not a number: read as 0 rather than failing.
        QTest::newRow("letters") << QStringLiteral("x4.06.00") << 0 << 0;
        QTest::newRow("letters in minor") << QStringLiteral("04.b6.00") << 1 << 0;
        // Eleven nines do not fit in an int, and the expected result is 0 rather than a wrapped
        // value.
        QTest::newRow("huge") << QStringLiteral("99999999999.1.") << 0 << 0;
        // A leading minus sign is read, so a component can come back negative.
        QTest::newRow("negative") << QStringLiteral("-3.1.") << 0 << -3;
    }
    void versionPart()
    {
        QFETCH(QString, version);
        QFETCH(int, index);
        QFETCH(int, expected);
        QCOMPARE(VersionPart(version, index), expected);
    }

    void gates_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("gates");
        // One letter per gate, in the order of the columns below; '-' where it does not hold.
        // S session, M maintenance, R mail reply codes, F FTP client fields, N SNMP, E e-mail
        // options, A fan block, I IF mute, W WAN change, O WAN read-only, L status log, T new
        // alarm routes.
        QTest::newRow("unknown") << QString() << QStringLiteral("-------I----");
        // An old version expects the same pattern as an unknown one: only the IF mute gate.
        QTest::newRow("01.09.00") << QStringLiteral("01.09.00") << QStringLiteral("-------I----");
        QTest::newRow("02.07.00") << QStringLiteral("02.07.00") << QStringLiteral("SMRF--------");
        QTest::newRow("02.08.01") << QStringLiteral("02.08.01") << QStringLiteral("SMRF---IW---");
        QTest::newRow("03.05.00") << QStringLiteral("03.05.00") << QStringLiteral("SMRF---I----");
        QTest::newRow("04.05.00") << QStringLiteral("04.05.00") << QStringLiteral("SMRFNEA--O-T");
        QTest::newRow("04.06.00") << QStringLiteral("04.06.00") << QStringLiteral("SMRFNEA-W-LT");
        QTest::newRow("04.07.00") << QStringLiteral("04.07.00") << QStringLiteral("SMRFNEAIW-LT");
        // The expected patterns do not rise with the version: R, F and W are off for the 05
        // releases and on again for 06.06.00, so each row is checked on its own.
        QTest::newRow("05.01.00") << QStringLiteral("05.01.00") << QStringLiteral("SM--NEAI-O-T");
        QTest::newRow("05.02.00") << QStringLiteral("05.02.00") << QStringLiteral("SM--NEAI-O-T");
        QTest::newRow("06.06.00") << QStringLiteral("06.06.00") << QStringLiteral("SMRFNEA-W-LT");
        QTest::newRow("07.06.00") << QStringLiteral("07.06.00") << QStringLiteral("SMRFNEAIW-LT");
    }
    void gates()
    {
        QFETCH(QString, version);
        QFETCH(QString, gates);
        const TFirmware fw = TFirmware::fromVersion(version);
        // The order of this array must match the letter string below, since result i is paired
        // with letters[i].
        const bool actual[]
            = { gateSession(fw), gateMaintenance(fw), gateMailReplyCodes(fw), gateFtpClientFields(fw),
                  gateSnmp(fw), gateEmailAccountOptions(fw), gateFanBlock(fw), gateIfMute(fw),
                  gateWanChange(fw), gateWanReadOnly(fw), gateStatusLog(fw), gateNewAlarmRoutes(fw) };
        QString got;
        const QString letters = QStringLiteral("SMRFNEAIWOLT");
        for (int i = 0; i < letters.size(); ++i)
            got += actual[i] ? letters[i] : QLatin1Char('-');
        QCOMPARE(got, gates);
    }
};

// Builds a main that runs the slots under a QCoreApplication with no GUI; the .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFirmwareGates)
#include "tst_firmwaregates.moc"
