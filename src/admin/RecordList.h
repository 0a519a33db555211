#pragma once

#include <QObject>
#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// Maps a record ID to the position of the first record holding it. A fetch brings up to millions
// of records and every one is checked against the IDs already read, so the lookup has to be O(1);
// open addressing over plain (key, position) pairs keeps it at 8 bytes a slot.
class TIdIndex
{
public:
    void clear();
    void reserve(qsizetype count);
    // The position stored for the key, or -1.
    qsizetype find(qint32 key) const;
    // Stores the position unless the key is already there (the first record wins); false then.
    bool insertFirst(qint32 key, qsizetype position);
    qsizetype size() const { return m_count; }

private:
    struct Slot
    {
        qint32 key;
        quint32 position; // Empty marks a free slot
    };
    static constexpr quint32 Empty = 0xFFFFFFFFu;

    void grow(qsizetype capacity);
    qsizetype slotOf(qint32 key) const;

    std::vector<Slot> m_slots;
    qsizetype m_count = 0;
    int m_bits = 0;
};

// An ordered list that owns its records and finds them by ID: the common part of the containers.
// A record's ID must not change while it is in a list.
//
// The server sends its records in ID order, so while the IDs only grow the ID array is itself
// sorted: a new ID is checked against the last one and lookups are binary searches, with no index
// to build or keep in the cache. The first ID out of order switches the list to the hash index
// (small lists, such as a group's members, are then searched in order).
template <class T, bool NegativeIdsCompared = true> class TRecordList
{
public:
    TRecordList() = default;
    TRecordList(const TRecordList &) = delete;
    TRecordList &operator=(const TRecordList &) = delete;
    virtual ~TRecordList() = default;

    int Count() const { return static_cast<int>(m_items.size()); }
    T *Items(int index) const
    {
        return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)].get() : nullptr;
    }

    // The position of the first record with that ID, or -1.
    qsizetype indexOfID(qint32 id) const { return positionOf(id); }

    // The first record with that ID, or none.
    T *FindByID(qint32 id) const
    {
        const qsizetype position = positionOf(id);
        return position < 0 ? nullptr : m_items[static_cast<size_t>(position)].get();
    }

    // Takes the record unless its ID is already present; otherwise the record stays with the
    // caller and the answer is false.
    bool Add(std::unique_ptr<T> &record)
    {
        if (!record)
            return false;
        const qint32 id = record->ID;
        if (!staysSorted(id)) {
            if (m_mode == Indexed) {
                // One probe both checks and claims the ID.
                if (comparable(id) && !m_index.insertFirst(id, static_cast<qsizetype>(m_items.size())))
                    return false;
            } else if (positionOf(id) >= 0) {
                return false;
            }
        }
        push(std::move(record));
        return true;
    }

    // Takes the record without any check.
    void append(std::unique_ptr<T> record)
    {
        if (!record)
            return;
        const qint32 id = record->ID;
        if (!staysSorted(id) && m_mode == Indexed && comparable(id))
            m_index.insertFirst(id, static_cast<qsizetype>(m_items.size()));
        push(std::move(record));
    }

    void Clear()
    {
        m_items.clear();
        m_items.shrink_to_fit();
        m_ids.clear();
        m_ids.shrink_to_fit();
        m_index.clear();
        m_mode = Sorted;
        changed();
    }

    // Trades records with the other list in one step (a fresh load replacing the one shown).
    void swapItems(TRecordList &other)
    {
        m_items.swap(other.m_items);
        m_ids.swap(other.m_ids);
        std::swap(m_index, other.m_index);
        std::swap(m_mode, other.m_mode);
        other.changed();
        changed();
    }
    // Makes room for that many records in advance.
    void reserve(qsizetype count)
    {
        m_items.reserve(static_cast<size_t>(count));
        m_ids.reserve(static_cast<size_t>(count));
    }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

protected:
    static bool comparable(qint32 id) { return NegativeIdsCompared || id >= 0; }
    virtual void changed() { }

    // Takes the record at that position out of the list, keeping the order of the others.
    void removeAt(qsizetype position)
    {
        m_items.erase(m_items.begin() + position);
        m_ids.erase(m_ids.begin() + position);
        if (m_mode == Indexed)
            rebuildIndex();
    }

private:
    enum TMode { Sorted, Linear, Indexed };
    static constexpr size_t LinearLimit = 16;

    // True when the ID keeps the list in ascending ID order (and so cannot be present yet);
    // otherwise the list leaves that order for good.
    bool staysSorted(qint32 id)
    {
        if (m_mode != Sorted)
            return false;
        if (comparable(id) && (m_ids.empty() || id > m_ids.back()))
            return true;
        if (m_ids.size() > LinearLimit)
            rebuildIndex();
        else
            m_mode = Linear;
        return false;
    }

    qsizetype positionOf(qint32 id) const
    {
        if (!comparable(id))
            return -1;
        switch (m_mode) {
        case Sorted:
            return sortedPositionOf(id);
        case Indexed:
            return m_index.find(id);
        case Linear:
            break;
        }
        // The IDs sit in an array of their own so that this search touches no record.
        for (size_t i = 0; i < m_ids.size(); ++i) {
            if (m_ids[i] == id)
                return static_cast<qsizetype>(i);
        }
        return -1;
    }

    // The server hands out IDs one after another, so while few records were deleted an ID sits
    // where its distance from the first ID says; otherwise a binary search whose steps compile to
    // conditional moves, as the IDs looked up (a membership's group, say) follow no pattern that
    // branch prediction could learn.
    qsizetype sortedPositionOf(qint32 id) const
    {
        const size_t size = m_ids.size();
        if (size == 0)
            return -1;
        const qint32 *ids = m_ids.data();
        const qint64 guess = qint64(id) - ids[0];
        if (guess >= 0 && guess < qint64(size) && ids[guess] == id)
            return static_cast<qsizetype>(guess);
        const qint32 *base = ids;
        for (size_t n = size; n > 1;) {
            const size_t half = n / 2;
            base = base[half] < id ? base + half : base;
            n -= half;
        }
        if (*base < id)
            ++base;
        return base != ids + size && *base == id ? base - ids : -1;
    }

    void push(std::unique_ptr<T> record)
    {
        m_ids.push_back(record->ID);
        m_items.push_back(std::move(record));
        if (m_mode == Linear && m_items.size() > LinearLimit)
            rebuildIndex();
        changed();
    }

    void rebuildIndex()
    {
        m_index.clear();
        m_index.reserve(static_cast<qsizetype>(m_ids.size()));
        for (size_t i = 0; i < m_ids.size(); ++i) {
            if (comparable(m_ids[i]))
                m_index.insertFirst(m_ids[i], static_cast<qsizetype>(i));
        }
        m_mode = Indexed;
    }

    std::vector<std::unique_ptr<T>> m_items;
    std::vector<qint32> m_ids; // the records' IDs as they were added, in list order
    TIdIndex m_index;
    TMode m_mode = Sorted;
};

// The change report of a notifying list, for any number of listeners.
class TListSignals : public QObject
{
    Q_OBJECT
signals:
    void changed();
};

// A list that reports every Append and Clear through its signals object, to any number of
// listeners. During a bulk load the owner can hold the reports back (beginUpdate/endUpdate) and
// get one at the end instead of one per record. A class template cannot declare signals, so they
// live in a small object of their own.
template <class T> class TNotifyingRecordList : public TRecordList<T>
{
public:
    TListSignals *Signals() { return &m_signals; }

    void beginUpdate() { ++m_updateDepth; }
    void endUpdate()
    {
        if (m_updateDepth > 0 && --m_updateDepth == 0 && m_pending) {
            m_pending = false;
            report();
        }
    }

protected:
    void changed() override
    {
        if (m_updateDepth > 0) {
            m_pending = true;
            return;
        }
        report();
    }

private:
    void report() { emit m_signals.changed(); }

    TListSignals m_signals;
    int m_updateDepth = 0;
    bool m_pending = false;
};
