#pragma once

#include "ConnTCPfun.h"
#include "Dev.h"
#include "DeviceDispatch.h"
#include "RemoteSettings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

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

// Reads every settings section of a receiver and writes the settings file, logging in and
// requesting the sections as the settings window does: the receiver has 3 s to send them by
// itself, then up to five request rounds 3 s apart.
class TDeviceBackup : public QObject
{
public:
    explicit TDeviceBackup(TBackupOptions options);
    ~TDeviceBackup() override;

    // Runs the calling thread's event loop until the backup is written or has failed.
    TBackupResult run();

private:
    void onStatus(TDev *dev, TConnStatus status);
    void onPacket(TDev *dev, const TChangeArray &frames, int count);
    void handle(const QByteArray &payload);
    void tick();
    void send(const QByteArray &payload);
    void requestSettings();
    void finish(const QString &error);
    QStringList missingSections() const;
    // Sections shorter than their layout on this firmware, as "name (n of m bytes)".
    QStringList shortSections() const;
    QString missingText() const;

    TBackupOptions m_options;
    TConnTCPfun m_conn;
    TDev m_dev;
    TRemoteSettings m_settings;
    QTimer m_tick;
    QElapsedTimer m_total;
    QElapsedTimer m_sinceConnect;
    QElapsedTimer m_sinceRequest;
    bool m_connected = false;
    bool m_authenticated = false;
    bool m_versionKnown = false;
    QString m_firmware;
    int m_requestCounter = 0;
    bool m_done = false;
    TBackupResult m_result;
    std::function<void()> m_quit;
};
