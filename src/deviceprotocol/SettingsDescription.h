#pragma once

#include "SettingsSections.h"

#include <QList>
#include <QString>
#include <QStringList>

// The settings sections in words: every field the section layouts name, with its value as the
// operator knows it ("88.10 MHz", "on", "+1.00"). The fields and their words are the rows of the
// table in SectionFields.h, so a layout lives in one place only. Used to show a settings copy, to
// compare two of them and to list what a restore would change.
namespace rm {

struct TDescribeContext
{
    // Firmware major 4 or more: the new alarm-route bits and the e-mail port, SSL and
    // authentication bytes.
    bool newLayout = true;
    // Bit 1 of byte 1 of section "1": the channel delays count seconds.
    bool delaysInSeconds = false;
};

struct TDescribedField
{
    QString section; // the section's name ("1", "4.6")
    QString name; // "channel 7 frequency"
    QString value; // as the operator reads it; texts in double quotes
    bool secret = false; // a password: shown masked unless asked for
};

// The fields of one section, in layout order; none for an unknown section name. Channels are
// numbered from 1 as the window shows them ("4.6" is channel 7).
QList<TDescribedField> describeSection(
    const QString &name, QByteArrayView data, const TDescribeContext &context);
// A whole set of sections in their order. newLayout as in TDescribeContext; the seconds bit comes
// from section "1".
QList<TDescribedField> describeSettings(const QList<TReceivedSection> &sections, bool newLayout);
// A settings copy carries no firmware version: its sections tell the layout, since section "SNMP"
// and the new route bits come with the same firmware.
bool newLayoutOf(const QList<TReceivedSection> &sections);

// The value to show: a secret is masked unless showSecrets.
QString shownValue(const TDescribedField &field, bool showSecrets);

// One line per difference from `before` to `after`: "channel 7 frequency: 88.00 MHz → 88.10 MHz";
// a masked secret reads "device password: changed (hidden)". Sections present on one side only,
// of different lengths, or differing only in bytes the layouts do not name get a line of their
// own, so that no difference goes unsaid. Each side is read with its own layout.
QStringList differenceLines(const QList<TReceivedSection> &before, bool beforeNewLayout,
    const QList<TReceivedSection> &after, bool afterNewLayout, bool showSecrets);

} // namespace rm
