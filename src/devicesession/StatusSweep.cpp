/*
 * Checks receivers' status ports in the background. The sweep timer queues every target in reload
 * order. dispatch hands the queued IDs to idle probes, or to new ones up to m_maxProbes. The poll
 * timer collects finished scanners and stops overdue ones. m_queue and m_queued together keep each
 * ID queued at most once, and each result goes into m_states. statesChanged is throttled through
 * m_changed and notify. Scanners that are no longer needed move to m_ending, where the reap timer
 * joins them a batch at a time; Stop clears the queue, the probes and the states without waiting.
 */
#include "StatusSweep.h"

#include "StatusPortScanner.h"

#include <QElapsedTimer>
#include <QHostAddress>

#include <algorithm>

namespace rm {

namespace {

qint64 steadyMs()
{
    // Started on the first call, so every value is milliseconds since then and only differences
    // between values mean anything.
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

// The scanner resolves a host name on its own thread, where a slow name server would hold up
// the end of a sweep: only addresses are probed.
bool probeable(const TSweepTarget &target)
{
    // A host name gives a null QHostAddress, so a named receiver is never probed and is recorded
    // with a default check, as an out-of-range port is.
    return target.StatusPort > 0 && target.StatusPort <= 65535 && !QHostAddress(target.Host).isNull();
}

} // namespace

TStatusSweep::TStatusSweep(QObject *parent)
    : QObject(parent)
{
    m_sweepTimer.setInterval(m_interval * 1000);
    connect(&m_sweepTimer, &QTimer::timeout, this, &TStatusSweep::beginSweep);
    connect(&m_pollTimer, &QTimer::timeout, this, &TStatusSweep::poll);
    connect(&m_reapTimer, &QTimer::timeout, this, &TStatusSweep::reap);
}

TStatusSweep::~TStatusSweep()
{
    releaseScanners();
    // Every thread was told to end: each destructor waits at most for its current step.
    m_ending.clear();
}

void TStatusSweep::setInterval(int seconds)
{
    // Beyond a day a sweep is as good as off; the bound keeps the timer's milliseconds in range.
    seconds = std::clamp(seconds, 0, 86400);
    if (seconds == m_interval)
        return;
    m_interval = seconds;
    // Stopping first makes a running timer restart with the new period; at 0 it stays stopped.
    m_sweepTimer.stop();
    if (m_interval > 0) {
        m_sweepTimer.setInterval(m_interval * 1000);
        if (m_running)
            m_sweepTimer.start();
    }
}

void TStatusSweep::setMaxProbes(int count)
{
    m_maxProbes = std::clamp(count, 1, MaxProbesLimit);
}

void TStatusSweep::setTargets(const QList<TSweepTarget> &targets)
{
    QHash<qint32, TSweepTarget> next;
    m_order.clear();
    for (const TSweepTarget &target : targets) {
        // Of duplicate IDs, the first one wins.
        if (next.contains(target.ID))
            continue;
        next.insert(target.ID, target);
        m_order.append(target.ID);
    }
    for (auto it = m_states.begin(); it != m_states.end();) {
        const auto found = next.constFind(it.key());
        // Runs before m_targets is replaced, so each new target is compared with the old one; a
        // changed address, port or serial drops its state.
        if (found == next.cend() || *found != m_targets.value(it.key())) {
            it = m_states.erase(it);
            m_changed = true;
        } else {
            ++it;
        }
    }
    QList<qint32> joined;
    for (qint32 id : std::as_const(m_order)) {
        // The new and changed IDs, which are queued at the back of the queue while running.
        if (!m_targets.contains(id) || m_targets.value(id) != next.value(id))
            joined.append(id);
    }
    m_targets = std::move(next);
    // Deleted receivers leave the queue when their turn comes (dispatch skips them).
    if (m_running) {
        for (qint32 id : std::as_const(joined))
            enqueue(id, false);
        if (!m_queue.empty())
            m_pollTimer.start(PollInterval);
    }
    notify(true);
}

void TStatusSweep::Start()
{
    if (m_running)
        return;
    m_running = true;
    if (m_interval > 0) {
        m_sweepTimer.setInterval(m_interval * 1000);
        m_sweepTimer.start();
        // The first sweep starts at once; with an interval of 0, Start only marks the sweep as
        // running, so checkNow can work.
        beginSweep();
    }
}

void TStatusSweep::Stop()
{
    m_running = false;
    m_sweeping = false;
    m_sweepTimer.stop();
    m_pollTimer.stop();
    m_queue.clear();
    m_queued.clear();
    releaseScanners();
    if (!m_states.isEmpty()) {
        m_states.clear();
        m_changed = true;
    }
    notify(true);
}

void TStatusSweep::checkNow(qint32 id)
{
    if (!m_running || !m_targets.contains(id))
        return;
    // A receiver being probed gets no second probe.
    for (const TProbe &probe : m_probes) {
        if (probe.Busy && probe.Target.ID == id)
            return;
    }
    enqueue(id, true);
    if (!m_pollTimer.isActive())
        m_pollTimer.start(PollInterval);
    dispatch();
}

bool TStatusSweep::Busy() const
{
    return !m_queue.empty() || probesRunning() > 0;
}

int TStatusSweep::probesRunning() const
{
    return int(std::count_if(m_probes.begin(), m_probes.end(), [](const TProbe &p) { return p.Busy; }));
}

void TStatusSweep::beginSweep()
{
    if (!m_running)
        return;
    // A sweep still going when the next is due goes on; the receivers it has not reached yet
    // stay queued once.
    m_sweeping = true;
    for (qint32 id : std::as_const(m_order))
        enqueue(id, false);
    if (!m_pollTimer.isActive())
        m_pollTimer.start(PollInterval);
    dispatch();
}

void TStatusSweep::enqueue(qint32 id, bool front)
{
    if (m_queued.contains(id)) {
        if (!front)
            return;
        // m_queued says the ID is in the queue, so find always hits; the ID is removed there and
        // pushed again at the front.
        m_queue.erase(std::find(m_queue.begin(), m_queue.end(), id));
    }
    m_queued.insert(id);
    if (front)
        m_queue.push_front(id);
    else
        m_queue.push_back(id);
}

void TStatusSweep::poll()
{
    for (TProbe &probe : m_probes) {
        if (!probe.Busy)
            continue;
        // An idle scanner has finished. An overdue one is stopped only once; it stays Busy until
        // it reaches idle and is then collected like any other.
        if (probe.Scanner->State() == spsIdle) {
            collect(probe);
        } else if (!probe.Stopped && steadyMs() - probe.Started > ProbeTimeout) {
            probe.Scanner->Stop();
            probe.Stopped = true;
        }
    }
    // Dispatching after collecting lets the probes that were just freed take the next IDs in the
    // same tick.
    dispatch();
    if (Busy()) {
        notify(false);
        return;
    }
    m_pollTimer.stop();
    // Between sweeps no thread is kept waiting.
    releaseScanners();
    notify(true);
    // A check started only by checkNow, with no sweep under way, does not count as a sweep.
    if (m_sweeping) {
        m_sweeping = false;
        ++m_sweepsFinished;
        emit sweepFinished();
    }
}

void TStatusSweep::collect(TProbe &probe)
{
    // The probe is freed before the target test, so a stale answer still frees it for reuse.
    probe.Busy = false;
    TTCPNode node;
    const bool probed = probe.Scanner->GetTarget(0, node);
    // A receiver deleted or changed by a reload meanwhile: the answer is not its own.
    if (m_targets.value(probe.Target.ID) != probe.Target)
        return;
    record(probe.Target, checkStatusProbe(probed ? &node : nullptr, probe.Target.Serial));
}

void TStatusSweep::dispatch()
{
    int started = 0;
    while (!m_queue.empty()) {
        auto free = std::find_if(m_probes.begin(), m_probes.end(), [](const TProbe &p) { return !p.Busy; });
        // The loop stops when no probe is idle and either the pool is full or this call has
        // created ThreadBatch probes. Example: with maxProbes 64, no probes and 100 IDs queued,
        // one call creates 8 probes and each later poll adds up to 8 more.
        if (free == m_probes.end() && (int(m_probes.size()) >= m_maxProbes || started >= ThreadBatch))
            return;
        const qint32 id = m_queue.front();
        m_queue.pop_front();
        m_queued.remove(id);
        const auto target = m_targets.constFind(id);
        // A target deleted since it was queued is dropped here.
        if (target == m_targets.cend())
            continue;
        if (!probeable(*target)) {
            record(*target, TStatusCheck());
            continue;
        }
        if (free == m_probes.end()) {
            // The new probe is the last element, so free is taken again from end().
            m_probes.emplace_back();
            free = m_probes.end() - 1;
            ++started;
        }
        // A launch that fails leaves the probe not Busy for the next ID.
        if (!launch(*free, *target))
            record(*target, TStatusCheck());
    }
}

bool TStatusSweep::launch(TProbe &probe, const TSweepTarget &target)
{
    // A scanner is created only when first needed and is kept between probes until
    // releaseScanners.
    if (!probe.Scanner) {
        probe.Scanner = std::make_unique<TStatusPortScanner>();
        probe.Scanner->StepInterval = StepInterval;
        probe.Scanner->WaitTimeout = WaitTimeout;
    }
    if (!probe.Scanner->ClearTargets()
        || !probe.Scanner->AddTextTarget(0, target.Host, target.StatusPort, QLatin1String(StatusPortRequest)))
        return false;
    probe.Target = target;
    probe.Busy = true;
    probe.Stopped = false;
    probe.Started = steadyMs();
    probe.Scanner->Start();
    return true;
}

void TStatusSweep::record(const TSweepTarget &target, const TStatusCheck &check)
{
    // operator[] creates a state for a receiver that has none yet.
    TReceiverState &state = m_states[target.ID];
    const QDateTime now = QDateTime::currentDateTime();
    state.Result = check.Result;
    state.Checked = now;
    switch (check.Kind) {
    case TStatusCheck::scNoAnswer:
    case TStatusCheck::scUnreadable:
        // A receiver found unreachable keeps the Mode and LastAnswer of its last answer.
        state.Kind = TReceiverState::rsUnreachable;
        break;
    case TStatusCheck::scSerialMismatch:
        state.Kind = TReceiverState::rsSerialMismatch;
        state.Mode = check.Answer->mode;
        state.LastAnswer = now;
        break;
    case TStatusCheck::scBusy:
    case TStatusCheck::scReady:
        state.Kind = TReceiverState::rsMode;
        state.Mode = check.Answer->mode;
        state.LastAnswer = now;
        break;
    }
    m_changed = true;
}

void TStatusSweep::notify(bool now)
{
    if (!m_changed)
        return;
    // Example: with NotifyInterval 250, changes 100 ms and 200 ms after the last signal wait; one
    // at 260 ms emits a single signal for all of them.
    if (!now && steadyMs() - m_lastNotify < NotifyInterval)
        return;
    m_changed = false;
    m_lastNotify = steadyMs();
    emit statesChanged();
}

void TStatusSweep::releaseScanners()
{
    // Each scanner's thread wakes at once and ends after its current step.
    for (TProbe &probe : m_probes) {
        if (probe.Scanner) {
            probe.Scanner->Terminate();
            // Moving a scanner to m_ending keeps its destructor (the join) out of this call.
            m_ending.push_back(std::move(probe.Scanner));
        }
    }
    m_probes.clear();
    if (!m_ending.empty() && !m_reapTimer.isActive())
        m_reapTimer.start(PollInterval);
}

void TStatusSweep::reap()
{
    int joined = 0;
    // Joins at most ThreadBatch scanners per tick; unfinished ones wait for the next tick.
    for (auto it = m_ending.begin(); it != m_ending.end() && joined < ThreadBatch;) {
        if ((*it)->finished()) {
            it = m_ending.erase(it);
            ++joined;
        } else {
            ++it;
        }
    }
    if (m_ending.empty())
        m_reapTimer.stop();
}

} // namespace rm
