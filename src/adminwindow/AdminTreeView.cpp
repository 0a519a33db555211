/*
 * Builds the administration list view and its quick filter. The view shows one selected row at a
 * time over its model, draws grid lines and the model's row colours, and sorts through the model
 * on a left click on a header. Before each layout change it records the selected row as the
 * model's item and child numbers. After the change, if nothing is left selected, it finds that
 * item again and reselects it. A flag set between the two signals keeps selection changes caused
 * by the layout itself from overwriting the record. The sort indicator is copied back from the
 * model after each header click, layout change and reset.
 */
#include "AdminTreeView.h"

#include "AdminListModel.h"
#include "DialogHelpers.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

// Painted after the base so the lines lie over the cell's background and selection; save/restore
// keeps the pen change from reaching later painting with the same painter.
void TGridDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Midlight));
    const QRect r = option.rect;
    // Only the right and bottom edges: the cells to the left and above draw the other two, so
    // inner edges are not drawn twice.
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
}

TListHeader::TListHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{ }

void TListHeader::mousePressEvent(QMouseEvent *event)
{
    // Stored before the base handles the press, so headerClicked can read the button once the
    // header reports the click.
    m_button = event->button();
    QHeaderView::mousePressEvent(event);
}

TAdminTreeView::TAdminTreeView(TAdminListModel *model, QWidget *parent)
    : QTreeView(parent)
    , m_model(model)
    , m_header(new TListHeader(this))
{
    setHeader(m_header);
    setModel(model);
    setItemDelegate(new TGridDelegate(this));
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setExpandsOnDoubleClick(true);
    setMinimumHeight(100);
    setContextMenuPolicy(Qt::CustomContextMenu);

    m_header->setSectionsClickable(true);
    m_header->setSectionsMovable(true);
    m_header->setHighlightSections(true);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setStretchLastSection(false);
    m_header->setSortIndicatorShown(true);
    // Columns whose width in the model's list is 0 or less keep this 50-pixel default.
    m_header->setDefaultSectionSize(50);
    const auto &columns = model->listColumns();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].width > 0)
            m_header->resizeSection(static_cast<int>(i), columns[i].width);
    }
    connect(m_header, &QHeaderView::sectionClicked, this, &TAdminTreeView::headerClicked);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TAdminTreeView::syncSortIndicator);
    connect(model, &QAbstractItemModel::modelReset, this, &TAdminTreeView::syncSortIndicator);
    // After the selection model has moved its rows (it was connected first).
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &TAdminTreeView::layoutAboutToChange);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TAdminTreeView::layoutDone);
    // A refill drops the kept row, so layoutDone never reselects an item from the old contents.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { m_keptItem = -1; });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // A row the layout change hid is not a choice of the operator's: it stays kept.
        if (!m_layoutChanging)
            keepSelection();
    });
    syncSortIndicator();
}

// Records the first selected row; an empty selection clears the record (item -1), so a row the
// operator deselects is not brought back.
void TAdminTreeView::keepSelection()
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    m_keptItem = selected.isEmpty() ? -1 : m_model->itemOf(selected.first());
    m_keptChild = selected.isEmpty() ? -1 : m_model->childOf(selected.first());
}

void TAdminTreeView::layoutAboutToChange()
{
    m_layoutChanging = true;
    // Only an existing selection is recorded: when a filter already hides the kept row, nothing is
    // selected and the older record must survive this change too.
    if (selectionModel()->hasSelection())
        keepSelection();
}

void TAdminTreeView::layoutDone()
{
    m_layoutChanging = false;
    // If the selection model kept a selection through the change, there is nothing to restore; a
    // kept item still hidden (rowOfItem < 0) stays recorded for the next change.
    if (m_keptItem < 0 || selectionModel()->hasSelection())
        return;
    const int row = m_model->rowOfItem(m_keptItem);
    if (row < 0)
        return;
    QModelIndex index = m_model->index(row, 0);
    // A child row is looked up under the item's row; an invalid child row leaves an invalid index
    // and nothing is selected.
    if (m_keptChild >= 0)
        index = m_model->index(m_model->childRow(m_keptItem, m_keptChild), 0, index);
    // This fires selectionChanged with the flag already cleared, so keepSelection records the same
    // item again.
    if (index.isValid())
        selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TAdminTreeView::headerClicked(int section)
{
    // Only a left click asks the model to sort; other buttons leave the model's order as it is.
    if (m_header->pressedButton() == Qt::LeftButton)
        m_model->headerClick(section);
    // The header turns its indicator by itself on any click: put it back to the model's sort.
    syncSortIndicator();
}

void TAdminTreeView::syncSortIndicator()
{
    m_header->setSortIndicator(m_model->sortColumn(), m_model->sortOrder());
}

// Sizes by logical index, so a moved column reports under its model column, not its place on
// screen.
QList<int> TAdminTreeView::columnWidths() const
{
    QList<int> widths;
    for (int i = 0; i < m_header->count(); ++i)
        widths.append(m_header->sectionSize(i));
    return widths;
}

void TAdminTreeView::ApplyColumnWidths(const QList<int> &widths)
{
    // Example: {80, -1, 120} on a two-column header sets column 0 to 80, leaves column 1 alone and
    // ignores the extra 120.
    for (int i = 0; i < widths.size() && i < m_header->count(); ++i) {
        if (widths[i] >= 0)
            m_header->resizeSection(i, widths[i]);
    }
}

void TAdminTreeView::selectRow(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TAdminTreeView::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    // The indentation belongs to the first column: it takes the row's colour as well.
    const QVariant background = index.siblingAtColumn(0).data(Qt::BackgroundRole);
    // A selected row keeps the base's painting, so the selection colour is not covered by the row
    // colour.
    if (background.canConvert<QColor>() && !selectionModel()->isSelected(index))
        painter->fillRect(rect, background.value<QColor>());
    QTreeView::drawBranches(painter, rect, index);
}

TListFilterEdit::TListFilterEdit(TAdminTreeView *list, QWidget *parent)
    : QLineEdit(parent)
    , m_list(list)
{
    setPlaceholderText(Translate("Filter"));
    setAccessibleName(Translate("Filter"));
    setClearButtonEnabled(true);
    // A shortcut only answers while its widget is shown: the filter of the tab on top takes it.
    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        setFocus(Qt::ShortcutFocusReason);
        // Selecting all the text lets the next keystroke replace the old filter.
        selectAll();
    });
    // Connected to textChanged, so clear() from Esc and any setText refilter the list as well, not
    // only typing.
    connect(this, &QLineEdit::textChanged, this, &TListFilterEdit::textEdited);
}

void TListFilterEdit::textEdited(const QString &text)
{
    m_list->listModel()->SetFilter(text);
    // The selected row, when it still matches, stays in sight.
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    if (!selected.isEmpty())
        m_list->scrollTo(selected.first(), QAbstractItemView::PositionAtCenter);
}

void TListFilterEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (text().isEmpty())
            m_list->setFocus(Qt::OtherFocusReason);
        else
            clear();
        // Accepted so Esc does not travel on to the window, where a dialog would take it as
        // Cancel.
        event->accept();
        return;
    }
    // Down hands the focus to the list, so the operator can go on from the filter to the rows with
    // the arrow keys.
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier) {
        m_list->setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
