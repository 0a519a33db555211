#include "RecordList.h"

namespace {

constexpr qsizetype MinimumCapacity = 32;

} // namespace

void TIdIndex::clear()
{
    std::vector<Slot>().swap(m_slots);
    m_count = 0;
    m_bits = 0;
}

void TIdIndex::reserve(qsizetype count)
{
    // Keep the table at most half full, where linear probing stays short.
    qsizetype capacity = MinimumCapacity;
    while (capacity < count * 2)
        capacity *= 2;
    if (capacity > static_cast<qsizetype>(m_slots.size()))
        grow(capacity);
}

qsizetype TIdIndex::slotOf(qint32 key) const
{
    // Fibonacci hashing scatters every pattern of IDs: runs of server IDs that a plainer hash
    // would keep side by side could otherwise pile up into one long probe chain (IDs 1..400000
    // next to 1048576.. made each insert walk the whole first run).
    const quint64 h = static_cast<quint64>(static_cast<quint32>(key)) * 0x9E3779B97F4A7C15ull;
    return static_cast<qsizetype>(h >> (64 - m_bits));
}

qsizetype TIdIndex::find(qint32 key) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = static_cast<size_t>(slotOf(key));; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (slot.position == Empty)
            return -1;
        if (slot.key == key)
            return slot.position;
    }
}

bool TIdIndex::insertFirst(qint32 key, qsizetype position)
{
    if ((m_count + 1) * 2 > static_cast<qsizetype>(m_slots.size()))
        grow(m_slots.empty() ? MinimumCapacity : static_cast<qsizetype>(m_slots.size()) * 2);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = static_cast<size_t>(slotOf(key));; i = (i + 1) & mask) {
        Slot &slot = m_slots[i];
        if (slot.position == Empty) {
            slot.key = key;
            slot.position = static_cast<quint32>(position);
            ++m_count;
            return true;
        }
        if (slot.key == key)
            return false;
    }
}

void TIdIndex::grow(qsizetype capacity)
{
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(static_cast<size_t>(capacity), Slot { 0, Empty });
    int bits = 0;
    while ((qsizetype(1) << bits) < capacity)
        ++bits;
    m_bits = bits;
    m_count = 0;
    for (const Slot &slot : old) {
        if (slot.position != Empty)
            insertFirst(slot.key, slot.position);
    }
}
