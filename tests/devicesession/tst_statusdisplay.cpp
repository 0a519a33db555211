/*
 * Tests the functions that turn device status, network, version, test-status and delivery messages
 * into the texts, colours and visibility flags of a TStatusView. Several of them leave a label's
 * earlier text in place for values they do not recognise. So a number of tests first show a valid
 * status, then check what survives a second call. ShowStatusForFirmware, ShowNetwork and
 * ShowDeliveryResults take a TFirmware parsed from a version string, and ShowVersion enables
 * buttons from the version text. Every test starts in the C locale so decimals use a point.
 */
#include "SmtpResponse.h"
#include "StatusDisplay.h"

#include <QLocale>
#include <QTest>

using namespace rm;
using namespace Qt::Literals::StringLiterals;

namespace {

// Month 2 is shown as March, so months count from zero. The storage figures are 1024 and 512 MB in
// bytes. Battery state 1 reads Charge, and GSM state 12 is active with strength 20. A bit error
// rate of 99 means no measurement.
TStatusMessage baseStatus()
{
    TStatusMessage s;
    s.year = 14;
    s.month = 2;
    s.day = 5;
    s.hour = 7;
    s.minute = 8;
    s.second = 9;
    s.storageSize = 1073741824u;
    s.storageFree = 536870912u;
    s.batteryState = 1;
    s.chargeCycles = 312;
    s.batteryVoltage = 13.6f;
    s.temperature = 36.25f;
    s.gsmState = 12;
    s.gsmStrength = 20;
    s.gsmBitErrorRate = 99;
    s.gsmOperator = u"SIM MOBILE"_s;
    return s;
}

} // namespace

class TestStatusDisplay : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test, so the German locale set by one test does not carry into the next.
    void init() { QLocale::setDefault(QLocale::c()); }

    void resetTexts()
    {
        TStatusView view;
        view[lbDeviceDate].Text = u"x"_s;
        view[lbWAN].Text = u"WAN: 1.2.3.4"_s;
        // Fan status gets red text so the test can see ClearStatusLabels put the colour back to
        // black.
        view[lbFanStatus] = { u"Status: Fail"_s, clRed, true };
        view[lbGSMStrength].Visible = true;
        view.Gauge.Visible = true;
        ClearStatusLabels(view);
        QVERIFY(view.Text(lbDeviceDate).isEmpty());
        QVERIFY(view.Text(lbFanStatus).isEmpty());
        QCOMPARE(view[lbFanStatus].Colour, clBlack);
        QCOMPARE(view.Text(lbMAC), u"MAC: ?\?-?\?-?\?-?\?-?\?-?\?"_s);
        QCOMPARE(view.Text(lbCVer), u"00.00.00.0000 - 00.00.00.0000"_s);
        QCOMPARE(view.Text(lbReqStatus), u"Test Status:"_s);
        QCOMPARE(view.Text(lbRemotePort), u"Remote Port:"_s);
        // Clearing also hides the GSM strength label and the gauge, which ShowStatus shows only
        // for an active GSM state.
        QVERIFY(!view[lbGSMStrength].Visible);
        QVERIFY(!view.Gauge.Visible);
        // These two keep what they showed.
        QCOMPARE(view.Text(lbWAN), u"WAN: 1.2.3.4"_s);
        QCOMPARE(view.Text(lbSNMPTrap), u"SNMP Trap:"_s);
    }

    void relativeTimer_data()
    {
        QTest::addColumn<quint32>("hundredths");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("since");
        // The input counts hundredths of a second. The relative text shows whole seconds, and the
        // since text shows weeks:days:hours:minutes:seconds with only the weeks unpadded. 8640000
        // hundredths is 86400 s, exactly one day.
        QTest::newRow("one day") << 8640000u << u"Relative Timer: 86400 s"_s
                                 << u"Runing Since: 0:01:00:00:00"_s;
        QTest::newRow("zero") << 0u << u"Relative Timer: 0 s"_s << u"Runing Since: 0:00:00:00:00"_s;
        // The extra 99 hundredths are dropped, not rounded, so the seconds field stays at 06.
        QTest::newRow("weeks and the rest")
            << quint32((2 * 604800 + 3 * 86400 + 4 * 3600 + 5 * 60 + 6) * 100 + 99)
            << u"Relative Timer: 1483506 s"_s << u"Runing Since: 2:03:04:05:06"_s;
        // 4294967295 hundredths truncate to 42949672 s. That is 71 weeks (42940800 s) with 8872 s
        // left: 0 days, 2 hours, 27 minutes and 52 seconds.
        QTest::newRow("largest") << 0xFFFFFFFFu << u"Relative Timer: 42949672 s"_s
                                 << u"Runing Since: 71:00:02:27:52"_s;
    }
    void relativeTimer()
    {
        QFETCH(quint32, hundredths);
        QFETCH(QString, relative);
        QFETCH(QString, since);
        TStatusView view;
        ShowRelativeTimer(view, hundredths);
        QCOMPARE(view.Text(lbRelativeTime), relative);
        QCOMPARE(view.Text(lbPowerUp), since);
    }

    void statusTexts()
    {
        TStatusView view;
        // The local time shown is the QTime argument, not the device time from the message.
        ShowStatus(view, baseStatus(), QTime(23, 4, 5));
        QCOMPARE(view.Text(lbDeviceDate), u"Device Date: 05 Mar 14"_s);
        QCOMPARE(view.Text(lbDeviceTime), u"Device Time: 07:08:09"_s);
        QCOMPARE(view.Text(lbLocalTime), u"Local Time: 23:04:05"_s);
        QCOMPARE(view.Text(lbDiskStatus), u"Status : Good"_s);
        QCOMPARE(view.Text(lbErrorStatus), u"Error Status : No Errors"_s);
        // Storage bytes become megabytes with two decimals: 1073741824 is 1024.00, and used is
        // total minus free.
        QCOMPARE(view.Text(lbDiskSpace), u"Space Total: 1024.00 MB"_s);
        QCOMPARE(view.Text(lbDiskFree), u"Space Free: 512.00 MB"_s);
        QCOMPARE(view.Text(lbDiskUsed), u"Space Used: 512.00 MB"_s);
        QCOMPARE(view.Text(lbDiskFull), u"Full : No"_s);
        // Without the firmware pass the FTP client labels read N/A.
        QCOMPARE(view.Text(lbRemoteIP), u"Remote IP: N/A"_s);
        QCOMPARE(view.Text(lbRemotePort), u"Remote Port: N/A"_s);
        QCOMPARE(view.Text(lbFTPActive), u"Inactive"_s);
        QCOMPARE(view.Text(lbBatteryStatus), u"Status : Charge"_s);
        QCOMPARE(view.Text(lbChargeCycles), u"Charge Cycles: 312"_s);
        QCOMPARE(view.Text(lbBatteryVoltage), u"Voltage: 13.60 V"_s);
        QCOMPARE(view.Text(lbTemp), u"36.25\u00B0C"_s);
        QCOMPARE(view.Text(lbGSMLogo), u"GSM Operator: SIM MOBILE"_s);
    }

    void realsUseTheLocaleSeparatorWithoutGrouping()
    {
        // The expected text has a comma decimal separator and no thousands grouping in 1024.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TStatusView view;
        ShowStatus(view, baseStatus(), QTime(0, 0));
        QCOMPARE(view.Text(lbDiskSpace), u"Space Total: 1024,00 MB"_s);
        QCOMPARE(view.Text(lbBatteryVoltage), u"Voltage: 13,60 V"_s);
    }

    void otherValuesLeaveLabelsAlone()
    {
        TStatusView view;
        // The first call fills the labels from valid values; the second, with unknown codes, shows
        // which labels keep them.
        ShowStatus(view, baseStatus(), QTime(0, 0));
        TStatusMessage odd = baseStatus();
        odd.storageMount = 7;
        odd.storageFull = 2;
        odd.ftpActive = 9;
        odd.batteryState = 3;
        odd.storageError = 12;
        // More free than total space must not wrap the used figure round.
        odd.storageFree = 2147483648u;
        ShowStatus(view, odd, QTime(0, 0));
        QCOMPARE(view.Text(lbDiskStatus), u"Status : Good"_s);
        QCOMPARE(view.Text(lbDiskFull), u"Full : No"_s);
        QCOMPARE(view.Text(lbFTPActive), u"Inactive"_s);
        QCOMPARE(view.Text(lbBatteryStatus), u"Status : Charge"_s);
        // The storage error code is the exception: an unknown value is shown as its number.
        QCOMPARE(view.Text(lbErrorStatus), u"Error Status : 12"_s);
        QCOMPARE(view.Text(lbDiskUsed), u"Space Used: 0.00 MB"_s);
    }

    void gsm_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("strength");
        QTest::addColumn<int>("ber");
        QTest::addColumn<QString>("present");
        QTest::addColumn<bool>("gauge");
        QTest::addColumn<int>("position");
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<QString>("berText");
        // The colour column is the gauge colour. Rows that keep the gauge hidden also expect an
        // empty BER text.
        QTest::newRow("not present") << 0 << 20 << 99 << u"Status: Not Present"_s << false << 0 << clLime
                                     << QString();
        QTest::newRow("initializing")
            << 5 << 20 << 99 << u"Status: Initializing"_s << false << 0 << clLime << QString();
        QTest::newRow("registering") << 11 << 20 << 99 << u"Status: Registering to Network"_s << false << 0
                                     << clLime << QString();
        // Both state 12 and state 255 count as active.
        QTest::newRow("active 31") << 12 << 31 << 99 << u"Status: Active"_s << true << 31 << clLime
                                   << u"BER: No Measure Available"_s;
        // Strength 99 puts the gauge at 31 in silver, and a measured bit error rate is shown as
        // its number.
        QTest::newRow("active 99") << 255 << 99 << 3 << u"Status: Active"_s << true << 31 << clSilver
                                   << u"BER: 3"_s;
        // Strength 10 is drawn red while 11 is lime.
        QTest::newRow("active weak") << 12 << 10 << 0 << u"Status: Active"_s << true << 10 << clRed
                                     << u"BER: 0"_s;
        QTest::newRow("active 11") << 12 << 11 << 0 << u"Status: Active"_s << true << 11 << clLime
                                   << u"BER: 0"_s;
    }
    void gsm()
    {
        QFETCH(int, state);
        QFETCH(int, strength);
        QFETCH(int, ber);
        QFETCH(QString, present);
        QFETCH(bool, gauge);
        QFETCH(int, position);
        QFETCH(quint32, colour);
        QFETCH(QString, berText);
        TStatusView view;
        // A previous active state must not linger.
        ShowStatus(view, baseStatus(), QTime(0, 0));
        TStatusMessage s = baseStatus();
        s.gsmState = quint8(state);
        s.gsmStrength = quint8(strength);
        s.gsmBitErrorRate = quint8(ber);
        ShowStatus(view, s, QTime(0, 0));
        QCOMPARE(view.Text(lbGSMPresent), present);
        QCOMPARE(view.Gauge.Visible, gauge);
        QCOMPARE(view[lbGSMStrength].Visible, gauge);
        QCOMPARE(view.Text(lbGSMBER), berText);
        if (gauge) {
            QCOMPARE(view.Gauge.Position, position);
            QCOMPARE(view.Gauge.Colour, colour);
        } else {
            // When GSM is not active the operator label is cleared, though the first call had
            // filled it.
            QVERIFY(view.Text(lbGSMLogo).isEmpty());
        }
    }

    void fan_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<bool>("block");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("status");
        QTest::addColumn<quint32>("colour");
        // Bit 0x04 marks the fan as reported; without it, or without the fan block, both labels
        // keep their old text. 0x07 gives Fail although the 0x01 bit is also set, 0x05 gives
        // Warning and 0x04 alone OK. Fail and Warning are red.
        QTest::newRow("fail wins") << u"04.06.00"_s << true << 0x07 << u"Speed: 2400 rpm"_s
                                   << u"Status: Fail"_s << clRed;
        QTest::newRow("warning") << u"04.06.00"_s << true << 0x05 << u"Speed: 2400 rpm"_s
                                 << u"Status: Warning"_s << clRed;
        QTest::newRow("ok") << u"05.01.00"_s << true << 0x04 << u"Speed: 2400 rpm"_s << u"Status: OK"_s
                            << clBlack;
        QTest::newRow("not reported") << u"04.06.00"_s << true << 0x03 << u"old"_s << u"old"_s << clBlack;
        QTest::newRow("68-byte status") << u"04.06.00"_s << false << 0x07 << u"old"_s << u"old"_s << clBlack;
        // On firmware 02.08.01 the speed reads Not Present and the status label is not touched.
        QTest::newRow("old firmware")
            << u"02.08.01"_s << true << 0x07 << u"Not Present"_s << u"old"_s << clBlack;
    }
    void fan()
    {
        QFETCH(QString, firmware);
        QFETCH(bool, block);
        QFETCH(int, flags);
        QFETCH(QString, speed);
        QFETCH(QString, status);
        QFETCH(quint32, colour);
        TStatusView view;
        // Old text goes into both labels first so a label left alone can be told from one that was
        // written.
        view[lbFanSpeed].Text = u"old"_s;
        view[lbFanStatus].Text = u"old"_s;
        TStatusMessage s = baseStatus();
        s.hasFanBlock = block;
        s.fanSpeed = 2400;
        s.fanFlags = quint8(flags);
        ShowStatusForFirmware(view, s, TFirmware::fromVersion(firmware));
        QCOMPARE(view.Text(lbFanSpeed), speed);
        QCOMPARE(view.Text(lbFanStatus), status);
        QCOMPARE(view[lbFanStatus].Colour, colour);
    }

    void ftpClient_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<int>("active");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("port");
        // On 02.07 and 03.05 the IP label gets the client address with its MAC in brackets, and
        // the port label gets the port, with no space after the colon. When FTP is inactive, both
        // labels get only their prefix. On 05.01 they keep the N/A written by ShowStatus.
        QTest::newRow("02.07 active")
            << u"02.07.00"_s << 1 << u"Remote IP:10.1.2.3 [00-1a-2b-3c-4d-5e]"_s << u"Remote Port:2121"_s;
        QTest::newRow("03.05 inactive") << u"03.05.00"_s << 0 << u"Remote IP:"_s << u"Remote Port:"_s;
        QTest::newRow("05.01 has none") << u"05.01.00"_s << 1 << u"Remote IP: N/A"_s << u"Remote Port: N/A"_s;
    }
    void ftpClient()
    {
        QFETCH(QString, firmware);
        QFETCH(int, active);
        QFETCH(QString, ip);
        QFETCH(QString, port);
        TStatusView view;
        TStatusMessage s = baseStatus();
        s.ftpActive = quint8(active);
        s.ftpClientIp = { 10, 1, 2, 3 };
        s.ftpClientMac = { 0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e };
        s.ftpClientPort = 2121;
        // ShowStatus runs first so the 05.01 row can show that the firmware pass leaves its text
        // in place.
        ShowStatus(view, s, QTime(0, 0));
        ShowStatusForFirmware(view, s, TFirmware::fromVersion(firmware));
        QCOMPARE(view.Text(lbRemoteIP), ip);
        QCOMPARE(view.Text(lbRemotePort), port);
    }

    void versionAndNetwork_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("wan");
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("statusLog");
        // Of these versions, 02.08.01 and 04.06.00 show and enable Change WAN and leave the WAN
        // label bare. Only 04.06.00 adds the status log page, and 02.07.00 reads WAN: N/A.
        QTest::newRow("02.07.00") << u"02.07.00"_s << u"WAN: N/A"_s << false << false;
        QTest::newRow("02.08.01") << u"02.08.01"_s << u"WAN:"_s << true << false;
        QTest::newRow("04.05.00") << u"04.05.00"_s << u"WAN: 203.0.113.7"_s << false << false;
        QTest::newRow("04.06.00") << u"04.06.00"_s << u"WAN:"_s << true << true;
        QTest::newRow("05.01.00") << u"05.01.00"_s << u"WAN: 203.0.113.7"_s << false << false;
    }
    void versionAndNetwork()
    {
        QFETCH(QString, firmware);
        QFETCH(QString, wan);
        QFETCH(bool, change);
        QFETCH(bool, statusLog);
        TStatusView view;
        ShowLogin(view);
        // ShowLogin leaves the test, format and Change WAN controls off, so the later checks see
        // what ShowVersion turned on.
        QVERIFY(!view.TestEnabled && !view.FormatEnabled && !view.ChangeWanVisible && !view.ChangeWanEnabled);
        ShowVersion(view, { firmware, u"2611"_s, u"01.03.02"_s, u"0412"_s });
        // Firmware and build are joined with a dot, then a dash and the second version and build.
        QCOMPARE(view.Text(lbCVer), firmware + u".2611 - 01.03.02.0412"_s);
        QVERIFY(view.TestEnabled && view.ResetEnabled && view.FormatEnabled);
        QCOMPARE(view.ChangeWanVisible, change);
        QCOMPARE(view.ChangeWanEnabled, change);
        QCOMPARE(view.StatusLogPage, statusLog);

        TNetworkMessage network;
        network.ip = { 192, 168, 0, 5 };
        network.mask = { 255, 255, 255, 0 };
        network.gateway = { 192, 168, 0, 1 };
        network.dns = { 8, 8, 4, 4 };
        network.dhcp = true;
        network.wan = { 203, 0, 113, 7 };
        ShowNetwork(view, network, TFirmware::fromVersion(firmware));
        QCOMPARE(view.Text(lbIP), u"IP: 192.168.0.5"_s);
        QCOMPARE(view.Text(lbMask), u"Mask: 255.255.255.0"_s);
        QCOMPARE(view.Text(lbGateway), u"Gateway: 192.168.0.1"_s);
        QCOMPARE(view.Text(lbDNS), u"DNS: 8.8.4.4"_s);
        QCOMPARE(view.Text(lbDHCP), u"DHCP: Enabled"_s);
        QCOMPARE(view.Text(lbWAN), wan);
        QCOMPARE(view.ChangeWanVisible, change);
    }

    void oldFirmwareEnablesNothing()
    {
        TStatusView view;
        ShowLogin(view);
        // Firmware 01.09.00 is older than every version in versionAndNetwork_data, and none of the
        // buttons is enabled.
        ShowVersion(view, { u"01.09.00"_s, u"1"_s, u"01.00.00"_s, u"1"_s });
        QVERIFY(!view.TestEnabled && !view.ResetEnabled && !view.FormatEnabled && !view.ChangeWanVisible);
    }

    void macAndTestStatus()
    {
        TStatusView view;
        // Each MAC byte is printed as two lower-case hex digits, joined by dashes, even when
        // written in upper case.
        ShowMac(view, { 0x00, 0x50, 0xc2, 0x73, 0x1c, 0xAB });
        QCOMPARE(view.Text(lbMAC), u"MAC: 00-50-c2-73-1c-ab"_s);
        // Test state 1 reads Queued, 8 is the buffer capacity and queue state 2 reads Full.
        ShowTestStatus(view, { 1, 8, 2 });
        QCOMPARE(view.Text(lbReqStatus), u"Test Status: Queued"_s);
        QCOMPARE(view.Text(lbQueueCount), u"Buffer Capacity: 8"_s);
        QCOMPARE(view.Text(lbReqQueueStatus), u"Buffer Status: Full"_s);
        // The second message uses other codes, yet both labels must still read Queued and Full.
        ShowTestStatus(view, { 3, 0, 3 });
        QCOMPARE(view.Text(lbReqStatus), u"Test Status: Queued"_s);
        QCOMPARE(view.Text(lbReqQueueStatus), u"Buffer Status: Full"_s);
    }

    void deliveryResults_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<bool>("snmp");
        QTest::addColumn<bool>("replies");
        QTest::newRow("04.06.00") << u"04.06.00"_s << true << true;
        QTest::newRow("02.07.00") << u"02.07.00"_s << false << true;
        QTest::newRow("02.03.00") << u"02.03.00"_s << false << false;
    }
    void deliveryResults()
    {
        QFETCH(QString, firmware);
        QFETCH(bool, snmp);
        QFETCH(bool, replies);
        TStatusView view;
        // The secondary icon starts visible with stale text to show how a zero reply code treats
        // it.
        view.Secondary = { true, u"stale"_s };
        // Secondary mail, GSM2 and the SNMP trap bits are set, so those targets read OK and every
        // other target Fail. 535 is the primary reply code and 0 the secondary.
        ShowDeliveryResults(view, { quint8(dbSecondaryMail | dbGsm2 | dbSnmpTrap), 535, 0 },
            TFirmware::fromVersion(firmware));
        QCOMPARE(view.Text(lbMail1), u"Primary Email: Fail"_s);
        QCOMPARE(view.Text(lbMail2), u"Secondary Email: OK"_s);
        QCOMPARE(view.Text(lbGSM1), u"GSM1: Fail"_s);
        QCOMPARE(view.Text(lbGSM2), u"GSM2: OK"_s);
        QCOMPARE(view.Text(lbGSM3), u"GSM3: Fail"_s);
        // Of these versions only 04.06.00 writes an SNMP result; the others leave the bare prefix.
        QCOMPARE(view.Text(lbSNMPTrap), snmp ? u"SNMP Trap: OK"_s : u"SNMP Trap:"_s);
        // 02.07.00 and 04.06.00 show the primary reply icon with the text SmtpResponseText gives
        // for 535; 02.03.00 shows no icon.
        QCOMPARE(view.Primary.Visible, replies);
        if (replies) {
            QCOMPARE(view.Primary.Text, SmtpResponseText(535));
            QVERIFY(!view.Primary.Text.isEmpty());
            // A zero code leaves the icon as it was but empties its text.
            QVERIFY(view.Secondary.Text.isEmpty());
        }
        HideReplyIcons(view);
        QVERIFY(!view.Primary.Visible && !view.Secondary.Visible);
    }

    void utc()
    {
        TStatusView view;
        ShowUtc(view, QDateTime(QDate(2014, 3, 5), QTime(1, 2, 3), Qt::UTC));
        // The date uses a two-digit day and the full month name.
        QCOMPARE(view.Text(lbUTC), u"UTC: 05 March 2014 01:02:03"_s);
    }

    void labelNames()
    {
        // StatusLabelName returns the enumerator's own name as a Latin-1 C string.
        QCOMPARE(QString::fromLatin1(StatusLabelName(lbDeviceDate)), u"lbDeviceDate"_s);
        QCOMPARE(QString::fromLatin1(StatusLabelName(lbSNMPTrap)), u"lbSNMPTrap"_s);
        QCOMPARE(QString::fromLatin1(StatusLabelName(lbUTC)), u"lbUTC"_s);
    }
};

QTEST_GUILESS_MAIN(TestStatusDisplay)
#include "tst_statusdisplay.moc"
