#pragma once

#include <QDateTime>
#include <QString>

class TRemoteSettings;

// The copy of a receiver's settings written before a save sends anything: one file per save in a
// folder per day below the logs folder, named after the device, its serial and the time.
namespace rm {

// The longest file name, in UTF-8 bytes, that the common file systems take.
inline constexpr int MaxFileNameBytes = 255;

// "dd_mm_yy".
QString settingsCopyDayFolder(const QDate &date);
// One part of the name with every control character and each of " * / : < > ? \ | replaced by
// "_"; other characters (letters beyond ASCII too) stay.
QString safeFileNamePart(const QString &text);
// name + "_" + serial + "_" + "hh_nn_ss" + ".r7s", made safe and, when it would be longer than a
// file name may be, with the device name (then the serial) shortened; never empty, never a path.
QString settingsCopyFileName(const QString &deviceName, const QString &serial, const QTime &time);

struct TCopyFileResult
{
    bool ok = false;
    QString path; // the file written (or tried)
    QString error; // why it failed
};

// Writes the container's copy file below logsFolder: into the day's folder, made when missing,
// or into logsFolder itself when the day's folder cannot be made. The file is readable by its
// owner only and replaces an older one of the same name only once completely written.
TCopyFileResult writeSettingsCopy(TRemoteSettings &settings, const QString &logsFolder,
    const QString &deviceName, const QString &serial, const QDateTime &now);

} // namespace rm
