#include "SectionFields.h"

namespace rm {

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
    if (field.size == 2)
        return bytes::u16le(section, field.offset);
    return bytes::u8(section, field.offset);
}

void setNumber(QByteArray &section, TNumberField field, int value)
{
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
    return field.exactlyOne ? value == 1 : value != 0;
}

void setSwitch(QByteArray &section, TSwitchField field, bool on)
{
    bytes::setU8(section, field.offset, on ? 1 : 0);
}

const QStringList &timeZoneTexts()
{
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
    if (number < 0 || number >= gsm::NumberCount)
        return {};
    QString text = bytes::text(section, number * gsm::NumberSize, gsm::NumberSize);
    text.replace(QLatin1Char(':'), QLatin1Char(' '));
    return text.trimmed();
}

void setGsmNumber(QByteArray &section, int number, QStringView value)
{
    if (number < 0 || number >= gsm::NumberCount)
        return;
    QString text = value.toString();
    text.remove(QLatin1Char(' '));
    text = text.left(gsm::NumberSize - 1);
    text = text.leftJustified(gsm::NumberSize - 1, QLatin1Char(':'));
    bytes::setText(section, number * gsm::NumberSize, gsm::NumberSize, text);
}

int lrLevel(QByteArrayView section, TNumberField field)
{
    return getNumber(section, field) - 35;
}

void setLrLevel(QByteArray &section, TNumberField field, int decibels)
{
    setNumber(section, field, decibels + 35);
}

TAlarmRoutes alarmRoutes(QByteArrayView section, bool newLayout)
{
    const qsizetype at = channel::RoutesOffset;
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
        bytes::setBit(section, at, 1, routes.gsm);
        bytes::setBit(section, at, 2, routes.email);
    }
}

int alarmTypeIndex(QByteArrayView section)
{
    return (bytes::u8(section, channel::RoutesOffset) & 6) >> 1;
}

void setAlarmTypeIndex(QByteArray &section, int index)
{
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
    if (!secondsBit)
        return { code, false };
    if (code < 60)
        return { code, true };
    return { code - 59, false };
}

int delayToCode(int value, bool unitSeconds, bool secondsBit)
{
    if (!secondsBit || unitSeconds)
        return value;
    return value == 0 ? 0 : value + 59;
}

QString delayText(int code, bool secondsBit)
{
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

} // namespace rm
