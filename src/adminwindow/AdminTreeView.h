#pragma once

#include <QHeaderView>
#include <QLineEdit>
#include <QList>
#include <QStyledItemDelegate>
#include <QTreeView>

class TAdminListModel;

// Paints the cell as usual, then its share of the grid: a line along its right and bottom edge.
class TGridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The header of a list: remembers which button pressed it, since only left clicks sort.
class TListHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit TListHeader(QWidget *parent = nullptr);
    Qt::MouseButton pressedButton() const { return m_button; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Qt::MouseButton m_button = Qt::NoButton;
};

// One administration list: a tree view over its model with one selected row at a time, grid
// lines, the model's row colours and sort band, sorting by a left click on a header. A selected
// row the quick filter hides is selected again once a filter shows it again (until another row is
// selected or the list is refilled).
class TAdminTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit TAdminTreeView(TAdminListModel *model, QWidget *parent = nullptr);
    TAdminListModel *listModel() const { return m_model; }

    // Widths by column index, and the widths to set (-1 keeps a column as it is).
    QList<int> columnWidths() const;
    void ApplyColumnWidths(const QList<int> &widths);
    // Selects the row, makes it current and scrolls it into the middle of the view.
    void selectRow(const QModelIndex &index);

protected:
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;

private:
    void headerClicked(int section);
    void syncSortIndicator();
    void keepSelection();
    void layoutAboutToChange();
    void layoutDone();

    TAdminListModel *m_model;
    TListHeader *m_header;
    // The selected row as the model's item and child (-1 for the item's own row); item -1 when
    // nothing is selected. It outlives a layout change that hides the row.
    int m_keptItem = -1;
    int m_keptChild = -1;
    bool m_layoutChanging = false;
};

// The quick filter above a list: what is typed narrows the list at once; Ctrl+F (while the list
// is shown) puts the focus here, Esc clears the text and, when it is empty already, goes back to
// the list.
class TListFilterEdit : public QLineEdit
{
    Q_OBJECT
public:
    TListFilterEdit(TAdminTreeView *list, QWidget *parent);
    TAdminTreeView *list() const { return m_list; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void textEdited(const QString &text);
    TAdminTreeView *m_list;
};
