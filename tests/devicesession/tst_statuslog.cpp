/*
 * Tests how TStatusLog turns receiver log lines into entries, attaches result lines to earlier
 * entries, hides entries by filter, clears and trims itself at capacity. Each test checks two
 * things: the entries read back by position with Count() and at(), and the signals a view would
 * get, which a Recorder counts. Filtering only sets each entry's Visible flag, so
 * visibleDescriptions walks every entry and keeps the flagged ones in arrival order.
 */
#include "StatusLog.h"

#include <QTest>

using namespace rm;
using namespace Qt::Literals::StringLiterals;

namespace {

// Counts what a view would be told.
struct Recorder
{
    // Seq of each entry announced by entryAdded, in the order the signals came.
    QList<qint64> added;
    // Seq of each entry announced by entryChanged; a result line that lands on an existing entry
    // appears here and not in added.
    QList<qint64> changed;
    // Plain counts for the signals that carry no entry.
    int filterChanges = 0;
    int clears = 0;
    int trims = 0;

    // The lambdas capture this and have no context object, so the Recorder is declared in the same
    // scope as the log it watches.
    void attach(TStatusLog &log)
    {
        QObject::connect(
            &log, &TStatusLog::entryAdded, [this](const TStatusLogEntry &e) { added.append(e.Seq); });
        QObject::connect(
            &log, &TStatusLog::entryChanged, [this](const TStatusLogEntry &e) { changed.append(e.Seq); });
        QObject::connect(&log, &TStatusLog::filterChanged, [this] { ++filterChanges; });
        QObject::connect(&log, &TStatusLog::cleared, [this] { ++clears; });
        QObject::connect(&log, &TStatusLog::trimmed, [this] { ++trims; });
    }
};

// Walks every index up to Count() rather than a filtered view, because hidden entries stay in the
// log with Visible cleared.
QStringList visibleDescriptions(const TStatusLog &log)
{
    QStringList out;
    for (qsizetype i = 0; i < log.Count(); ++i) {
        if (log.at(i).Visible)
            out.append(log.at(i).Description);
    }
    return out;
}

} // namespace

class TestStatusLog : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a raw line and the type, key, time and text expected from it. The rows show
    // that an unknown leading letter falls back to ltSystem, a key that is not a number becomes 0,
    // and text of 300 characters is cut to 255.
    void parsesLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("key");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        // The timestamp every row's line carries, written day first, then month, then a two-digit
        // year.
        const QDateTime t(QDate(2014, 3, 5), QTime(12, 30, 45));
        QTest::newRow("alarm") << "A012 05.03.14  12:30:45  RF low" << int(ltAlarm) << 12 << t << "RF low";
        QTest::newRow("idle") << "I999 05.03.14  12:30:45  idle" << int(ltIdle) << 999 << t << "idle";
        QTest::newRow("test") << "T003 05.03.14  12:30:45  test" << int(ltTest) << 3 << t << "test";
        QTest::newRow("system") << "S001 05.03.14  12:30:45  start" << int(ltSystem) << 1 << t << "start";
        QTest::newRow("unknown letter is system")
            << "X004 05.03.14  12:30:45  odd" << int(ltSystem) << 4 << t << "odd";
        QTest::newRow("key not a number") << "Sabc 05.03.14  12:30:45  k" << int(ltSystem) << 0 << t << "k";
        QTest::newRow("long text cut to 255")
            << u"S005 05.03.14  12:30:45  "_s + QString(300, QLatin1Char('x')) << int(ltSystem) << 5 << t
            << QString(255, QLatin1Char('x'));
    }
    // One good line gives exactly one entry, and that entry has no delivery report yet.
    void parsesLines()
    {
        QFETCH(QString, line);
        QFETCH(int, type);
        QFETCH(int, key);
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        TStatusLog log;
        const TStatusLogEntry *entry = log.AddLogLine(line);
        QVERIFY(entry);
        QCOMPARE(int(entry->Type), type);
        QCOMPARE(entry->Key, key);
        // The receiver's own date and time, never converted.
        QCOMPARE(entry->Time.date(), time.date());
        QCOMPARE(entry->Time.time(), time.time());
        QCOMPARE(entry->Time.timeSpec(), Qt::UTC);
        QCOMPARE(entry->Description, text);
        QVERIFY(entry->DeliveryReport.isEmpty());
        QCOMPARE(log.Count(), 1);
    }

    // A date that cannot exist, such as month 13 or day 0, and an empty line each return null, add
    // nothing and emit nothing.
    void impossibleDateIsNotLogged()
    {
        TStatusLog log;
        Recorder rec;
        rec.attach(log);
        QVERIFY(!log.AddLogLine(u"A012 05.13.14  12:30:45  month 13"));
        QVERIFY(!log.AddLogLine(u"A012 00.03.14  12:30:45  day 0"));
        QVERIFY(!log.AddLogLine(u""));
        QCOMPARE(log.Count(), 0);
        QVERIFY(rec.added.isEmpty());
    }

    // Keys 7, 8 and 7 get Seq 0, 1 and 2. The R007 line goes to Seq 2, the newer of the two key-7
    // entries, and AddLogLine returns that entry. FilterSystem has already hidden it, and it stays
    // hidden.
    void resultsAttachToNewestLineOfTheirKey()
    {
        TStatusLog log;
        Recorder rec;
        rec.attach(log);
        log.AddLogLine(u"T007 05.03.14  12:00:00  first test");
        log.AddLogLine(u"A008 05.03.14  12:00:01  other");
        log.AddLogLine(u"T007 05.03.14  12:00:02  second test");
        log.SetFilter(TStatusLog::FilterSystem);
        const TStatusLogEntry *result = log.AddLogLine(u"R007 05.03.14  12:00:03  Primary Email: OK");
        QVERIFY(result);
        QCOMPARE(result->Seq, 2);
        QCOMPARE(log.at(2).DeliveryReport, QStringLiteral("Primary Email: OK"));
        QVERIFY(log.at(0).DeliveryReport.isEmpty());
        // The result is no entry of its own and leaves the visibility alone.
        QCOMPARE(log.Count(), 3);
        QVERIFY(!log.at(2).Visible);
        QCOMPARE(rec.changed, QList<qint64> { 2 });
        QCOMPARE(rec.added.size(), 3);
    }

    // A result whose key matches no entry returns null, so a caller cannot tell it apart from an
    // unreadable line.
    void resultWithoutItsLineChangesNothing()
    {
        TStatusLog log;
        Recorder rec;
        rec.attach(log);
        log.AddLogLine(u"A001 05.03.14  12:00:00  alarm");
        QVERIFY(!log.AddLogLine(u"R002 05.03.14  12:00:01  orphan"));
        QCOMPARE(log.Count(), 1);
        QVERIFY(log.at(0).DeliveryReport.isEmpty());
        QVERIFY(rec.changed.isEmpty());
        QCOMPARE(rec.added.size(), 1);
    }

    // Filters are bit flags. FilterAlarms shows alarm, idle and test entries, FilterSystem shows
    // system entries, and 0 shows nothing.
    void filters_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("visible");
        QTest::newRow("all") << TStatusLog::FilterAll
                             << QStringList { u"s1"_s, u"a1"_s, u"i1"_s, u"t1"_s, u"s2"_s };
        QTest::newRow("alarms") << TStatusLog::FilterAlarms << QStringList { u"a1"_s, u"i1"_s, u"t1"_s };
        QTest::newRow("system") << TStatusLog::FilterSystem << QStringList { u"s1"_s, u"s2"_s };
        QTest::newRow("none") << 0 << QStringList();
    }
    void filters()
    {
        QFETCH(int, filter);
        QFETCH(QStringList, visible);
        TStatusLog log;
        Recorder rec;
        rec.attach(log);
        for (const char *line :
            { "S001 05.03.14  12:00:00  s1", "A002 05.03.14  12:00:01  a1", "I003 05.03.14  12:00:02  i1",
                "T004 05.03.14  12:00:03  t1", "S005 05.03.14  12:00:04  s2" })
            log.AddLogLine(QString::fromLatin1(line));
        log.SetFilter(filter);
        QCOMPARE(visibleDescriptions(log), visible);
        // The log starts at FilterAll, so setting FilterAll again emits no filterChanged; every
        // other row emits exactly one.
        QCOMPARE(rec.filterChanges, filter == TStatusLog::FilterAll ? 0 : 1);
        // Lines added under a filter follow it; back to all, everything shows in arrival order.
        log.AddLogLine(u"A006 05.03.14  12:00:05  a2");
        // The sixth line, an alarm, takes the filter that is current when it arrives: it is
        // visible only if the alarm bit is set.
        QCOMPARE(log.at(5).Visible, (filter & TStatusLog::FilterAlarms) != 0);
        log.SetFilter(TStatusLog::FilterAll);
        QCOMPARE(
            visibleDescriptions(log), (QStringList { u"s1"_s, u"a1"_s, u"i1"_s, u"t1"_s, u"s2"_s, u"a2"_s }));
    }

    // Clear also drops the key lookup, so a late R007 finds nothing, and the next entry starts
    // again at Seq 0.
    void clearForgetsKeys()
    {
        TStatusLog log;
        Recorder rec;
        rec.attach(log);
        log.AddLogLine(u"T007 05.03.14  12:00:00  test");
        log.Clear();
        QCOMPARE(rec.clears, 1);
        QCOMPARE(log.Count(), 0);
        QVERIFY(!log.FindByKey(7));
        QVERIFY(!log.AddLogLine(u"R007 05.03.14  12:00:01  late result"));
        const TStatusLogEntry *entry = log.AddLogLine(u"S001 05.03.14  12:00:02  again");
        QVERIFY(entry);
        QCOMPARE(entry->Seq, 0);
    }

    // With capacity 100, the 101st AddEntry trims once and drops the oldest ten. That leaves Seq
    // 10 to 100, which is 91 entries. at(0) then gives Seq 10, so at() counts from the first kept
    // entry while Seq keeps its value. Keys of dropped entries are forgotten, so a result for key
    // 5 returns null, while key 50 still resolves to Seq 50.
    void capacityDropsTheOldest()
    {
        TStatusLog log;
        Recorder rec;
        rec.attach(log);
        log.setCapacity(100);
        for (int i = 0; i < 101; ++i)
            log.AddEntry(i, ltAlarm, QString::number(i), QDateTime(QDate(2014, 3, 5), QTime(12, 0)));
        QCOMPARE(rec.trims, 1);
        QCOMPARE(log.Count(), 91);
        QCOMPARE(log.firstSeq(), 10);
        QCOMPARE(log.at(0).Description, QStringLiteral("10"));
        QVERIFY(!log.FindByKey(5));
        QVERIFY(log.FindByKey(50));
        QVERIFY(!log.AddEntry(5, ltResult, QStringLiteral("too late"), QDateTime()));
        QCOMPARE(log.AddEntry(50, ltResult, QStringLiteral("ok"), QDateTime())->Seq, 50);
    }

    // Each log type's display name, as the status-log page shows it in its type column.
    void typeNames()
    {
        QCOMPARE(StatusLogTypeName(ltSystem), QStringLiteral("System"));
        QCOMPARE(StatusLogTypeName(ltAlarm), QStringLiteral("Alarm"));
        QCOMPARE(StatusLogTypeName(ltIdle), QStringLiteral("Idle"));
        QCOMPARE(StatusLogTypeName(ltResult), QStringLiteral("Result"));
        QCOMPARE(StatusLogTypeName(ltTest), QStringLiteral("Test"));
    }
};

// The log needs only QObject signals, so no widget application is created.
QTEST_GUILESS_MAIN(TestStatusLog)
#include "tst_statuslog.moc"
