#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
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
// Small lists (a group's members) are searched in order; the index is built once a list grows
// past a few records, so that a group costs no index memory.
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
        if (m_indexed) {
            // One probe both checks and claims the ID.
            if (Comparable(id) && !m_index.insertFirst(id, static_cast<qsizetype>(m_items.size())))
                return false;
            push(std::move(record));
            return true;
        }
        if (positionOf(id) >= 0)
            return false;
        Append(std::move(record));
        return true;
    }

    // Takes the record without any check.
    void Append(std::unique_ptr<T> record)
    {
        if (!record)
            return;
        const qint32 id = record->ID;
        if (m_indexed && Comparable(id))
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
        m_indexed = false;
        Changed();
    }

    // Makes room for that many records in advance.
    void Reserve(qsizetype count)
    {
        m_items.reserve(static_cast<size_t>(count));
        m_ids.reserve(static_cast<size_t>(count));
        if (static_cast<size_t>(count) > LinearLimit)
            m_index.reserve(count);
    }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

protected:
    static bool Comparable(qint32 id) { return NegativeIdsCompared || id >= 0; }
    virtual void Changed() { }

    // Takes the record at that position out of the list, keeping the order of the others.
    void RemoveAt(qsizetype position)
    {
        m_items.erase(m_items.begin() + position);
        m_ids.erase(m_ids.begin() + position);
        if (m_indexed)
            rebuildIndex();
    }

private:
    static constexpr size_t LinearLimit = 16;

    qsizetype positionOf(qint32 id) const
    {
        if (!Comparable(id))
            return -1;
        if (m_indexed)
            return m_index.find(id);
        // The IDs sit in an array of their own so that this search touches no record.
        for (size_t i = 0; i < m_ids.size(); ++i) {
            if (m_ids[i] == id)
                return static_cast<qsizetype>(i);
        }
        return -1;
    }

    void push(std::unique_ptr<T> record)
    {
        m_ids.push_back(record->ID);
        m_items.push_back(std::move(record));
        if (!m_indexed && m_items.size() > LinearLimit)
            rebuildIndex();
        Changed();
    }

    void rebuildIndex()
    {
        m_index.clear();
        m_index.reserve(static_cast<qsizetype>(m_ids.size()));
        for (size_t i = 0; i < m_ids.size(); ++i) {
            if (Comparable(m_ids[i]))
                m_index.insertFirst(m_ids[i], static_cast<qsizetype>(i));
        }
        m_indexed = true;
    }

    std::vector<std::unique_ptr<T>> m_items;
    std::vector<qint32> m_ids; // the records' IDs as they were added, in list order
    TIdIndex m_index;
    bool m_indexed = false;
};

// A list whose owner is told after every Append and Clear. During a bulk load the owner can hold
// the calls back (BeginUpdate/EndUpdate) and get one call at the end instead of one per record.
template <class T> class TNotifyingRecordList : public TRecordList<T>
{
public:
    std::function<void()> OnChange;

    void BeginUpdate() { ++m_updateDepth; }
    void EndUpdate()
    {
        if (m_updateDepth > 0 && --m_updateDepth == 0 && m_pending) {
            m_pending = false;
            if (OnChange)
                OnChange();
        }
    }

protected:
    void Changed() override
    {
        if (m_updateDepth > 0) {
            m_pending = true;
            return;
        }
        if (OnChange)
            OnChange();
    }

private:
    int m_updateDepth = 0;
    bool m_pending = false;
};
