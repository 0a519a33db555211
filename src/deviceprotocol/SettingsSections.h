#pragma once

#include "FirmwareGates.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The receiver's settings sections: their names (the keys of the settings container), the codes
// they arrive and are written with, and the index byte that some of them carry.
namespace rm {

inline constexpr int ChannelCount = 50;
inline constexpr int ChannelsPerBlock = 7;
inline constexpr qsizetype ChannelSize = 16;
inline constexpr int EmailSectionCount = 8;

struct TSectionInfo
{
    QString name;
    quint8 receiveCode = 0;
    quint8 writeCode = 0;
    int index = -1; // the index byte of e-mail and channel sections; -1 for none
    qsizetype layoutSize = 0; // bytes the field layout covers
};

// Every section in the order the settings container creates them: "1", the eight e-mail
// sections, "3", the 50 channels, "SNMP", "IFM".
const QList<TSectionInfo> &sectionTable();
QStringList allSectionNames();
// The sections a receiver of this firmware has: without "SNMP" and "IFM" where the gates drop them.
QStringList sectionNamesFor(TFirmware fw);
// The order in which modified sections are written back: e-mail 0..7, "3", channels, "SNMP",
// "IFM", and "1" last (it may move the receiver's ports).
QStringList saveOrder();

// Case-insensitive, as the container compares names.
std::optional<TSectionInfo> sectionInfo(const QString &name);
// The fewest bytes a section must hold for the fields its layout names on this firmware: the
// layout size, except the e-mail password sections, which carry port, SSL and authentication only
// from major version 4 on. 0 for an unknown name.
qsizetype minimumSectionLength(const QString &name, TFirmware fw);
QString channelSectionName(int index);
QString emailSectionName(int index);
// -1 when the name is no channel section.
int channelIndexOf(const QString &name);

// The write message of a section: code, index byte where the section has one, then the data.
// Empty for an unknown name or data that would not fit into one frame.
QByteArray encodeSectionWrite(const QString &name, const QByteArray &data);

struct TReceivedSection
{
    QString name;
    QByteArray data;
};

// The sections carried by one received message (codes 6, 7, 8, 20, 37, 42). E-mail texts (indexes
// 0, 1, 2, 4, 5, 6) get their last byte zeroed so their text always ends inside the field; a
// channel block yields the whole 16-byte records it holds for channels below 50. Empty for other
// codes, an unknown e-mail index and messages without data.
QList<TReceivedSection> decodeSections(QByteArrayView payload);
// The receiver's side: the messages that carry these sections to the console, channels packed
// seven to a block. Sections missing from the list are simply not sent.
QList<QByteArray> encodeSectionMessages(const QList<TReceivedSection> &sections);
// The receiver's side of a write message: the section it names and the new data.
std::optional<TReceivedSection> decodeSectionWrite(QByteArrayView payload);

} // namespace rm
