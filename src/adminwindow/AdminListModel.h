#pragma once

#include "ListFilter.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QTimer>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

// The common part of the administration lists: a model whose top-level rows are items of the
// subclass (references into the containers), optionally with child rows, sorted inside the model
// on keys computed once per sort. Display row r shows item itemAt(r); child rows keep their fill
// order, since they compare equal among themselves.
//
// A quick filter hides the rows none of whose shown texts contain the filter text (case
// ignored); a group row stays while one of its member rows matches, and shows only the matching
// members unless it matches itself. Display rows count the shown rows only. The filter's copy of
// the texts is made after each fill in slices while the window's thread has nothing else to do,
// so that the first keystroke finds it ready.
class TAdminListModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // The raw value of a cell (number, date-time double, text) beside its display text.
    static constexpr int RawValueRole = Qt::UserRole + 1;

    // Platform colour values are blue-green-red: 0xCCFFDD is a light green.
    static QColor colorFromBGR(quint32 bgr);
    static QColor sortColumnColor() { return colorFromBGR(0xF7F7F7); }
    static QColor evenRowColor() { return colorFromBGR(0xCCFFDD); }
    static QColor oddChildColor() { return colorFromBGR(0xFFFFF0); }

    // How the filter reads a column's texts: as they stand, from the raw date-time value, or
    // anew at every filter pass (texts that change between reloads, such as a receiver's state;
    // such a column shows an empty cell while there is nothing to show yet).
    enum TColumnKind { ckText, ckDate, ckDateTime, ckLive };
    struct TColumn
    {
        const char *caption;
        int width; // design width in pixels; 0 for the view's default
        TColumnKind kind = ckText;
    };

    TAdminListModel(std::vector<TColumn> columns, QObject *parent);

    const std::vector<TColumn> &listColumns() const { return m_columns; }
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // A left click on a header: a new column sorts ascending, the sort column flips its direction.
    void headerClick(int column);
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The filter text; an empty one shows every row. Selected rows that still match stay selected.
    void SetFilter(const QString &text);
    const QString &filter() const { return m_filter; }
    bool isFiltered() const { return !m_needle.isEmpty(); }
    // All items, shown or not.
    int sourceItemCount() const { return sourceCount(); }
    // Whether the filter's copy of the texts is complete.
    bool filterIndexReady() const { return m_indexedItems == sourceCount(); }
    // The longest slice in which the copy is made while idle, in milliseconds.
    static constexpr int IndexSlice = 8;

    int itemCount() const { return static_cast<int>(m_order.size()); }
    int itemAt(int row) const
    {
        return row >= 0 && row < itemCount() ? m_order[static_cast<size_t>(row)] : -1;
    }
    // The display row of an item, or -1.
    int rowOfItem(int item) const;
    // The top-level item of an index (for a child row: its parent's item), or -1.
    int itemOf(const QModelIndex &index) const;
    // The child position (among all children of its item) of a child row's index, or -1 for a
    // top-level row.
    int childOf(const QModelIndex &index) const;
    // The display row of a child among its shown siblings, or -1 while the filter hides it.
    int childRow(int item, int child) const;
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
    // The cell's tool tip; an empty one shows the cell's text.
    virtual QString itemToolTip(int /*item*/, int /*column*/) const { return {}; }
    // One key per item for the column, ascending order.
    virtual void sortKeys(int column, std::vector<quint64> &keys) const = 0;

    // Replaces the rows: fill() swaps in the subclass's new items; the rows are then sorted by
    // the current sort column and the views see one reset.
    void refill(const std::function<void()> &fill);
    // The filter's copy of the texts is stale (a column shows other texts now): it is read again
    // and the filter applied again.
    void filterTextsChanged();
    // Texts of ckLive columns changed: the filter is applied again to them.
    void liveTextsChanged();

private:
    void buildOrder();
    // Rebuilds the display order from the sorted order and the filter.
    void applyFilter();
    void matchFilter();
    // Drops the filter's copy of the texts and starts making it again.
    void resetFilterIndex();
    // Adds items to the copy for about budgetMs (all that are missing when negative); true when
    // it is complete.
    bool extendFilterIndex(qint64 budgetMs);
    QString shownText(int item, int column, ListFilter::TDateTimeTexts &dates) const;
    int shownChildCount(int item) const;
    int sourceChild(int item, int row) const;
    // Runs a change of the display order and moves the persistent indexes (the selection) along:
    // a row the change hides loses them.
    void changeLayout(const std::function<void()> &change);

    std::vector<TColumn> m_columns;
    std::vector<int> m_sorted; // every item in sort order
    std::vector<int> m_order; // the shown items in sort order
    std::vector<int> m_rowOfItem; // only for models with child rows
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;

    QString m_filter;
    QByteArray m_needle; // folded; empty without a filter
    ListFilter::TTextIndex m_filterIndex;
    int m_indexedItems = 0; // the items in m_filterIndex, from the first on
    std::unique_ptr<ListFilter::TDateTimeTexts> m_indexDates; // while the copy is being made
    QTimer m_indexTimer; // makes the copy while idle
    std::vector<int> m_entryItem; // index entry -> item
    std::vector<int> m_entryChild; // index entry -> child, or -1 for the item's own row
    // The index entries that matched m_matchedNeedle, the last needle searched for; a longer
    // needle that contains it is looked for only in them.
    std::vector<char> m_matches;
    QByteArray m_matchedNeedle;
    size_t m_matchCount = 0;
    std::vector<char> m_shown; // per item, while filtered
    // Items that show only some of their children: the children shown, in order.
    std::unordered_map<int, std::vector<int>> m_shownChildren;
};

// The texts of day-count date-times in the locale's short formats.
QString DateText(double value);
QString DateTimeText(double value);
