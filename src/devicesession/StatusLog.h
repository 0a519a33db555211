#pragma once

#include "StatusLogLine.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <deque>

namespace rm {

// One line of a receiver's status log, with the delivery report a later result line attaches.
struct TStatusLogEntry
{
    qint64 Seq = 0; // arrival number, counting from 0 since the last Clear
    int Key = 0; // the receiver's number for the line; results find their line by it
    TStatusLogType Type = ltSystem;
    // When the receiver logged it, by its own clock: the date and time of day as they stand, in a
    // date-time without a time zone (UTC only as a container), so nothing ever converts it.
    QDateTime Time;
    QString Description;
    QString DeliveryReport; // empty until a result for the key arrives
    bool Visible = true; // passes the filter
};

// The type names of the "Type" column: "System", "Alarm", "Idle", "Result", "Test".
QString StatusLogTypeName(TStatusLogType type);

// The status log lines a receiver sends, oldest first, with a filter. Every operation costs the
// same however long the log is, except SetFilter, which passes over the entries once: results
// find their line through a table of the newest line per key, and a view learns about a new
// line, a changed line and a new filter from one notification each.
class TStatusLog : public QObject
{
    Q_OBJECT
public:
    // Filter flags: bit 0 alarm, idle and test lines; bit 1 system lines.
    static constexpr int FilterAlarms = 1;
    static constexpr int FilterSystem = 2;
    static constexpr int FilterAll = 3;
    static constexpr qsizetype TextCapacity = 255;
    // A receiver that logs without end must not exhaust memory: past this many lines the oldest
    // tenth is dropped at once.
    static constexpr qsizetype DefaultCapacity = 200000;

    void Clear();
    qsizetype Count() const { return qsizetype(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    // Entries by position (0 is the oldest kept) and by arrival number.
    const TStatusLogEntry &at(qsizetype index) const { return m_entries[size_t(index)]; }
    const TStatusLogEntry *BySeq(qint64 seq) const;
    qint64 firstSeq() const { return m_firstSeq; }

    // The newest entry with the key, or none.
    const TStatusLogEntry *FindByKey(int key) const;
    // A result (type 3) fills the delivery report of the newest entry with its key and returns
    // that entry, or returns none and stores nothing when there is no such entry; any other type
    // appends an entry. Texts are cut to 255 characters; the time is taken as its date and time
    // of day.
    const TStatusLogEntry *AddEntry(int key, TStatusLogType type, const QString &text, const QDateTime &time);
    const TStatusLogEntry *AddEntry(
        int key, TStatusLogType type, const QString &text, QDate date, QTime time);
    // Parses one receiver line; none for a line that cannot be read (empty, impossible date).
    const TStatusLogEntry *AddLogLine(QStringView line);

    int Filter() const { return m_filter; }
    void SetFilter(int flags);
    static bool passes(TStatusLogType type, int filter);

    void setCapacity(qsizetype capacity) { m_capacity = qMax<qsizetype>(capacity, 10); }
    qsizetype Capacity() const { return m_capacity; }

signals:
    // After an entry was appended (complete, with its visibility).
    void entryAdded(const rm::TStatusLogEntry &entry);
    // After an entry's delivery report changed.
    void entryChanged(const rm::TStatusLogEntry &entry);
    // After the filter changed the visibility of the entries.
    void filterChanged();
    // After Clear, and after the oldest entries were dropped (firstSeq tells which remain).
    void cleared();
    void trimmed();

private:
    TStatusLogEntry *bySeq(qint64 seq);
    void trim();

    std::deque<TStatusLogEntry> m_entries;
    qint64 m_firstSeq = 0;
    QHash<int, qint64> m_newestByKey;
    int m_filter = FilterAll;
    qsizetype m_capacity = DefaultCapacity;
};

} // namespace rm
