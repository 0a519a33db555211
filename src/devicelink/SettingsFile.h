#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// Reading back a settings file (".r7s", written by TRemoteSettings::SaveToFile): per section the
// name length, the name, the data length, Working, Saved. Such a file comes from disk and may be
// cut short, damaged or something else altogether, so every length is checked against what is left
// and against the bounds below before anything is taken.
namespace rm {

struct TSettingsFileSection
{
    QString Name;
    QByteArray Working; // the values written by the save that made the file
    QByteArray Saved; // the values the device had before that save; as long as Working
};

// Far beyond a receiver's settings (a few kilobytes), and still a quick read.
inline constexpr qint64 MaxSettingsFileSize = 1024 * 1024;
inline constexpr qint32 MaxSettingsNameLength = 255;
inline constexpr qint32 MaxSettingsSectionLength = 64 * 1024;

// The sections of a file image, in file order. False with a reason in *error when the image is not
// a whole settings file; `sections` is then left empty. Names are unique regardless of letter case.
bool ReadSettingsFile(QByteArrayView bytes, QList<TSettingsFileSection> &sections, QString *error = nullptr);
// The same for a file on disk; a file larger than MaxSettingsFileSize is refused unread.
bool LoadSettingsFile(
    const QString &fileName, QList<TSettingsFileSection> &sections, QString *error = nullptr);

} // namespace rm
