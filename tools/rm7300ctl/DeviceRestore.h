#pragma once

#include "DeviceBackup.h"
#include "SettingsCopy.h"

#include <QHash>
#include <QStringList>

struct TRestoreResult
{
    QStringList changes; // the fields that differ, receiver → copy (secrets masked)
    QStringList sections; // the sections that differ, in the order they are sent
    QStringList accountChanges; // what the administration database holds and the restore changes
    QString copyFile; // the settings copy written before anything was sent
};

// Puts a settings copy back on a receiver: the session of a backup (status-port check, login,
// every section), then the sections that differ from the copy are sent exactly as the settings
// window saves them (the copy file first, the same order, SavePause apart), then every section is
// asked for again and compared with the copy. A copy that does not fit the receiver (a section on
// one side only, or of another length) is refused before anything is sent.
class TDeviceRestore : public TDeviceBackup
{
public:
    TDeviceRestore(TBackupOptions options, rm::TSettingsCopy copy, QString logsFolder, bool dryRun);
    ~TDeviceRestore() override;

    const TRestoreResult &restoreResult() const { return m_restore; }

protected:
    void ready() override;
    QString linkLostText() const override;

private:
    void saveFinished(bool complete);
    void requestReadBack();
    void packet(TDev *dev, const TChangeArray &frames, int count);
    void compareReadBack();

    rm::TSettingsCopy m_copy;
    QString m_logsFolder;
    bool m_dryRun = false;
    TRestoreResult m_restore;
    bool m_readingBack = false;
    bool m_subscribed = false;
    int m_readBackRounds = 0;
    QTimer m_readBackTimer;
    QHash<QString, QByteArray> m_readBack; // upper-cased name → data
};
