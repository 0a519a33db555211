#include "AdminListModel.h"

#include "DateTimeDouble.h"
#include "ListSort.h"

#include <QLocale>

QColor TAdminListModel::ColorFromBGR(quint32 bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

TAdminListModel::TAdminListModel(std::vector<TColumn> columns, QObject *parent)
    : QAbstractItemModel(parent)
    , m_columns(std::move(columns))
{
}

void TAdminListModel::HeaderClick(int column)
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
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    std::vector<int> items;
    items.reserve(static_cast<size_t>(persistent.size()));
    for (const QModelIndex &index : persistent)
        items.push_back(index.internalId() == 0 ? itemAt(index.row()) : -1);

    m_sortColumn = column;
    m_sortOrder = order;
    buildOrder();

    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (qsizetype i = 0; i < persistent.size(); ++i) {
        const QModelIndex &old = persistent[i];
        // Child rows keep their rows; their parents are found through the item.
        moved.append(items[static_cast<size_t>(i)] < 0
                         ? old
                         : createIndex(rowOfItem(items[static_cast<size_t>(i)]), old.column()));
    }
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // The grey band moves with the sort column.
    if (itemCount() > 0) {
        for (int c : {oldColumn, column})
            emit dataChanged(index(0, c), index(itemCount() - 1, c), {Qt::BackgroundRole});
    }
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void TAdminListModel::refill(const std::function<void()> &fill)
{
    beginResetModel();
    fill();
    buildOrder();
    endResetModel();
}

void TAdminListModel::buildOrder()
{
    const int count = sourceCount();
    if (count == 0) {
        m_order.clear();
        m_rowOfItem.clear();
        return;
    }
    std::vector<quint64> keys(static_cast<size_t>(count));
    sortKeys(m_sortColumn, keys);
    m_order = ListSort::StableOrder(keys, m_sortOrder == Qt::DescendingOrder);
    m_rowOfItem.clear();
    bool children = false;
    for (int i = 0; i < count && !children; ++i)
        children = childCount(i) > 0;
    if (children) {
        m_rowOfItem.resize(static_cast<size_t>(count));
        for (int row = 0; row < count; ++row)
            m_rowOfItem[static_cast<size_t>(m_order[static_cast<size_t>(row)])] = row;
    }
}

int TAdminListModel::rowOfItem(int item) const
{
    if (item < 0 || item >= itemCount())
        return -1;
    if (!m_rowOfItem.empty())
        return m_rowOfItem[static_cast<size_t>(item)];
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
    if (index.internalId() != 0)
        return static_cast<int>(index.internalId() - 1);
    return itemAt(index.row());
}

int TAdminListModel::childOf(const QModelIndex &index)
{
    return index.isValid() && index.internalId() != 0 ? index.row() : -1;
}

int TAdminListModel::findRow(const std::function<bool(int item)> &match) const
{
    // Items are tested in their own order, which walks the containers front to back; walking them
    // in display order would jump around a million records once sorted.
    std::vector<char> matches(m_order.size());
    bool any = false;
    for (size_t item = 0; item < matches.size(); ++item) {
        matches[item] = match(static_cast<int>(item));
        any = any || matches[item];
    }
    if (!any)
        return -1;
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
    if (parent.internalId() != 0 || parent.model() != this)
        return {};
    const int item = itemAt(parent.row());
    if (item < 0 || row >= childCount(item))
        return {};
    return createIndex(row, column, quintptr(item) + 1);
}

QModelIndex TAdminListModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    const int row = rowOfItem(static_cast<int>(child.internalId() - 1));
    return row < 0 ? QModelIndex() : createIndex(row, 0, quintptr(0));
}

int TAdminListModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return itemCount();
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    const int item = itemAt(parent.row());
    return item < 0 ? 0 : childCount(item);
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
            return childText(item, index.row(), column);
        const QString text = itemText(item, column);
        // Top-level rows never show an empty cell.
        return text.isEmpty() ? QStringLiteral("N/A") : text;
    }
    case RawValueRole:
        return child ? childValue(item, index.row(), column) : itemValue(item, column);
    case Qt::BackgroundRole:
        if (column == m_sortColumn)
            return SortColumnColor();
        if (!child && index.row() % 2 == 0)
            return EvenRowColor();
        if (child && index.row() % 2 == 1)
            return OddChildColor();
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
    if (index.internalId() != 0 || rowCount(index) == 0)
        result |= Qt::ItemNeverHasChildren;
    return result;
}

QString DateText(double value)
{
    return QLocale().toString(rm::doubleToDateTime(value).date(), QLocale::ShortFormat);
}

QString DateTimeText(double value)
{
    const QDateTime dateTime = rm::doubleToDateTime(value);
    const QLocale locale;
    return locale.toString(dateTime.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(dateTime.time(), QLocale::ShortFormat);
}
