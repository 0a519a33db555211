#include "DateTimeDouble.h"

#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <ctime>

// Pins the local time zone to one with daylight saving time, so that the DST cases run the same
// on every machine.
class TestDateTimeDouble : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void toDouble_data();
    void toDouble();
    void fromDouble_data();
    void fromDouble();
    void wallClockAcrossDst();
    void otherZonesAreLocalised();
    void outOfRange();
};

void TestDateTimeDouble::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QVERIFY(QDateTime(QDate(2024, 7, 1), QTime(12, 0)).offsetFromUtc() == 7200);
}

void TestDateTimeDouble::toDouble_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<double>("value");
    QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    QTest::newRow("quarter day") << QDateTime(QDate(1899, 12, 30), QTime(6, 0)) << 0.25;
    QTest::newRow("2000-01-01 noon") << QDateTime(QDate(2000, 1, 1), QTime(12, 0)) << 36526.5;
    QTest::newRow("18:00") << QDateTime(QDate(2000, 1, 1), QTime(18, 0)) << 36526.75;
    QTest::newRow("day before epoch 06:00") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
    QTest::newRow("two days before 18:00") << QDateTime(QDate(1899, 12, 28), QTime(18, 0)) << -2.75;
    QTest::newRow("invalid") << QDateTime() << 0.0;
}

void TestDateTimeDouble::toDouble()
{
    QFETCH(QDateTime, time);
    QFETCH(double, value);
    QCOMPARE(rm::dateTimeToDouble(time), value);
}

void TestDateTimeDouble::fromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QDateTime>("time");
    QTest::newRow("epoch") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    QTest::newRow("noon") << 36526.5 << QDateTime(QDate(2000, 1, 1), QTime(12, 0));
    QTest::newRow("one millisecond") << 1.0 / 86400000 << QDateTime(QDate(1899, 12, 30), QTime(0, 0, 0, 1));
    QTest::newRow("-1.25") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
    QTest::newRow("-0.5 is noon of the epoch day") << -0.5 << QDateTime(QDate(1899, 12, 30), QTime(12, 0));
    QTest::newRow("rounds up to the next day") << 1.9999999999 << QDateTime(QDate(1900, 1, 1), QTime(0, 0));
}

void TestDateTimeDouble::fromDouble()
{
    QFETCH(double, value);
    QFETCH(QDateTime, time);
    QCOMPARE(rm::doubleToDateTime(value), time);
}

// Day-count doubles hold wall-clock time: on the days the clocks change, an hour of the wall
// clock is still 1/24 of a day, and every wall time that exists comes back unchanged.
void TestDateTimeDouble::wallClockAcrossDst()
{
    const QDate spring(2024, 3, 31);
    const QDate autumn(2024, 10, 27);
    const double springDay = rm::dateTimeToDouble(QDateTime(spring, QTime(0, 0)));
    QCOMPARE(springDay, 45382.0);
    QCOMPARE(rm::dateTimeToDouble(QDateTime(spring, QTime(3, 0))), springDay + 3.0 / 24);
    for (int minutes = 0; minutes < 24 * 60; minutes += 15) {
        for (const QDate &day : { spring, autumn }) {
            const QDateTime wall(day, QTime(minutes / 60, minutes % 60));
            if (!wall.isValid())
                continue; // inside the spring gap: that wall time does not exist
            const double value = rm::dateTimeToDouble(wall);
            QCOMPARE(value, rm::dateTimeToDouble(QDateTime(day, QTime(0, 0))) + minutes / 1440.0);
            QCOMPARE(rm::doubleToDateTime(value).time(), wall.time());
            QCOMPARE(rm::doubleToDateTime(value).date(), day);
        }
    }
    // A value inside the spring gap (a wall time skipped that night) still gives a valid time: the
    // one the clock showed as long after midnight.
    const QDateTime gap = rm::doubleToDateTime(springDay + 2.5 / 24);
    QVERIFY(gap.isValid());
    QCOMPARE(gap, QDateTime(spring, QTime(3, 30)));
}

void TestDateTimeDouble::otherZonesAreLocalised()
{
    const QDateTime utc(QDate(2024, 7, 1), QTime(10, 0), QTimeZone::utc());
    QCOMPARE(rm::dateTimeToDouble(utc), rm::dateTimeToDouble(QDateTime(QDate(2024, 7, 1), QTime(12, 0))));
}

void TestDateTimeDouble::outOfRange()
{
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    QCOMPARE(rm::doubleToDateTime(std::nan("")), epoch);
    QCOMPARE(rm::doubleToDateTime(INFINITY), epoch);
    QCOMPARE(rm::doubleToDateTime(1e300), epoch);
    QVERIFY(rm::doubleToDateTime(2.0e6 - 1).isValid());
}

QTEST_GUILESS_MAIN(TestDateTimeDouble)
#include "tst_datetimedouble.moc"
