/*
 * Tests dispatchPayload, which takes one payload from the device and a TSessionView holding the
 * session's login flag, whether a version is known and its firmware. It returns a TDispatchResult:
 * whether the payload was accepted, the settings sections it carries, reply payloads to send back,
 * reception and check log lines, and any decoded status, version or network message. The first
 * payload byte is the message code. Before login only the serial and the authentication result are
 * accepted. Helpers that map authentication result values to states and reason texts, and that
 * compare serials, are checked as well.
 */
#include "DeviceDispatch.h"

#include <QTest>

using namespace rm;

class TestDeviceDispatch : public QObject
{
    Q_OBJECT

    static TSessionView authenticated(const QString &version = QString())
    {
        // An empty version marks the version as unknown; the firmware is then built from empty
        // text.
        return { true, !version.isEmpty(), TFirmware::fromVersion(version) };
    }

    static QByteArray versionPayload(const char *version)
    {
        // Builds a version message with the given main version and "1" in the other three fields.
        return encodeVersion(
            { QLatin1String(version), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1") });
    }

private slots:
    void acceptance_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<bool>("accepted");
        const QByteArray status = encodeStatus({});
        // Only the serial and the authentication result pass before login; the same serial cut to
        // "RM" is refused.
        QTest::newRow("serial before login") << QByteArray("\x01RM000001") << false << true;
        QTest::newRow("auth result before login") << QByteArray("\x02\x02") << false << true;
        QTest::newRow("status before login") << status << false << false;
        QTest::newRow("section before login") << QByteArray("\x06xyz") << false << false;
        QTest::newRow("status after login") << status << true << true;
        // An unknown code, a code only the console sends, and an empty payload are all refused
        // even after login.
        QTest::newRow("unknown code") << QByteArray("\x63xyz") << true << false;
        QTest::newRow("console-only code") << QByteArray("\x2bxy") << true << false;
        QTest::newRow("empty payload") << QByteArray() << true << false;
        QTest::newRow("short status") << status.left(20) << true << false;
        QTest::newRow("short serial") << QByteArray("\x01RM") << false << false;
        QTest::newRow("log line") << QByteArray("\x61S001") << true << true;
    }
    void acceptance()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, authenticated);
        QFETCH(bool, accepted);
        // Firmware 4.6 is used for every acceptance row.
        const TDispatchResult r = dispatchPayload(payload, { authenticated, true, TFirmware { 4, 6 } });
        QCOMPARE(r.accepted, accepted);
        // A refused payload yields no sections, no replies and no reception line.
        if (!accepted) {
            QVERIFY(r.sections.isEmpty());
            QVERIFY(r.replies.isEmpty());
            QVERIFY(r.receptionLine.isEmpty());
        }
    }

    void sectionLines_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("reception");
        QTest::addColumn<QString>("check");
        QTest::addColumn<int>("count");
        // A 114-byte payload with code mcChannel and 49 as its second byte; it is reported as
        // settings 4.49, so that byte gives the number after the dot.
        QByteArray block(114, '\0');
        block[0] = char(mcChannel);
        block[1] = char(49);
        QTest::newRow("1") << QByteArray("\x06xyz") << QStringLiteral("Settings 1 Received")
                           << QStringLiteral("Check Set1") << 1;
        QTest::newRow("2.5") << QByteArray("\x07\x05xyz") << QStringLiteral("Settings 2.5 Received")
                             << QStringLiteral("Check Set2.") << 1;
        QTest::newRow("3") << QByteArray("\x08xyz") << QStringLiteral("Settings 3 Received")
                           << QStringLiteral("Check Set3") << 1;
        QTest::newRow("4.49") << block << QStringLiteral("Settings 4.49 Received")
                              << QStringLiteral("Check Set449") << 1;
        QTest::newRow("SNMP") << QByteArray("\x25xyz") << QStringLiteral("Settings SNMP Received")
                              << QStringLiteral("Check SettSNMP") << 1;
        QTest::newRow("IFM") << QByteArray("\x2axy") << QStringLiteral("Settings IF Mute Received")
                             << QStringLiteral("Check SettIFM") << 1;
    }
    void sectionLines()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, reception);
        QFETCH(QString, check);
        QFETCH(int, count);
        // Every row runs with a known 04.06.00 version, and none of them asks for anything in
        // reply.
        const TDispatchResult r = dispatchPayload(payload, authenticated(QStringLiteral("04.06.00")));
        QVERIFY(r.accepted);
        QCOMPARE(r.receptionLine, reception);
        QCOMPARE(r.checkLine, check);
        QCOMPARE(r.sections.size(), count);
        QVERIFY(r.replies.isEmpty());
    }

    void emailSectionLastByte()
    {
        // Both payloads carry four data bytes after the code and a second byte; with 0 in the
        // second byte the last data byte becomes zero, and with 3 it is kept.
        const TDispatchResult to = dispatchPayload(QByteArray("\x07\x00"
                                                              "abcX",
                                                       6),
            authenticated());
        QCOMPARE(to.sections.value(0).data, QByteArray("abc\0", 4));
        const TDispatchResult pass = dispatchPayload(QByteArray("\x07\x03"
                                                                "abcX",
                                                         6),
            authenticated());
        QCOMPARE(pass.sections.value(0).data, QByteArray("abcX"));
    }

    // One version request per status message until the version is known.
    void statusBeforeVersion()
    {
        const QByteArray status = encodeStatus({});
        // Nothing is kept between calls, so each status arriving without a known version yields
        // the same one-byte mcVersion request.
        const TDispatchResult early = dispatchPayload(status, authenticated());
        QCOMPARE(early.replies, QList<QByteArray> { QByteArray(1, char(mcVersion)) });
        const TDispatchResult again = dispatchPayload(status, authenticated());
        QCOMPARE(again.replies.size(), 1);
        const TDispatchResult later = dispatchPayload(status, authenticated(QStringLiteral("04.06.00")));
        QVERIFY(later.replies.isEmpty());

        // However short: nothing can be read from it, the version is asked for all the same.
        for (const QByteArray &cut : { status.left(20), status.left(1) }) {
            const TDispatchResult r = dispatchPayload(cut, authenticated());
            QVERIFY(r.accepted);
            // A cut status is still accepted, but no status is decoded from it.
            QVERIFY(!r.status);
            QCOMPARE(r.replies, QList<QByteArray> { QByteArray(1, char(mcVersion)) });
        }
    }

    void statusFanByFirmware()
    {
        TStatusMessage s;
        s.hasFanBlock = true;
        s.fanSpeed = 900;
        s.fanFlags = 4;
        const QByteArray withFan = encodeStatus(s);
        // The fan block is read with firmware 04.06.00 but not 02.08.01, and not from a payload
        // cut to 68 bytes.
        QVERIFY(dispatchPayload(withFan, authenticated(QStringLiteral("04.06.00"))).status->hasFanBlock);
        QVERIFY(!dispatchPayload(withFan, authenticated(QStringLiteral("02.08.01"))).status->hasFanBlock);
        QVERIFY(!dispatchPayload(withFan.left(68), authenticated(QStringLiteral("04.06.00")))
                     .status->hasFanBlock);
    }

    void versionFollowUps_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("incompatible");
        QTest::newRow("02.07.00") << QByteArray("02.07.00") << false;
        QTest::newRow("05.01.00") << QByteArray("05.01.00") << false;
        QTest::newRow("01.09.00") << QByteArray("01.09.00") << true;
        QTest::newRow("garbage") << QByteArray("xx.yy") << true;
    }
    void versionFollowUps()
    {
        QFETCH(QByteArray, version);
        QFETCH(bool, incompatible);
        // The version message is decoded even though the session knows no version yet.
        const TDispatchResult r = dispatchPayload(versionPayload(version.constData()), authenticated());
        QVERIFY(r.accepted);
        QCOMPARE(r.version->mainVersion, QString::fromLatin1(version));
        QCOMPARE(r.incompatible, incompatible);
        // 02.07.00 and 05.01.00 lead on to a one-byte network request; 01.09.00 and unreadable
        // text are flagged incompatible and get no reply.
        QCOMPARE(r.replies,
            incompatible ? QList<QByteArray>() : QList<QByteArray> { QByteArray(1, char(mcNetwork)) });
    }

    void networkAsksForMac()
    {
        // A decoded network message is answered with a request for the MAC.
        const TDispatchResult r
            = dispatchPayload(encodeNetwork({}), authenticated(QStringLiteral("04.06.00")));
        QVERIFY(r.network);
        QCOMPARE(r.replies, QList<QByteArray> { QByteArray(1, char(mcMac)) });
    }

    void authStates_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("reason");
        // Values 2 to 7 map to states, and only 2, the successful login, has an empty reason text;
        // 0 and 8 give no state.
        QTest::newRow("2") << 2 << int(asAuthenticated) << QString();
        QTest::newRow("3") << 3 << int(asWrongPassword) << QStringLiteral("Disconnected - Wrong Password!");
        QTest::newRow("4") << 4 << int(asGsmSession)
                           << QStringLiteral("Disconnected - GSM Session underway!");
        QTest::newRow("5") << 5 << int(asSnmpSession)
                           << QStringLiteral("Disconnected - SNMP Session underway!");
        QTest::newRow("6") << 6 << int(asUnknownReason) << QStringLiteral("Disconnected - Unknown Reason!");
        QTest::newRow("7") << 7 << int(asIncorrectSequence)
                           << QStringLiteral("Disconnected - Incorrect Authentication Sequence");
        QTest::newRow("0 is ignored") << 0 << -1 << QString();
        QTest::newRow("8 is ignored") << 8 << -1 << QString();
    }
    void authStates()
    {
        QFETCH(int, value);
        QFETCH(int, state);
        QFETCH(QString, reason);
        const auto s = authStateForResult(quint8(value));
        QCOMPARE(s.has_value(), state >= 0);
        if (s)
            QCOMPARE(disconnectReasonText(*s), reason);
        // asSettingsRequestFail has its own reason text although none of the values tested here
        // maps to it.
        QCOMPARE(disconnectReasonText(asSettingsRequestFail),
            QStringLiteral("Disconnected - Settings Request Fail"));
    }

    void serialCheck()
    {
        // The comparison is exact: a difference in case or a missing character fails.
        QVERIFY(checkSerial(QStringLiteral("RM000001"), QStringLiteral("RM000001"), false).match);
        QVERIFY(!checkSerial(QStringLiteral("rm000001"), QStringLiteral("RM000001"), false).match);
        QVERIFY(!checkSerial(QStringLiteral("RM00000"), QStringLiteral("RM000001"), false).match);
        // The third argument comes back as whileAuthenticated in the result.
        QVERIFY(checkSerial(QStringLiteral("RM000001"), QStringLiteral("RM000001"), true).whileAuthenticated);
    }
};

QTEST_GUILESS_MAIN(TestDeviceDispatch)
#include "tst_devicedispatch.moc"
