/*
 * A delivery thread takes the packets and statuses the connection thread queues and hands each, in
 * queue order, to the owner's dispatch methods by queued invocation on m_context, which lives on
 * the thread that built the buffer. It waits until each hand-over has run before taking the next.
 * A flush empties the queue but still delivers its statuses as one batch. Stop clears the queue,
 * joins the thread and only then clears m_open, so hand-overs still waiting in the event queue
 * return without calling the owner.
 */
#include "ConnBuffer.h"

#include "Conn.h"

#include <QMetaObject>
#include <QObject>

TBuffer::TBuffer(TConn &owner)
    : m_owner(owner)
    , m_context(new QObject)
    , m_open(std::make_shared<std::atomic<bool>>(true))
{
    m_thread = std::thread([this] { run(); });
}

TBuffer::~TBuffer()
{
    Stop();
    // Deleting the context also removes hand-overs still waiting in the event queue.
    delete m_context;
}

void TBuffer::PostPacket(QByteArray bytes, double arrivalTime, quint32 pid)
{
    TMessage message;
    message.isPacket = true;
    message.bytes = std::move(bytes);
    message.arrivalTime = arrivalTime;
    message.pid = pid;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_queue.push_back(std::move(message));
    }
    m_condition.notify_all();
}

void TBuffer::PostStatus(TConnStatus status)
{
    TMessage message;
    message.status = TConnStatus(status & 0x7F);
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_queue.push_back(std::move(message));
    }
    m_condition.notify_all();
}

void TBuffer::RequestFlush()
{
    {
        std::lock_guard lock(m_mutex);
        m_flushRequested = true;
    }
    // The strobe only wakes the thread; run and flush both skip it.
    PostStatus(stStrobe);
}

void TBuffer::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_condition.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // Cleared after the join: a hand-over that runs later sees false and returns at once.
    m_open->store(false);
}

void TBuffer::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_flushRequested) {
            flush(lock);
            continue;
        }
        if (m_queue.empty()) {
            m_condition.wait(lock, [this] { return m_stopping || m_flushRequested || !m_queue.empty(); });
            continue;
        }
        TMessage message = std::move(m_queue.front());
        m_queue.pop_front();
        // Unlocked while delivering: handOver takes m_mutex itself, and posts from the connection
        // thread must not wait for the subscribers' thread.
        lock.unlock();
        if (message.isPacket)
            deliverPacket(std::move(message));
        else if (message.status != stStrobe)
            deliverStatuses({ message.status });
        lock.lock();
    }
}

void TBuffer::flush(std::unique_lock<std::mutex> &lock)
{
    m_flushRequested = false;
    std::vector<TConnStatus> statuses;
    for (const TMessage &message : m_queue) {
        if (!message.isPacket && message.status != stStrobe)
            statuses.push_back(message.status);
    }
    m_queue.clear();
    lock.unlock();
    if (!statuses.empty())
        deliverStatuses(std::move(statuses));
    lock.lock();
}

template <typename F> void TBuffer::handOver(F &&call)
{
    quint64 ticket;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        // Tickets rise by one per hand-over and run in order, so the third hand-over waits until
        // its call stores 3 in m_delivered.
        ticket = ++m_posted;
    }
    QMetaObject::invokeMethod(
        m_context,
        [this, open = m_open, ticket, call = std::forward<F>(call)]() mutable {
            if (!open->load())
                return;
            call();
            {
                std::lock_guard lock(m_mutex);
                m_delivered = ticket;
            }
            m_condition.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(m_mutex);
    // Stopping ends the wait too, so Stop's join never waits for the subscribers' thread.
    m_condition.wait(lock, [this, ticket] { return m_stopping || m_delivered >= ticket; });
}

void TBuffer::deliverPacket(TMessage message)
{
    handOver([this, message = std::move(message)] {
        m_owner.dispatchPacket(message.bytes, message.arrivalTime, message.pid);
    });
}

void TBuffer::deliverStatuses(std::vector<TConnStatus> statuses)
{
    handOver([this, statuses = std::move(statuses)] { m_owner.dispatchStatuses(statuses); });
}
