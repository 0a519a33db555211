#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QStyle>
#include <QTableView>

#include <functional>
#include <vector>

class QPainter;

// The texts of a fixed-size table and their drawing into a bound grid. A text may hold line
// feeds (one line each) and, within a line, one tab that splits it into a left and a right half,
// each centred in its half of the cell. Row 0 of the grid is the header (the column captions),
// which stays in place while the rows scroll; grid row r shows table row r - 1.
//
// Every cell is drawn in two phases around its text: phase 0 paints the background, phase 1 may
// paint icons and narrow the rectangle the text goes into.
class TCustomTable : public QObject
{
    Q_OBJECT
public:
    // phase, column, rectangle (phase 1 may narrow it), painter, state, grid row (0 the header).
    // Not an event but the owner's part of the drawing: it replaces the default background and
    // answers through the rectangle, so there is one and it is called, never broadcast.
    using TDrawCellEvent = std::function<void(int, int, QRect &, QPainter &, QStyle::State, int)>;

    TCustomTable(int columns, int rows, QObject *parent = nullptr);
    ~TCustomTable() override;

    int ColumnCount() const { return m_columns; }
    int rowCount() const { return m_rows; }

    // Binds the table to a grid (or to none), giving the previous grid its own drawing back.
    void Attach(QTableView *grid);
    QTableView *Grid() const { return m_grid; }

    // Outside the table: ignored (SetCell) or empty (GetCell). Each change repaints the grid.
    void SetCell(int column, int row, const QString &text);
    QString GetCell(int row, int column) const;
    void SetColumnCaption(int column, const QString &text);
    QString columnCaption(int column) const;
    void Clear();

    void setOnDrawCell(TDrawCellEvent handler) { m_onDrawCell = std::move(handler); }

    // Draws the cell of grid row gridRow (0 the header) as the grid does.
    void drawCell(
        QPainter &painter, QRect rect, int column, int gridRow, QStyle::State state, const QFont &font);
    // Where the lines of a text go in a rectangle: one rectangle per line, or two (the halves) for
    // a line with a tab, in drawing order with the text each holds.
    struct TPlacedText
    {
        QRect rect;
        QString text;
        Qt::Alignment alignment;
    };
    static std::vector<TPlacedText> Layout(const QString &text, const QRect &rect, const QFont &font);

signals:
    // A click on the caption of a column of the table.
    void captionClicked(int column);

private:
    class TModel;
    class TDelegate;
    class THeader;
    friend class TModel;
    friend class TDelegate;
    friend class THeader;

    void detach();
    void cellChanged(int column, int row);
    void headerClicked(int column);

    int m_columns;
    int m_rows;
    std::vector<QString> m_cells; // row by row
    QStringList m_captions;
    QPointer<QTableView> m_grid;
    TModel *m_model = nullptr;
    TDrawCellEvent m_onDrawCell;
};
