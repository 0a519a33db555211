/*
 * Reads and writes status log lines at fixed character positions: the type letter at 1, the key at
 * 2–4, day, month and two-digit year at 6–13, the time at 16–23 and the text from 26.
 */
#include "StatusLogLine.h"

namespace rm {
namespace {

// Characters from..to, counted from 1, as a number; fallback when absent or not a number.
int numberAt(QStringView line, int from, int to, int fallback)
{
    // A field cut short by the end of the line reads whatever characters remain; one that starts
    // past the end takes the fallback.
    if (line.size() < from)
        return fallback;
    bool ok = false;
    const int value = line.mid(from - 1, to - from + 1).toInt(&ok, 10);
    return ok ? value : fallback;
}

TStatusLogType typeOf(QChar letter)
{
    switch (letter.unicode()) {
    case 'A':
        return ltAlarm;
    case 'I':
        return ltIdle;
    case 'R':
        return ltResult;
    case 'T':
        return ltTest;
    default:
        // Any other letter, 'S' included, is a system line.
        return ltSystem;
    }
}

} // namespace

std::optional<TStatusLogFields> parseStatusLogFields(QStringView line)
{
    if (line.isEmpty())
        return std::nullopt;
    TStatusLogFields out;
    out.type = typeOf(line[0]);
    out.key = numberAt(line, 2, 4, 0);
    // Example: "05.03.14" gives 5 March 2014; the two-digit year always lands in 2000–2099.
    out.date = QDate(2000 + numberAt(line, 12, 13, 0), numberAt(line, 9, 10, 1), numberAt(line, 6, 7, 1));
    out.time = QTime(numberAt(line, 16, 17, 0), numberAt(line, 19, 20, 0), numberAt(line, 22, 23, 0));
    if (!out.date.isValid() || !out.time.isValid())
        return std::nullopt;
    // The text starts at character 26, after two separating spaces.
    if (line.size() >= 26)
        out.text = line.sliced(25).toString();
    return out;
}

std::optional<TStatusLogLine> parseStatusLogLine(QStringView line)
{
    std::optional<TStatusLogFields> fields = parseStatusLogFields(line);
    if (!fields)
        return std::nullopt;
    return TStatusLogLine { fields->key, fields->type, QDateTime(fields->date, fields->time),
        std::move(fields->text) };
}

QString formatStatusLogLine(const TStatusLogLine &line)
{
    static const char letters[] = { 'S', 'A', 'I', 'R', 'T' };
    // The array is indexed by enum value, so the letters must stay in enum order to read back as
    // the same type.
    const QChar letter = QLatin1Char(line.type <= ltTest ? letters[line.type] : 'S');
    // The key keeps only its last three digits (1234 becomes "234") and the year is written with
    // two digits, so a line reads back unchanged only for keys 0–999 and years 2000–2099.
    return QString(letter) + QStringLiteral("%1").arg(qAbs(line.key) % 1000, 3, 10, QLatin1Char('0'))
        + QLatin1Char(' ') + line.time.toString(QStringLiteral("dd.MM.yy  HH:mm:ss")) + QStringLiteral("  ")
        + line.text;
}

} // namespace rm
