#pragma once

#include <QDateTime>

// Date-times travel and are stored as day-count doubles: whole days since 30 December 1899, the
// fraction being the time of day, in local wall-clock time. Negative values count days back from
// the epoch while the fraction still runs forward through the day (-1.25 is 29.12.1899 06:00).
namespace rm {

double dateTimeToDouble(const QDateTime &dateTime);
QDateTime doubleToDateTime(double value);
// The wall-clock date and milliseconds into the day a value names, before the local time zone has
// its say: doubleToDateTime gives the same unless the clocks skipped that time of the day.
void splitDayCount(double value, QDate &date, int &msecs);

// The day-count double of the current local date and time.
double nowAsDouble();

} // namespace rm
