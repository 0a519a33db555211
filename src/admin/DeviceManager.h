#pragma once

#include "AnsiText.h"
#include "RecordList.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The 17-byte configuration block a device record carries. Only the stream address and port are
// the console's to edit; the rest goes back to the server exactly as it came.
struct TDeviceConfig
{
    static constexpr qsizetype Size = 17;

    qint32 ConfigA = 0;
    qint32 ConfigB = 0;
    quint8 ConfigFlag = 1;
    quint32 StreamIP = 0; // the first octet of the dotted address is the most significant byte
    qint32 StreamPort = 0;

    // The wire block: little-endian, no gaps.
    QByteArray toBytes() const;
    // The block held by exactly Size bytes; any other length gives an all-zero block.
    static TDeviceConfig fromBytes(QByteArrayView bytes);

    bool operator==(const TDeviceConfig &) const = default;
};

// A monitoring receiver as the administration server stores it. Its texts are kept in the code
// page they came in (see AnsiText.h).
struct TDevice
{
    qint32 ID = 0; // 0 in a device about to be created
    TAnsiText IP; // dotted IPv4 text
    qint32 DataPort = 0;
    qint32 StatusPort = 0;
    TAnsiText Name;
    TAnsiText Serial;
    TAnsiText Password;
    TAnsiText GSM;
    TAnsiText FTPUser;
    TAnsiText FTPPassword;
    double Created = 0; // set by the server
    double Modified = 0; // set by the server
    TDeviceConfig Config;
};

class TDeviceManager : public TNotifyingRecordList<TDevice>
{
};
