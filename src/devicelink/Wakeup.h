#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// A sleep of a worker thread that other threads can cut short (a new request, a stop).
class TWakeup
{
public:
    void wake()
    {
        {
            std::lock_guard lock(m_mutex);
            m_woken = true;
        }
        m_condition.notify_all();
    }

    // Sleeps up to the given time; true when woken (the wake is then used up).
    bool sleep(std::chrono::steady_clock::duration time)
    {
        std::unique_lock lock(m_mutex);
        const bool woken = m_condition.wait_for(lock, time, [this] { return m_woken; });
        m_woken = false;
        return woken;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_woken = false;
};
