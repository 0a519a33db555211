#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The receiver's status port: the console connects, sends the text "Status" and reads the first
// answer bytes: the receiver's mode and serial number.
namespace rm {

inline constexpr const char *StatusPortRequest = "Status";
inline constexpr qsizetype StatusPortAnswerLength = 13;

struct TStatusPortAnswer
{
    quint8 mode = 0; // index into the mode names; 2 and above mean busy
    QString serial;
};

// Nothing for an answer shorter than 13 bytes: mode and serial cannot both be known.
std::optional<TStatusPortAnswer> decodeStatusPortAnswer(QByteArrayView answer);
QByteArray encodeStatusPortAnswer(const TStatusPortAnswer &answer);

// "Idle", "Logger Mode", "Monitor Mode", "GSM Mode", "Local Operate", "SNMP Mode"; another index
// reads "Unknown Mode (n)".
QString receiverModeName(int mode);
// The modes with a name: 0 .. ReceiverModeCount - 1.
inline constexpr int ReceiverModeCount = 6;
inline bool isReceiverBusy(int mode)
{
    return mode >= 2;
}

} // namespace rm
