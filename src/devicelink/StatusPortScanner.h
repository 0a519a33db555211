#pragma once

#include "ConnStatus.h"
#include "GuiCall.h"
#include "Handlers.h"
#include "Wakeup.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

class TSysSocket;

// One probe target and its outcome.
struct TTCPNode
{
    qint32 Tag = 0; // the caller's identifier
    QString Host;
    qint32 Port = 0;
    double Time = 0; // start of the current wait (connect or answer), day-count date-time
    TConnStatus Result = stUnknown;
    QByteArray Request; // sent after connecting
    QByteArray Answer; // the first bytes of the answer; empty until one arrives
};

enum TScannerState : quint8 {
    spsIdle = 0,
    spsDiscoveryStart = 1,
    spsConnect = 2,
    spsWaitConnection = 3,
    spsConnected = 4,
    spsWaitResponse = 5,
    spsProcessNext = 6,
    spsDiscoveryEnd = 7,
};

// The display names of the scanner states, indexed by state.
extern const char *const ScannerStateNames[8];
// The name of a state; "Unknown" outside the table.
QString ScannerStateName(int state);

class TStatusPortScanner;
// Called on the owner's thread for every answer; the answer is taken only if Accept is set.
using TOnScanResult = THandler<TTCPNode *, bool &>;
using TOnScannerStateChange = THandler<TStatusPortScanner *, quint8, int>;

// Probes receivers' status ports from a thread of its own: for each target it connects, sends the
// request, takes the first bytes of the answer and records the outcome. The owner (on the thread
// that created the scanner, which must run an event loop) adds targets while the scanner is idle,
// starts it, polls State until idle again and then reads the targets. Callbacks run on the
// owner's thread.
//
// The time constants are fields so that tests and callers can shorten them.
class TStatusPortScanner
{
public:
    TStatusPortScanner();
    ~TStatusPortScanner();
    TStatusPortScanner(const TStatusPortScanner &) = delete;
    TStatusPortScanner &operator=(const TStatusPortScanner &) = delete;

    std::atomic<int> StepInterval { 100 }; // ms per pass
    std::atomic<int> WaitTimeout { 5000 }; // ms for the connection and for the answer

    // Only while idle; refused (false) when a target with the same tag, or with the same host
    // and port, is listed already.
    bool AddTarget(qint32 tag, const QString &host, qint32 port, const QByteArray &request);
    // The text's single-byte characters in the configured code page as the request.
    bool AddTextTarget(qint32 tag, const QString &host, qint32 port, const QString &request);
    // Only while idle.
    bool ClearTargets();
    int targetCount() const;
    bool GetTarget(int index, TTCPNode &node) const;

    void Start();
    // Ends the discovery from any state; the scanner is idle again after the next pass.
    void Stop();
    // Asks the thread to end without waiting for it; Finished tells when it has, and the
    // destructor then has nothing to wait for (it ends the thread itself otherwise).
    void Terminate();
    bool finished() const { return m_finished; }
    quint8 State() const { return m_state; }

    void setOnResult(const TOnScanResult &handler) { m_onResult = handler; }
    void setOnStateChange(const TOnScannerStateChange &handler) { m_onStateChange = handler; }

private:
    using Clock = std::chrono::steady_clock;

    void run();
    // Tells the owner about a state it has not been told yet.
    void reportState();
    // One pass: the work of the current state, one function per state.
    void step(TSysSocket &socket);
    void startDiscovery();
    void connectStep(TSysSocket &socket);
    void waitConnection(TSysSocket &socket);
    void sendRequest(TSysSocket &socket);
    void waitResponse(TSysSocket &socket);
    qint64 waitedMs() const; // since the current wait began
    void sleepMs(int ms);
    // Moves from one state to another unless the owner changed the state meanwhile.
    void moveState(quint8 from, quint8 to);
    bool connectTarget(TSysSocket &socket);
    void finishTarget(TConnStatus result);
    void processNext();

    mutable std::mutex m_mutex; // the target list
    QList<TTCPNode> m_targets;
    std::atomic<quint8> m_state { spsIdle };
    quint8 m_reported = spsIdle;
    int m_index = 0;
    Clock::time_point m_waitStart;

    TOnScanResult m_onResult; // owner's thread only
    TOnScannerStateChange m_onStateChange; // owner's thread only
    TGuiCall m_gui;

    std::thread m_thread;
    std::atomic<bool> m_terminated { false };
    std::atomic<bool> m_finished { false };
    TWakeup m_wakeup;
};
