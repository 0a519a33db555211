/*
 * Keeps a receiver's status log as a deque of entries numbered by arrival, with a hash from each
 * key to the arrival number of its newest entry. AddEntry appends every line except results, and
 * sets each line's visibility from the current filter; a result line only fills in the delivery
 * report of the newest entry with its key. When trim drops the oldest entries their positions
 * shift but their arrival numbers do not, because m_firstSeq records the first one kept, so BySeq
 * finds an entry at index seq - m_firstSeq. Signals tell a view about each append, report change,
 * filter change, clear and trim.
 */
#include "StatusLog.h"

namespace rm {

QString StatusLogTypeName(TStatusLogType type)
{
    switch (type) {
    case ltSystem:
        return QStringLiteral("System");
    case ltAlarm:
        return QStringLiteral("Alarm");
    case ltIdle:
        return QStringLiteral("Idle");
    case ltResult:
        return QStringLiteral("Result");
    case ltTest:
        return QStringLiteral("Test");
    }
    return QString();
}

void TStatusLog::Clear()
{
    m_entries.clear();
    m_newestByKey.clear();
    m_firstSeq = 0;
    emit cleared();
}

const TStatusLogEntry *TStatusLog::BySeq(qint64 seq) const
{
    // Example: with m_firstSeq 20000 and 180000 entries, seq 19999 and 200000 give null, seq 20000
    // is index 0 and seq 199999 is index 179999.
    if (seq < m_firstSeq || seq - m_firstSeq >= qint64(m_entries.size()))
        return nullptr;
    return &m_entries[size_t(seq - m_firstSeq)];
}

TStatusLogEntry *TStatusLog::bySeq(qint64 seq)
{
    // The entries belong to this non-const object, so the const lookup's result can be handed back
    // writable.
    return const_cast<TStatusLogEntry *>(std::as_const(*this).BySeq(seq));
}

const TStatusLogEntry *TStatusLog::FindByKey(int key) const
{
    const auto found = m_newestByKey.constFind(key);
    return found == m_newestByKey.constEnd() ? nullptr : BySeq(*found);
}

bool TStatusLog::passes(TStatusLogType type, int filter)
{
    switch (type) {
    case ltSystem:
        return (filter & FilterSystem) != 0;
    case ltAlarm:
    case ltIdle:
    case ltTest:
        return (filter & FilterAlarms) != 0;
    case ltResult:
        // Result lines are never stored as entries of their own, so no filter shows them.
        break;
    }
    return false;
}

const TStatusLogEntry *TStatusLog::AddEntry(
    int key, TStatusLogType type, const QString &text, const QDateTime &time)
{
    return AddEntry(key, type, text, time.date(), time.time());
}

const TStatusLogEntry *TStatusLog::AddEntry(
    int key, TStatusLogType type, const QString &text, QDate date, QTime time)
{
    if (type == ltResult) {
        const auto found = m_newestByKey.constFind(key);
        TStatusLogEntry *entry = found == m_newestByKey.constEnd() ? nullptr : bySeq(*found);
        if (!entry)
            return nullptr;
        entry->DeliveryReport = text.left(TextCapacity);
        emit entryChanged(*entry);
        return entry;
    }
    TStatusLogEntry entry;
    // Numbers go on from m_firstSeq plus the count, so they stay unique across trims; only Clear
    // starts again from 0.
    entry.Seq = m_firstSeq + qint64(m_entries.size());
    entry.Key = key;
    entry.Type = type;
    entry.Time = QDateTime(date, time, Qt::UTC);
    entry.Description = text.left(TextCapacity);
    entry.Visible = passes(type, m_filter);
    m_entries.push_back(std::move(entry));
    // insert replaces an earlier number for the same key, so a later result reaches only the
    // newest line with that key.
    m_newestByKey.insert(key, m_entries.back().Seq);
    emit entryAdded(m_entries.back());
    // The view hears of the new entry before any trim. Lowering the capacity below the count does
    // not trim at once: each later append drops one batch.
    if (qsizetype(m_entries.size()) > m_capacity)
        trim();
    return BySeq(m_firstSeq + qint64(m_entries.size()) - 1);
}

const TStatusLogEntry *TStatusLog::AddLogLine(QStringView line)
{
    const std::optional<TStatusLogFields> parsed = parseStatusLogFields(line);
    if (!parsed)
        return nullptr;
    return AddEntry(parsed->key, parsed->type, parsed->text, parsed->date, parsed->time);
}

void TStatusLog::SetFilter(int flags)
{
    if (flags == m_filter)
        return;
    m_filter = flags;
    for (TStatusLogEntry &entry : m_entries)
        entry.Visible = passes(entry.Type, m_filter);
    emit filterChanged();
}

void TStatusLog::trim()
{
    // Example: with the default capacity of 200000, the 200001st entry drops 20000 and leaves
    // 180001; at the smallest capacity of 10, one entry is dropped.
    const qsizetype drop = qMax<qsizetype>(1, m_capacity / 10);
    for (qsizetype i = 0; i < drop && !m_entries.empty(); ++i)
        m_entries.pop_front();
    m_firstSeq += drop;
    // Keys whose newest line went with the dropped ones find nothing from now on.
    for (auto it = m_newestByKey.begin(); it != m_newestByKey.end();) {
        if (*it < m_firstSeq)
            it = m_newestByKey.erase(it);
        else
            ++it;
    }
    emit trimmed();
}

} // namespace rm
