/*
 * Presents the visible entries of a status log as a four-column table, one row per entry Seq
 * number. m_rows holds the Seq of every row the view knows. New visible entries wait in m_pending
 * and changed report cells are tracked as a row range; both reach the view when the single-shot
 * timer fires flush. Filter changes and clearing rebuild all rows with a model reset, while
 * trimming removes rows from the front.
 */
#include "StatusLogModel.h"

#include "Colours.h"

#include <QColor>

#include <algorithm>

using namespace rm;

TStatusLogModel::TStatusLogModel(TStatusLog &log, QObject *parent)
    : QAbstractTableModel(parent)
    , m_log(log)
{
    m_publish.setSingleShot(true);
    m_publish.setInterval(DefaultPublishInterval);
    connect(&m_publish, &QTimer::timeout, this, &TStatusLogModel::flush);
    connect(&m_log, &TStatusLog::entryAdded, this, &TStatusLogModel::added);
    connect(&m_log, &TStatusLog::entryChanged, this, &TStatusLogModel::changed);
    connect(&m_log, &TStatusLog::filterChanged, this, &TStatusLogModel::rebuild);
    connect(&m_log, &TStatusLog::cleared, this, &TStatusLogModel::rebuild);
    connect(&m_log, &TStatusLog::trimmed, this, &TStatusLogModel::trimmed);
    // Fills the rows from the entries the log already holds, so a model made after logging starts
    // shows them too.
    rebuild();
}

TStatusLogModel::~TStatusLogModel()
{
    // Not left to ~QObject: the rows go with the members before it runs.
    disconnect(&m_log, nullptr, this, nullptr);
}

int TStatusLogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TStatusLogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Fixed pixel widths by column; 100 for any index outside the four columns.
int TStatusLogModel::columnWidth(int column)
{
    static const int widths[ColumnCount] = { 120, 80, 300, 210 };
    return column >= 0 && column < ColumnCount ? widths[column] : 100;
}

QVariant TStatusLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case colTime:
        return QStringLiteral("Date, Time");
    case colType:
        return QStringLiteral("Type");
    case colDescription:
        return QStringLiteral("Description");
    case colReport:
        return QStringLiteral("Delivery Report");
    default:
        return {};
    }
}

const TStatusLogEntry *TStatusLogModel::entryAt(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return nullptr;
    return m_log.BySeq(m_rows[size_t(row)]);
}

QVariant TStatusLogModel::data(const QModelIndex &index, int role) const
{
    const TStatusLogEntry *entry = index.isValid() ? entryAt(index.row()) : nullptr;
    if (!entry)
        return {};
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case colTime:
            return entry->Time.toString(QStringLiteral("dd.MM.yy HH:mm:ss"));
        case colType:
            return StatusLogTypeName(entry->Type);
        case colDescription:
            return entry->Description;
        case colReport:
            return entry->DeliveryReport;
        default:
            return {};
        }
    }
    if (role == Qt::BackgroundRole) {
        switch (entry->Type) {
        case ltAlarm:
            return QColor(QRgb(clLightRed));
        case ltIdle:
            return QColor(QRgb(clLime));
        case ltTest:
            return QColor(QRgb(clAqua));
        default:
            return QColor(QRgb(clWhite));
        }
    }
    // Text is always black, as the backgrounds above are fixed colours rather than palette ones.
    if (role == Qt::ForegroundRole)
        return QColor(Qt::black);
    return {};
}

// Binary search, so m_rows must stay sorted by Seq. With rows {3, 5, 9}, seq 5 gives row 1, while
// seq 6 lands on 9 and gives -1.
int TStatusLogModel::rowOf(qint64 seq) const
{
    const auto found = std::lower_bound(m_rows.begin(), m_rows.end(), seq);
    return found != m_rows.end() && *found == seq ? int(found - m_rows.begin()) : -1;
}

// Starts the timer only when idle, so a steady stream of changes cannot keep pushing the publish
// back; the first change after a flush sets the deadline.
void TStatusLogModel::schedule()
{
    if (!m_publish.isActive())
        m_publish.start();
}

void TStatusLogModel::added(const TStatusLogEntry &entry)
{
    // Entries the filter hides never become rows.
    if (!entry.Visible)
        return;
    m_pending.push_back(entry.Seq);
    schedule();
}

void TStatusLogModel::changed(const TStatusLogEntry &entry)
{
    // A line the view has not been shown yet is read in full when it is.
    const int row = rowOf(entry.Seq);
    if (row < 0)
        return;
    // Widens the pending range: changes on rows 7 and then 3 leave it at 3 to 7, and the whole
    // span is repainted.
    m_changedFirst = m_changedFirst < 0 ? row : std::min(m_changedFirst, row);
    m_changedLast = std::max(m_changedLast, row);
    schedule();
}

void TStatusLogModel::flush()
{
    // Stopped so that a flush called directly is not followed by an empty one from the timer.
    m_publish.stop();
    if (!m_pending.empty()) {
        const int first = int(m_rows.size());
        // New rows go at the end: with 10 rows and 3 pending they become rows 10 to 12.
        beginInsertRows(QModelIndex(), first, first + int(m_pending.size()) - 1);
        m_rows.insert(m_rows.end(), m_pending.begin(), m_pending.end());
        m_pending.clear();
        endInsertRows();
    }
    // Only the report column is announced as changed; the bound check skips a range that no longer
    // fits the rows.
    if (m_changedFirst >= 0 && m_changedLast < int(m_rows.size())) {
        emit dataChanged(
            index(m_changedFirst, colReport), index(m_changedLast, colReport), { Qt::DisplayRole });
    }
    m_changedFirst = m_changedLast = -1;
}

void TStatusLogModel::rebuild()
{
    m_publish.stop();
    beginResetModel();
    m_rows.clear();
    m_pending.clear();
    m_changedFirst = m_changedLast = -1;
    for (qsizetype i = 0; i < m_log.Count(); ++i) {
        const TStatusLogEntry &entry = m_log.at(i);
        if (entry.Visible)
            m_rows.push_back(entry.Seq);
    }
    endResetModel();
}

// Drops rows whose Seq is below the log's first remaining one: rows {4, 6, 8, 11} with firstSeq 8
// lose rows 0 and 1. Pending Seqs are cut the same way. The changed range is forgotten, since the
// row numbers it holds have shifted.
void TStatusLogModel::trimmed()
{
    const qint64 first = m_log.firstSeq();
    const auto gone = std::lower_bound(m_rows.begin(), m_rows.end(), first);
    if (gone != m_rows.begin()) {
        beginRemoveRows(QModelIndex(), 0, int(gone - m_rows.begin()) - 1);
        m_rows.erase(m_rows.begin(), gone);
        endRemoveRows();
    }
    m_pending.erase(m_pending.begin(), std::lower_bound(m_pending.begin(), m_pending.end(), first));
    m_changedFirst = m_changedLast = -1;
}
