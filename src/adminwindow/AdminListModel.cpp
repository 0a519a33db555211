/*
 * Shows items, and the children of items, as a two-level Qt model with sorting and a text filter.
 * Texts, values, counts and sort keys come through itemText, itemValue, childCount, sortKeys and
 * similar calls. m_sorted holds every item in sort order, m_order holds the shown ones, and
 * m_rowOfItem maps items back to rows. A flat text index of all items and children is filled in
 * timed slices by m_indexTimer. A top-level index has internal ID 0, and a child's internal ID is
 * its item number plus 1. Sorting and filtering go through changeLayout, so persistent indexes
 * follow their items.
 */
#include "AdminListModel.h"

#include "DateTimeDouble.h"
#include "ListSort.h"

#include <QElapsedTimer>
#include <QLocale>

#include <algorithm>

// The value is unpacked as 0x00BBGGRR: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
QColor TAdminListModel::colorFromBGR(quint32 bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

TAdminListModel::TAdminListModel(std::vector<TColumn> columns, QObject *parent)
    : QAbstractItemModel(parent)
    , m_columns(std::move(columns))
{
    // With an interval of 0, a slice runs whenever the event loop is idle, so the index is built
    // between user events, with each slice limited to IndexSlice milliseconds.
    m_indexTimer.setInterval(0);
    connect(&m_indexTimer, &QTimer::timeout, this, [this] { extendFilterIndex(IndexSlice); });
}

// A new column sorts ascending; another click on the same column reverses the order.
void TAdminListModel::headerClick(int column)
{
    if (column < 0 || column >= columnCount())
        return;
    if (column != m_sortColumn)
        sort(column, Qt::AscendingOrder);
    else
        sort(column, m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TAdminListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    const int oldColumn = m_sortColumn;
    changeLayout([&] {
        m_sortColumn = column;
        m_sortOrder = order;
        buildOrder();
    });
    // The grey band moves with the sort column.
    if (itemCount() > 0) {
        for (int c : { oldColumn, column })
            emit dataChanged(index(0, c), index(itemCount() - 1, c), { Qt::BackgroundRole });
    }
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// Rows move during the change, so each persistent index is recorded first as an item number and a
// child number. Afterwards each is mapped to its new row, or to an invalid index when its item or
// child is no longer shown. Use this only for changes that keep the same items; refill handles a
// change of contents.
void TAdminListModel::changeLayout(const std::function<void()> &change)
{
    emit layoutAboutToBeChanged();
    const QModelIndexList persistent = persistentIndexList();
    struct TWas
    {
        int item;
        int child;
    };
    std::vector<TWas> was;
    was.reserve(static_cast<size_t>(persistent.size()));
    for (const QModelIndex &index : persistent)
        was.push_back({ itemOf(index), childOf(index) });

    change();

    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (qsizetype i = 0; i < persistent.size(); ++i) {
        const TWas &w = was[static_cast<size_t>(i)];
        const int row = rowOfItem(w.item);
        const int column = persistent[i].column();
        if (row < 0) {
            moved.append(QModelIndex());
        } else if (w.child < 0) {
            moved.append(createIndex(row, column, quintptr(0)));
        } else {
            const int childRow = this->childRow(w.item, w.child);
            // A child keeps its parent item plus 1 as its internal ID, and its row counts only the
            // shown children.
            moved.append(childRow < 0 ? QModelIndex() : createIndex(childRow, column, quintptr(w.item) + 1));
        }
    }
    changePersistentIndexList(persistent, moved);
    emit layoutChanged();
}

void TAdminListModel::SetFilter(const QString &text)
{
    // m_filter always stores the typed text. When the new text folds to the same needle, nothing
    // is matched again.
    const QByteArray needle = ListFilter::Needle(text);
    m_filter = text;
    if (needle == m_needle)
        return;
    changeLayout([&] {
        m_needle = needle;
        // With an empty needle, every item and child is shown; applyFilter then copies the whole
        // sorted order.
        if (m_needle.isEmpty()) {
            m_shown.clear();
            m_shownChildren.clear();
        } else {
            matchFilter();
        }
        applyFilter();
    });
}

void TAdminListModel::filterTextsChanged()
{
    // The indexed texts are out of date, so the index is dropped and rebuilt in slices. The
    // rematch that follows completes it at once when a filter is active.
    resetFilterIndex();
    liveTextsChanged();
}

void TAdminListModel::liveTextsChanged()
{
    // Live columns are never indexed, so when they change only a rematch is needed, and only while
    // a filter is active.
    if (!isFiltered())
        return;
    changeLayout([this] {
        matchFilter();
        applyFilter();
    });
}

// An empty text becomes "N/A", the text its cell shows, so typing "N/A" finds it. Live columns are
// returned unchanged.
QString TAdminListModel::shownText(int item, int column, ListFilter::TDateTimeTexts &dates) const
{
    QString text;
    switch (m_columns[static_cast<size_t>(column)].kind) {
    case ckDate:
        text = dates.Date(itemValue(item, column).toDouble());
        break;
    case ckDateTime:
        text = dates.DateTime(itemValue(item, column).toDouble());
        break;
    case ckLive:
        return itemText(item, column);
    default:
        text = itemText(item, column);
        break;
    }
    return text.isEmpty() ? QStringLiteral("N/A") : text;
}

void TAdminListModel::resetFilterIndex()
{
    m_filterIndex.Clear();
    m_entryItem.clear();
    // shrink_to_fit frees the memory of large entry tables at once instead of keeping their
    // capacity.
    m_entryItem.shrink_to_fit();
    m_entryChild.clear();
    m_entryChild.shrink_to_fit();
    m_indexedItems = 0;
    m_indexDates.reset();
    m_matches.clear();
    m_matchedNeedle.clear();
    // The timer runs only when there are items to index.
    if (sourceCount() > 0)
        m_indexTimer.start();
    else
        m_indexTimer.stop();
}

// Continues from m_indexedItems, adding one entry per item with the texts of its non-live columns,
// followed by one entry per child. m_entryItem and m_entryChild map each entry number back to its
// item and child (-1 for the item itself). Returns true when every item is indexed and false when
// the budget runs out; a negative budget runs to the end.
bool TAdminListModel::extendFilterIndex(qint64 budgetMs)
{
    const int count = sourceCount();
    const int columns = columnCount();
    if (!m_indexDates)
        m_indexDates = std::make_unique<ListFilter::TDateTimeTexts>();
    QElapsedTimer clock;
    clock.start();
    int nextLook = m_filterIndex.entryCount() + 256;
    while (m_indexedItems < count) {
        const int item = m_indexedItems++;
        // The first rows tell how much room all of them will take: the buffer does not grow by
        // copying tens of megabytes again and again.
        if (item == 64 && count > 128) {
            // The room is estimated from the first 64 items: with 6400 bytes and a count of
            // 100000, it is 6400/64*100000*5/4 = 12,500,000 bytes. An extra eighth of entries is
            // allowed for children.
            m_filterIndex.reserve(count + count / 8, m_filterIndex.Bytes() / 64 * count * 5 / 4);
            m_entryItem.reserve(static_cast<size_t>(count));
            m_entryChild.reserve(static_cast<size_t>(count));
        }
        m_filterIndex.beginEntry();
        m_entryItem.push_back(item);
        m_entryChild.push_back(-1);
        for (int column = 0; column < columns; ++column) {
            if (m_columns[static_cast<size_t>(column)].kind != ckLive)
                m_filterIndex.addText(shownText(item, column, *m_indexDates));
        }
        const int children = childCount(item);
        for (int child = 0; child < children; ++child) {
            m_filterIndex.beginEntry();
            m_entryItem.push_back(item);
            m_entryChild.push_back(child);
            for (int column = 0; column < columns; ++column)
                m_filterIndex.addText(childText(item, child, column));
        }
        // The clock is read every few hundred entries (a group brings its members along).
        if (budgetMs >= 0 && m_filterIndex.entryCount() >= nextLook) {
            // m_indexedItems already counts the item just finished, so the next slice starts after
            // it.
            if (clock.elapsed() >= budgetMs)
                return false;
            nextLook = m_filterIndex.entryCount() + 256;
        }
    }
    // The date cache is needed only while indexing and is freed once the index is complete.
    m_indexDates.reset();
    m_indexTimer.stop();
    return true;
}

void TAdminListModel::matchFilter()
{
    // The index is completed at once, so every entry can be matched.
    extendFilterIndex(-1);
    const size_t entries = static_cast<size_t>(m_filterIndex.entryCount());
    // Typing on narrows what the last keystroke found; when that was most entries, one pass
    // over the whole copy is quicker than entry by entry.
    if (!m_matchedNeedle.isEmpty() && m_needle.contains(m_matchedNeedle) && m_matches.size() == entries
        && m_matchCount <= entries / 4) {
        // Narrowing can only clear marks, because an entry that holds the longer needle also held
        // the shorter one. For example, typing "ab" after "a" matched 1000 of 10000 entries
        // narrows those hits.
        m_filterIndex.narrow(m_needle, m_matches);
    } else {
        m_matches.assign(entries, 0);
        m_filterIndex.search(m_needle, m_matches);
    }
    m_matchedNeedle = m_needle;
    // A hit is an entry marked 1.
    m_matchCount = static_cast<size_t>(std::count(m_matches.begin(), m_matches.end(), 1));
    const std::vector<char> &matches = m_matches;
    std::vector<int> live;
    for (int column = 0; column < columnCount(); ++column) {
        if (m_columns[static_cast<size_t>(column)].kind == ckLive)
            live.push_back(column);
    }
    m_shown.assign(static_cast<size_t>(sourceCount()), 0);
    m_shownChildren.clear();
    ListFilter::TDateTimeTexts dates;
    // Entries come item by item, each followed by its children.
    bool ownMatch = false;
    for (size_t entry = 0; entry < matches.size(); ++entry) {
        const int item = m_entryItem[entry];
        const int child = m_entryChild[entry];
        bool match = matches[entry] != 0;
        // An item matches through its index entry or through the text of any live column. When an
        // item matches, it has no m_shownChildren entry, so all of its children show. Otherwise
        // only its matching children are listed, and they make the item show too.
        if (child < 0) {
            for (size_t i = 0; i < live.size() && !match; ++i)
                match = ListFilter::Folded(shownText(item, live[i], dates)).contains(m_needle);
            ownMatch = match;
            if (match)
                m_shown[static_cast<size_t>(item)] = 1;
        } else if (match && !ownMatch) {
            m_shownChildren[item].push_back(child);
            m_shown[static_cast<size_t>(item)] = 1;
        }
    }
}

// The fill itself runs between beginResetModel and endResetModel, so views drop all their indexes.
// The index is rebuilt at once only when a filter is active; otherwise it is built in idle slices.
void TAdminListModel::refill(const std::function<void()> &fill)
{
    beginResetModel();
    fill();
    resetFilterIndex();
    if (isFiltered())
        matchFilter();
    buildOrder();
    endResetModel();
}

void TAdminListModel::buildOrder()
{
    const int count = sourceCount();
    if (count == 0) {
        m_sorted.clear();
    } else {
        // sortKeys gives one 64-bit key per item; StableOrder turns the keys into an item order,
        // descending when asked.
        std::vector<quint64> keys(static_cast<size_t>(count));
        sortKeys(m_sortColumn, keys);
        m_sorted = ListSort::StableOrder(keys, m_sortOrder == Qt::DescendingOrder);
    }
    applyFilter();
}

void TAdminListModel::applyFilter()
{
    const int count = sourceCount();
    // A shown table whose size no longer matches the item count is ignored, and every item is
    // shown.
    if (!isFiltered() || m_shown.size() != static_cast<size_t>(count)) {
        m_order = m_sorted;
    } else {
        m_order.clear();
        for (int item : m_sorted) {
            if (m_shown[static_cast<size_t>(item)])
                m_order.push_back(item);
        }
    }
    m_rowOfItem.clear();
    bool children = false;
    // A row map is built only when some item has children, because parent() must then find rows
    // quickly. Without one, rowOfItem searches m_order.
    for (int i = 0; i < count && !children; ++i)
        children = childCount(i) > 0;
    if (children) {
        m_rowOfItem.assign(static_cast<size_t>(count), -1);
        for (size_t row = 0; row < m_order.size(); ++row)
            m_rowOfItem[static_cast<size_t>(m_order[row])] = static_cast<int>(row);
    }
}

int TAdminListModel::rowOfItem(int item) const
{
    if (item < 0 || item >= sourceCount())
        return -1;
    if (!m_rowOfItem.empty())
        return m_rowOfItem[static_cast<size_t>(item)];
    // This linear search is used only when no item has children.
    for (int row = 0; row < itemCount(); ++row) {
        if (m_order[static_cast<size_t>(row)] == item)
            return row;
    }
    return -1;
}

int TAdminListModel::itemOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    // A child's internal ID is its parent item plus 1; a top-level row is mapped through itemAt.
    if (index.internalId() != 0)
        return static_cast<int>(index.internalId() - 1);
    return itemAt(index.row());
}

int TAdminListModel::childOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() == 0 || index.model() != this)
        return -1;
    // A row counts only the shown children; sourceChild maps it back to the child's number in its
    // item.
    return sourceChild(static_cast<int>(index.internalId() - 1), index.row());
}

int TAdminListModel::shownChildCount(int item) const
{
    const auto shown = m_shownChildren.find(item);
    // An item without an entry in m_shownChildren shows all of its children.
    return shown == m_shownChildren.end() ? childCount(item) : static_cast<int>(shown->second.size());
}

int TAdminListModel::sourceChild(int item, int row) const
{
    const auto shown = m_shownChildren.find(item);
    if (shown == m_shownChildren.end())
        return row;
    // A row outside the listed children gives -1.
    return row >= 0 && static_cast<size_t>(row) < shown->second.size()
        ? shown->second[static_cast<size_t>(row)]
        : -1;
}

int TAdminListModel::childRow(int item, int child) const
{
    if (item < 0 || item >= sourceCount() || child < 0 || child >= childCount(item))
        return -1;
    const auto shown = m_shownChildren.find(item);
    if (shown == m_shownChildren.end())
        return child;
    // A child that is not listed is hidden, so it has no row.
    const auto it = std::find(shown->second.begin(), shown->second.end(), child);
    return it == shown->second.end() ? -1 : static_cast<int>(it - shown->second.begin());
}

int TAdminListModel::findRow(const std::function<bool(int item)> &match) const
{
    // Items are tested in their own order, which walks the containers front to back; walking them
    // in display order would jump around a million records once sorted.
    std::vector<char> matches(static_cast<size_t>(sourceCount()));
    bool any = false;
    for (size_t item = 0; item < matches.size(); ++item) {
        matches[item] = match(static_cast<int>(item));
        any = any || matches[item];
    }
    if (!any)
        return -1;
    // The first matching item in display order gives the row; -1 when none matches.
    for (int row = 0; row < itemCount(); ++row) {
        if (matches[static_cast<size_t>(m_order[static_cast<size_t>(row)])])
            return row;
    }
    return -1;
}

QModelIndex TAdminListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= columnCount() || row < 0)
        return {};
    if (!parent.isValid())
        return row < itemCount() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // Only top-level rows have children, so a child used as a parent gives no index.
    if (parent.internalId() != 0 || parent.model() != this)
        return {};
    const int item = itemAt(parent.row());
    if (item < 0 || row >= shownChildCount(item))
        return {};
    return createIndex(row, column, quintptr(item) + 1);
}

QModelIndex TAdminListModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // A child's parent is always given in column 0.
    const int row = rowOfItem(static_cast<int>(child.internalId() - 1));
    return row < 0 ? QModelIndex() : createIndex(row, 0, quintptr(0));
}

int TAdminListModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return itemCount();
    // Only column 0 of a top-level row has children, matching the column that parent() returns.
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    const int item = itemAt(parent.row());
    return item < 0 ? 0 : shownChildCount(item);
}

int TAdminListModel::columnCount(const QModelIndex &) const
{
    return static_cast<int>(m_columns.size());
}

QVariant TAdminListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return {};
    const int column = index.column();
    const bool child = index.internalId() != 0;
    const int item = itemOf(index);
    if (item < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        if (child)
            return childText(item, childOf(index), column);
        if (role == Qt::ToolTipRole) {
            const QString tip = itemToolTip(item, column);
            if (!tip.isEmpty())
                return tip;
        }
        const QString text = itemText(item, column);
        // Top-level rows never show an empty cell, but for a live text not known yet.
        return text.isEmpty() && m_columns[static_cast<size_t>(column)].kind != ckLive ? QStringLiteral("N/A")
                                                                                       : text;
    }
    case RawValueRole:
        return child ? childValue(item, childOf(index), column) : itemValue(item, column);
    case Qt::BackgroundRole:
        // The sort column's colour takes precedence over striping. Top-level rows shade even rows
        // and children shade odd rows.
        if (column == m_sortColumn)
            return sortColumnColor();
        if (!child && index.row() % 2 == 0)
            return evenRowColor();
        if (child && index.row() % 2 == 1)
            return oddChildColor();
        return {};
    case Qt::ForegroundRole: {
        if (child)
            return {};
        const QColor color = itemTextColor(item, column);
        return color.isValid() ? QVariant(color) : QVariant();
    }
    default:
        return {};
    }
}

QVariant TAdminListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(m_columns[static_cast<size_t>(section)].caption);
    return {};
}

Qt::ItemFlags TAdminListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // For a top-level index, rowCount gives its number of shown children, so an item whose
    // children are all filtered out is marked as having none.
    if (index.internalId() != 0 || rowCount(index) == 0)
        result |= Qt::ItemNeverHasChildren;
    return result;
}

QString DateText(double value)
{
    // Uses the default locale's short date format.
    return QLocale().toString(rm::doubleToDateTime(value).date(), QLocale::ShortFormat);
}

QString DateTimeText(double value)
{
    const QDateTime dateTime = rm::doubleToDateTime(value);
    const QLocale locale;
    // The date and the time each use the default locale's short format, joined by a space.
    return locale.toString(dateTime.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(dateTime.time(), QLocale::ShortFormat);
}
