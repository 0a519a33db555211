// Test support for the settings session against simulated receivers on loopback: quick timing,
// the device description of a simulated receiver, and a recorder of what the session announces.
#pragma once

#include "HeldPort.h"
#include "ReceiverSim.h"
#include "ReceiverSimOptions.h"
#include "SettingsSession.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <memory>

namespace sessiontest {

// A receiver that reports its status ten times a second, so that the firmware gates (applied on
// the first status after the version) come quickly.
inline TReceiverConfig receiver(const QString &firmware = QStringLiteral("04.06.00"))
{
    TReceiverConfig config;
    config.firmware = firmware;
    config.statusIntervalMs = 100;
    return config;
}

inline std::unique_ptr<TDeviceParams> paramsOf(const TReceiverSim &sim)
{
    auto params = std::make_unique<TDeviceParams>();
    params->Name = sim.config().name;
    params->Serial = sim.config().serial;
    params->Password = sim.config().password;
    params->Address = QStringLiteral("127.0.0.1");
    params->DataPort = sim.dataPort();
    params->StatusPort = sim.statusPort();
    params->FTPUser = sim.config().ftpUser;
    params->FTPPassword = sim.config().ftpPassword;
    return params;
}

// Time constants short enough for tests; the order of events stays that of the defaults.
inline void makeFast(rm::TSettingsSession &session)
{
    session.TickInterval = 20;
    session.RequestInterval = 300;
    session.RequestPause = 50;
    session.KeepAliveInterval = 100;
    session.StatusProbeTimeout = 5000;
    session.Scanner()->StepInterval = 10;
    session.Scanner()->WaitTimeout = 500;
    TConn *conn = session.Connection();
    conn->ConnectInterval = 40;
    conn->DisconnectedPollInterval = 40;
    conn->IdlePollInterval = 5;
    conn->FinalReadPause = 5;
}

// What a session announced, in order.
class Recorder : public QObject
{
public:
    struct Status
    {
        QString text;
        rm::TRgb background;
        rm::TRgb textColour;
    };
    struct Sent
    {
        quint8 code;
        qint64 at; // ms since the recorder was made
        quint64 turn; // event loop passes before it was sent
    };

    explicit Recorder(rm::TSettingsSession &session)
        : m_session(session)
    {
        m_clock.start();
        // Counts the passes of the event loop, to tell whether anything ran between two sends.
        m_turns.setInterval(0);
        connect(&m_turns, &QTimer::timeout, this, [this] { ++m_turn; });
        m_turns.start();
        connect(&session, &rm::TSettingsSession::statusChanged, this, [this] {
            const rm::TStatusState &s = m_session.Status();
            if (statuses.isEmpty() || statuses.last().text != s.Text)
                statuses.append({ s.Text, s.Background, s.TextColour });
        });
        connect(&session, &rm::TSettingsSession::debugLine, this,
            [this](const QString &line) { debug.append(line); });
        connect(
            &session, &rm::TSettingsSession::stateChanged, this, [this](int state) { states.append(state); });
        session.Connection()->ToggleSentHandler(TOnDataEvent(this, &Recorder::onSent));
    }

    QStringList texts() const
    {
        QStringList out;
        for (const Status &s : statuses)
            out.append(s.text);
        return out;
    }
    QList<quint8> sentCodes() const
    {
        QList<quint8> out;
        for (const Sent &s : sent)
            out.append(s.code);
        return out;
    }
    // Whether the texts appear in this order (not necessarily next to each other).
    bool inOrder(const QStringList &wanted) const
    {
        qsizetype at = 0;
        const QStringList all = texts();
        for (const QString &text : wanted) {
            at = all.indexOf(text, at);
            if (at < 0)
                return false;
            ++at;
        }
        return true;
    }

    QList<Status> statuses;
    QStringList debug;
    QList<int> states;
    QList<Sent> sent;

private:
    void onSent(TConn *, const QByteArray &bytes, qint32 size, double, quint32)
    {
        // A framed message: the length byte, then the code.
        if (size >= 2)
            sent.append({ quint8(bytes[1]), m_clock.elapsed(), m_turn });
    }

    rm::TSettingsSession &m_session;
    QElapsedTimer m_clock;
    QTimer m_turns;
    quint64 m_turn = 0;
};

// Received messages as the device session hands them on.
inline TChangeArray frames(std::initializer_list<QByteArray> payloads)
{
    TChangeArray out;
    for (const QByteArray &payload : payloads) {
        TChange change;
        change.Data = payload;
        out.append(change);
    }
    return out;
}

// Counts the data connections a simulated receiver accepts.
class ConnectionCounter : public QObject
{
public:
    explicit ConnectionCounter(TReceiverSim &sim)
    {
        connect(&sim, &TReceiverSim::logLine, this, [this](const QString &line) {
            if (line.contains(QStringLiteral("console connected from")))
                ++count;
        });
    }
    int count = 0;
};

} // namespace sessiontest
