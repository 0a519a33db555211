#pragma once

#include "ByteFields.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The fields of the settings sections as typed accessors. Each field is a small descriptor
// (offset, size, bit); the get/set functions work on a section's bytes in place and touch nothing
// but the field: flags change only their bit, numbers are truncated to the field's width, texts
// are written with one zero byte. A section shorter than its layout reads its missing fields as
// 0 or empty and ignores writes to them, so its length never changes.
namespace rm {

struct TFlagField
{
    qsizetype offset;
    int bit;
};
struct TNumberField
{
    qsizetype offset;
    int size; // 1 or 2 bytes, little-endian
};
struct TTextField
{
    qsizetype offset;
    qsizetype size; // including the zero byte
};
// A whole byte used as a switch. exactlyOne: only the value 1 means on (SNMP); otherwise any
// non-zero value does (IF mute). Written as 1 or 0.
struct TSwitchField
{
    qsizetype offset;
    bool exactlyOne;
};

bool getFlag(QByteArrayView section, TFlagField field);
void setFlag(QByteArray &section, TFlagField field, bool on);
int getNumber(QByteArrayView section, TNumberField field);
void setNumber(QByteArray &section, TNumberField field, int value);
QString getText(QByteArrayView section, TTextField field);
void setText(QByteArray &section, TTextField field, QStringView value);
bool getSwitch(QByteArrayView section, TSwitchField field);
void setSwitch(QByteArray &section, TSwitchField field, bool on);

// Section "1": general settings.
namespace general {
inline constexpr TFlagField ForcedMono { 0, 7 };
inline constexpr TFlagField Deemphasis75 { 0, 6 }; // clear: 50 µs
inline constexpr TFlagField NarrowBandwidth { 0, 5 }; // clear: wide
inline constexpr TFlagField Rbds { 0, 4 }; // clear: RDS
inline constexpr TFlagField DaylightSaving { 1, 6 };
inline constexpr TFlagField InternetClockSync { 1, 5 };
// The receiver takes channel alarm delays in seconds; the console reads it and never writes it.
inline constexpr TFlagField DelaysInSeconds { 1, 1 };
inline constexpr TNumberField TimeZone { 2, 1 }; // index into timeZoneTexts()
inline constexpr TNumberField HoldTime { 3, 1 };
inline constexpr TFlagField Scheduler { 4, 4 };
inline constexpr TFlagField EmailNotification { 4, 3 };
inline constexpr TFlagField GsmNotification { 4, 2 };
inline constexpr TNumberField AppPort { 5, 2 };
inline constexpr TNumberField StatusPort { 7, 2 };
inline constexpr TNumberField FtpDataPort { 9, 2 };
inline constexpr TNumberField FtpCommandPort { 11, 2 };
inline constexpr TNumberField HttpPort { 13, 2 };
inline constexpr TTextField SiteName { 15, 25 };
inline constexpr TTextField DeviceId { 40, 9 };
inline constexpr TTextField FtpUser { 49, 17 };
inline constexpr TTextField FtpPassword { 66, 17 };
inline constexpr TTextField DevicePassword { 83, 17 };
} // namespace general

// The 40 time zone offsets in index order ("-12.00" .. "+14.00"; 15 is " 0.00").
const QStringList &timeZoneTexts();

// E-mail sections: "2To", "2Serv", "2User" hold one text each; "2Pass" holds the password and,
// from firmware major 4 on, port, SSL and authentication.
namespace email {
inline constexpr TTextField Text { 0, 121 };
inline constexpr TTextField Password { 0, 17 };
inline constexpr TNumberField Port { 17, 2 };
inline constexpr TFlagField UseSsl { 19, 0 };
inline constexpr TFlagField Authenticate { 19, 1 };
} // namespace email

// Section "3": GSM.
namespace gsm {
inline constexpr int NumberCount = 3;
inline constexpr qsizetype NumberSize = 21;
inline constexpr TNumberField CallDuration { 74, 2 };
} // namespace gsm
// Number 0..2 as typed: colons read back as spaces, trimmed.
QString gsmNumber(QByteArrayView section, int number);
// Spaces removed, padded with colons to 20 characters, then a zero byte.
void setGsmNumber(QByteArray &section, int number, QStringView value);

// Channel sections "4.n".
namespace channel {
inline constexpr TNumberField Frequency { 0, 2 }; // units of 10 kHz
inline constexpr TNumberField RfMin { 2, 1 };
inline constexpr TNumberField RfMax { 3, 1 };
inline constexpr TNumberField MpxMin { 4, 1 };
inline constexpr TNumberField MpxMax { 5, 1 };
inline constexpr TNumberField LrMin { 6, 1 }; // dB + 35: use lrLevel/setLrLevel
inline constexpr TNumberField LrMax { 7, 1 };
inline constexpr TNumberField PilotMin { 8, 1 };
inline constexpr TNumberField PilotMax { 9, 1 };
inline constexpr TNumberField RdsMin { 10, 1 };
inline constexpr TNumberField RdsMax { 11, 1 };
inline constexpr TNumberField AlarmAfter { 12, 1 }; // delay code
inline constexpr TNumberField AlarmRecovery { 13, 1 }; // delay code
inline constexpr TFlagField Active { 15, 0 };
inline constexpr qsizetype RoutesOffset = 14;
} // namespace channel

enum TQuantity { qtRds = 3, qtPilot = 4, qtLr = 5, qtMpx = 6, qtRf = 7 };
// The minimum checks live in byte 14, the maximum checks in byte 15, one bit per quantity.
inline TFlagField minCheckField(TQuantity q)
{
    return { 14, int(q) };
}
inline TFlagField maxCheckField(TQuantity q)
{
    return { 15, int(q) };
}

int lrLevel(QByteArrayView section, TNumberField field);
void setLrLevel(QByteArray &section, TNumberField field, int decibels);

struct TAlarmRoutes
{
    bool gsm = false;
    bool email = false;
    bool snmp = false; // new layout only
};
// newLayout: firmware major 4 or more (bit 0 GSM, 1 e-mail, 2 SNMP); before: bit 1 GSM, 2 e-mail.
TAlarmRoutes alarmRoutes(QByteArrayView section, bool newLayout);
void setAlarmRoutes(QByteArray &section, const TAlarmRoutes &routes, bool newLayout);
// Old layout as one choice: 0 "Off", 1 "GSM", 2 "Email", 3 "GSM+Email".
int alarmTypeIndex(QByteArrayView section);
void setAlarmTypeIndex(QByteArray &section, int index);
const QStringList &alarmTypeTexts();

// A delay code as the receiver counts it: with the seconds bit of section "1", codes 0..59 are
// seconds and 60..239 are (code - 59) minutes; without it the code is minutes.
struct TDelay
{
    int value = 0;
    bool seconds = false;
};
TDelay delayFromCode(int code, bool secondsBit);
// The code for a value shown in a unit; a value of 0 minutes is stored as 0 (seconds).
int delayToCode(int value, bool unitSeconds, bool secondsBit);
QString delayText(int code, bool secondsBit);

// Section "SNMP".
namespace snmp {
inline constexpr TSwitchField AgentEnabled { 0, true };
inline constexpr TSwitchField TrapsEnabled { 1, true };
inline constexpr TNumberField AgentPort { 2, 2 };
inline constexpr TNumberField ManagerPort { 4, 2 };
inline constexpr TNumberField AgentId { 6, 2 };
inline constexpr TTextField Community { 8, 9 };
inline constexpr qsizetype ManagerIpOffset = 17;
} // namespace snmp
TIPv4 snmpManagerIp(QByteArrayView section);
void setSnmpManagerIp(QByteArray &section, const TIPv4 &address);

// Section "IFM".
namespace ifmute {
inline constexpr TSwitchField Enabled { 0, false };
inline constexpr TNumberField Threshold { 1, 1 };
} // namespace ifmute

} // namespace rm
