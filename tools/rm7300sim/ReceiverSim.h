#pragma once

#include "ByteFields.h"
#include "SettingsSections.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;
class TReceiverSession;

// The faults a simulated receiver can be told to show.
enum TReceiverFault {
    rfNone,
    rfWrongSerial, // reports another serial number on both ports
    rfRefuse, // answers the password with the refusal code of the configuration (3..7)
    rfNoSections, // never sends its settings sections
    rfDropMidFrame, // after the login, cuts the link in the middle of its first section frame
    rfSilent, // accepts data connections and never answers on them
    rfStatusSilent, // accepts status-port probes and never answers them
};

// One simulated receiver: where it listens, who it is, and how it behaves.
struct TReceiverConfig
{
    QString name = QStringLiteral("Receiver");
    QHostAddress address = QHostAddress::LocalHost;
    quint16 dataPort = 0; // 0 picks a free port
    quint16 statusPort = 0;
    QString serial = QStringLiteral("RM730001");
    QString password = QStringLiteral("demo01");
    QString ftpUser = QStringLiteral("ftp01");
    QString ftpPassword = QStringLiteral("ftpdemo01");
    QString firmware = QStringLiteral("04.06.00");
    quint8 mode = 0; // status-port mode: 2 and above mean busy
    bool pushSections = true; // sends its sections by itself after the login, else only on request
    TReceiverFault fault = rfNone;
    quint8 refusal = 3;
    int statusIntervalMs = 1000;
};

// The names the command line uses for the faults ("none", "wrong-serial", ...).
QString faultName(TReceiverFault fault);
bool faultFromName(const QString &name, TReceiverFault &fault);

// The settings a fresh receiver holds: ports, passwords and names from its configuration, six
// active channels, the default mail account, SNMP and IF mute where the firmware has them.
QList<rm::TReceivedSection> initialSections(const TReceiverConfig &config);

// A stand-in for one RM7300 receiver on two loopback ports: the status port answers "Status" with
// mode and serial; the data port speaks the login, sends status, version, network, MAC, test and
// log messages and its settings sections, and keeps what the console writes.
class TReceiverSim : public QObject
{
    Q_OBJECT
public:
    explicit TReceiverSim(TReceiverConfig config, QObject *parent = nullptr);
    ~TReceiverSim() override;

    bool listen(QString *error = nullptr);
    quint16 dataPort() const;
    quint16 statusPort() const;
    const TReceiverConfig &config() const { return m_config; }
    TReceiverConfig &config() { return m_config; }

    // The serial the receiver reports (another one under rfWrongSerial).
    QString reportedSerial() const;
    rm::TFirmware firmware() const { return rm::TFirmware::fromVersion(m_config.firmware); }

    QList<rm::TReceivedSection> sections() const { return m_sections; }
    QByteArray section(const QString &name) const;
    // Takes a written section when it exists and has the same length; false otherwise.
    bool writeSection(const QString &name, const QByteArray &data);
    // Gives a section other data, whatever its length, as a faulty receiver would hold it; false
    // for an unknown name.
    bool replaceSection(const QString &name, const QByteArray &data);

    // The receiver's clock: UTC plus what the last set-time message moved it by.
    QDateTime clock() const;
    void setClock(quint32 secondsSince1970);
    quint32 hundredthsSincePowerUp() const;
    void powerCycle();
    void formatStorage();
    quint32 storageFree() const { return m_storageFree; }
    rm::TIPv4 wanAddress() const { return m_wan; }
    void setWanAddress(const rm::TIPv4 &address) { m_wan = address; }
    int nextLogKey() { return ++m_logKey; }
    int sessionCount() const { return int(m_sessions.size()); }
    // Cuts every data connection, as a receiver that loses its network does.
    void dropConnections();

signals:
    void logLine(const QString &line);
    void sectionWritten(const QString &name);

private:
    void onStatusConnection();
    void onDataConnection();
    void sessionGone(TReceiverSession *session);

    TReceiverConfig m_config;
    QTcpServer *m_statusServer = nullptr;
    QTcpServer *m_dataServer = nullptr;
    QList<TReceiverSession *> m_sessions;
    QList<rm::TReceivedSection> m_sections;
    qint64 m_clockOffsetSeconds = 0;
    QElapsedTimer m_powerUp;
    quint32 m_storageFree = 0;
    rm::TIPv4 m_wan { 203, 0, 113, 7 };
    int m_logKey = 0;

    friend class TReceiverSession;
};
