/*
 * Turns the settings sections received from a receiver into named field values the operator can
 * read, and lists what changed between two settings copies. describeSection walks the field table
 * for the section's kind, keeps the rows the layout holds and renders each value with
 * valueInWords. describeSettings does this for every section with one shared context, taken from
 * section "1" and the layout. differenceLines pairs the sections by name, ignoring case, reports
 * sections that were added or removed, and passes each pair whose bytes or context differ to
 * sectionDifferences. sectionDifferences compares the two descriptions field by field by name,
 * then reports bytes that differ where no described field shows the change.
 */
#include "SettingsDescription.h"

#include "SectionFields.h"

#include <QHash>
#include <QSet>

namespace rm {
namespace {

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// SNMP is listed only when withSnmp is set, because the old layout has no SNMP bit; with no route
// set the text is "none".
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

QString numberInWords(int value, const TFieldRow &field, const TDescribeContext &context)
{
    switch (field.show) {
    case fsTimeZone: {
        const QStringList &zones = timeZoneTexts();
        // An index outside the table reads as "unknown (n)" rather than failing, since the byte
        // comes from the receiver as it is.
        return value >= 0 && value < zones.size() ? zones.at(value).trimmed()
                                                  : QStringLiteral("unknown (%1)").arg(value);
    }
    case fsFrequency:
        // Stored in units of 10 kHz, so 10120 reads "101.20 MHz".
        return QStringLiteral("%1 MHz").arg(value / 100.0, 0, 'f', 2);
    case fsDelay:
        return delayText(value, context.delaysInSeconds);
    case fsPlain:
        break;
    }
    // The unit is added only for plain numbers; the other kinds above already say what they are.
    if (!field.unit)
        return QString::number(value);
    return QString::number(value) + QLatin1Char(' ') + QString::fromUtf8(field.unit);
}

// The value as the operator reads it; texts in double quotes.
QString valueInWords(QByteArrayView data, const TFieldRow &field, const TDescribeContext &context)
{
    // For numbers fieldValue has already taken off the row's bias, so an L/R byte of 38 reaches
    // numberInWords as 3.
    const QVariant value = fieldValue(data, field);
    switch (field.kind) {
    case fkFlag:
        if (field.setWord)
            return QString::fromUtf8(value.toBool() ? field.setWord : field.clearWord);
        return onOff(value.toBool());
    case fkSwitch:
        return onOff(value.toBool());
    case fkNumber:
        return numberInWords(value.toInt(), field, context);
    case fkText:
    case fkGsmNumber:
        return quoted(value.toString());
    case fkAddress:
        return value.toString();
    case fkRoutes:
        // Reads the route bits itself, because which bit means what depends on the layout in the
        // context.
        return routesText(alarmRoutes(data, context.newLayout), context.newLayout);
    }
    return {};
}

// What comes before each field's name in a section of this place.
QString prefixOf(const TSectionPlace &place)
{
    switch (place.kind) {
    case skEmailTo:
    case skEmailServer:
    case skEmailUser:
    case skEmailPassword:
        // An e-mail instance is already the account number 1 or 2; a channel index 0..49 is shown
        // from 1, so index 6 gives "channel 7 ".
        return QStringLiteral("e-mail %1 ").arg(place.instance);
    case skChannel:
        return QStringLiteral("channel %1 ").arg(place.instance + 1);
    default:
        return {};
    }
}

const TReceivedSection *findSection(const QList<TReceivedSection> &sections, const QString &name)
{
    // Returns the first match, case-insensitive; the pointer is into the list and is valid only as
    // long as that list is.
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
    // Without a section "1" the context keeps its default; delay fields of every section read
    // differently depending on this flag.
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
    // Bytes past the shorter length are not probed; a size change is reported separately.
    const qsizetype n = std::min(before.size(), after.size());
    for (qsizetype at = 0; at < n; ++at) {
        const quint8 diff = quint8(before[at]) ^ quint8(after[at]);
        // Each differing bit of after is flipped back to its before value alone. If the
        // description stays the same, no field reads that bit. Example: in section "1", a change
        // to bit 0 of byte 1 counts, while bit 6 (daylight saving) changes a value and does not.
        for (int bit = 0; bit < 8; ++bit) {
            if (!(diff & (1 << bit)))
                continue;
            QByteArray probe = after;
            probe[at] = char(quint8(probe[at]) ^ (1 << bit));
            if (same(describeSection(name, probe, context))) {
                offsets.append(at);
                // One differing bit that no field reads is enough to list the offset, and the
                // offset is listed only once.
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
    // At most 10 offsets are listed; with 13, the text ends "9 and 3 more".
    for (qsizetype i = 0; i < offsets.size() && i < Shown; ++i)
        parts.append(QString::number(offsets[i]));
    QString text = parts.join(QStringLiteral(", "));
    if (offsets.size() > Shown)
        text += QStringLiteral(" and %1 more").arg(offsets.size() - Shown);
    return text;
}

QString differenceLine(const TDescribedField *before, const TDescribedField *after, bool showSecrets)
{
    // At least one side is non-null in every call here. A secret shows neither value, only that it
    // changed.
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
    // A change of size is reported and the fields are still compared, each side reading its
    // missing fields as 0 or empty.
    if (before.data.size() != after.data.size())
        lines.append(sectionLabel(after.name) + QStringLiteral(": ") + sizeText(before.data.size())
            + QStringLiteral(" → ") + sizeText(after.data.size()));
    const QList<TDescribedField> from = describeSection(before.name, before.data, beforeContext);
    const QList<TDescribedField> to = describeSection(after.name, after.data, afterContext);
    QHash<QString, qsizetype> fromIndex;
    // Fields are matched by their full name, prefix included. If a name occurred twice, the later
    // index would win.
    for (qsizetype i = 0; i < from.size(); ++i)
        fromIndex.insert(from[i].name, i);
    const qsizetype linesBefore = lines.size();
    QSet<QString> seen;
    // Fields that are new or whose text differs are listed. A field missing from after, such as
    // one gated off by the other layout, is listed by the loop below as "(none)".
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
    // Counted after the size line was added, so only field lines are counted.
    const bool sectionFieldsDiffer = lines.size() > linesBefore;
    // The bit probe needs equal sizes, because it flips bits of after at the offsets both copies
    // share.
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
    const std::optional<TSectionPlace> place = sectionPlaceOf(name);
    if (!place)
        return fields;
    const QString sectionName = sectionInfo(name)->name;
    const QString prefix = prefixOf(*place);
    for (const TFieldRow *row : settingsFields()) {
        if (row->section != place->kind || !fieldPresent(*row, context.newLayout))
            continue;
        fields.append({ sectionName, prefix + QString::fromUtf8(row->words),
            valueInWords(data, *row, context), row->secret });
    }
    return fields;
}

// One context serves all sections, so the seconds bit of section "1" also applies to the channel
// delays.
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
    // Only the new layout has an SNMP section, so its presence stands for firmware major 4 or
    // later.
    return findSection(sections, QStringLiteral("SNMP")) != nullptr;
}

QString shownValue(const TDescribedField &field, bool showSecrets)
{
    if (!field.secret || showSecrets)
        return field.value;
    // An empty secret keeps its empty quotes, so it is visible that nothing is set; any other
    // secret becomes eight asterisks.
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
        // Equal bytes can still read differently when the seconds bit or the layout differs
        // between the copies, for example delays, routes and gated fields.
        if (from.data != to->data || beforeContext.delaysInSeconds != afterContext.delaysInSeconds
            || beforeNewLayout != afterNewLayout)
            sectionDifferences(lines, from, beforeContext, *to, afterContext, showSecrets);
    }
    // Sections found only in after are reported last, after every section of before.
    for (const TReceivedSection &to : after) {
        if (!findSection(before, to.name))
            lines.append(sectionLabel(to.name) + QStringLiteral(": absent → ") + sizeText(to.data.size()));
    }
    return lines;
}

} // namespace rm
