#pragma once

#include "SettingsSession.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

struct TBackupOptions
{
    QString host;
    quint16 port = 0;
    quint16 statusPort = 0; // 0: no status-port check before the session
    QString serial;
    QString password;
    QString outFile;
    int timeoutMs = 60000; // the whole backup
    int loginTimeoutMs = 10000; // from the connection to the accepted login
    int requestIntervalMs = 3000; // between settings request rounds
    int requestRounds = 6;
    int connectIntervalMs = 1000; // between connect attempts (5 of them)
};

struct TBackupResult
{
    bool ok = false;
    QString error;
    QString firmware;
    int sectionCount = 0;
};

// Reads every settings section of a receiver and writes the settings file. The session is the
// settings window's own (status-port check, login, the receiver's 3 s to send its sections, then
// up to five request rounds 3 s apart); this class only watches it and reports how it ended.
class TDeviceBackup : public QObject
{
public:
    explicit TDeviceBackup(TBackupOptions options);
    ~TDeviceBackup() override;

    // Runs the calling thread's event loop until the backup is written or has failed.
    TBackupResult run();

protected:
    // Every section is in and the firmware is known: the backup writes its file. A job that goes
    // on from here (a restore) ends with finish() itself; the link ending meanwhile ends it with
    // linkLostText().
    virtual void ready();
    virtual QString linkLostText() const;
    // Ends the run: an empty error is success.
    void finish(const QString &error);
    rm::TSettingsSession &session() { return m_session; }
    const rm::TSettingsSession &session() const { return m_session; }
    const TBackupOptions &options() const { return m_options; }
    TBackupResult &result() { return m_result; }
    bool done() const { return m_done; }

private:
    void tick();
    void stateChanged(int state);
    QString endText() const;
    QString missingText() const;
    // Sections shorter than their layout on this firmware, as "name (n of m bytes)".
    QStringList shortSections() const;

    TBackupOptions m_options;
    rm::TSettingsSession m_session;
    QTimer m_tick;
    QElapsedTimer m_total;
    QElapsedTimer m_sinceConnect;
    bool m_done = false;
    bool m_ready = false;
    TBackupResult m_result;
    std::function<void()> m_quit;
};
