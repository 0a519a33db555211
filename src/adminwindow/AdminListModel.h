#pragma once

#include <QAbstractItemModel>
#include <QColor>

#include <functional>
#include <vector>

// The common part of the administration lists: a model whose top-level rows are items of the
// subclass (references into the containers), optionally with child rows, sorted inside the model
// on keys computed once per sort. Display row r shows item itemAt(r); child rows keep their fill
// order, since they compare equal among themselves.
class TAdminListModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // The raw value of a cell (number, date-time double, text) beside its display text.
    static constexpr int RawValueRole = Qt::UserRole + 1;

    // Platform colour values are blue-green-red: 0xCCFFDD is a light green.
    static QColor ColorFromBGR(quint32 bgr);
    static QColor SortColumnColor() { return ColorFromBGR(0xF7F7F7); }
    static QColor EvenRowColor() { return ColorFromBGR(0xCCFFDD); }
    static QColor OddChildColor() { return ColorFromBGR(0xFFFFF0); }

    struct TColumn
    {
        const char *caption;
        int width; // design width in pixels; 0 for the view's default
    };

    TAdminListModel(std::vector<TColumn> columns, QObject *parent);

    const std::vector<TColumn> &listColumns() const { return m_columns; }
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // A left click on a header: a new column sorts ascending, the sort column flips its direction.
    void HeaderClick(int column);
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int itemCount() const { return static_cast<int>(m_order.size()); }
    int itemAt(int row) const { return row >= 0 && row < itemCount() ? m_order[static_cast<size_t>(row)] : -1; }
    // The display row of an item, or -1.
    int rowOfItem(int item) const;
    // The top-level item of an index (for a child row: its parent's item), or -1.
    int itemOf(const QModelIndex &index) const;
    // The child position of a child row's index, or -1 for a top-level row.
    static int childOf(const QModelIndex &index);
    // The first display row whose item matches, scanning in display order; -1 when none does.
    int findRow(const std::function<bool(int item)> &match) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    virtual int sourceCount() const = 0;
    virtual int childCount(int /*item*/) const { return 0; }
    virtual QString itemText(int item, int column) const = 0;
    virtual QVariant itemValue(int item, int column) const = 0;
    virtual QString childText(int /*item*/, int /*child*/, int /*column*/) const { return {}; }
    virtual QVariant childValue(int /*item*/, int /*child*/, int /*column*/) const { return {}; }
    virtual QColor itemTextColor(int /*item*/, int /*column*/) const { return {}; }
    // One key per item for the column, ascending order.
    virtual void sortKeys(int column, std::vector<quint64> &keys) const = 0;

    // Replaces the rows: fill() swaps in the subclass's new items; the rows are then sorted by
    // the current sort column and the views see one reset.
    void refill(const std::function<void()> &fill);

private:
    void buildOrder();

    std::vector<TColumn> m_columns;
    std::vector<int> m_order;
    std::vector<int> m_rowOfItem; // only for models with child rows
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// The texts of day-count date-times in the locale's short formats.
QString DateText(double value);
QString DateTimeText(double value);
