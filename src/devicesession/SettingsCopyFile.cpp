/*
 * Names and writes the settings copy that a save leaves behind. The name is built from the device
 * name, the serial and the time of day. Each part is made safe as a file name component, then the
 * device name and, if that is not enough, the serial are cut until the whole name fits
 * MaxFileNameBytes in UTF-8. writeSettingsCopy chooses the day folder, falling back to the logs
 * folder, and leaves the actual writing to the container's SaveToFile.
 */
#include "SettingsCopyFile.h"

#include "RemoteSettings.h"

#include <QDir>
#include <QFileInfo>

namespace rm {

QString settingsCopyDayFolder(const QDate &date)
{
    // Gives a two-digit day, month and year, joined by underscores.
    return date.toString(QStringLiteral("dd_MM_yy"));
}

QString safeFileNamePart(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        // Characters below 0x20, and the listed characters that are not allowed in Windows or
        // POSIX names, become "_". Every other character, including non-ASCII letters, is kept.
        if (c.unicode() < 0x20 || QStringView(u"\"*/:<>?\\|").contains(c))
            c = QLatin1Char('_');
    }
    return out;
}

namespace {

// Cuts the text, whole characters only, until the name it is part of fits.
void shortenToFit(QString &part, qsizetype &bytes)
{
    while (bytes > MaxFileNameBytes && !part.isEmpty()) {
        // A low surrogate at the end means the last character is a pair, so both units are removed
        // together and the 4 UTF-8 bytes are subtracted. For example, with bytes at 257 and a part
        // "Ab€", dropping "€" takes 3 bytes and leaves 254, which ends the loop.
        qsizetype cut = part.size() - 1;
        if (cut > 0 && part.at(cut).isLowSurrogate())
            --cut;
        bytes -= part.mid(cut).toUtf8().size();
        part.truncate(cut);
    }
}

} // namespace

QString settingsCopyFileName(const QString &deviceName, const QString &serial, const QTime &time)
{
    QString name = safeFileNamePart(deviceName);
    QString number = safeFileNamePart(serial);
    const QString tail
        = QLatin1Char('_') + time.toString(QStringLiteral("hh_mm_ss")) + QStringLiteral(".r7s");
    // The tail "_hh_mm_ss.r7s" is 13 bytes and the "_" separator is 1. The device name is cut
    // first; the serial is cut only once the name is empty and the total is still too long.
    qsizetype bytes = name.toUtf8().size() + 1 + number.toUtf8().size() + tail.toUtf8().size();
    shortenToFit(name, bytes);
    shortenToFit(number, bytes);
    return name + QLatin1Char('_') + number + tail;
}

TCopyFileResult writeSettingsCopy(TRemoteSettings &settings, const QString &logsFolder,
    const QString &deviceName, const QString &serial, const QDateTime &now)
{
    TCopyFileResult result;
    QString folder = logsFolder + QLatin1Char('/') + settingsCopyDayFolder(now.date());
    // If the day folder cannot be made, or the path is not a directory, the file goes straight
    // into the logs folder.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        folder = logsFolder;
    result.path = folder + QLatin1Char('/') + settingsCopyFileName(deviceName, serial, now.time());
    result.ok = settings.SaveToFile(result.path);
    if (!result.ok)
        result.error = settings.errorString();
    return result;
}

} // namespace rm
