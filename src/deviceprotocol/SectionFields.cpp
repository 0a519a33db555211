/*
 * Reads and writes single settings inside the raw bytes of a settings section, where each field is
 * placed by an offset plus a size or bit. Typed accessors serve code that knows its field and may
 * convert values on the way. settingsFields, fieldValue, setFieldValue and copyField walk the same
 * fields generically through TFieldRow rows and QVariant values, applying each row's bias and
 * kind. sectionNameOf and sectionPlaceOf convert between a section's name and its kind plus
 * instance number, one the inverse of the other.
 */
#include "SectionFields.h"

#include "DeviceMessages.h"
#include "SettingsSections.h"

namespace rm {
namespace {

QString gsmNumberAt(QByteArrayView section, qsizetype offset)
{
    // Unused places of a stored number hold ':'. These become spaces and are trimmed, so
    // "0123::::" reads "0123"; a ':' inside the number also comes back as a space.
    QString text = bytes::text(section, offset, gsm::NumberSize);
    text.replace(QLatin1Char(':'), QLatin1Char(' '));
    return text.trimmed();
}

void setGsmNumberAt(QByteArray &section, qsizetype offset, QStringView value)
{
    // Mirror of gsmNumberAt: spaces are removed, then the text is cut to gsm::NumberSize - 1
    // characters and padded with ':' to that length, so "0123 45" becomes "012345" followed by
    // colons. The field's last byte is left to bytes::setText.
    QString text = value.toString();
    text.remove(QLatin1Char(' '));
    text = text.left(gsm::NumberSize - 1);
    text = text.leftJustified(gsm::NumberSize - 1, QLatin1Char(':'));
    bytes::setText(section, offset, gsm::NumberSize, text);
}

// The three low bits of a routes byte, the only ones fkRoutes reads and writes.
constexpr quint8 RouteBits = 0x07;

} // namespace

bool getFlag(QByteArrayView section, TFlagField field)
{
    return bytes::bit(section, field.offset, field.bit);
}

void setFlag(QByteArray &section, TFlagField field, bool on)
{
    bytes::setBit(section, field.offset, field.bit, on);
}

int getNumber(QByteArrayView section, TNumberField field)
{
    // Size 2 is little-endian; any other size reads a single byte.
    if (field.size == 2)
        return bytes::u16le(section, field.offset);
    return bytes::u8(section, field.offset);
}

void setNumber(QByteArray &section, TNumberField field, int value)
{
    // The value is masked to the field width, so 300 in a one-byte field stores 44 and -1 stores
    // 255.
    if (field.size == 2)
        bytes::setU16le(section, field.offset, static_cast<quint16>(value & 0xffff));
    else
        bytes::setU8(section, field.offset, static_cast<quint8>(value & 0xff));
}

QString getText(QByteArrayView section, TTextField field)
{
    return bytes::text(section, field.offset, field.size);
}

void setText(QByteArray &section, TTextField field, QStringView value)
{
    bytes::setText(section, field.offset, field.size, value);
}

bool getSwitch(QByteArrayView section, TSwitchField field)
{
    const quint8 value = bytes::u8(section, field.offset);
    // With exactlyOne only the byte value 1 is on, so a stored 2 reads as off; otherwise any
    // non-zero byte is on. setSwitch writes 1 or 0, which both rules read back the same.
    return field.exactlyOne ? value == 1 : value != 0;
}

void setSwitch(QByteArray &section, TSwitchField field, bool on)
{
    bytes::setU8(section, field.offset, on ? 1 : 0);
}

const QStringList &timeZoneTexts()
{
    // The position is the list index: "-12.00" at 0, " 0.00" at 15 and "+14.00" at 39, 40 entries
    // in all. The list is built once, on the first call.
    static const QStringList texts = {
        QStringLiteral("-12.00"),
        QStringLiteral("-11.00"),
        QStringLiteral("-10.00"),
        QStringLiteral("-9.30"),
        QStringLiteral("-9.00"),
        QStringLiteral("-8.00"),
        QStringLiteral("-7.00"),
        QStringLiteral("-6.00"),
        QStringLiteral("-5.00"),
        QStringLiteral("-4.30"),
        QStringLiteral("-4.00"),
        QStringLiteral("-3.30"),
        QStringLiteral("-3.00"),
        QStringLiteral("-2.00"),
        QStringLiteral("-1.00"),
        QStringLiteral(" 0.00"),
        QStringLiteral("+1.00"),
        QStringLiteral("+2.00"),
        QStringLiteral("+3.00"),
        QStringLiteral("+3.30"),
        QStringLiteral("+4.00"),
        QStringLiteral("+4.30"),
        QStringLiteral("+5.00"),
        QStringLiteral("+5.30"),
        QStringLiteral("+5.45"),
        QStringLiteral("+6.00"),
        QStringLiteral("+6.30"),
        QStringLiteral("+7.00"),
        QStringLiteral("+8.00"),
        QStringLiteral("+8.45"),
        QStringLiteral("+9.00"),
        QStringLiteral("+9.30"),
        QStringLiteral("+10.00"),
        QStringLiteral("+10.30"),
        QStringLiteral("+11.00"),
        QStringLiteral("+11.30"),
        QStringLiteral("+12.00"),
        QStringLiteral("+12.45"),
        QStringLiteral("+13.00"),
        QStringLiteral("+14.00"),
    };
    return texts;
}

QString gsmNumber(QByteArrayView section, int number)
{
    // Numbers lie back to back from offset 0, each gsm::NumberSize bytes long. An index outside 0
    // to NumberCount - 1 reads as empty, and setGsmNumber then writes nothing.
    if (number < 0 || number >= gsm::NumberCount)
        return {};
    return gsmNumberAt(section, number * gsm::NumberSize);
}

void setGsmNumber(QByteArray &section, int number, QStringView value)
{
    if (number < 0 || number >= gsm::NumberCount)
        return;
    setGsmNumberAt(section, number * gsm::NumberSize, value);
}

int lrLevel(QByteArrayView section, TNumberField field)
{
    // Stored with a bias of 35, so a stored 35 reads 0 and a stored 20 reads -15; setLrLevel adds
    // the bias back.
    return getNumber(section, field) - 35;
}

void setLrLevel(QByteArray &section, TNumberField field, int decibels)
{
    setNumber(section, field, decibels + 35);
}

TAlarmRoutes alarmRoutes(QByteArrayView section, bool newLayout)
{
    const qsizetype at = channel::RoutesOffset;
    // The new layout puts GSM, e-mail and SNMP in bits 0, 1 and 2; the old one has GSM in bit 1,
    // e-mail in bit 2 and no SNMP route.
    if (newLayout)
        return { bytes::bit(section, at, 0), bytes::bit(section, at, 1), bytes::bit(section, at, 2) };
    return { bytes::bit(section, at, 1), bytes::bit(section, at, 2), false };
}

void setAlarmRoutes(QByteArray &section, const TAlarmRoutes &routes, bool newLayout)
{
    const qsizetype at = channel::RoutesOffset;
    if (newLayout) {
        bytes::setBit(section, at, 0, routes.gsm);
        bytes::setBit(section, at, 1, routes.email);
        bytes::setBit(section, at, 2, routes.snmp);
    } else {
        // In the old layout routes.snmp and bits 0 and 3 to 7 are left as they were.
        bytes::setBit(section, at, 1, routes.gsm);
        bytes::setBit(section, at, 2, routes.email);
    }
}

int alarmTypeIndex(QByteArrayView section)
{
    // Bits 1 and 2 as a number matching alarmTypeTexts: GSM alone gives 1, e-mail alone 2 and both
    // 3, so a routes byte of 0x06 shows "GSM+Email".
    return (bytes::u8(section, channel::RoutesOffset) & 6) >> 1;
}

void setAlarmTypeIndex(QByteArray &section, int index)
{
    // Index bit 0 sets GSM and bit 1 sets e-mail, always in the old layout; index 3 sets both.
    setAlarmRoutes(section, { (index & 1) != 0, (index & 2) != 0, false }, false);
}

const QStringList &alarmTypeTexts()
{
    static const QStringList texts = { QStringLiteral("Off"), QStringLiteral("GSM"), QStringLiteral("Email"),
        QStringLiteral("GSM+Email") };
    return texts;
}

TDelay delayFromCode(int code, bool secondsBit)
{
    // Without the seconds bit every code counts minutes. With it, codes 0 to 59 are seconds and
    // codes from 60 are minutes counted from 1, so code 65 means 6 minutes.
    if (!secondsBit)
        return { code, false };
    if (code < 60)
        return { code, true };
    return { code - 59, false };
}

int delayToCode(int value, bool unitSeconds, bool secondsBit)
{
    // Inverse of delayFromCode: with the seconds bit, 6 minutes gives code 65, while seconds pass
    // unchanged. Zero minutes gives code 0, which reads back as 0 seconds.
    if (!secondsBit || unitSeconds)
        return value;
    return value == 0 ? 0 : value + 59;
}

QString delayText(int code, bool secondsBit)
{
    // Code 65 with the seconds bit gives "6 min."; code 30 gives "30 sec.".
    const TDelay delay = delayFromCode(code, secondsBit);
    return QStringLiteral("%1 %2.")
        .arg(delay.value)
        .arg(delay.seconds ? QStringLiteral("sec") : QStringLiteral("min"));
}

TIPv4 snmpManagerIp(QByteArrayView section)
{
    return bytes::ipv4(section, snmp::ManagerIpOffset);
}

void setSnmpManagerIp(QByteArray &section, const TIPv4 &address)
{
    bytes::setIpv4(section, snmp::ManagerIpOffset, address);
}

const QList<const TFieldRow *> &settingsFields()
{
    using namespace general;
    using namespace channel;
    // The rows the generic functions walk, in this order. The list is built once on the first call
    // and never changes.
    static const QList<const TFieldRow *> rows = {
        &ForcedMono,
        &Deemphasis75,
        &NarrowBandwidth,
        &Rbds,
        &DaylightSaving,
        &InternetClockSync,
        &DelaysInSeconds,
        &TimeZone,
        &HoldTime,
        &Scheduler,
        &EmailNotification,
        &GsmNotification,
        &AppPort,
        &StatusPort,
        &FtpDataPort,
        &FtpCommandPort,
        &HttpPort,
        &SiteName,
        &DeviceId,
        &FtpUser,
        &FtpPassword,
        &DevicePassword,

        &email::Recipient,
        &email::Server,
        &email::User,
        &email::Password,
        &email::Port,
        &email::UseSsl,
        &email::Authenticate,

        &gsm::Number1,
        &gsm::Number2,
        &gsm::Number3,
        &gsm::CallDuration,

        &Frequency,
        &Active,
        &RfMin,
        &RfMinCheck,
        &RfMax,
        &RfMaxCheck,
        &MpxMin,
        &MpxMinCheck,
        &MpxMax,
        &MpxMaxCheck,
        &LrMin,
        &LrMinCheck,
        &LrMax,
        &LrMaxCheck,
        &PilotMin,
        &PilotMinCheck,
        &PilotMax,
        &PilotMaxCheck,
        &RdsMin,
        &RdsMinCheck,
        &RdsMax,
        &RdsMaxCheck,
        &AlarmAfter,
        &AlarmRecovery,
        &Routes,

        &snmp::AgentEnabled,
        &snmp::TrapsEnabled,
        &snmp::AgentPort,
        &snmp::ManagerPort,
        &snmp::AgentId,
        &snmp::Community,
        &snmp::ManagerIp,

        &ifmute::Enabled,
        &ifmute::Threshold,
    };
    return rows;
}

QVariant fieldValue(QByteArrayView section, const TFieldRow &field)
{
    switch (field.kind) {
    case fkFlag:
        return bytes::bit(section, field.offset, field.bit);
    case fkNumber:
        // The stored number minus the row's bias; setFieldValue adds it back, so with a bias of 35
        // a stored 35 reads 0.
        return getNumber(section, { field.offset, int(field.size) }) - field.bias;
    case fkText:
        return bytes::text(section, field.offset, field.size);
    case fkSwitch:
        // For switches the row's bit holds the exactlyOne rule: 1 means only the value 1 counts as
        // on.
        return getSwitch(section, { field.offset, field.bit == 1 });
    case fkGsmNumber:
        return gsmNumberAt(section, field.offset);
    case fkAddress:
        return ipv4ToText(bytes::ipv4(section, field.offset));
    case fkRoutes:
        // Only the three route bits, so bits 3 to 7 never reach the caller.
        return int(bytes::u8(section, field.offset) & RouteBits);
    }
    return {};
}

bool setFieldValue(QByteArray &section, const TFieldRow &field, const QVariant &value)
{
    switch (field.kind) {
    case fkFlag:
        bytes::setBit(section, field.offset, field.bit, value.toBool());
        return true;
    case fkNumber:
        setNumber(section, { field.offset, int(field.size) }, value.toInt() + field.bias);
        return true;
    case fkText:
        bytes::setText(section, field.offset, field.size, value.toString());
        return true;
    case fkSwitch:
        setSwitch(section, { field.offset, field.bit == 1 }, value.toBool());
        return true;
    case fkGsmNumber:
        setGsmNumberAt(section, field.offset, value.toString());
        return true;
    case fkAddress:
        // Text that ipv4FromText cannot parse leaves the four bytes unchanged and returns false;
        // every other kind returns true.
        if (const std::optional<TIPv4> address = ipv4FromText(value.toString())) {
            bytes::setIpv4(section, field.offset, *address);
            return true;
        }
        return false;
    case fkRoutes: {
        const quint8 old = bytes::u8(section, field.offset);
        // Bits 3 to 7 of the stored byte are kept and only the route bits replaced; a value of 9
        // writes route bits 001.
        bytes::setU8(section, field.offset, quint8((old & ~RouteBits) | (value.toInt() & RouteBits)));
        return true;
    }
    }
    // A kind outside the enum changes nothing and returns false.
    return false;
}

void copyField(QByteArray &section, QByteArrayView from, const TFieldRow &field)
{
    // Flags copy one bit and routes only the three route bits, so the other bits of that byte
    // stay. Every other kind copies the raw bytes. When the source is too short for the field, the
    // destination keeps its value.
    if (field.kind == fkFlag) {
        if (bytes::fits(from, field.offset, 1))
            bytes::setBit(section, field.offset, field.bit, bytes::bit(from, field.offset, field.bit));
        return;
    }
    if (field.kind == fkRoutes) {
        if (bytes::fits(from, field.offset, 1))
            setFieldValue(section, field, fieldValue(from, field));
        return;
    }
    if (bytes::fits(from, field.offset, field.size))
        bytes::setRaw(section, field.offset, from.sliced(field.offset, field.size));
}

bool fieldPresent(const TFieldRow &field, TFirmware fw)
{
    // Any gate other than fgAlways is tied to gateEmailAccountOptions, so such a field is present
    // from major version 4.
    return field.gate == fgAlways || gateEmailAccountOptions(fw);
}

bool fieldPresent(const TFieldRow &field, bool newLayout)
{
    // The layout form: in the old layout only fgAlways rows are present.
    return field.gate == fgAlways || newLayout;
}

QString sectionNameOf(TSectionKind kind, int instance)
{
    switch (kind) {
    case skGeneral:
        return QStringLiteral("1");
    case skEmailTo:
    case skEmailServer:
    case skEmailUser:
    case skEmailPassword:
        // Each instance takes four consecutive e-mail indexes, in the order of the four e-mail
        // kinds: instance 2 of the third kind gives 4 + 2 = 6. Instance is 1-based here; the
        // general, GSM, SNMP and IF-mute kinds ignore it.
        return emailSectionName((instance - 1) * 4 + (kind - skEmailTo));
    case skGsm:
        return QStringLiteral("3");
    case skChannel:
        return channelSectionName(instance);
    case skSnmp:
        return QStringLiteral("SNMP");
    case skIfMute:
        return QStringLiteral("IFM");
    }
    return {};
}

std::optional<TSectionPlace> sectionPlaceOf(const QString &name)
{
    const std::optional<TSectionInfo> info = sectionInfo(name);
    if (!info)
        return std::nullopt;
    switch (info->receiveCode) {
    case mcSection1:
        return TSectionPlace { skGeneral, 0 };
    case mcEmailSection:
        // Inverse of the index in sectionNameOf: index 6 gives kind skEmailTo + 2 and instance 6 /
        // 4 + 1 = 2.
        return TSectionPlace { TSectionKind(skEmailTo + info->index % 4), info->index / 4 + 1 };
    case mcSection3:
        return TSectionPlace { skGsm, 0 };
    case mcChannel:
        return TSectionPlace { skChannel, info->index };
    case mcSnmp:
        return TSectionPlace { skSnmp, 0 };
    case mcIfMute:
        return TSectionPlace { skIfMute, 0 };
    default:
        // A name sectionInfo knows but with another receive code has no place.
        return std::nullopt;
    }
}

} // namespace rm
