/*
 * Runs one simulated receiver on two TCP servers. Status-port probes are answered inline, while
 * each data connection becomes a TReceiverSession held in m_sessions until its finished signal
 * reaches sessionGone. Sessions read and change the receiver's shared state: the sections built by
 * initialSections, the clock offset, the power-up timer, free storage and the log key counter. The
 * ports are known only after listen succeeds, and listen then writes them into section "1".
 */
#include "ReceiverSim.h"

#include "DeviceMessages.h"
#include "ReceiverSession.h"
#include "SectionFields.h"
#include "StatusPort.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace rm;

namespace {

// Pairs each fault with its command-line name; faultName and faultFromName search this one table
// in opposite directions.
struct FaultName
{
    TReceiverFault fault;
    const char *name;
};

const FaultName FaultNames[] = {
    { rfNone, "none" },
    { rfWrongSerial, "wrong-serial" },
    { rfRefuse, "refuse" },
    { rfNoSections, "no-sections" },
    { rfDropMidFrame, "drop-mid-frame" },
    { rfSilent, "silent" },
    { rfStatusSilent, "status-silent" },
};

// A probe that never sends its request is not kept forever.
constexpr int StatusPortIdleMs = 10000;

} // namespace

// A fault missing from FaultNames yields an empty string.
QString faultName(TReceiverFault fault)
{
    for (const FaultName &f : FaultNames) {
        if (f.fault == fault)
            return QLatin1String(f.name);
    }
    return {};
}

// The match is exact and case-sensitive, and fault is left untouched on failure, so "refuse:5"
// must be split before it gets here.
bool faultFromName(const QString &name, TReceiverFault &fault)
{
    for (const FaultName &f : FaultNames) {
        if (name == QLatin1String(f.name)) {
            fault = f.fault;
            return true;
        }
    }
    return false;
}

TReceiverSim::TReceiverSim(TReceiverConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_sections(initialSections(m_config))
{
    m_powerUp.start();
    formatStorage();
    // formatStorage must run first, because this line subtracts from the value it sets.
    m_storageFree -= 52428800u; // a few recordings already on the card
}

TReceiverSim::~TReceiverSim()
{
    // Disconnecting first keeps a finished signal sent while a session is deleted from reaching
    // sessionGone, which would change m_sessions during this loop.
    for (TReceiverSession *session : std::as_const(m_sessions)) {
        session->disconnect(this);
        delete session;
    }
}

bool TReceiverSim::listen(QString *error)
{
    m_statusServer = new QTcpServer(this);
    m_dataServer = new QTcpServer(this);
    connect(m_statusServer, &QTcpServer::newConnection, this, &TReceiverSim::onStatusConnection);
    connect(m_dataServer, &QTcpServer::newConnection, this, &TReceiverSim::onDataConnection);
    // A configured port of 0 lets the system pick one; dataPort and statusPort then report the
    // bound number.
    if (!m_dataServer->listen(m_config.address, m_config.dataPort)) {
        if (error)
            *error
                = QStringLiteral("data port %1: %2").arg(m_config.dataPort).arg(m_dataServer->errorString());
        return false;
    }
    if (!m_statusServer->listen(m_config.address, m_config.statusPort)) {
        if (error)
            *error = QStringLiteral("status port %1: %2")
                         .arg(m_config.statusPort)
                         .arg(m_statusServer->errorString());
        // Closes the data port bound above, so a failed listen leaves neither port open.
        m_dataServer->close();
        return false;
    }
    // Section "1" holds the ports the receiver really listens on.
    QByteArray general = section(QStringLiteral("1"));
    // Section "1" was built from the configured ports, which may be 0. It now gets the bound ones,
    // and because the length is unchanged, writeSection accepts it and emits sectionWritten.
    setNumber(general, general::AppPort, dataPort());
    setNumber(general, general::StatusPort, statusPort());
    writeSection(QStringLiteral("1"), general);
    return true;
}

quint16 TReceiverSim::dataPort() const
{
    return m_dataServer ? m_dataServer->serverPort() : 0;
}

quint16 TReceiverSim::statusPort() const
{
    return m_statusServer ? m_statusServer->serverPort() : 0;
}

QString TReceiverSim::reportedSerial() const
{
    if (m_config.fault != rfWrongSerial)
        return m_config.serial;
    // Under rfWrongSerial the last kept character is swapped: a kept "AB1" becomes "ABX", "ABX"
    // becomes "ABY", and an empty serial becomes "X".
    QString other = m_config.serial.left(SerialLength);
    if (other.isEmpty())
        return QStringLiteral("X");
    other.back() = other.back() == QLatin1Char('X') ? QLatin1Char('Y') : QLatin1Char('X');
    return other;
}

QByteArray TReceiverSim::section(const QString &name) const
{
    for (const TReceivedSection &s : m_sections) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return s.data;
    }
    return {};
}

bool TReceiverSim::writeSection(const QString &name, const QByteArray &data)
{
    for (TReceivedSection &s : m_sections) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) {
            // A written section must keep its length; on a mismatch nothing changes and no signal
            // is sent.
            if (s.data.size() != data.size())
                return false;
            s.data = data;
            emit sectionWritten(s.name);
            return true;
        }
    }
    return false;
}

bool TReceiverSim::replaceSection(const QString &name, const QByteArray &data)
{
    for (TReceivedSection &s : m_sections) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) {
            // Unlike writeSection, this takes any length and emits no sectionWritten.
            s.data = data;
            return true;
        }
    }
    return false;
}

QDateTime TReceiverSim::clock() const
{
    return QDateTime::currentDateTimeUtc().addSecs(m_clockOffsetSeconds);
}

void TReceiverSim::setClock(quint32 secondsSince1970)
{
    // Only the offset from the host clock is stored: setting 1600 when the host reads 1000 gives
    // an offset of 600, and clock then returns host time plus 600 seconds.
    m_clockOffsetSeconds = qint64(secondsSince1970) - QDateTime::currentSecsSinceEpoch();
}

quint32 TReceiverSim::hundredthsSincePowerUp() const
{
    // Milliseconds are divided by 10, so 12345 ms gives 1234.
    return quint32(m_powerUp.elapsed() / 10);
}

void TReceiverSim::dropConnections()
{
    // Works on a copy, because close can lead through finished to sessionGone removing entries
    // from m_sessions.
    const QList<TReceiverSession *> sessions = m_sessions;
    for (TReceiverSession *session : sessions)
        session->close();
}

void TReceiverSim::powerCycle()
{
    m_powerUp.restart();
}

void TReceiverSim::formatStorage()
{
    m_storageFree = 1073741824u - 4194304u;
}

void TReceiverSim::onStatusConnection()
{
    while (QTcpSocket *socket = m_statusServer->nextPendingConnection()) {
        // The timer is a child of the socket and goes with it; it aborts the socket
        // StatusPortIdleMs after acceptance and is never stopped.
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, &QTcpSocket::abort);
        idle->start(StatusPortIdleMs);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // The console sends "Status" and reads the first bytes that come back; the link stays
            // open until the console closes it.
            const QByteArray request = socket->property("request").toByteArray() + socket->readAll();
            // Bytes are gathered in a socket property, so a request split across reads still
            // matches.
            socket->setProperty("request", request);
            // The "answered" property limits each socket to one answer; under rfStatusSilent
            // nothing is written.
            if (request.contains(StatusPortRequest) && !socket->property("answered").toBool()
                && m_config.fault != rfStatusSilent) {
                socket->setProperty("answered", true);
                socket->write(encodeStatusPortAnswer({ m_config.mode, reportedSerial() }));
                emit logLine(QStringLiteral("%1 [%2]: status probe answered (mode %3)")
                                 .arg(m_config.name, m_config.serial)
                                 .arg(m_config.mode));
            }
        });
    }
}

void TReceiverSim::onDataConnection()
{
    while (QTcpSocket *socket = m_dataServer->nextPendingConnection()) {
        auto *session = new TReceiverSession(*this, socket);
        m_sessions.append(session);
        connect(session, &TReceiverSession::finished, this, &TReceiverSim::sessionGone);
    }
}

void TReceiverSim::sessionGone(TReceiverSession *session)
{
    // A session already removed is ignored, so a repeated finished signal neither logs nor deletes
    // it twice.
    if (!m_sessions.removeOne(session))
        return;
    emit logLine(QStringLiteral("%1 [%2]: console disconnected").arg(m_config.name, m_config.serial));
    // Uses deleteLater because the session itself sent the signal and may still be running.
    session->deleteLater();
}
