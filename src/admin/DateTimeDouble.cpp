#include "DateTimeDouble.h"

#include <cmath>

namespace rm {
namespace {

constexpr qint64 MSecsPerDay = 86400000;

qint64 epochJulianDay()
{
    return QDate(1899, 12, 30).toJulianDay();
}

} // namespace

double dateTimeToDouble(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0.0;
    const QDateTime local = dateTime.toLocalTime();
    const double days = static_cast<double>(local.date().toJulianDay() - epochJulianDay());
    const double fraction = static_cast<double>(local.time().msecsSinceStartOfDay()) / MSecsPerDay;
    return days >= 0 ? days + fraction : days - fraction;
}

void splitDayCount(double value, QDate &date, int &msecs)
{
    // Outside what a QDate can hold (or not a number): the epoch, rather than an invalid value
    // that every caller would have to guard.
    if (!std::isfinite(value) || std::fabs(value) > 2.0e6) {
        date = QDate(1899, 12, 30);
        msecs = 0;
        return;
    }
    double whole = std::trunc(value);
    qint64 ms = std::llround(std::fabs(value - whole) * MSecsPerDay);
    if (ms >= MSecsPerDay) {
        ms -= MSecsPerDay;
        whole += value >= 0 ? 1 : -1;
    }
    date = QDate::fromJulianDay(epochJulianDay() + static_cast<qint64>(whole));
    msecs = static_cast<int>(ms);
}

QDateTime doubleToDateTime(double value)
{
    QDate date;
    int msecs = 0;
    splitDayCount(value, date, msecs);
    const QDateTime wall(date, QTime::fromMSecsSinceStartOfDay(msecs), Qt::LocalTime);
    if (wall.isValid())
        return wall;
    // A wall time the clocks skipped when daylight saving time began: the moment that long after
    // the start of the day, rather than an invalid value every caller would have to guard.
    return date.startOfDay(Qt::LocalTime).addMSecs(msecs);
}

double nowAsDouble()
{
    return dateTimeToDouble(QDateTime::currentDateTime());
}

} // namespace rm
