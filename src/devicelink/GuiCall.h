#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Runs calls from a worker thread on the thread that created this object (queued invocation) and
// waits until each has run. Stop ends every wait at once and makes sure nothing more runs, so an
// owner on that thread can stop a worker that is waiting for it without deadlocking. Create,
// stop and destroy it on the owner's thread.
class TGuiCall
{
public:
    TGuiCall();
    ~TGuiCall();
    TGuiCall(const TGuiCall &) = delete;
    TGuiCall &operator=(const TGuiCall &) = delete;

    // From a worker thread: true when the call ran, false when stopped first.
    bool Call(std::function<void()> call);
    void Stop();
    bool Stopped() const;

private:
    QObject *m_context;
    std::shared_ptr<std::atomic<bool>> m_open;
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_stopping = false;
    quint64 m_posted = 0;
    quint64 m_done = 0;
};
