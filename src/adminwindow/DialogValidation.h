#pragma once

#include <QString>

#include <optional>

// The input rules of the user, device, group and settings dialogs, as plain functions so that they
// can be checked without a window. Each returns the first rule broken, in the order the dialog
// checks them, with the field to point at and the untranslated message.

struct TInputError
{
    int Field = -1; // one of the dialog's field enumeration, -1 when the input is acceptable
    QString Message;
    bool ok() const { return Field < 0; }
};

inline constexpr int UserUIDLength = 40;
inline constexpr int DeviceSerialLength = 8;

enum TUserField { ufUID, ufName };
TInputError ValidateUser(const QString &uid, const QString &name);

enum TDeviceField { dfStatusPort, dfName, dfSerial, dfPassword, dfStreamPort };
struct TDeviceInput
{
    quint32 IP = 0; // the device address, first octet most significant
    int DataPort = 0;
    int StatusPort = 0;
    QString Name;
    QString Serial;
    QString Password;
    quint32 StreamIP = 0;
    int StreamPort = 0;
};
TInputError ValidateDevice(const TDeviceInput &input);

enum TGroupField { gfName };
TInputError ValidateGroup(const QString &name);

// The server password is also the key that scrambles every record sent, so it may not be empty.
enum TServerField { sfPassword, sfHost };
// The host, when given (the dialog leaves a stored host alone), must be a dotted IPv4 address or
// a host name.
TInputError ValidateServerSettings(
    const QString &password, const std::optional<QString> &host = std::nullopt);
// Four dot-separated numbers from 0 to 255, or a host name: labels of letters, digits and
// hyphens, none starting or ending with a hyphen.
bool IsHostText(const QString &host);
