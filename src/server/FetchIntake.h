#pragma once

#include "FetchAll.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Takes a fetch-all answer's data in on a thread of its own while it arrives: inflating,
// unscrambling and decoding into fresh containers, which the owner adopts once the answer is
// complete. The containers shown are never touched, so an answer that fails leaves them as they
// were. The pieces waiting for the thread are bounded: a caller that finds no room stops reading
// until it is told there is.
class TFetchIntake
{
public:
    // The compressed bytes that may wait for the thread.
    static constexpr qsizetype MaxQueued = 4 * 1024 * 1024;

    struct TOutcome
    {
        bool Ok = false;
        QString Error;
        std::unique_ptr<TAdminData> Data;
        TFetchResult Result;
    };

    // `notify` is called on the intake's thread whenever room frees up after the queue was full
    // and when the outcome is ready; it must only post to the owner's thread.
    TFetchIntake(QByteArrayView key, qsizetype maxStream, std::function<void()> notify);
    // Abandons the work and waits for the thread.
    ~TFetchIntake();
    TFetchIntake(const TFetchIntake &) = delete;
    TFetchIntake &operator=(const TFetchIntake &) = delete;

    // Hands over the next piece of the compressed data (shared, not copied).
    void push(const QByteArray &piece);
    // The data is complete.
    void End();
    bool hasRoom() const;
    bool Done() const;
    // The outcome, once Done.
    TOutcome take();

private:
    void run();

    const QByteArray m_key;
    const qsizetype m_maxStream;
    const std::function<void()> m_notify;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QByteArray> m_queue;
    qsizetype m_queued = 0;
    bool m_full = false; // the owner was told there was no room
    bool m_ended = false;
    bool m_cancelled = false;
    bool m_done = false;
    TOutcome m_outcome;
    std::thread m_thread;
};
