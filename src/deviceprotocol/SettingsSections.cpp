/*
 * Maps each receiver settings section to its message codes, index byte and layout size, and moves
 * section data between named blocks and protocol messages. One static table, built once in
 * buildTable's order, backs every lookup by name or by code, so the name lists, the length rules,
 * the encoders and the decoders all agree. The console side turns received messages into named
 * sections with decodeSections and writes one back with encodeSectionWrite. The receiver side does
 * the reverse with encodeSectionMessages and decodeSectionWrite. Names match case-insensitively
 * throughout.
 */
#include "SettingsSections.h"

#include "DeviceMessages.h"
#include "SectionFields.h"

namespace rm {
namespace {

// Position in this array is the index byte sent on the wire and the table order, so entries must
// not be reordered.
const char *const EmailNames[EmailSectionCount]
    = { "2To1", "2Serv1", "2User1", "2Pass1", "2To2", "2Serv2", "2User2", "2Pass2" };

// Indexes 3 and 7 hold the non-text fields (password, port, SSL, authentication) and get the
// 20-byte layout; the other six are texts with a 121-byte layout whose last byte decodeSections
// zeroes.
bool isEmailText(int index)
{
    return index != 3 && index != 7;
}

// Receive and write codes are the same constant except for "IFM", which is written with its own
// code; index -1 marks sections sent without an index byte. The append order here becomes the
// order of sectionTable and allSectionNames.
QList<TSectionInfo> buildTable()
{
    QList<TSectionInfo> table;
    table.append({ QStringLiteral("1"), mcSection1, mcSection1, -1, 100 });
    for (int i = 0; i < EmailSectionCount; ++i)
        table.append(
            { QLatin1String(EmailNames[i]), mcEmailSection, mcEmailSection, i, isEmailText(i) ? 121 : 20 });
    table.append({ QStringLiteral("3"), mcSection3, mcSection3, -1, 76 });
    for (int i = 0; i < ChannelCount; ++i)
        table.append({ channelSectionName(i), mcChannel, mcChannel, i, ChannelSize });
    table.append({ QStringLiteral("SNMP"), mcSnmp, mcSnmp, -1, 21 });
    table.append({ QStringLiteral("IFM"), mcIfMute, mcWriteIfMute, -1, 2 });
    return table;
}

// The section carried by a message that holds one section without an index byte.
QString singleSectionName(quint8 code)
{
    // E-mail and channel entries are skipped, so for their codes this yields an empty name.
    for (const TSectionInfo &info : sectionTable()) {
        if (info.receiveCode == code && info.index < 0)
            return info.name;
    }
    return {};
}

// Takes the first case-insensitive match; an absent section gives an empty array, which the
// encoder treats like an empty section, so neither is sent.
QByteArray blockOf(const QList<TReceivedSection> &sections, const QString &name)
{
    for (const TReceivedSection &s : sections) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return s.data;
    }
    return {};
}

} // namespace

const QList<TSectionInfo> &sectionTable()
{
    // Built on first call; a function-local static is initialised once, even with concurrent
    // callers.
    static const QList<TSectionInfo> table = buildTable();
    return table;
}

QStringList allSectionNames()
{
    QStringList names;
    for (const TSectionInfo &info : sectionTable())
        names.append(info.name);
    return names;
}

QStringList sectionNamesFor(TFirmware fw)
{
    QStringList names = allSectionNames();
    if (!gateSnmp(fw))
        names.removeAll(QStringLiteral("SNMP"));
    if (!gateIfMute(fw))
        names.removeAll(QStringLiteral("IFM"));
    return names;
}

QStringList saveOrder()
{
    QStringList names;
    for (int i = 0; i < EmailSectionCount; ++i)
        names.append(emailSectionName(i));
    names.append(QStringLiteral("3"));
    for (int i = 0; i < ChannelCount; ++i)
        names.append(channelSectionName(i));
    // "SNMP" and "IFM" are listed whatever the firmware; sectionNamesFor is where they get
    // dropped.
    names.append({ QStringLiteral("SNMP"), QStringLiteral("IFM"), QStringLiteral("1") });
    return names;
}

std::optional<TSectionInfo> sectionInfo(const QString &name)
{
    for (const TSectionInfo &info : sectionTable()) {
        if (info.name.compare(name, Qt::CaseInsensitive) == 0)
            return info;
    }
    return std::nullopt;
}

qsizetype minimumSectionLength(const QString &name, TFirmware fw)
{
    const std::optional<TSectionInfo> info = sectionInfo(name);
    if (!info)
        return 0;
    // Example: "2Pass1" on firmware without the account-options gate needs bytes only up to the
    // end of the password field; with the gate it needs its full layout size of 20, as any other
    // section needs its own.
    if (info->receiveCode == mcEmailSection && !isEmailText(info->index) && !gateEmailAccountOptions(fw))
        return email::Password.offset + email::Password.size;
    return info->layoutSize;
}

QString channelSectionName(int index)
{
    return QStringLiteral("4.") + QString::number(index);
}

QString emailSectionName(int index)
{
    if (index < 0 || index >= EmailSectionCount)
        return {};
    return QLatin1String(EmailNames[index]);
}

int channelIndexOf(const QString &name)
{
    const auto info = sectionInfo(name);
    return info && info->receiveCode == mcChannel ? info->index : -1;
}

QByteArray encodeSectionWrite(const QString &name, const QByteArray &data)
{
    const auto info = sectionInfo(name);
    if (!info)
        return {};
    // Example: "4.6" with 16 bytes of data gives the write code, index byte 6 and the data, 18
    // bytes in all. The data length is not checked against the layout.
    QByteArray out(1, static_cast<char>(info->writeCode));
    if (info->index >= 0)
        out.append(static_cast<char>(info->index));
    out.append(data);
    // Checked after the header is added, so the limit covers the code and index byte too.
    if (out.size() > MaxPayload)
        return {};
    return out;
}

QList<TReceivedSection> decodeSections(QByteArrayView payload)
{
    QList<TReceivedSection> out;
    switch (messageCode(payload)) {
    case mcSection1:
    case mcSection3:
    case mcSnmp:
    case mcIfMute:
        // A message holding only its code yields nothing.
        if (payload.size() > 1)
            out.append({ singleSectionName(messageCode(payload)), payload.sliced(1).toByteArray() });
        break;
    case mcEmailSection: {
        // Needs code, index and at least one data byte; an index of 8 or more is dropped rather
        // than named.
        if (payload.size() <= 2)
            break;
        const int index = static_cast<quint8>(payload[1]);
        if (index >= EmailSectionCount)
            break;
        QByteArray data = payload.sliced(2).toByteArray();
        // Puts a terminator in the field's last byte so text read from it cannot run past the
        // field.
        if (isEmailText(index))
            data.back() = '\0';
        out.append({ emailSectionName(index), data });
        break;
    }
    case mcChannel: {
        if (payload.size() < 2)
            break;
        // Byte 1 is the first channel of the block; up to seven 16-byte records follow from byte
        // 2.
        const int first = static_cast<quint8>(payload[1]);
        for (int k = 0; k < ChannelsPerBlock; ++k) {
            const qsizetype offset = 2 + k * ChannelSize;
            // Stops at channel 50 or at a truncated record. Example: a full 114-byte block
            // starting at 49 yields only "4.49"; a payload of 2 + 3×16 + 5 bytes yields three
            // channels and ignores the last five bytes.
            if (first + k >= ChannelCount || offset + ChannelSize > payload.size())
                break;
            out.append({ channelSectionName(first + k), payload.sliced(offset, ChannelSize).toByteArray() });
        }
        break;
    }
    default:
        break;
    }
    return out;
}

QList<QByteArray> encodeSectionMessages(const QList<TReceivedSection> &sections)
{
    QList<QByteArray> out;
    // Data beyond one frame is cut off rather than split; the e-mail sections below are cut the
    // same way, losing two bytes to code and index.
    auto simple = [&](quint8 code, const QString &name) {
        const QByteArray data = blockOf(sections, name);
        if (!data.isEmpty())
            out.append(QByteArray(1, static_cast<char>(code)) + data.left(MaxPayload - 1));
    };
    simple(mcSection1, QStringLiteral("1"));
    for (int i = 0; i < EmailSectionCount; ++i) {
        const QByteArray data = blockOf(sections, emailSectionName(i));
        if (!data.isEmpty()) {
            QByteArray message(1, static_cast<char>(mcEmailSection));
            message.append(static_cast<char>(i));
            out.append(message + data.left(MaxPayload - 2));
        }
    }
    simple(mcSection3, QStringLiteral("3"));
    // Blocks start at channels 0, 7, …, 49: eight blocks, the last holding a single channel in a
    // full-size, zero-filled message.
    for (int first = 0; first < ChannelCount; first += ChannelsPerBlock) {
        // A channel missing from the list, or shorter than 16 bytes, stays zero-filled in the
        // block, so the other side decodes it as a zero record; a block is left out only when none
        // of its channels is present.
        QByteArray message(2 + ChannelsPerBlock * ChannelSize, '\0');
        message[0] = static_cast<char>(mcChannel);
        message[1] = static_cast<char>(first);
        bool any = false;
        for (int k = 0; k < ChannelsPerBlock && first + k < ChannelCount; ++k) {
            const QByteArray data = blockOf(sections, channelSectionName(first + k)).left(ChannelSize);
            any = any || !data.isEmpty();
            message.replace(2 + k * ChannelSize, data.size(), data);
        }
        if (any)
            out.append(message);
    }
    simple(mcSnmp, QStringLiteral("SNMP"));
    simple(mcIfMute, QStringLiteral("IFM"));
    return out;
}

std::optional<TReceivedSection> decodeSectionWrite(QByteArrayView payload)
{
    const quint8 code = messageCode(payload);
    for (const TSectionInfo &info : sectionTable()) {
        if (info.writeCode != code)
            continue;
        const qsizetype header = info.index >= 0 ? 2 : 1;
        // A payload too short for the first entry with this code ends the search with nullopt.
        if (payload.size() <= header)
            return std::nullopt;
        // An indexed write whose index byte belongs to another entry moves on to that entry; an
        // index byte that matches no entry ends in nullopt.
        if (info.index >= 0 && static_cast<quint8>(payload[1]) != info.index)
            continue;
        return TReceivedSection { info.name, payload.sliced(header).toByteArray() };
    }
    return std::nullopt;
}

} // namespace rm
