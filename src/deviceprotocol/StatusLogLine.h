#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One line of a receiver's status log (message 97): a type letter, a key, the time the receiver
// logged it and a text, at fixed character positions.
namespace rm {

enum TStatusLogType : quint8 { ltSystem = 0, ltAlarm = 1, ltIdle = 2, ltResult = 3, ltTest = 4 };

struct TStatusLogLine
{
    int key = 0;
    TStatusLogType type = ltSystem;
    QDateTime time;
    QString text;
};

// A line shorter than its layout is read as far as it goes: missing numbers take the values that
// a field which is not a number takes (day and month 1, the others 0) and a missing text is empty.
// An empty line, or one whose date or time cannot exist, gives nothing.
std::optional<TStatusLogLine> parseStatusLogLine(QStringView line);

// The same, with the receiver's date and time of day as they stand: a log that takes lines in bulk
// need not place each in the computer's time zone, which costs far more than reading the line.
struct TStatusLogFields
{
    int key = 0;
    TStatusLogType type = ltSystem;
    QDate date;
    QTime time;
    QString text;
};
std::optional<TStatusLogFields> parseStatusLogFields(QStringView line);
// The receiver's side: "A012 05.03.14  12:30:45  text".
QString formatStatusLogLine(const TStatusLogLine &line);

} // namespace rm
