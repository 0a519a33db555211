#pragma once

#include "DeviceMessages.h"
#include "FirmwareGates.h"
#include "SettingsSections.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

// The console's rules for the messages a receiver sends: which are accepted when, what a message
// carries, what is logged, and which requests follow it. Pure functions, so the settings window
// and the command-line backup follow the same rules.
namespace rm {

// Authentication states of a session (the reason shown when it ends).
enum TAuthState : int {
    asNone = 0,
    asAuthenticated = 1,
    asWrongPassword = 2,
    asIncompatibleHardware = 3,
    asGsmSession = 4,
    asSnmpSession = 5,
    asUnknownReason = 6,
    asIncorrectSequence = 7,
    asSettingsRequestFail = 8,
};

// The state an authentication result sets; nothing for a value that is not listed (ignored).
std::optional<TAuthState> authStateForResult(quint8 result);
// "Disconnected - Wrong Password!" and the like; empty for states 0 and 1.
QString disconnectReasonText(TAuthState state);

struct TSessionView
{
    bool authenticated = false;
    bool versionKnown = false;
    TFirmware firmware; // of the main firmware version, 0.0 while unknown
};

struct TDispatchResult
{
    // false: dropped (unknown code, not yet authenticated, or too short). A status too short to
    // read is still taken while the version is unknown, for the version request it brings, with
    // `status` empty.
    bool accepted = false;
    quint8 code = 0;

    std::optional<QString> serial;
    std::optional<quint8> authResult;
    std::optional<quint32> relativeTimer;
    std::optional<TStatusMessage> status;
    std::optional<std::array<quint8, 6>> mac;
    std::optional<TVersionMessage> version;
    std::optional<TTestStatus> testStatus;
    std::optional<TDeliveryResults> deliveryResults;
    std::optional<TNetworkMessage> network;
    std::optional<QString> statusLogLine;

    // Sections to store in the settings container, in message order.
    QList<TReceivedSection> sections;
    // The debug line after storing, and the one to add when the container then reports a
    // modified section.
    QString receptionLine;
    QString checkLine;
    // Requests that follow the message at once (version after an early status, network after the
    // version, MAC after the network).
    QList<QByteArray> replies;
    // A version whose major number is below 2: the session must end.
    bool incompatible = false;
};

TDispatchResult dispatchPayload(QByteArrayView payload, const TSessionView &session);

// Login: the serial the receiver reports against the one on record (exact, case-sensitive).
struct TSerialCheck
{
    bool match = false;
    // A serial while already authenticated: logged as "Get Serial While Authenticated!"; the
    // password is still sent.
    bool whileAuthenticated = false;
};
TSerialCheck checkSerial(const QString &received, const QString &expected, bool authenticated);
// The debug line for a serial that arrives while authenticated, and what the device status line
// gets appended on a mismatch.
inline constexpr const char *SerialWhileAuthenticatedLine = "Get Serial While Authenticated!";
inline constexpr const char *SerialMismatchSuffix = ", Serial Mismatch!";

} // namespace rm
