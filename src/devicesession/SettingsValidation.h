#pragma once

#include <QList>
#include <QString>

#include <array>

class TRemoteSettings;

// The checks the settings pass before they are written to a receiver, without widgets: the
// window hands in what its controls hold and shows the first failure at its field.
namespace rm {

enum TSettingsField {
    sfNone,
    sfScheduler,
    sfSiteName,
    sfGsm1,
    sfGsm2,
    sfGsm3,
    sfAppPort,
    sfHttpPort,
    sfStatusPort,
    sfFtpDataPort,
    sfFtpCommandPort,
    sfCommunity,
};

enum TSettingsPage { spGeneral, spAlarms, spScheduler };

struct TSettingsInput
{
    bool scheduler = false;
    QString siteName;
    std::array<QString, 3> gsm;
    int appPort = 0;
    int httpPort = 0;
    int statusPort = 0;
    int ftpDataPort = 0;
    int ftpCommandPort = 0;
    QString community; // looked at only when the settings hold "SNMP"
};

struct TValidationResult
{
    bool ok = true;
    TSettingsField field = sfNone;
    TSettingsPage page = spGeneral;
    // Untranslated: the window translates title and text, then fills the text's %0:d, %1:d, %2:d
    // with the arguments.
    QString title;
    QString text;
    QList<int> arguments;
};

// The checks in order; the first failure stops them. With no active channel and the scheduler
// off, channel 1 is made active in the working copy (the receiver must monitor something).
TValidationResult ValidateSettings(TRemoteSettings &settings, const TSettingsInput &input);

// "%0:d" .. "%9:d" replaced by the arguments, as the message catalogue writes them.
QString fillFormat(const QString &text, const QList<int> &arguments);

} // namespace rm
