/*
 * Loads a saved settings copy, checks that its sections make up a whole receiver settings set, and
 * compares or applies it against a receiver's settings container. loadSettingsCopy reads the file,
 * keeps each section's working values as the copy and its saved values as "before", and accepts
 * the result only if checkSettingsCopy passes. copyFitProblems and differingSections compare the
 * copy with a container section by section, matching names without regard to case.
 * applySettingsCopy builds on differingSections, so only bytes that differ are written.
 * accountChanges compares two section "1" buffers field by field, so a restore can report which
 * account data it would change.
 */
#include "SettingsCopy.h"

#include "FirmwareGates.h"
#include "RemoteSettings.h"
#include "SectionFields.h"
#include "SettingsDescription.h"
#include "SettingsFile.h"

#include <QSet>

namespace rm {

namespace {

const QString General = QStringLiteral("1");

// Only these two sections may be absent from a copy, because the firmware gates can remove them
// from a receiver's set.
bool optionalSection(const QString &name)
{
    return name.compare(QLatin1String("SNMP"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("IFM"), Qt::CaseInsensitive) == 0;
}

// Matches without regard to case, so "snmp" in a file matches "SNMP". With duplicate names, the
// first one in list order is returned. The pointer refers into the list and is valid only while
// that list is unchanged.
const TReceivedSection *findIn(const QList<TReceivedSection> &sections, const QString &name)
{
    for (const TReceivedSection &s : sections) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

} // namespace

bool checkSettingsCopy(const QList<TReceivedSection> &sections, QString *problem)
{
    // Sets the message only when the caller passed somewhere to put it, and always yields false,
    // so each check can end with "return fail(...)".
    auto fail = [problem](const QString &text) {
        if (problem)
            *problem = text;
        return false;
    };
    if (sections.isEmpty())
        return fail(QStringLiteral("it holds no settings sections"));
    // Unknown names are rejected before missing ones are looked for, so a file of another kind is
    // reported as such rather than as a list of missing sections.
    for (const TReceivedSection &s : sections) {
        if (!sectionInfo(s.name))
            return fail(QStringLiteral(
                "it holds a section \"%1\" that no receiver has; it is no receiver settings copy")
                            .arg(s.name));
    }
    // Every section name a receiver can have must be present, apart from "SNMP" and "IFM".
    for (const QString &name : allSectionNames()) {
        if (!optionalSection(name) && !findIn(sections, name))
            return fail(QStringLiteral("section \"%1\" is missing").arg(name));
    }
    // The sections tell the firmware: "SNMP" comes with major 4, and with it the longer e-mail
    // password sections.
    const TFirmware firmware = newLayoutOf(sections) ? TFirmware { 4, 0 } : TFirmware { 2, 0 };
    // The firmware used for the lengths is taken from the sections themselves. The same section
    // can therefore pass in a copy with "SNMP" and fail in one without it, because the minimum for
    // major 2 or 4 is used.
    for (const TReceivedSection &s : sections) {
        if (s.data.isEmpty())
            return fail(
                QStringLiteral("section \"%1\" holds no data (it had not arrived when the copy was made)")
                    .arg(s.name));
        // Only a lower bound is checked here; extra bytes pass. copyFitProblems later demands an
        // exact match with the receiver.
        const qsizetype minimum = minimumSectionLength(s.name, firmware);
        if (s.data.size() < minimum)
            return fail(
                QStringLiteral("section \"%1\" has %2 bytes where its layout needs %3; the copy is damaged "
                               "or comes from another firmware")
                    .arg(s.name)
                    .arg(s.data.size())
                    .arg(minimum));
    }
    return true;
}

bool loadSettingsCopy(const QString &fileName, TSettingsCopy &copy, QString *error)
{
    // The output is cleared first, so on any failure the caller holds an empty copy rather than
    // the previous one.
    copy = {};
    QList<TSettingsFileSection> file;
    if (!LoadSettingsFile(fileName, file, error))
        return false;
    // The copy is built in a local and moved out only after the checks pass, so a rejected file
    // never reaches the caller.
    TSettingsCopy read;
    read.fileName = fileName;
    for (const TSettingsFileSection &s : std::as_const(file)) {
        // Working becomes the copy's values and Saved becomes "before". Both lists keep the file's
        // section order.
        read.sections.append({ s.Name, s.Working });
        read.before.append({ s.Name, s.Saved });
    }
    QString problem;
    if (!checkSettingsCopy(read.sections, &problem)) {
        if (error)
            *error = QStringLiteral("\"%1\" cannot be used as a settings copy: %2").arg(fileName, problem);
        return false;
    }
    // Worked out from the checked sections, so it agrees with the firmware the length check
    // assumed.
    read.newLayout = newLayoutOf(read.sections);
    copy = std::move(read);
    return true;
}

QList<TReceivedSection> sectionsOf(const TRemoteSettings &settings)
{
    QList<TReceivedSection> sections;
    for (int i = 0; i < settings.Count(); ++i) {
        const TSettingsSection *s = settings.SectionAt(i);
        // Each entry holds a copy of the bytes taken at the time of the call, so later edits to
        // the container do not change the list.
        sections.append({ s->Name, s->Working });
    }
    return sections;
}

QStringList copyFitProblems(const TSettingsCopy &copy, const TRemoteSettings &settings)
{
    QStringList problems;
    // First pass, over the receiver's sections: a section is missing from the copy, or its length
    // differs. For example, a copy "2To1" of 120 bytes against 124 on the receiver gives "section
    // "2To1" has 120 bytes in the copy and 124 on the receiver".
    for (int i = 0; i < settings.Count(); ++i) {
        const TSettingsSection *s = settings.SectionAt(i);
        const TReceivedSection *mine = findIn(copy.sections, s->Name);
        if (!mine)
            problems.append(QStringLiteral("section \"%1\" is missing in the copy").arg(s->Name));
        else if (mine->data.size() != s->Working.size())
            problems.append(QStringLiteral("section \"%1\" has %2 bytes in the copy and %3 on the receiver")
                                .arg(s->Name)
                                .arg(mine->data.size())
                                .arg(s->Working.size()));
    }
    // Second pass, over the copy's sections: a copy holding "SNMP" does not fit a receiver whose
    // gates removed that section.
    for (const TReceivedSection &mine : copy.sections) {
        if (!settings.HasSection(mine.name))
            problems.append(
                QStringLiteral("section \"%1\" of the copy is missing on the receiver").arg(mine.name));
    }
    return problems;
}

QStringList differingSections(const TSettingsCopy &copy, const TRemoteSettings &settings)
{
    QStringList names;
    for (int i = 0; i < settings.Count(); ++i) {
        const TSettingsSection *s = settings.SectionAt(i);
        const TReceivedSection *mine = findIn(copy.sections, s->Name);
        // Sections missing from the copy are skipped rather than reported, and the comparison is
        // byte for byte.
        if (mine && mine->data != s->Working)
            names.append(s->Name);
    }
    return names;
}

QStringList applySettingsCopy(const TSettingsCopy &copy, TRemoteSettings &settings)
{
    const QStringList names = differingSections(copy, settings);
    for (const QString &name : names) {
        TSettingsSection *s = settings.FindSection(name);
        const TReceivedSection *mine = findIn(copy.sections, name);
        // Existence and length are checked again for each section before it is overwritten. Under
        // the precondition that copyFitProblems is empty, every listed section is written.
        if (s && mine && mine->data.size() == s->Working.size()) {
            s->Working = mine->data;
            // Called after Working is replaced, so the container's comparison for that section is
            // redone with the new bytes.
            TRemoteSettings::CompareSection(*s);
        }
    }
    return names;
}

QStringList accountChanges(const QByteArray &before, const QByteArray &after)
{
    QStringList changes;
    // Ports are numbers and are reported with both values, for example "data port 5000 → 5001".
    // Each text field is only named, so no password value ever reaches the result.
    if (getNumber(before, general::AppPort) != getNumber(after, general::AppPort))
        changes.append(QStringLiteral("data port %1 → %2")
                           .arg(getNumber(before, general::AppPort))
                           .arg(getNumber(after, general::AppPort)));
    if (getNumber(before, general::StatusPort) != getNumber(after, general::StatusPort))
        changes.append(QStringLiteral("status port %1 → %2")
                           .arg(getNumber(before, general::StatusPort))
                           .arg(getNumber(after, general::StatusPort)));
    if (getText(before, general::DevicePassword) != getText(after, general::DevicePassword))
        changes.append(QStringLiteral("device password"));
    if (getText(before, general::FtpUser) != getText(after, general::FtpUser))
        changes.append(QStringLiteral("FTP user"));
    if (getText(before, general::FtpPassword) != getText(after, general::FtpPassword))
        changes.append(QStringLiteral("FTP password"));
    return changes;
}

} // namespace rm
