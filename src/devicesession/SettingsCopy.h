#pragma once

#include "SettingsSections.h"

#include <QList>
#include <QString>
#include <QStringList>

class TRemoteSettings;

// A settings copy (".r7s") read back to be shown, compared or put back on a receiver. The file
// holds, per section, the values a save wrote and the values the receiver had before; the copy's
// values are the former.
namespace rm {

struct TSettingsCopy
{
    QString fileName;
    QList<TReceivedSection> sections; // the values the save wrote, in file order
    QList<TReceivedSection> before; // what the receiver held before that save
    bool newLayout = true; // see newLayoutOf
};

// Reads and checks a copy: a whole settings file, every section a receiver has (only "SNMP" and
// "IFM" may be missing), no unknown or empty section, none shorter than its layout on the firmware
// the sections tell. False with a message naming the file and the problem otherwise.
bool loadSettingsCopy(const QString &fileName, TSettingsCopy &copy, QString *error);
// The same checks on sections already read.
bool checkSettingsCopy(const QList<TReceivedSection> &sections, QString *problem);

// The receiver's current values (the working copies), in container order.
QList<TReceivedSection> sectionsOf(const TRemoteSettings &settings);
// Why the copy cannot be put on a receiver holding these sections: a section on one side only,
// or of another length. Empty when it fits.
QStringList copyFitProblems(const TSettingsCopy &copy, const TRemoteSettings &settings);
// The receiver's sections whose working copy differs from the copy's values, in container order.
QStringList differingSections(const TSettingsCopy &copy, const TRemoteSettings &settings);
// Puts the copy's values into the working copies (only where they differ, so the rest stay
// unmodified) and returns the sections changed. Call only when copyFitProblems is empty.
QStringList applySettingsCopy(const TSettingsCopy &copy, TRemoteSettings &settings);

// What the administration database holds of section "1" and a restore would change: the data and
// status port, the device password, the FTP account. Names only, never values of secrets.
QStringList accountChanges(const QByteArray &before, const QByteArray &after);

} // namespace rm
