#pragma once

#include "ConnStatus.h"
#include "StatusCheck.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

class TStatusPortScanner;

namespace rm {

// A receiver the sweep checks: its record's ID, where its status port is, and the serial it is
// registered with.
struct TSweepTarget
{
    qint32 ID = 0;
    QString Host;
    qint32 StatusPort = 0;
    QString Serial;
    bool operator==(const TSweepTarget &) const = default;
};

// What the last check of a receiver found.
struct TReceiverState
{
    enum TKind {
        rsUnknown, // not checked yet
        rsMode, // answered: Mode holds its mode
        rsUnreachable, // no usable answer
        rsSerialMismatch, // another receiver answers at the address
    };
    TKind Kind = rsUnknown;
    int Mode = 0;
    TConnStatus Result = stUnknown; // the probe's outcome
    QDateTime LastAnswer; // the last time the status port answered; invalid before that
    QDateTime Checked; // the end of the last check
    bool Busy() const { return Kind == rsMode && isReceiverBusy(Mode); }
};

// Checks the status ports of all receivers in the background, a sweep every Interval seconds,
// with at most maxProbes probes at a time, each through a status port scanner of its own and
// judged by the same rules as a settings session's check. It never waits: scanners run on their
// own threads and are polled by a timer of the owner's thread. Create it on a thread that runs an
// event loop.
//
// The time constants are fields so that tests and callers can shorten them.
class TStatusSweep : public QObject
{
    Q_OBJECT
public:
    explicit TStatusSweep(QObject *parent = nullptr);
    ~TStatusSweep() override;

    static constexpr int DefaultInterval = 60; // s
    static constexpr int DefaultMaxProbes = 64;
    static constexpr int MaxProbesLimit = 256; // threads, and sockets

    int StepInterval = 20; // ms per scanner pass
    int WaitTimeout = 3000; // ms for the connection and for the answer
    // A probe whose scanner is still busy after this long is stopped and counts as unreachable
    // (a connect that cannot start is retried by the scanner without end).
    int ProbeTimeout = 10000;
    int PollInterval = 50; // ms between looks at the scanners
    // Scanner threads started, and ended ones joined, at most per look: starting or joining all
    // of them at once holds up the owner's thread for tens of milliseconds.
    int ThreadBatch = 8;
    int NotifyInterval = 250; // ms between statesChanged signals while results come in

    // Seconds between sweeps; 0 turns the sweeps off (Check Now still works).
    void setInterval(int seconds);
    int interval() const { return m_interval; }
    void setMaxProbes(int count);
    int maxProbes() const { return m_maxProbes; }

    // The receivers after a reload: new ones are checked soon, deleted ones leave with their
    // states, and one whose address, port or serial changed starts again unchecked.
    void setTargets(const QList<TSweepTarget> &targets);
    // Starts sweeping (the first sweep at once); nothing happens while stopped.
    void Start();
    // Ends every probe, empties the queue and forgets all states; never waits for the network.
    void Stop();
    bool isRunning() const { return m_running; }
    // Checks one receiver ahead of the others, also between sweeps and with sweeps off.
    void checkNow(qint32 id);

    // The state of a receiver; an unknown one when it has none.
    TReceiverState State(qint32 id) const { return m_states.value(id); }
    int targetCount() const { return int(m_targets.size()); }
    // Whether a sweep or a single check is in progress.
    bool Busy() const;
    int probesRunning() const;
    // Sweeps begun and finished since the start.
    int sweepsFinished() const { return m_sweepsFinished; }

signals:
    // States changed (batched; at most every NotifyInterval while results come in).
    void statesChanged();
    // A sweep has checked every receiver it queued.
    void sweepFinished();

private:
    struct TProbe
    {
        std::unique_ptr<TStatusPortScanner> Scanner;
        bool Busy = false;
        TSweepTarget Target;
        qint64 Started = 0; // steady-clock ms
        bool Stopped = false;
    };

    void beginSweep();
    void enqueue(qint32 id, bool front);
    void poll();
    void collect(TProbe &probe);
    void dispatch();
    bool launch(TProbe &probe, const TSweepTarget &target);
    void record(const TSweepTarget &target, const TStatusCheck &check);
    void notify(bool now);
    // Ends every scanner's thread; the ended ones are joined a batch at a time (reap).
    void releaseScanners();
    void reap();

    int m_interval = DefaultInterval;
    int m_maxProbes = DefaultMaxProbes;
    bool m_running = false;
    bool m_sweeping = false;
    int m_sweepsFinished = 0;
    QHash<qint32, TSweepTarget> m_targets;
    QList<qint32> m_order; // the targets in the order of the reload
    QHash<qint32, TReceiverState> m_states;
    std::deque<qint32> m_queue;
    QSet<qint32> m_queued;
    std::vector<TProbe> m_probes;
    std::vector<std::unique_ptr<TStatusPortScanner>> m_ending; // threads told to end
    QTimer m_sweepTimer;
    QTimer m_pollTimer;
    QTimer m_reapTimer;
    bool m_changed = false;
    qint64 m_lastNotify = 0;
};

} // namespace rm
