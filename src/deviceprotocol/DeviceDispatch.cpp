/*
 * Turns one received payload into a TDispatchResult for the caller to apply, and keeps no state
 * between calls. dispatchPayload reads the code first. Serial and password replies pass at any
 * time; every other code is dropped until the session view says authenticated, and is then handed
 * to the matching message or section decoder. Beside the decoded value it queues follow-up
 * requests in `replies`, chaining status → version request → network request → MAC request, and
 * flags a firmware too old for a session. authStateForResult maps the password reply to a session
 * state, and disconnectReasonText maps that state to the line shown when the session ends.
 */
#include "DeviceDispatch.h"

namespace rm {
namespace {

// Sets only the two debug lines, and runs only after decodeSections returned sections. Byte 1 is
// read as the index for every code, but only the e-mail and channel lines use it: a channel
// message with index 3 gives "Settings 4.3 Received" and "Check Set43".
void describeSections(quint8 code, QByteArrayView payload, TDispatchResult &result)
{
    const int index = bytes::u8(payload, 1);
    switch (code) {
    case mcSection1:
        result.receptionLine = QStringLiteral("Settings 1 Received");
        result.checkLine = QStringLiteral("Check Set1");
        break;
    case mcEmailSection:
        result.receptionLine = QStringLiteral("Settings 2.%1 Received").arg(index);
        result.checkLine = QStringLiteral("Check Set2.");
        break;
    case mcSection3:
        result.receptionLine = QStringLiteral("Settings 3 Received");
        result.checkLine = QStringLiteral("Check Set3");
        break;
    case mcChannel:
        result.receptionLine = QStringLiteral("Settings 4.%1 Received").arg(index);
        result.checkLine = QStringLiteral("Check Set4%1").arg(index);
        break;
    case mcSnmp:
        result.receptionLine = QStringLiteral("Settings SNMP Received");
        result.checkLine = QStringLiteral("Check SettSNMP");
        break;
    case mcIfMute:
        result.receptionLine = QStringLiteral("Settings IF Mute Received");
        result.checkLine = QStringLiteral("Check SettIFM");
        break;
    // Codes other than the six section codes leave both lines empty.
    default:
        break;
    }
}

} // namespace

// The result byte cannot be cast to TAuthState. Result 2 becomes state 1 and result 3 becomes
// state 2, while results 4 to 7 keep their number. No result byte yields asIncompatibleHardware or
// asSettingsRequestFail, and 0, 1 and anything above 7 give nothing.
std::optional<TAuthState> authStateForResult(quint8 result)
{
    switch (result) {
    case 2:
        return asAuthenticated;
    case 3:
        return asWrongPassword;
    case 4:
        return asGsmSession;
    case 5:
        return asSnmpSession;
    case 6:
        return asUnknownReason;
    case 7:
        return asIncorrectSequence;
    default:
        return std::nullopt;
    }
}

QString disconnectReasonText(TAuthState state)
{
    switch (state) {
    case asWrongPassword:
        return QStringLiteral("Disconnected - Wrong Password!");
    case asIncompatibleHardware:
        return QStringLiteral("Disconnected - Incompatible Hardware!");
    case asGsmSession:
        return QStringLiteral("Disconnected - GSM Session underway!");
    case asSnmpSession:
        return QStringLiteral("Disconnected - SNMP Session underway!");
    case asUnknownReason:
        return QStringLiteral("Disconnected - Unknown Reason!");
    case asIncorrectSequence:
        return QStringLiteral("Disconnected - Incorrect Authentication Sequence");
    case asSettingsRequestFail:
        return QStringLiteral("Disconnected - Settings Request Fail");
    // asNone, asAuthenticated and any value outside the enum end here.
    default:
        return {};
    }
}

TDispatchResult dispatchPayload(QByteArrayView payload, const TSessionView &session)
{
    TDispatchResult result;
    // The code is taken before any check, so even a dropped result reports it; an empty payload
    // reads as code 0.
    result.code = messageCode(payload);
    if (payload.isEmpty())
        return result;
    // The serial and the authentication result are the login itself, so they are decoded before
    // the authentication check. Each returns at once and never queues replies.
    if (result.code == mcSerial) {
        result.serial = decodeSerial(payload);
        result.accepted = result.serial.has_value();
        return result;
    }
    if (result.code == mcPassword) {
        result.authResult = decodeAuthResult(payload);
        result.accepted = result.authResult.has_value();
        return result;
    }
    // From here on every code stays unaccepted until the caller's view says authenticated.
    if (!session.authenticated)
        return result;

    switch (result.code) {
    case mcSection1:
    case mcEmailSection:
    case mcSection3:
    case mcChannel:
    case mcSnmp:
    case mcIfMute:
        // All six section codes share one decoder. An empty list means nothing could be decoded;
        // the result is then dropped and no debug lines are set.
        result.sections = decodeSections(payload);
        result.accepted = !result.sections.isEmpty();
        if (result.accepted)
            describeSections(result.code, payload, result);
        break;
    case mcRelativeTimer:
        result.relativeTimer = decodeRelativeTimer(payload);
        result.accepted = result.relativeTimer.has_value();
        break;
    case mcStatus:
        // session.firmware is 0.0 until the version is known, so gateFanBlock fails and an early
        // status never carries a fan block, even at 71 bytes.
        result.status = decodeStatus(payload, gateFanBlock(session.firmware));
        // Every status asks for the version while it is unknown, even one too short to read:
        // without the version the session never gets past the firmware gates.
        if (!session.versionKnown)
            result.replies.append(encodeRequest(mcVersion));
        result.accepted = result.status.has_value() || !result.replies.isEmpty();
        break;
    case mcMac:
        result.mac = decodeMac(payload);
        result.accepted = result.mac.has_value();
        break;
    case mcVersion:
        result.version = decodeVersion(payload);
        result.accepted = result.version.has_value();
        if (result.accepted) {
            // With "04.06.00" the major part is 4, so the network request is queued. With
            // "01.09.00" it is 1, so incompatible is set and nothing is queued. A version too
            // short to decode does neither.
            if (gateSession(TFirmware::fromVersion(result.version->mainVersion)))
                result.replies.append(encodeRequest(mcNetwork));
            else
                result.incompatible = true;
        }
        break;
    case mcTestStatus:
        result.testStatus = decodeTestStatus(payload);
        result.accepted = result.testStatus.has_value();
        break;
    case mcDeliveryResults:
        result.deliveryResults = decodeDeliveryResults(payload);
        result.accepted = result.deliveryResults.has_value();
        break;
    case mcNetwork:
        result.network = decodeNetwork(payload);
        result.accepted = result.network.has_value();
        // The MAC request follows only a network message that decoded, closing the chain that the
        // early status started.
        if (result.accepted)
            result.replies.append(encodeRequest(mcMac));
        break;
    case mcStatusLog:
        result.statusLogLine = decodeStatusLogLine(payload);
        result.accepted = result.statusLogLine.has_value();
        break;
    // Any other code stays unaccepted, with every optional empty.
    default:
        break;
    }
    return result;
}

// Only packs the two facts. whileAuthenticated copies the flag whether or not the serials match,
// so a caller can log the line and still report a mismatch.
TSerialCheck checkSerial(const QString &received, const QString &expected, bool authenticated)
{
    return { received == expected, authenticated };
}

} // namespace rm
