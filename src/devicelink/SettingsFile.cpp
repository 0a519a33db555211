/*
 * Parses settings file images into named sections and loads such images from disk.
 * ReadSettingsFile walks the image with one cursor and checks each length against its bound and
 * against what is left before slicing anything. LoadSettingsFile opens and reads the file, hands
 * the bytes to ReadSettingsFile and wraps its reason with the file name. On any failure the
 * caller's list is left empty.
 */
#include "SettingsFile.h"

#include "CodePage.h"

#include <QFile>
#include <QSet>
#include <QtEndian>

namespace rm {
namespace {

// Stores the text only when the caller asked for a reason, and always returns false so that each
// check can end in a single return.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool ReadSettingsFile(QByteArrayView bytes, QList<TSettingsFileSection> &sections, QString *error)
{
    // Cleared first so that every early return leaves the list empty. Sections are gathered in a
    // local list and moved in only once the whole image has been read.
    sections.clear();
    if (bytes.size() > MaxSettingsFileSize)
        return fail(error, QStringLiteral("the file is larger than %1 bytes").arg(MaxSettingsFileSize));
    QList<TSettingsFileSection> read;
    QSet<QString> names;
    qsizetype at = 0;
    // Reads one little-endian 32-bit length at the cursor and advances the cursor by 4. It gives
    // false when fewer than 4 bytes are left, and the cursor then stays where it was.
    auto length = [&](qint32 &value) {
        if (bytes.size() - at < 4)
            return false;
        value = qFromLittleEndian<qint32>(bytes.data() + at);
        at += 4;
        return true;
    };
    while (at < bytes.size()) {
        // One-based section number, used in messages about a section whose name is not yet known.
        const int number = int(read.size()) + 1;
        qint32 nameLength = 0;
        if (!length(nameLength))
            return fail(error, QStringLiteral("section %1 is cut short in its name length").arg(number));
        if (nameLength < 0 || nameLength > MaxSettingsNameLength)
            return fail(
                error, QStringLiteral("section %1 has a name length of %2").arg(number).arg(nameLength));
        if (bytes.size() - at < nameLength)
            return fail(error, QStringLiteral("section %1 is cut short in its name").arg(number));
        TSettingsFileSection section;
        section.Name = fromAnsi(bytes.sliced(at, nameLength));
        at += nameLength;
        const QString key = section.Name.toUpper(); // as the container compares names
        if (names.contains(key))
            return fail(error, QStringLiteral("section \"%1\" appears twice").arg(section.Name));
        names.insert(key);
        qint32 dataLength = 0;
        if (!length(dataLength))
            return fail(error, QStringLiteral("section \"%1\" is cut short in its length").arg(section.Name));
        if (dataLength < 0 || dataLength > MaxSettingsSectionLength)
            return fail(
                error, QStringLiteral("section \"%1\" has a length of %2").arg(section.Name).arg(dataLength));
        // Working and Saved each take dataLength bytes, so twice the length must remain; halving
        // what is left avoids doubling the length. With 7 bytes left, a length of 3 passes (6
        // bytes) and a length of 4 fails.
        if ((bytes.size() - at) / 2 < dataLength)
            return fail(error, QStringLiteral("section \"%1\" is cut short in its data").arg(section.Name));
        section.Working = bytes.sliced(at, dataLength).toByteArray();
        // Saved follows directly after Working.
        section.Saved = bytes.sliced(at + dataLength, dataLength).toByteArray();
        at += 2 * qsizetype(dataLength);
        read.append(std::move(section));
    }
    sections = std::move(read);
    return true;
}

bool LoadSettingsFile(const QString &fileName, QList<TSettingsFileSection> &sections, QString *error)
{
    sections.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("\"%1\" cannot be opened: %2").arg(fileName, file.errorString()));
    if (file.size() > MaxSettingsFileSize)
        return fail(
            error, QStringLiteral("\"%1\" is larger than %2 bytes").arg(fileName).arg(MaxSettingsFileSize));
    // Reading one byte past the limit means a file that grew after the size check comes out too
    // large, and ReadSettingsFile refuses it.
    const QByteArray bytes = file.read(MaxSettingsFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(error, QStringLiteral("\"%1\" cannot be read: %2").arg(fileName, file.errorString()));
    QString reason;
    if (!ReadSettingsFile(bytes, sections, &reason))
        return fail(error, QStringLiteral("\"%1\" is not a whole settings file: %2").arg(fileName, reason));
    return true;
}

} // namespace rm
