#include "GuiCall.h"

#include <QMetaObject>

TGuiCall::TGuiCall()
    : m_context(new QObject)
    , m_open(std::make_shared<std::atomic<bool>>(true))
{ }

TGuiCall::~TGuiCall()
{
    Stop();
    // Deleting the context also removes calls still waiting in the event queue.
    delete m_context;
}

bool TGuiCall::Call(std::function<void()> call)
{
    std::unique_lock lock(m_mutex);
    if (m_stopping)
        return false;
    const quint64 ticket = ++m_posted;
    // Posting under the mutex, which the call takes first, makes the hand-over of its captures
    // visible to thread checkers that cannot see into Qt's own event queue lock.
    QMetaObject::invokeMethod(
        m_context,
        [this, open = m_open, ticket, call = std::move(call)] {
            {
                std::lock_guard lock(m_mutex);
                if (!open->load())
                    return;
            }
            call();
            {
                std::lock_guard lock(m_mutex);
                m_done = ticket;
            }
            m_condition.notify_all();
        },
        Qt::QueuedConnection);
    m_condition.wait(lock, [this, ticket] { return m_stopping || m_done >= ticket; });
    return m_done >= ticket;
}

void TGuiCall::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_condition.notify_all();
    m_open->store(false);
}

bool TGuiCall::Stopped() const
{
    std::lock_guard lock(m_mutex);
    return m_stopping;
}
