/*
 * Tests TCustomTable as a store of cells and captions, as the model of a QTableView it is attached
 * to, and as a painter of cells. Texts are plain strings in which a newline starts a new line and
 * a tab splits a line into a left and a right half. Layout turns such a text and a cell rectangle
 * into placed pieces, each with a rectangle and an alignment. drawCell calls an optional callback
 * once to paint the background and once to adjust the text's rectangle, with the header counted as
 * row 0.
 */
#include "CustomTable.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestCustomTable : public QObject
{
    Q_OBJECT

private slots:
    void cellsAndCaptions()
    {
        // The constructor takes columns first, then rows; SetCell takes column then row while
        // GetCell takes row then column, so SetCell(2, 3) is read back by GetCell(3, 2).
        TCustomTable table(3, 4);
        QCOMPARE(table.ColumnCount(), 3);
        QCOMPARE(table.rowCount(), 4);
        table.SetCell(2, 3, u"last"_s);
        QCOMPARE(table.GetCell(3, 2), u"last"_s);
        // Outside the table: nothing is stored, nothing is read.
        table.SetCell(3, 0, u"x"_s);
        table.SetCell(0, 4, u"x"_s);
        // A negative index is outside too; the reads that follow address row 0 column 3 and row 4
        // column 0, both past the edges.
        table.SetCell(-1, 0, u"x"_s);
        QVERIFY(table.GetCell(0, 3).isEmpty());
        QVERIFY(table.GetCell(4, 0).isEmpty());
        table.SetColumnCaption(1, u"One\nTwo"_s);
        // A caption past the last column is dropped and reads back empty.
        table.SetColumnCaption(5, u"ignored"_s);
        QCOMPARE(table.columnCaption(1), u"One\nTwo"_s);
        QVERIFY(table.columnCaption(5).isEmpty());
        // Clear empties the cells but keeps the captions.
        table.Clear();
        QVERIFY(table.GetCell(3, 2).isEmpty());
        QCOMPARE(table.columnCaption(1), u"One\nTwo"_s);
    }

    void boundGrid()
    {
        TCustomTable table(10, 50);
        QTableView grid;
        // After Attach the grid's model reports the table's 10 columns and 50 rows.
        table.Attach(&grid);
        QCOMPARE(grid.model()->columnCount(), 10);
        QCOMPARE(grid.model()->rowCount(), 50);
        table.SetColumnCaption(2, u"MPX [kHz]\nMin\tMax"_s);
        table.SetCell(2, 0, u"40\t75"_s);
        // Screen readers get the halves side by side.
        QCOMPARE(grid.model()->headerData(2, Qt::Horizontal).toString(), u"MPX [kHz] Min Max"_s);
        QCOMPARE(grid.model()->index(0, 2).data().toString(), u"40 75"_s);
        // Two lines of caption fit into the header.
        QVERIFY(grid.horizontalHeader()->sizeHint().height()
            >= 2 * grid.fontMetrics().boundingRect(u"Wg"_s).height() + 10);

        // Bound to another grid, the first one draws by itself again.
        QTableView other;
        table.Attach(&other);
        QCOMPARE(table.Grid(), &other);
        // Attaching elsewhere takes the model off the first grid, which is left with none.
        QVERIFY(!grid.model());
        QCOMPARE(other.model()->rowCount(), 50);
    }

    void headerClick()
    {
        TCustomTable table(4, 2);
        QTableView grid;
        table.Attach(&grid);
        QList<int> clicked;
        QObject::connect(
            &table, &TCustomTable::captionClicked, [&clicked](int column) { clicked.append(column); });
        grid.resize(400, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QHeaderView *header = grid.horizontalHeader();
        // The middle of section 2 in header viewport coordinates, so the click lands on column 2's
        // caption.
        const QPoint middle(
            header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
        // captionClicked carries the index of the clicked column.
        QCOMPARE(clicked, QList<int> { 2 });
        // A click into the rows calls nothing.
        QTest::mouseClick(
            grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(0, 1)).center());
        QCOMPARE(clicked, QList<int> { 2 });
    }

    void layout_data()
    {
        // pieces counts one per line plus one more when the last line is split at a tab; halves
        // says whether it is.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<bool>("halves");
        QTest::newRow("one line") << u"87.60"_s << 1 << false;
        QTest::newRow("two lines") << u"Frequency\n[MHz]"_s << 2 << false;
        QTest::newRow("halves") << u"40\t75"_s << 2 << true;
        // Two lines with the second split give three pieces: the caption line and the two halves.
        QTest::newRow("caption with halves") << u"MPX [kHz]\nMin\tMax"_s << 3 << true;
    }
    void layout()
    {
        QFETCH(QString, text);
        QFETCH(int, pieces);
        QFETCH(bool, halves);
        const QFont font;
        const QFontMetrics metrics(font);
        // A 90 by 60 cell at (100, 50); its right() is 189, since QRect counts the last pixel as
        // inside.
        const QRect cell(100, 50, 90, 60);
        const auto placed = TCustomTable::Layout(text, cell, font);
        QCOMPARE(int(placed.size()), pieces);
        // Each line takes the font height plus 3 pixels.
        const int lineHeight = metrics.height() + 3;
        const int lines = int(text.count(QLatin1Char('\n'))) + 1;
        // The lines form one block centred vertically.
        const int top = cell.top() + (cell.height() - lines * lineHeight) / 2;
        QCOMPARE(placed.front().rect.top(), top);
        QCOMPARE(placed.back().rect.top(), top + (lines - 1) * lineHeight);
        if (halves) {
            const auto &left = placed[placed.size() - 2];
            const auto &right = placed.back();
            // The middle is 100 + 45 = 145, so the left half spans 102 to 143 and the right half
            // 147 to 187, two pixels clear of the cell's edges and of the middle.
            const int middle = cell.left() + cell.width() / 2;
            QCOMPARE(left.rect.left(), cell.left() + 2);
            QCOMPARE(left.rect.right(), middle - 2);
            QCOMPARE(right.rect.left(), middle + 2);
            QCOMPARE(right.rect.right(), cell.right() - 2);
            QCOMPARE(left.alignment & Qt::AlignHCenter, Qt::AlignHCenter);
            QCOMPARE(right.alignment & Qt::AlignHCenter, Qt::AlignHCenter);
        } else {
            // A line without halves keeps the cell's full width and is centred in it.
            QCOMPARE(placed.front().rect.left(), cell.left());
            QCOMPARE(placed.front().alignment & Qt::AlignHCenter, Qt::AlignHCenter);
        }
    }

    void wideLineStartsAtTheLeft()
    {
        const QFont font;
        const QRect cell(10, 10, 20, 20);
        // A line wider than the 20-pixel cell is not centred: it is left aligned and starts one
        // pixel in.
        const auto placed = TCustomTable::Layout(u"a text far wider than the cell"_s, cell, font);
        QCOMPARE(int(placed.size()), 1);
        QCOMPARE(placed.front().rect.left(), cell.left() + 1);
        QCOMPARE(placed.front().alignment & Qt::AlignLeft, Qt::AlignLeft);
    }

    // Phase 0 paints the background, phase 1 may narrow the text's rectangle; the header is row 0.
    void drawPhases()
    {
        // Column 1 has both a caption and a cell, so the callback is seen for a body cell and for
        // the header.
        TCustomTable table(2, 2);
        table.SetColumnCaption(1, u"Cap"_s);
        table.SetCell(1, 0, u"cell"_s);
        QList<QList<int>> calls;
        table.setOnDrawCell(
            [&calls](int phase, int column, QRect &rect, QPainter &painter, QStyle::State, int row) {
                calls.append({ phase, column, row });
                if (phase == 0) {
                    painter.fillRect(rect, Qt::blue);
                    // The white pen set in phase 0 is what the pixel scan below looks for.
                    painter.setPen(Qt::white);
                } else {
                    // Moving the left edge 30 pixels in narrows the rectangle the text is drawn
                    // into.
                    rect.setLeft(rect.left() + 30);
                }
            });
        QImage image(60, 20, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        // drawCell takes the column before the row, so this is column 1 of row 1, the first body
        // row.
        table.drawCell(painter, QRect(0, 0, 60, 20), 1, 1, QStyle::State_Enabled, QFont());
        painter.end();
        QImage header(60, 20, QImage::Format_RGB32);
        QPainter headerPainter(&header);
        table.drawCell(headerPainter, QRect(0, 0, 60, 20), 1, 0, QStyle::State_Enabled, QFont());
        headerPainter.end();
        // For each cell phase 0 comes before phase 1, and the body cell's calls before the
        // header's.
        QCOMPARE(calls, (QList<QList<int>> { { 0, 1, 1 }, { 1, 1, 1 }, { 0, 1, 0 }, { 1, 1, 0 } }));
        // The text went right of the narrowed edge only.
        bool leftClean = true;
        bool rightText = false;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 60; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Phase 0 painted the whole cell blue over the black fill, so a pixel that is not
                // blue and has a strong red part belongs to the white text.
                if (c != QColor(Qt::blue) && c.red() > 100) {
                    if (x < 30)
                        leftClean = false;
                    else
                        rightText = true;
                }
            }
        }
        QVERIFY(leftClean);
        QVERIFY(rightText);
    }
};

// QTEST_MAIN supplies main and the application object the widgets need.
QTEST_MAIN(TestCustomTable)
#include "tst_customtable.moc"
