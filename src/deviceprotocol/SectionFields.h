#pragma once

#include "ByteFields.h"
#include "FirmwareGates.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <type_traits>

// The fields of the settings sections: one table, one row per field. A row says where the field
// is (section, offset, size or bit), what it holds, how the operator reads it, on which firmware
// it exists and what it is to the receiver; the descriptions of a settings copy loop over the
// table, and the settings window binds each control to its row. Each row is also the field's
// typed descriptor for the get/set functions, which work on a section's bytes in place and touch
// nothing but the field: flags change only their bit, numbers are truncated to the field's width,
// texts are written with one zero byte. A section shorter than its layout reads its missing fields
// as 0 or empty and ignores writes to them, so its length never changes.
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
// The bytes a field covers, for the fields read and written by functions of their own.
struct TBytesField
{
    qsizetype offset;
    qsizetype size;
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

// The kind of section a field lives in. An e-mail kind stands for that section of both accounts,
// skChannel for all 50 channels.
enum TSectionKind : quint8 {
    skGeneral,
    skEmailTo,
    skEmailServer,
    skEmailUser,
    skEmailPassword,
    skGsm,
    skChannel,
    skSnmp,
    skIfMute
};

// What a field holds, and the value it has as the operator knows it (fieldValue).
enum TFieldKind : quint8 {
    fkFlag, // one bit: bool
    fkNumber, // 1 or 2 bytes, less the row's bias: int
    fkText, // a text and its zero byte: QString
    fkSwitch, // a whole byte, written as 1 or 0: bool
    fkGsmNumber, // a GSM number, colons for padding: QString as typed
    fkAddress, // an IPv4 address in network order: QString, dotted
    fkRoutes // the alarm-route bits 0..2 of a channel: int
};

// How a number reads in words, besides its unit.
enum TFieldShow : quint8 {
    fsPlain,
    fsTimeZone, // an index into timeZoneTexts()
    fsFrequency, // units of 10 kHz, read in MHz
    fsDelay // a delay code (delayFromCode)
};

// Which receivers hold the field.
enum TFieldGate : quint8 {
    fgAlways,
    fgEmailAccountOptions // gateEmailAccountOptions
};

// The parts of a settings copy that can be handed to other receivers; cpNone: in none.
enum TCopyPart : quint8 { cpNone, cpMail, cpSnmp, cpFtp, cpScheduler, cpChannels, cpAlarms, cpGsm };

// The columns of a row besides where its field is; a row names those it sets.
struct TFieldTraits
{
    const char *unit = nullptr; // after a number: "kHz"
    // A flag read as two words instead of "on" and "off": "75 µs" when set, "50 µs" when clear.
    const char *setWord = nullptr;
    const char *clearWord = nullptr;
    int bias = 0; // stored = value + bias (the L/R levels keep dB + 35)
    TFieldShow show = fsPlain;
    bool secret = false; // a password: shown masked unless asked for
    TFieldGate gate = fgAlways;
    TCopyPart part = cpNone;
    // The receiver's own (its ports, password, site name, device ID): never copied to another.
    bool identity = false;
};

// One row of the table.
struct TFieldRow : TFieldTraits
{
    TSectionKind section = skGeneral;
    TFieldKind kind = fkFlag;
    qsizetype offset = 0;
    qsizetype size = 0; // bytes the field covers (a text's with its zero byte)
    int bit = 0; // a flag's bit; a switch: 1 when only the value 1 means on
    // Its name in the descriptions, after the section's prefix ("channel 7 "): "frequency".
    const char *words = "";
};

// A row that is also the typed descriptor of its field, so that the get/set functions take it as
// it is.
template <typename TLocation> struct TField : TFieldRow
{
    constexpr operator TLocation() const
    {
        if constexpr (std::is_same_v<TLocation, TFlagField>)
            return { offset, bit };
        else if constexpr (std::is_same_v<TLocation, TNumberField>)
            return { offset, int(size) };
        else if constexpr (std::is_same_v<TLocation, TSwitchField>)
            return { offset, bit == 1 };
        else
            return { offset, size };
    }
};

using TFlagRow = TField<TFlagField>;
using TNumberRow = TField<TNumberField>;
using TTextRow = TField<TTextField>; // also GSM numbers: a text field of their own encoding
using TSwitchRow = TField<TSwitchField>;
using TBytesRow = TField<TBytesField>; // an address, the alarm-route bits

template <typename TRow>
constexpr TRow fieldRow(TSectionKind section, TFieldKind kind, qsizetype offset, qsizetype size, int bit,
    const char *words, const TFieldTraits &traits)
{
    TRow f;
    static_cast<TFieldRow &>(f) = TFieldRow { traits, section, kind, offset, size, bit, words };
    return f;
}
constexpr TFlagRow flagRow(TSectionKind section, TFlagField at, const char *words, TFieldTraits traits = {})
{
    return fieldRow<TFlagRow>(section, fkFlag, at.offset, 1, at.bit, words, traits);
}
constexpr TNumberRow numberRow(
    TSectionKind section, qsizetype offset, int size, const char *words, TFieldTraits traits = {})
{
    return fieldRow<TNumberRow>(section, fkNumber, offset, size, 0, words, traits);
}
constexpr TTextRow textRow(
    TSectionKind section, qsizetype offset, qsizetype size, const char *words, TFieldTraits traits = {})
{
    return fieldRow<TTextRow>(section, fkText, offset, size, 0, words, traits);
}
// exactlyOne: only the value 1 means on (SNMP); otherwise any non-zero value does (IF mute).
constexpr TSwitchRow switchRow(
    TSectionKind section, qsizetype offset, bool exactlyOne, const char *words, TFieldTraits traits = {})
{
    return fieldRow<TSwitchRow>(section, fkSwitch, offset, 1, exactlyOne ? 1 : 0, words, traits);
}
constexpr TTextRow gsmNumberRow(
    TSectionKind section, qsizetype offset, qsizetype size, const char *words, TFieldTraits traits = {})
{
    return fieldRow<TTextRow>(section, fkGsmNumber, offset, size, 0, words, traits);
}
constexpr TBytesRow addressRow(
    TSectionKind section, qsizetype offset, const char *words, TFieldTraits traits = {})
{
    return fieldRow<TBytesRow>(section, fkAddress, offset, 4, 0, words, traits);
}
constexpr TBytesRow routesRow(
    TSectionKind section, qsizetype offset, const char *words, TFieldTraits traits = {})
{
    return fieldRow<TBytesRow>(section, fkRoutes, offset, 1, 0, words, traits);
}

// Section "1": general settings.
namespace general {
inline constexpr auto ForcedMono = flagRow(skGeneral, { 0, 7 }, "forced mono");
inline constexpr auto Deemphasis75
    = flagRow(skGeneral, { 0, 6 }, "de-emphasis", { .setWord = "75 µs", .clearWord = "50 µs" });
inline constexpr auto NarrowBandwidth
    = flagRow(skGeneral, { 0, 5 }, "bandwidth", { .setWord = "narrow", .clearWord = "wide" });
inline constexpr auto Rbds
    = flagRow(skGeneral, { 0, 4 }, "RDS standard", { .setWord = "RBDS", .clearWord = "RDS" });
inline constexpr auto DaylightSaving = flagRow(skGeneral, { 1, 6 }, "daylight saving");
inline constexpr auto InternetClockSync = flagRow(skGeneral, { 1, 5 }, "internet clock synchronisation");
// The receiver takes channel alarm delays in seconds; the console reads it and never writes it.
inline constexpr auto DelaysInSeconds = flagRow(skGeneral, { 1, 1 }, "alarm delays in seconds");
inline constexpr auto TimeZone = numberRow(skGeneral, 2, 1, "time zone", { .show = fsTimeZone });
inline constexpr auto HoldTime = numberRow(skGeneral, 3, 1, "channel hold time", { .unit = "s" });
inline constexpr auto Scheduler = flagRow(skGeneral, { 4, 4 }, "scheduler");
inline constexpr auto EmailNotification = flagRow(skGeneral, { 4, 3 }, "e-mail notification");
inline constexpr auto GsmNotification = flagRow(skGeneral, { 4, 2 }, "GSM notification");
inline constexpr auto AppPort = numberRow(skGeneral, 5, 2, "application port", { .identity = true });
inline constexpr auto StatusPort = numberRow(skGeneral, 7, 2, "status port", { .identity = true });
inline constexpr auto FtpDataPort = numberRow(skGeneral, 9, 2, "FTP data port", { .identity = true });
inline constexpr auto FtpCommandPort = numberRow(skGeneral, 11, 2, "FTP command port", { .identity = true });
inline constexpr auto HttpPort = numberRow(skGeneral, 13, 2, "HTTP port", { .identity = true });
inline constexpr auto SiteName = textRow(skGeneral, 15, 25, "site name", { .identity = true });
inline constexpr auto DeviceId = textRow(skGeneral, 40, 9, "device ID", { .identity = true });
inline constexpr auto FtpUser = textRow(skGeneral, 49, 17, "FTP user");
inline constexpr auto FtpPassword = textRow(skGeneral, 66, 17, "FTP password", { .secret = true });
inline constexpr auto DevicePassword
    = textRow(skGeneral, 83, 17, "device password", { .secret = true, .identity = true });
} // namespace general

// The 40 time zone offsets in index order ("-12.00" .. "+14.00"; 15 is " 0.00").
const QStringList &timeZoneTexts();

// E-mail sections: "2To", "2Serv", "2User" hold one text each; "2Pass" holds the password and,
// from firmware major 4 on, port, SSL and authentication.
namespace email {
inline constexpr auto Recipient = textRow(skEmailTo, 0, 121, "recipient");
inline constexpr auto Server = textRow(skEmailServer, 0, 121, "SMTP server");
inline constexpr auto User = textRow(skEmailUser, 0, 121, "SMTP user");
// Where the text of each of the three sits.
inline constexpr TTextField Text = Recipient;
inline constexpr auto Password = textRow(skEmailPassword, 0, 17, "SMTP password", { .secret = true });
inline constexpr auto Port
    = numberRow(skEmailPassword, 17, 2, "SMTP port", { .gate = fgEmailAccountOptions });
inline constexpr auto UseSsl = flagRow(skEmailPassword, { 19, 0 }, "SSL", { .gate = fgEmailAccountOptions });
inline constexpr auto Authenticate
    = flagRow(skEmailPassword, { 19, 1 }, "authentication", { .gate = fgEmailAccountOptions });
} // namespace email

// Section "3": GSM.
namespace gsm {
inline constexpr int NumberCount = 3;
inline constexpr qsizetype NumberSize = 21;
inline constexpr auto Number1 = gsmNumberRow(skGsm, 0 * NumberSize, NumberSize, "GSM number 1");
inline constexpr auto Number2 = gsmNumberRow(skGsm, 1 * NumberSize, NumberSize, "GSM number 2");
inline constexpr auto Number3 = gsmNumberRow(skGsm, 2 * NumberSize, NumberSize, "GSM number 3");
inline constexpr auto CallDuration = numberRow(skGsm, 74, 2, "GSM call duration", { .unit = "s" });
} // namespace gsm
// Number 0..2 as typed: colons read back as spaces, trimmed.
QString gsmNumber(QByteArrayView section, int number);
// Spaces removed, padded with colons to 20 characters, then a zero byte.
void setGsmNumber(QByteArray &section, int number, QStringView value);

enum TQuantity { qtRds = 3, qtPilot = 4, qtLr = 5, qtMpx = 6, qtRf = 7 };
// The minimum checks live in byte 14, the maximum checks in byte 15, one bit per quantity.
constexpr TFlagField minCheckField(TQuantity q)
{
    return { 14, int(q) };
}
constexpr TFlagField maxCheckField(TQuantity q)
{
    return { 15, int(q) };
}

// Channel sections "4.n".
namespace channel {
inline constexpr qsizetype RoutesOffset = 14;
inline constexpr auto Frequency = numberRow(skChannel, 0, 2, "frequency", { .show = fsFrequency }); // 10 kHz
inline constexpr auto Active = flagRow(skChannel, { 15, 0 }, "active");
inline constexpr auto RfMin = numberRow(skChannel, 2, 1, "RF min", { .unit = "dBµV" });
inline constexpr auto RfMinCheck = flagRow(skChannel, minCheckField(qtRf), "RF min check");
inline constexpr auto RfMax = numberRow(skChannel, 3, 1, "RF max", { .unit = "dBµV" });
inline constexpr auto RfMaxCheck = flagRow(skChannel, maxCheckField(qtRf), "RF max check");
inline constexpr auto MpxMin = numberRow(skChannel, 4, 1, "MPX min", { .unit = "kHz" });
inline constexpr auto MpxMinCheck = flagRow(skChannel, minCheckField(qtMpx), "MPX min check");
inline constexpr auto MpxMax = numberRow(skChannel, 5, 1, "MPX max", { .unit = "kHz" });
inline constexpr auto MpxMaxCheck = flagRow(skChannel, maxCheckField(qtMpx), "MPX max check");
// dB + 35: as a number descriptor the stored byte; use lrLevel/setLrLevel for decibels.
inline constexpr auto LrMin = numberRow(skChannel, 6, 1, "L/R min", { .unit = "dB", .bias = 35 });
inline constexpr auto LrMinCheck = flagRow(skChannel, minCheckField(qtLr), "L/R min check");
inline constexpr auto LrMax = numberRow(skChannel, 7, 1, "L/R max", { .unit = "dB", .bias = 35 });
inline constexpr auto LrMaxCheck = flagRow(skChannel, maxCheckField(qtLr), "L/R max check");
inline constexpr auto PilotMin = numberRow(skChannel, 8, 1, "pilot min", { .unit = "kHz" });
inline constexpr auto PilotMinCheck = flagRow(skChannel, minCheckField(qtPilot), "pilot min check");
inline constexpr auto PilotMax = numberRow(skChannel, 9, 1, "pilot max", { .unit = "kHz" });
inline constexpr auto PilotMaxCheck = flagRow(skChannel, maxCheckField(qtPilot), "pilot max check");
inline constexpr auto RdsMin = numberRow(skChannel, 10, 1, "RDS min", { .unit = "kHz" });
inline constexpr auto RdsMinCheck = flagRow(skChannel, minCheckField(qtRds), "RDS min check");
inline constexpr auto RdsMax = numberRow(skChannel, 11, 1, "RDS max", { .unit = "kHz" });
inline constexpr auto RdsMaxCheck = flagRow(skChannel, maxCheckField(qtRds), "RDS max check");
inline constexpr auto AlarmAfter = numberRow(skChannel, 12, 1, "alarm after", { .show = fsDelay });
inline constexpr auto AlarmRecovery = numberRow(skChannel, 13, 1, "recovery time", { .show = fsDelay });
inline constexpr auto Routes = routesRow(skChannel, RoutesOffset, "alarm routes");
} // namespace channel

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
inline constexpr qsizetype ManagerIpOffset = 17;
inline constexpr auto AgentEnabled = switchRow(skSnmp, 0, true, "SNMP agent");
inline constexpr auto TrapsEnabled = switchRow(skSnmp, 1, true, "SNMP traps");
inline constexpr auto AgentPort = numberRow(skSnmp, 2, 2, "SNMP agent port");
inline constexpr auto ManagerPort = numberRow(skSnmp, 4, 2, "SNMP manager port");
inline constexpr auto AgentId = numberRow(skSnmp, 6, 2, "SNMP agent ID");
inline constexpr auto Community = textRow(skSnmp, 8, 9, "SNMP community");
inline constexpr auto ManagerIp = addressRow(skSnmp, ManagerIpOffset, "SNMP manager IP");
} // namespace snmp
TIPv4 snmpManagerIp(QByteArrayView section);
void setSnmpManagerIp(QByteArray &section, const TIPv4 &address);

// Section "IFM".
namespace ifmute {
inline constexpr auto Enabled = switchRow(skIfMute, 0, false, "IF mute");
inline constexpr auto Threshold = numberRow(skIfMute, 1, 1, "IF mute threshold", { .unit = "dBµV" });
} // namespace ifmute

// Every row, in the order the descriptions name the fields of a section.
const QList<const TFieldRow *> &settingsFields();

// The field's value as the operator knows it, of the type its kind says.
QVariant fieldValue(QByteArrayView section, const TFieldRow &field);
// Writes a value of that type; false, with nothing written, for a value the field cannot take
// (an address that does not read as one).
bool setFieldValue(QByteArray &section, const TFieldRow &field, const QVariant &value);
// Puts the field back as `from` holds it: a flag's bit alone, otherwise the field's bytes.
void copyField(QByteArray &section, QByteArrayView from, const TFieldRow &field);

// Whether a receiver of this firmware holds the field.
bool fieldPresent(const TFieldRow &field, TFirmware fw);
// A settings copy carries no version: its layout (newLayoutOf) stands for the firmware gates that
// came with major version 4.
bool fieldPresent(const TFieldRow &field, bool newLayout);

// The name of a section of this kind: instance is the account (1, 2) of an e-mail kind or the
// index (0..49) of a channel, and is not used otherwise.
QString sectionNameOf(TSectionKind kind, int instance = 0);
// The kind of a named section, and its instance as above; none for an unknown name.
struct TSectionPlace
{
    TSectionKind kind = skGeneral;
    int instance = 0;
};
std::optional<TSectionPlace> sectionPlaceOf(const QString &name);

} // namespace rm
