#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

// Why not Qt signals here: the connection, the automaton and the scanner are not QObjects (they
// are driven from worker threads and owned by whoever opened the link), and their subscribers
// subscribe and unsubscribe with one and the same call, in order, as the device session does when
// it is handed another connection. Elsewhere, call back with signals.
//
// A callback bound to the object it belongs to, as subscribers hand it to a connection, a device
// session or an automaton. Two handlers are the same subscription when they name the same method
// of the same object. A handler bound to a QObject is skipped once that object is gone, so a
// subscriber that forgot to unsubscribe is never called after its destruction.
template <typename... Args> class THandler
{
public:
    THandler() = default;

    template <typename C, typename B>
    requires std::is_base_of_v<B, C> THandler(C *object, void (B::*method)(Args...))
        : m_object(object)
        , m_type(typeid(B))
        , m_call([object, method](Args... args) { (object->*method)(std::forward<Args>(args)...); })
    {
        static_assert(sizeof(method) <= sizeof(m_code), "member function pointer too large");
        std::memcpy(m_code.data(), &method, sizeof(method));
        if constexpr (std::is_base_of_v<QObject, C>) {
            m_guard = object;
            m_guarded = true;
        }
    }

    // Any callable, identified by a key of the caller's choice (typically the subscribing object).
    THandler(const void *key, std::function<void(Args...)> call)
        : m_object(key)
        , m_call(std::move(call))
    { }

    explicit operator bool() const { return bool(m_call) && (!m_guarded || m_guard); }

    bool sameAs(const THandler &other) const
    {
        return m_object == other.m_object && m_type == other.m_type && m_code == other.m_code;
    }

    void operator()(Args... args) const
    {
        if (*this)
            m_call(std::forward<Args>(args)...);
    }

private:
    const void *m_object = nullptr;
    std::type_index m_type = typeid(void);
    std::array<unsigned char, 32> m_code {};
    std::function<void(Args...)> m_call;
    QPointer<QObject> m_guard;
    bool m_guarded = false;
};

// An ordered list of handlers in which the same call subscribes and unsubscribes: toggling a listed
// handler empties its entry (the entry keeps its place, so a dispatch in progress is not
// disturbed), toggling an unlisted one appends it. Dispatch calls the live entries in order.
template <typename... Args> class TToggleList
{
public:
    using Handler = THandler<Args...>;

    // Returns true when the handler is now subscribed.
    bool toggle(const Handler &handler)
    {
        for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
            if (m_entries[i].has_value() && m_entries[i]->sameAs(handler)) {
                m_entries[i].reset();
                return false;
            }
        }
        m_entries.append(handler);
        return true;
    }

    bool contains(const Handler &handler) const
    {
        for (const auto &entry : m_entries) {
            if (entry.has_value() && entry->sameAs(handler))
                return true;
        }
        return false;
    }

    // The number of live subscriptions.
    int Count() const
    {
        int n = 0;
        for (const auto &entry : m_entries)
            n += entry.has_value() && bool(*entry) ? 1 : 0;
        return n;
    }
    bool IsEmpty() const { return Count() == 0; }
    void Clear() { m_entries.clear(); }

    void dispatch(Args... args) const
    {
        // Handlers may toggle entries of this list while it is walked: index, and copy each entry.
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (!m_entries[i].has_value())
                continue;
            const Handler handler = *m_entries[i];
            handler(args...);
        }
    }

private:
    QList<std::optional<Handler>> m_entries;
};
