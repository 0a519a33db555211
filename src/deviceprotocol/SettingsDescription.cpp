#include "SettingsDescription.h"

#include "DeviceMessages.h"
#include "SectionFields.h"

#include <QHash>
#include <QSet>

namespace rm {
namespace {

enum TSectionKind {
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

using TValue = QString (*)(QByteArrayView, const TDescribeContext &);
using TPresent = bool (*)(const TDescribeContext &);

// One described field: the kind of section it lives in, its name after the section's prefix, and
// how its value is read.
struct TFieldRow
{
    TSectionKind kind;
    const char *name;
    TValue value;
    bool secret = false;
    TPresent present = nullptr; // none: always
};

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString withUnit(int value, const char *unit)
{
    return QString::number(value) + QLatin1Char(' ') + QString::fromUtf8(unit);
}

bool newLayout(const TDescribeContext &c)
{
    return c.newLayout;
}

bool oldLayout(const TDescribeContext &c)
{
    return !c.newLayout;
}

QString routesText(const TAlarmRoutes &r, bool withSnmp)
{
    QStringList on;
    if (r.gsm)
        on.append(QStringLiteral("GSM"));
    if (r.email)
        on.append(QStringLiteral("e-mail"));
    if (withSnmp && r.snmp)
        on.append(QStringLiteral("SNMP trap"));
    return on.isEmpty() ? QStringLiteral("none") : on.join(QStringLiteral(", "));
}

// The check switches of the channel levels, one instance per quantity.
template <TQuantity Q> QString minCheck(QByteArrayView s, const TDescribeContext &)
{
    return onOff(getFlag(s, minCheckField(Q)));
}
template <TQuantity Q> QString maxCheck(QByteArrayView s, const TDescribeContext &)
{
    return onOff(getFlag(s, maxCheckField(Q)));
}

// Readers of one field through its descriptor; lambdas without captures, so they fit the table.
#define RM_FLAG(field) [](QByteArrayView s, const TDescribeContext &) { return onOff(getFlag(s, field)); }
#define RM_NUMBER(field)                                                                                     \
    [](QByteArrayView s, const TDescribeContext &) { return QString::number(getNumber(s, field)); }
#define RM_UNIT(field, unit)                                                                                 \
    [](QByteArrayView s, const TDescribeContext &) { return withUnit(getNumber(s, field), unit); }
#define RM_TEXT(field) [](QByteArrayView s, const TDescribeContext &) { return quoted(getText(s, field)); }
#define RM_SWITCH(field) [](QByteArrayView s, const TDescribeContext &) { return onOff(getSwitch(s, field)); }

const QList<TFieldRow> &fieldTable()
{
    static const QList<TFieldRow> rows = {
        { skGeneral, "forced mono", RM_FLAG(general::ForcedMono) },
        { skGeneral, "de-emphasis",
            [](QByteArrayView s, const TDescribeContext &) {
                return getFlag(s, general::Deemphasis75) ? QStringLiteral("75 µs") : QStringLiteral("50 µs");
            } },
        { skGeneral, "bandwidth",
            [](QByteArrayView s, const TDescribeContext &) {
                return getFlag(s, general::NarrowBandwidth) ? QStringLiteral("narrow")
                                                            : QStringLiteral("wide");
            } },
        { skGeneral, "RDS standard",
            [](QByteArrayView s, const TDescribeContext &) {
                return getFlag(s, general::Rbds) ? QStringLiteral("RBDS") : QStringLiteral("RDS");
            } },
        { skGeneral, "daylight saving", RM_FLAG(general::DaylightSaving) },
        { skGeneral, "internet clock synchronisation", RM_FLAG(general::InternetClockSync) },
        { skGeneral, "alarm delays in seconds", RM_FLAG(general::DelaysInSeconds) },
        { skGeneral, "time zone",
            [](QByteArrayView s, const TDescribeContext &) {
                const int index = getNumber(s, general::TimeZone);
                const QStringList &zones = timeZoneTexts();
                return index < zones.size() ? zones.at(index).trimmed()
                                            : QStringLiteral("unknown (%1)").arg(index);
            } },
        { skGeneral, "channel hold time", RM_UNIT(general::HoldTime, "s") },
        { skGeneral, "scheduler", RM_FLAG(general::Scheduler) },
        { skGeneral, "e-mail notification", RM_FLAG(general::EmailNotification) },
        { skGeneral, "GSM notification", RM_FLAG(general::GsmNotification) },
        { skGeneral, "application port", RM_NUMBER(general::AppPort) },
        { skGeneral, "status port", RM_NUMBER(general::StatusPort) },
        { skGeneral, "FTP data port", RM_NUMBER(general::FtpDataPort) },
        { skGeneral, "FTP command port", RM_NUMBER(general::FtpCommandPort) },
        { skGeneral, "HTTP port", RM_NUMBER(general::HttpPort) },
        { skGeneral, "site name", RM_TEXT(general::SiteName) },
        { skGeneral, "device ID", RM_TEXT(general::DeviceId) },
        { skGeneral, "FTP user", RM_TEXT(general::FtpUser) },
        { skGeneral, "FTP password", RM_TEXT(general::FtpPassword), true },
        { skGeneral, "device password", RM_TEXT(general::DevicePassword), true },

        { skEmailTo, "recipient", RM_TEXT(email::Text) },
        { skEmailServer, "SMTP server", RM_TEXT(email::Text) },
        { skEmailUser, "SMTP user", RM_TEXT(email::Text) },
        { skEmailPassword, "SMTP password", RM_TEXT(email::Password), true },
        { skEmailPassword, "SMTP port", RM_NUMBER(email::Port), false, newLayout },
        { skEmailPassword, "SSL", RM_FLAG(email::UseSsl), false, newLayout },
        { skEmailPassword, "authentication", RM_FLAG(email::Authenticate), false, newLayout },

        { skGsm, "GSM number 1",
            [](QByteArrayView s, const TDescribeContext &) { return quoted(gsmNumber(s, 0)); } },
        { skGsm, "GSM number 2",
            [](QByteArrayView s, const TDescribeContext &) { return quoted(gsmNumber(s, 1)); } },
        { skGsm, "GSM number 3",
            [](QByteArrayView s, const TDescribeContext &) { return quoted(gsmNumber(s, 2)); } },
        { skGsm, "GSM call duration", RM_UNIT(gsm::CallDuration, "s") },

        { skChannel, "frequency",
            [](QByteArrayView s, const TDescribeContext &) {
                return QStringLiteral("%1 MHz").arg(getNumber(s, channel::Frequency) / 100.0, 0, 'f', 2);
            } },
        { skChannel, "active", RM_FLAG(channel::Active) },
        { skChannel, "RF min", RM_UNIT(channel::RfMin, "dBµV") },
        { skChannel, "RF min check", minCheck<qtRf> },
        { skChannel, "RF max", RM_UNIT(channel::RfMax, "dBµV") },
        { skChannel, "RF max check", maxCheck<qtRf> },
        { skChannel, "MPX min", RM_UNIT(channel::MpxMin, "kHz") },
        { skChannel, "MPX min check", minCheck<qtMpx> },
        { skChannel, "MPX max", RM_UNIT(channel::MpxMax, "kHz") },
        { skChannel, "MPX max check", maxCheck<qtMpx> },
        { skChannel, "L/R min",
            [](QByteArrayView s, const TDescribeContext &) {
                return withUnit(lrLevel(s, channel::LrMin), "dB");
            } },
        { skChannel, "L/R min check", minCheck<qtLr> },
        { skChannel, "L/R max",
            [](QByteArrayView s, const TDescribeContext &) {
                return withUnit(lrLevel(s, channel::LrMax), "dB");
            } },
        { skChannel, "L/R max check", maxCheck<qtLr> },
        { skChannel, "pilot min", RM_UNIT(channel::PilotMin, "kHz") },
        { skChannel, "pilot min check", minCheck<qtPilot> },
        { skChannel, "pilot max", RM_UNIT(channel::PilotMax, "kHz") },
        { skChannel, "pilot max check", maxCheck<qtPilot> },
        { skChannel, "RDS min", RM_UNIT(channel::RdsMin, "kHz") },
        { skChannel, "RDS min check", minCheck<qtRds> },
        { skChannel, "RDS max", RM_UNIT(channel::RdsMax, "kHz") },
        { skChannel, "RDS max check", maxCheck<qtRds> },
        { skChannel, "alarm after",
            [](QByteArrayView s, const TDescribeContext &c) {
                return delayText(getNumber(s, channel::AlarmAfter), c.delaysInSeconds);
            } },
        { skChannel, "recovery time",
            [](QByteArrayView s, const TDescribeContext &c) {
                return delayText(getNumber(s, channel::AlarmRecovery), c.delaysInSeconds);
            } },
        { skChannel, "alarm routes",
            [](QByteArrayView s, const TDescribeContext &) { return routesText(alarmRoutes(s, true), true); },
            false, newLayout },
        { skChannel, "alarm routes",
            [](QByteArrayView s, const TDescribeContext &) {
                return routesText(alarmRoutes(s, false), false);
            },
            false, oldLayout },

        { skSnmp, "SNMP agent", RM_SWITCH(snmp::AgentEnabled) },
        { skSnmp, "SNMP traps", RM_SWITCH(snmp::TrapsEnabled) },
        { skSnmp, "SNMP agent port", RM_NUMBER(snmp::AgentPort) },
        { skSnmp, "SNMP manager port", RM_NUMBER(snmp::ManagerPort) },
        { skSnmp, "SNMP agent ID", RM_NUMBER(snmp::AgentId) },
        { skSnmp, "SNMP community", RM_TEXT(snmp::Community) },
        { skSnmp, "SNMP manager IP",
            [](QByteArrayView s, const TDescribeContext &) { return ipv4ToText(snmpManagerIp(s)); } },

        { skIfMute, "IF mute", RM_SWITCH(ifmute::Enabled) },
        { skIfMute, "IF mute threshold", RM_UNIT(ifmute::Threshold, "dBµV") },
    };
    return rows;
}

#undef RM_FLAG
#undef RM_NUMBER
#undef RM_UNIT
#undef RM_TEXT
#undef RM_SWITCH

struct TSectionPlace
{
    TSectionKind kind = skGeneral;
    QString prefix; // before each field's name
};

std::optional<TSectionPlace> placeOf(const QString &name)
{
    const std::optional<TSectionInfo> info = sectionInfo(name);
    if (!info)
        return std::nullopt;
    switch (info->receiveCode) {
    case mcSection1:
        return TSectionPlace { skGeneral, {} };
    case mcEmailSection: {
        static const TSectionKind kinds[4] = { skEmailTo, skEmailServer, skEmailUser, skEmailPassword };
        return TSectionPlace { kinds[info->index % 4],
            QStringLiteral("e-mail %1 ").arg(info->index / 4 + 1) };
    }
    case mcSection3:
        return TSectionPlace { skGsm, {} };
    case mcChannel:
        return TSectionPlace { skChannel, QStringLiteral("channel %1 ").arg(info->index + 1) };
    case mcSnmp:
        return TSectionPlace { skSnmp, {} };
    case mcIfMute:
        return TSectionPlace { skIfMute, {} };
    default:
        return std::nullopt;
    }
}

const TReceivedSection *findSection(const QList<TReceivedSection> &sections, const QString &name)
{
    for (const TReceivedSection &s : sections) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

TDescribeContext contextOf(const QList<TReceivedSection> &sections, bool newLayout)
{
    TDescribeContext context;
    context.newLayout = newLayout;
    if (const TReceivedSection *general = findSection(sections, QStringLiteral("1")))
        context.delaysInSeconds = getFlag(general->data, general::DelaysInSeconds);
    return context;
}

QString sectionLabel(const QString &name)
{
    return QStringLiteral("section \"%1\"").arg(name);
}

QString sizeText(qsizetype size)
{
    return QStringLiteral("%1 bytes").arg(size);
}

// The offsets where the two sections differ in bits that no described field reads: each differing
// bit is put back alone and counts when the description does not change with it.
QList<qsizetype> unnamedDifferences(
    const QString &name, const QByteArray &before, const QByteArray &after, const TDescribeContext &context)
{
    QList<qsizetype> offsets;
    const QList<TDescribedField> described = describeSection(name, after, context);
    auto same = [&](const QList<TDescribedField> &other) {
        if (other.size() != described.size())
            return false;
        for (qsizetype i = 0; i < other.size(); ++i) {
            if (other[i].value != described[i].value)
                return false;
        }
        return true;
    };
    const qsizetype n = std::min(before.size(), after.size());
    for (qsizetype at = 0; at < n; ++at) {
        const quint8 diff = quint8(before[at]) ^ quint8(after[at]);
        for (int bit = 0; bit < 8; ++bit) {
            if (!(diff & (1 << bit)))
                continue;
            QByteArray probe = after;
            probe[at] = char(quint8(probe[at]) ^ (1 << bit));
            if (same(describeSection(name, probe, context))) {
                offsets.append(at);
                break;
            }
        }
    }
    return offsets;
}

QString offsetsText(const QList<qsizetype> &offsets)
{
    constexpr int Shown = 10;
    QStringList parts;
    for (qsizetype i = 0; i < offsets.size() && i < Shown; ++i)
        parts.append(QString::number(offsets[i]));
    QString text = parts.join(QStringLiteral(", "));
    if (offsets.size() > Shown)
        text += QStringLiteral(" and %1 more").arg(offsets.size() - Shown);
    return text;
}

QString differenceLine(const TDescribedField *before, const TDescribedField *after, bool showSecrets)
{
    const TDescribedField &any = before ? *before : *after;
    if (any.secret && !showSecrets)
        return any.name + QStringLiteral(": changed (hidden)");
    const QString from = before ? before->value : QStringLiteral("(none)");
    const QString to = after ? after->value : QStringLiteral("(none)");
    return any.name + QStringLiteral(": ") + from + QStringLiteral(" → ") + to;
}

void sectionDifferences(QStringList &lines, const TReceivedSection &before,
    const TDescribeContext &beforeContext, const TReceivedSection &after,
    const TDescribeContext &afterContext, bool showSecrets)
{
    if (before.data.size() != after.data.size())
        lines.append(sectionLabel(after.name) + QStringLiteral(": ") + sizeText(before.data.size())
            + QStringLiteral(" → ") + sizeText(after.data.size()));
    const QList<TDescribedField> from = describeSection(before.name, before.data, beforeContext);
    const QList<TDescribedField> to = describeSection(after.name, after.data, afterContext);
    QHash<QString, qsizetype> fromIndex;
    for (qsizetype i = 0; i < from.size(); ++i)
        fromIndex.insert(from[i].name, i);
    const qsizetype linesBefore = lines.size();
    QSet<QString> seen;
    for (const TDescribedField &field : to) {
        seen.insert(field.name);
        const auto it = fromIndex.constFind(field.name);
        const TDescribedField *old = it == fromIndex.cend() ? nullptr : &from[*it];
        if (old && old->value == field.value)
            continue;
        lines.append(differenceLine(old, &field, showSecrets));
    }
    for (const TDescribedField &field : from) {
        if (!seen.contains(field.name))
            lines.append(differenceLine(&field, nullptr, showSecrets));
    }
    const bool sectionFieldsDiffer = lines.size() > linesBefore;
    if (before.data.size() == after.data.size() && before.data != after.data) {
        QList<qsizetype> offsets = unnamedDifferences(after.name, before.data, after.data, afterContext);
        QString what = QStringLiteral(": bytes no field names differ at offset");
        // Bytes can differ and read the same (a GSM number's colons and spaces, say): still a
        // difference, since the section would be written.
        if (offsets.isEmpty() && !sectionFieldsDiffer) {
            for (qsizetype at = 0; at < after.data.size(); ++at) {
                if (before.data[at] != after.data[at])
                    offsets.append(at);
            }
            what = QStringLiteral(": bytes that read the same differ at offset");
        }
        if (!offsets.isEmpty())
            lines.append(sectionLabel(after.name) + what
                + (offsets.size() > 1 ? QStringLiteral("s ") : QStringLiteral(" ")) + offsetsText(offsets));
    }
}

} // namespace

QList<TDescribedField> describeSection(
    const QString &name, QByteArrayView data, const TDescribeContext &context)
{
    QList<TDescribedField> fields;
    const std::optional<TSectionPlace> place = placeOf(name);
    if (!place)
        return fields;
    const QString sectionName = sectionInfo(name)->name;
    for (const TFieldRow &row : fieldTable()) {
        if (row.kind != place->kind || (row.present && !row.present(context)))
            continue;
        fields.append({ sectionName, place->prefix + QString::fromUtf8(row.name), row.value(data, context),
            row.secret });
    }
    return fields;
}

QList<TDescribedField> describeSettings(const QList<TReceivedSection> &sections, bool newLayout)
{
    const TDescribeContext context = contextOf(sections, newLayout);
    QList<TDescribedField> fields;
    for (const TReceivedSection &section : sections)
        fields.append(describeSection(section.name, section.data, context));
    return fields;
}

bool newLayoutOf(const QList<TReceivedSection> &sections)
{
    return findSection(sections, QStringLiteral("SNMP")) != nullptr;
}

QString shownValue(const TDescribedField &field, bool showSecrets)
{
    if (!field.secret || showSecrets)
        return field.value;
    return field.value == QLatin1String("\"\"") ? field.value : QStringLiteral("********");
}

QStringList differenceLines(const QList<TReceivedSection> &before, bool beforeNewLayout,
    const QList<TReceivedSection> &after, bool afterNewLayout, bool showSecrets)
{
    const TDescribeContext beforeContext = contextOf(before, beforeNewLayout);
    const TDescribeContext afterContext = contextOf(after, afterNewLayout);
    QStringList lines;
    for (const TReceivedSection &from : before) {
        const TReceivedSection *to = findSection(after, from.name);
        if (!to) {
            lines.append(sectionLabel(from.name) + QStringLiteral(": ") + sizeText(from.data.size())
                + QStringLiteral(" → absent"));
            continue;
        }
        if (from.data != to->data || beforeContext.delaysInSeconds != afterContext.delaysInSeconds
            || beforeNewLayout != afterNewLayout)
            sectionDifferences(lines, from, beforeContext, *to, afterContext, showSecrets);
    }
    for (const TReceivedSection &to : after) {
        if (!findSection(before, to.name))
            lines.append(sectionLabel(to.name) + QStringLiteral(": absent → ") + sizeText(to.data.size()));
    }
    return lines;
}

} // namespace rm
