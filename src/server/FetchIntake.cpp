#include "FetchIntake.h"

TFetchIntake::TFetchIntake(QByteArrayView key, qsizetype maxStream, std::function<void()> notify)
    : m_key(key.toByteArray())
    , m_maxStream(maxStream)
    , m_notify(std::move(notify))
{
    m_thread = std::thread([this] { run(); });
}

TFetchIntake::~TFetchIntake()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_wake.notify_all();
    m_thread.join();
    // The containers decoded for nothing go with the intake; freeing a million records takes a
    // while, but only an abandoned answer gets here with them.
}

void TFetchIntake::push(const QByteArray &piece)
{
    if (piece.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(piece);
        m_queued += piece.size();
        if (m_queued >= MaxQueued)
            m_full = true;
    }
    m_wake.notify_one();
}

void TFetchIntake::End()
{
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_wake.notify_one();
}

bool TFetchIntake::hasRoom() const
{
    std::lock_guard lock(m_mutex);
    return m_queued < MaxQueued;
}

bool TFetchIntake::Done() const
{
    std::lock_guard lock(m_mutex);
    return m_done;
}

TFetchIntake::TOutcome TFetchIntake::take()
{
    std::lock_guard lock(m_mutex);
    return std::move(m_outcome);
}

void TFetchIntake::run()
{
    auto data = std::make_unique<TAdminData>();
    TFetchAnswerDecoder decoder(m_key, *data, m_maxStream);
    bool damaged = false;
    while (true) {
        QByteArray piece;
        bool tellRoom = false;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_cancelled || m_ended || !m_queue.empty(); });
            if (m_cancelled)
                return;
            if (m_queue.empty())
                break; // ended
            piece = std::move(m_queue.front());
            m_queue.pop_front();
            m_queued -= piece.size();
            if (m_full && m_queued < MaxQueued / 2) {
                m_full = false;
                tellRoom = true;
            }
        }
        if (tellRoom)
            m_notify();
        // After a fault the rest only needs to be taken off the queue.
        if (!damaged)
            damaged = !decoder.Feed(piece);
    }
    TOutcome outcome;
    outcome.Ok = decoder.finish(&outcome.Result, &outcome.Error);
    if (outcome.Ok)
        outcome.Data = std::move(data);
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled)
            return;
        m_outcome = std::move(outcome);
        m_done = true;
    }
    m_notify();
}
