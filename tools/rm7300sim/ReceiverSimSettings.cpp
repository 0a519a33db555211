/*
 * Builds the settings sections a new simulated receiver starts with, as named byte arrays in a
 * fixed order: general "1", four sections per mail account, GSM "3", one section per channel, then
 * SNMP and IFM where the firmware gates allow them. Each section is a zero-filled buffer of fixed
 * size, and field helpers write values into it. The receiver later accepts writes only of the same
 * length, so these sizes set what the console may write.
 */
#include "ReceiverSim.h"

#include "SectionFields.h"
#include "SmtpDefaults.h"

using namespace rm;

namespace {

// The site name a receiver accepts: upper-case letters, digits and spaces, at most 24.
QString siteNameOf(const QString &name)
{
    // The name is upper-cased first, then only A-Z, spaces and whatever QChar::isDigit accepts are
    // kept: "Main site-2" gives "MAIN SITE2".
    QString out;
    for (QChar c : name.toUpper()) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c.isDigit() || c == QLatin1Char(' '))
            out += c;
    }
    return out.left(24);
}

QByteArray generalSection(const TReceiverConfig &config)
{
    QByteArray s(100, '\0');
    setFlag(s, general::DelaysInSeconds, true);
    setNumber(s, general::TimeZone, 17); // +2.00
    setNumber(s, general::HoldTime, 10);
    setFlag(s, general::EmailNotification, true);
    setFlag(s, general::GsmNotification, true);
    // The ports come from the configuration and may still be 0; listen writes the bound ones
    // later.
    setNumber(s, general::AppPort, config.dataPort);
    setNumber(s, general::StatusPort, config.statusPort);
    setNumber(s, general::FtpDataPort, 2020);
    setNumber(s, general::FtpCommandPort, 21);
    setNumber(s, general::HttpPort, 80);
    setText(s, general::SiteName, siteNameOf(config.name));
    setText(s, general::DeviceId, QStringLiteral("RM7300"));
    // The FTP user, FTP password and device password are each cut to 16 characters.
    setText(s, general::FtpUser, config.ftpUser.left(16));
    setText(s, general::FtpPassword, config.ftpPassword.left(16));
    setText(s, general::DevicePassword, config.password.left(16));
    return s;
}

QByteArray channelSection(int index, bool newRoutes)
{
    static const int frequencies[] = { 8760, 8910, 9230, 9570, 10100, 10470 };
    // The first six channels are active at the listed frequencies; later ones are inactive at 8750
    // + 10 * index, so index 7 gets 8820.
    const bool active = index < int(std::size(frequencies));
    QByteArray s(ChannelSize, '\0');
    setNumber(s, channel::Frequency, active ? frequencies[index] : 8750 + 10 * index);
    setNumber(s, channel::RfMin, 30);
    setNumber(s, channel::RfMax, 70);
    setNumber(s, channel::MpxMin, 40);
    setNumber(s, channel::MpxMax, 75);
    setLrLevel(s, channel::LrMin, -20);
    setLrLevel(s, channel::LrMax, 1);
    setNumber(s, channel::PilotMin, 6);
    setNumber(s, channel::PilotMax, 8);
    setNumber(s, channel::RdsMin, 2);
    setNumber(s, channel::RdsMax, 4);
    setNumber(s, channel::AlarmAfter, 10); // 10 s
    setNumber(s, channel::AlarmRecovery, 64); // 5 min
    setFlag(s, minCheckField(qtRf), true);
    setFlag(s, minCheckField(qtMpx), true);
    setFlag(s, maxCheckField(qtRf), true);
    // The firmware gate passed in as newRoutes sets both the third route flag and the second
    // argument.
    setAlarmRoutes(s, { true, true, newRoutes }, newRoutes);
    setFlag(s, channel::Active, active);
    return s;
}

} // namespace

QList<TReceivedSection> initialSections(const TReceiverConfig &config)
{
    const TFirmware fw = TFirmware::fromVersion(config.firmware);
    const TSmtpDefaults defaults;
    QList<TReceivedSection> out;
    out.append({ QStringLiteral("1"), generalSection(config) });
    for (int account = 1; account <= 2; ++account) {
        QByteArray to(121, '\0');
        QByteArray server(121, '\0');
        QByteArray user(121, '\0');
        // The password section is 20 bytes when gateEmailAccountOptions holds and 17 otherwise, so
        // its length follows the firmware.
        QByteArray pass(gateEmailAccountOptions(fw) ? 20 : 17, '\0');
        // Only account 1 gets an address, server, user and password; account 2 stays zeros except
        // for port 25.
        if (account == 1) {
            setText(to, email::Text, QStringLiteral("alarms@rm7300.example.net"));
            setText(server, email::Text, defaults.server);
            setText(user, email::Text, defaults.primaryAccount);
            setText(pass, email::Password, defaults.password);
            setFlag(pass, email::Authenticate, true);
        }
        setNumber(pass, email::Port, 25);
        const QString n = QString::number(account);
        out.append({ QStringLiteral("2To") + n, to });
        out.append({ QStringLiteral("2Serv") + n, server });
        out.append({ QStringLiteral("2User") + n, user });
        out.append({ QStringLiteral("2Pass") + n, pass });
    }
    QByteArray gsm(76, '\0');
    setGsmNumber(gsm, 0, QStringLiteral("+359 888 123 456"));
    setGsmNumber(gsm, 1, QString());
    setGsmNumber(gsm, 2, QString());
    setNumber(gsm, gsm::CallDuration, 60);
    out.append({ QStringLiteral("3"), gsm });
    for (int i = 0; i < ChannelCount; ++i)
        out.append({ channelSectionName(i), channelSection(i, gateNewAlarmRoutes(fw)) });
    if (gateSnmp(fw)) {
        QByteArray snmp(21, '\0');
        setSwitch(snmp, snmp::AgentEnabled, true);
        setSwitch(snmp, snmp::TrapsEnabled, true);
        setNumber(snmp, snmp::AgentPort, 161);
        setNumber(snmp, snmp::ManagerPort, 162);
        setNumber(snmp, snmp::AgentId, 1);
        setText(snmp, snmp::Community, QStringLiteral("public"));
        setSnmpManagerIp(snmp, { 192, 168, 1, 20 });
        out.append({ QStringLiteral("SNMP"), snmp });
    }
    if (gateIfMute(fw))
        out.append({ QStringLiteral("IFM"), QByteArray("\x01\x14", 2) });
    return out;
}
