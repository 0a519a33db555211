/*
 * Keeps the texts of a fixed-size table in a flat row-major vector and drives a bound QTableView
 * through three private helpers. A read-only model hands the view the row and column counts and,
 * for display and screen readers, each text with line feeds and tabs flattened. A delegate sends
 * every body cell's painting to drawCell, and a header paints the captions through the same
 * drawCell as grid row 0. Attach installs all three on a grid and detach gives the grid stock ones
 * back. The setters notify the model so the view repaints, and drawCell lets an optional owner
 * callback paint the background (phase 0) and narrow the text rectangle (phase 1) before Layout
 * places the text.
 */
#include "CustomTable.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {

// What a screen reader reads for a cell: its lines and halves side by side.
QString plain(QString text)
{
    // Example: "a\tb\nc" becomes "a b c".
    return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
}

} // namespace

class TCustomTable::TModel : public QAbstractTableModel
{
public:
    explicit TModel(TCustomTable &table)
        : QAbstractTableModel(&table)
        , m_table(table)
    { }
    // The table is flat: only the invisible root has rows and columns, so a valid parent gets 0.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : m_table.m_rows; }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : m_table.m_columns;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Every other role gets an empty QVariant, so the view falls back to its defaults for
        // them.
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
            return {};
        return plain(m_table.GetCell(index.row(), index.column()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return plain(m_table.columnCaption(section));
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Cells can be selected but never edited; an invalid index gets no flags.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    // Takes (column, row) like SetCell, while index() takes (row, column).
    void cellChanged(int column, int row)
    {
        const QModelIndex at = index(row, column);
        emit dataChanged(at, at);
    }
    void allChanged()
    {
        // An empty table emits nothing, since index(0, 0) or index(-1, -1) would not name a real
        // cell.
        if (m_table.m_rows > 0 && m_table.m_columns > 0)
            emit dataChanged(index(0, 0), index(m_table.m_rows - 1, m_table.m_columns - 1));
    }
    void captionChanged(int column) { emit headerDataChanged(Qt::Horizontal, column, column); }

private:
    TCustomTable &m_table;
};

class TCustomTable::TDelegate : public QStyledItemDelegate
{
public:
    TDelegate(TCustomTable &table, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_table(table)
    { }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view's row r is grid row r + 1 because grid row 0 is the header; the style's own
        // painting is skipped entirely.
        m_table.drawCell(*painter, option.rect, index.column(), index.row() + 1, option.state, option.font);
    }

private:
    TCustomTable &m_table;
};

class TCustomTable::THeader : public QHeaderView
{
public:
    THeader(TCustomTable &table, QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
        , m_table(table)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignCenter);
        // The narrowest column ("No") is 25 pixels.
        setMinimumSectionSize(10);
    }
    // Room for two lines of text.
    QSize sizeHint() const override
    {
        QSize size = QHeaderView::sizeHint();
        // Two text lines plus 10 pixels of padding; with a 15-pixel "Wg" box the header is 40
        // pixels high.
        size.setHeight(2 * fontMetrics().boundingRect(QStringLiteral("Wg")).height() + 10);
        return size;
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        // logicalIndex is the column; captions are always drawn as enabled and never as selected.
        m_table.drawCell(*painter, rect, logicalIndex, 0, QStyle::State_Enabled, font());
    }

private:
    TCustomTable &m_table;
};

// Negative sizes clamp to 0, and the cell count is multiplied in size_t so that it does not
// overflow int; 10 columns by 32 rows gives 320 empty strings.
TCustomTable::TCustomTable(int columns, int rows, QObject *parent)
    : QObject(parent)
    , m_columns(qMax(0, columns))
    , m_rows(qMax(0, rows))
    , m_cells(size_t(m_columns) * size_t(m_rows))
{
    // One empty caption per column, so m_captions[column] in SetColumnCaption is always in range.
    for (int c = 0; c < m_columns; ++c)
        m_captions.append(QString());
    // The model's QObject parent is this table, so it is deleted with it.
    m_model = new TModel(*this);
}

TCustomTable::~TCustomTable()
{
    // Hands the grid back its stock delegate and header before the model and the callback go away;
    // m_grid is a QPointer, so a grid already destroyed is skipped.
    detach();
}

void TCustomTable::detach()
{
    if (!m_grid)
        return;
    QTableView *grid = m_grid;
    m_grid = nullptr;
    // The grid draws by itself again.
    grid->setModel(nullptr);
    grid->setItemDelegate(new QStyledItemDelegate(grid));
    grid->setHorizontalHeader(new QHeaderView(Qt::Horizontal, grid));
}

void TCustomTable::Attach(QTableView *grid)
{
    // A table drives at most one grid: the previous one is released first, and a null grid only
    // releases.
    detach();
    if (!grid)
        return;
    m_grid = grid;
    grid->setModel(m_model);
    grid->setItemDelegate(new TDelegate(*this, grid));
    auto *header = new THeader(*this, grid);
    grid->setHorizontalHeader(header);
    // Header clicks pass through headerClicked, which forwards only columns inside the table.
    connect(header, &QHeaderView::sectionClicked, this, &TCustomTable::headerClicked);
    grid->verticalHeader()->hide();
    grid->setShowGrid(true);
    // Whole-row, single selection with no editing: texts change only through SetCell.
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->viewport()->update();
}

void TCustomTable::SetCell(int column, int row, const QString &text)
{
    if (column < 0 || column >= m_columns || row < 0 || row >= m_rows)
        return;
    // Row-major index row * columns + column; with 9 columns, row 2 column 3 is element 21.
    m_cells[size_t(row) * size_t(m_columns) + size_t(column)] = text;
    m_model->cellChanged(column, row);
}

// Takes (row, column), the reverse of SetCell.
QString TCustomTable::GetCell(int row, int column) const
{
    if (column < 0 || column >= m_columns || row < 0 || row >= m_rows)
        return {};
    return m_cells[size_t(row) * size_t(m_columns) + size_t(column)];
}

void TCustomTable::SetColumnCaption(int column, const QString &text)
{
    if (column < 0 || column >= m_columns)
        return;
    m_captions[column] = text;
    m_model->captionChanged(column);
    // The header paints itself through drawCell, so its viewport is repainted as well as the model
    // notified.
    if (m_grid)
        m_grid->horizontalHeader()->viewport()->update();
}

QString TCustomTable::columnCaption(int column) const
{
    // QStringList::value gives an empty string for a column out of range.
    return m_captions.value(column);
}

void TCustomTable::Clear()
{
    // Only the texts are emptied; the size and the captions stay.
    for (QString &cell : m_cells)
        cell.clear();
    m_model->allChanged();
}

void TCustomTable::headerClicked(int column)
{
    if (column >= 0 && column < m_columns)
        emit captionClicked(column);
}

std::vector<TCustomTable::TPlacedText> TCustomTable::Layout(
    const QString &text, const QRect &rect, const QFont &font)
{
    const QFontMetrics metrics(font);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Each line is the font height plus 3 pixels, and the block is centred vertically: in a
    // 40-pixel rectangle at top 0, two 16-pixel lines give top = (40 - 32) / 2 = 4, so the lines
    // start at 4 and 20.
    const int lineHeight = metrics.height() + 3;
    const int top = rect.top() + (rect.height() - int(lines.size()) * lineHeight) / 2;
    std::vector<TPlacedText> out;
    for (qsizetype j = 0; j < lines.size(); ++j) {
        const QString &line = lines[j];
        const int y = top + int(j) * lineHeight;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // Only the first tab splits the line; anything after it, including further tabs, goes into
        // the right half. Each half keeps 2 pixels off the centre and off its outer edge.
        if (tab >= 0) {
            const int middle = rect.left() + rect.width() / 2;
            out.push_back({ QRect(QPoint(rect.left() + 2, y), QPoint(middle - 2, y + lineHeight - 1)),
                line.left(tab), Qt::AlignHCenter | Qt::AlignVCenter });
            out.push_back({ QRect(QPoint(middle + 2, y), QPoint(rect.right() - 2, y + lineHeight - 1)),
                line.mid(tab + 1), Qt::AlignHCenter | Qt::AlignVCenter });
        } else if (metrics.horizontalAdvance(line) >= rect.width()) {
            out.push_back({ QRect(rect.left() + 1, y, rect.width() - 1, lineHeight), line,
                Qt::AlignLeft | Qt::AlignVCenter });
        } else {
            out.push_back({ QRect(rect.left(), y, rect.width(), lineHeight), line,
                Qt::AlignHCenter | Qt::AlignVCenter });
        }
    }
    return out;
}

void TCustomTable::drawCell(
    QPainter &painter, QRect rect, int column, int gridRow, QStyle::State state, const QFont &font)
{
    // save/restore keeps the font, pen and brush changes from leaking into the caller's painter.
    painter.save();
    painter.setFont(font);
    if (m_onDrawCell) {
        // With a callback, the owner's phase 0 replaces the default fill and pen entirely.
        m_onDrawCell(0, column, rect, painter, state, gridRow);
    } else {
        const QPalette palette = m_grid ? m_grid->palette() : QPalette();
        // Header cells never show as selected.
        const bool selected = gridRow > 0 && (state & QStyle::State_Selected);
        painter.fillRect(rect,
            gridRow == 0   ? palette.button()
                : selected ? palette.highlight()
                           : palette.base());
        painter.setPen(selected ? palette.highlightedText().color() : palette.text().color());
    }
    const QString text = gridRow == 0 ? columnCaption(column) : GetCell(gridRow - 1, column);
    // Phase 1 may narrow rect, and Layout then uses the narrowed rectangle, so the text fits
    // between any icons the owner drew.
    if (m_onDrawCell)
        m_onDrawCell(1, column, rect, painter, state, gridRow);
    painter.setBrush(Qt::NoBrush);
    for (const TPlacedText &placed : Layout(text, rect, font))
        painter.drawText(placed.rect, int(placed.alignment), placed.text);
    // The lines are drawn on the right and bottom edges of each caption cell.
    if (gridRow == 0) {
        // The header has no grid of its own: the lines between the captions.
        painter.setPen(m_grid ? m_grid->palette().color(QPalette::Mid) : QColor(Qt::gray));
        painter.drawLine(rect.topRight(), rect.bottomRight());
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    }
    painter.restore();
}
