/*
 * Qt Test suite for TStatusLogModel, the table model that shows a TStatusLog. Each test builds a
 * log, wraps it in a model, feeds it lines through AddLogLine or AddEntry, and calls flush() so
 * pending lines reach the model before checking rows. Without flush, the model publishes on a
 * timer. Most tests attach a QAbstractItemModelTester that fails the test on any inconsistent
 * model signal. The cases cover columns and colours, batched publishing, result lines repainting a
 * row, filter switching, capacity trimming and clearing.
 */
#include "Colours.h"
#include "StatusLogModel.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>
#include <QTest>

using namespace rm;
using namespace Qt::Literals::StringLiterals;

namespace {

// Collects the display text of one column for every visible row, so the filter checks can compare
// the whole view at once.
QStringList rows(const TStatusLogModel &model, int column = TStatusLogModel::colDescription)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out.append(model.index(r, column).data().toString());
    return out;
}

// Each line holds a type letter, a three-digit number, a date, a time and a text. The tests expect
// the types to read System, Alarm, Idle, Test, System, and a result line "R004" to land on the
// fourth line.
void addLines(TStatusLog &log)
{
    for (const char *line : { "S001 05.03.14  12:00:00  s1", "A002 05.03.14  12:00:01  a1",
             "I003 05.03.14  12:00:02  i1", "T004 05.03.14  12:00:03  t1", "S005 05.03.14  12:00:04  s2" })
        log.AddLogLine(QString::fromLatin1(line));
}

} // namespace

class TestStatusLogModel : public QObject
{
    Q_OBJECT

private slots:
    void columnsAndColours()
    {
        TStatusLog log;
        TStatusLogModel model(log);
        // The tester is attached before any line is added, so it also checks the insert signals.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        addLines(log);
        model.flush();
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), u"Date, Time"_s);
        QCOMPARE(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), u"Delivery Report"_s);
        // The two spaces between date and time in the input come out as one space.
        QCOMPARE(model.index(1, TStatusLogModel::colTime).data().toString(), u"05.03.14 12:00:01"_s);
        QCOMPARE(rows(model, TStatusLogModel::colType),
            (QStringList { u"System"_s, u"Alarm"_s, u"Idle"_s, u"Test"_s, u"System"_s }));
        // Expected backgrounds by type: both system lines white, the alarm light red, the idle
        // line green and the test line cyan.
        const QList<QColor> colours { QColor(255, 255, 255), QColor(255, 128, 128), QColor(0, 255, 0),
            QColor(0, 255, 255), QColor(255, 255, 255) };
        for (int r = 0; r < 5; ++r)
            QCOMPARE(model.index(r, 2).data(Qt::BackgroundRole).value<QColor>(), colours[r]);
        QCOMPARE(TStatusLogModel::columnWidth(0), 120);
        QCOMPARE(TStatusLogModel::columnWidth(2), 300);
    }

    // Lines reach the view together, not one by one.
    void linesArePublishedInBatches()
    {
        TStatusLog log;
        TStatusLogModel model(log);
        model.setPublishInterval(50);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        addLines(log);
        // Added lines stay unseen until the publish timer fires.
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(QTest::qWaitFor([&] { return model.rowCount() == 5; }, 5000));
        // All five lines arrive in a single rowsInserted.
        QCOMPARE(inserted.count(), 1);
        log.AddLogLine(u"A006 05.03.14  12:00:05  a2");
        model.flush();
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(model.rowCount(), 6);
    }

    void resultsRepaintTheirRow()
    {
        TStatusLog log;
        TStatusLogModel model(log);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        addLines(log);
        model.flush();
        // The spy starts after the first flush, so the earlier inserts are not counted.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        log.AddLogLine(u"R004 05.03.14  12:00:09  Primary Email: OK"_s);
        // An orphan result changes nothing.
        log.AddLogLine(u"R099 05.03.14  12:00:09  nobody"_s);
        model.flush();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 3);
        QCOMPARE(model.index(3, TStatusLogModel::colReport).data().toString(), u"Primary Email: OK"_s);
        QCOMPARE(model.rowCount(), 5);
    }

    void filterSwitches()
    {
        TStatusLog log;
        TStatusLogModel model(log);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        addLines(log);
        model.flush();
        // SetFilter updates the view at once, without a flush.
        log.SetFilter(TStatusLog::FilterSystem);
        QCOMPARE(rows(model), (QStringList { u"s1"_s, u"s2"_s }));
        // A result for a hidden line is kept and shows with it.
        log.AddLogLine(u"R002 05.03.14  12:00:09  rep"_s);
        log.AddLogLine(u"A006 05.03.14  12:00:05  a2"_s);
        model.flush();
        QCOMPARE(rows(model), (QStringList { u"s1"_s, u"s2"_s }));
        // FilterAlarms shows every line that is not a system line, including the idle and test
        // lines.
        log.SetFilter(TStatusLog::FilterAlarms);
        QCOMPARE(rows(model), (QStringList { u"a1"_s, u"i1"_s, u"t1"_s, u"a2"_s }));
        QCOMPARE(model.index(0, TStatusLogModel::colReport).data().toString(), u"rep"_s);
        log.SetFilter(TStatusLog::FilterAll);
        // FilterAll brings back input order, with the new a2 line last.
        QCOMPARE(rows(model), (QStringList { u"s1"_s, u"a1"_s, u"i1"_s, u"t1"_s, u"s2"_s, u"a2"_s }));
    }

    void clearAndTrim()
    {
        TStatusLog log;
        log.setCapacity(20);
        TStatusLogModel model(log);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int i = 0; i < 20; ++i)
            log.AddEntry(i, ltAlarm, QString::number(i), QDateTime(QDate(2014, 3, 5), QTime(12, 0)));
        model.flush();
        QCOMPARE(model.rowCount(), 20);
        // Past the capacity the oldest lines go, from the view too.
        log.AddEntry(20, ltAlarm, u"20"_s, QDateTime(QDate(2014, 3, 5), QTime(12, 0)));
        model.flush();
        QCOMPARE(model.rowCount(), 19);
        QCOMPARE(model.index(0, 2).data().toString(), u"2"_s);
        QCOMPARE(model.index(18, 2).data().toString(), u"20"_s);
        log.Clear();
        QCOMPARE(model.rowCount(), 0);
        // Once the log is cleared, entryAt gives a false value for row 0.
        QVERIFY(!model.entryAt(0));
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestStatusLogModel)
#include "tst_statuslogmodel.moc"
