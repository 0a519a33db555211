#pragma once

#include "ConnStatus.h"
#include "GuiCall.h"

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class TConn;

// The delivery thread of a connection: takes received packets and statuses from the connection
// thread through its queue and hands them, one at a time and in order, to the connection's
// subscribers on the thread that created the connection. It waits until each hand-over has run,
// so a packet that is still queued can be discarded by a flush; stopping ends that wait, so
// destruction never waits for a thread that waits for the subscribers' thread. The packets
// waiting are bounded (the owner's MaxQueuedBytes and MaxQueuedPackets): a peer that sends
// faster than the subscribers take its bytes cannot grow the queue without end.
class TBuffer
{
public:
    explicit TBuffer(TConn &owner);
    ~TBuffer();
    TBuffer(const TBuffer &) = delete;
    TBuffer &operator=(const TBuffer &) = delete;

    // False, and nothing queued, when the packet would take the queue past its bounds (a packet
    // is always taken by an empty queue) or the thread is stopping.
    bool postPacket(QByteArray bytes, double arrivalTime, quint32 pid);
    void postStatus(TConnStatus status);
    // Discards every queued packet; queued statuses are still delivered.
    void requestFlush();
    // Ends the thread without delivering anything more; nothing is called after it returns.
    void Stop();

private:
    struct TMessage
    {
        bool isPacket = false;
        TConnStatus status = stUnknown;
        QByteArray bytes;
        double arrivalTime = 0;
        quint32 pid = 0;
    };

    void run();
    void flush(std::unique_lock<std::mutex> &lock);
    void deliverPacket(TMessage message);
    void deliverStatuses(std::vector<TConnStatus> statuses);

    TConn &m_owner;
    TGuiCall m_gui;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::deque<TMessage> m_queue;
    qint64 m_queuedBytes = 0; // of the packets in m_queue
    qint64 m_queuedPackets = 0;
    bool m_flushRequested = false;
    bool m_stopping = false;
    std::thread m_thread;
};
