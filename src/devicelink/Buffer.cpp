/*
 * Carries packets and connection statuses to the owning TConn through a queue served by one worker
 * thread. postPacket and postStatus append under m_mutex and wake the worker; run takes one
 * message at a time and hands it to m_gui.Call, which calls the owner's dispatchPacket or
 * dispatchStatuses. requestFlush drops the queued packets but keeps their statuses, and Stop
 * clears the queue, stops m_gui and joins the worker.
 */
#include "Buffer.h"

#include "Conn.h"

TBuffer::TBuffer(TConn &owner)
    : m_owner(owner)
{
    m_thread = std::thread([this] { run(); });
}

TBuffer::~TBuffer()
{
    Stop();
}

bool TBuffer::postPacket(QByteArray bytes, double arrivalTime, quint32 pid)
{
    TMessage message;
    message.isPacket = true;
    message.bytes = std::move(bytes);
    message.arrivalTime = arrivalTime;
    message.pid = pid;
    const qint64 size = message.bytes.size();
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return false;
        // The limits apply only while something is queued, so an empty queue takes even an
        // oversized packet. With MaxQueuedBytes at 1000 and 600 bytes queued, a 500-byte packet is
        // refused and false is returned.
        if (m_queuedPackets > 0
            && (m_queuedBytes + size > m_owner.MaxQueuedBytes
                || m_queuedPackets + 1 > m_owner.MaxQueuedPackets))
            return false;
        m_queue.push_back(std::move(message));
        m_queuedBytes += size;
        ++m_queuedPackets;
    }
    m_condition.notify_all();
    return true;
}

void TBuffer::postStatus(TConnStatus status)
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

void TBuffer::requestFlush()
{
    {
        std::lock_guard lock(m_mutex);
        m_flushRequested = true;
    }
    // The strobe only wakes the worker; run and flush never deliver it.
    postStatus(stStrobe);
}

void TBuffer::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
        m_queuedBytes = 0;
        m_queuedPackets = 0;
    }
    m_condition.notify_all();
    m_gui.Stop();
    if (m_thread.joinable())
        m_thread.join();
}

void TBuffer::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // A flush request comes before any message still queued.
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
        if (message.isPacket) {
            // The counters drop when a packet leaves the queue, not when it is delivered, so the
            // limits count only what is waiting.
            m_queuedBytes -= message.bytes.size();
            --m_queuedPackets;
        }
        // The lock is released during delivery so that posts can go on while a message is handled.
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
    // Statuses are kept in queue order and delivered in one call; the packets are discarded.
    for (const TMessage &message : m_queue) {
        if (!message.isPacket && message.status != stStrobe)
            statuses.push_back(message.status);
    }
    m_queue.clear();
    m_queuedBytes = 0;
    m_queuedPackets = 0;
    lock.unlock();
    if (!statuses.empty())
        deliverStatuses(std::move(statuses));
    lock.lock();
}

void TBuffer::deliverPacket(TMessage message)
{
    m_gui.Call([this, message = std::move(message)] {
        m_owner.dispatchPacket(message.bytes, message.arrivalTime, message.pid);
    });
}

void TBuffer::deliverStatuses(std::vector<TConnStatus> statuses)
{
    m_gui.Call([this, statuses = std::move(statuses)] { m_owner.dispatchStatuses(statuses); });
}
