/*
 * Builds and searches the folded text buffer of the list filter, and caches formatted date and
 * time texts. In TTextIndex each entry is a separator followed by its texts, each text followed by
 * a separator, and m_starts holds the offset just past each entry's leading separator. search
 * scans the whole buffer with memmem and maps each hit to its entry by binary search, while narrow
 * rescans only the entries already marked. TDateTimeTexts keeps one formatted date per day and one
 * time text per second of the day, and falls back to full conversion on days whose UTC offset
 * changes.
 */
#include "ListFilter.h"

#include "DateTimeDouble.h"

#include <QDateTime>

#include <algorithm>

#include <string.h>

namespace ListFilter {

namespace {
// Between the texts of an entry and between entries: neither can be typed into the filter.
constexpr char TextSeparator = '\n';
} // namespace

QByteArray Folded(QStringView text)
{
    // Most texts are plain ASCII: folding them needs no second string.
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        // A single non-ASCII character sends the whole text through Qt's full case folding,
        // discarding the ASCII part folded so far.
        if (c.unicode() >= 0x80)
            return text.toString().toCaseFolded().toUtf8();
        const char ascii = static_cast<char>(c.unicode());
        // Only A-Z are lowered, which is what full folding gives for ASCII as well.
        out.append(ascii >= 'A' && ascii <= 'Z' ? char(ascii + ('a' - 'A')) : ascii);
    }
    return out;
}

QByteArray Needle(QStringView typed)
{
    QString kept;
    kept.reserve(typed.size());
    for (QChar c : typed) {
        // Dropping control characters removes '\n', so a needle can never hold the separator and
        // match across two texts or entries.
        if (!c.isNonCharacter() && c.category() != QChar::Other_Control)
            kept.append(c);
    }
    return Folded(kept);
}

void TTextIndex::Clear()
{
    m_text.clear();
    // squeeze and shrink_to_fit hand the memory back, which matters after a large list.
    m_text.squeeze();
    m_starts.clear();
    m_starts.shrink_to_fit();
}

int TTextIndex::beginEntry()
{
    // For an entry with texts "Ab" and "c" the buffer gains "\nab\nc\n", and the recorded start
    // points at the 'a'.
    m_text.append(TextSeparator);
    m_starts.push_back(m_text.size());
    return static_cast<int>(m_starts.size()) - 1;
}

void TTextIndex::addText(QStringView text)
{
    // Folded straight into the buffer: a million rows should not cost a million small strings.
    const qsizetype start = m_text.size();
    // Room for every unit plus the separator; ASCII takes one byte per unit, so the write pointer
    // stays inside it.
    m_text.resize(start + text.size() + 1);
    char *out = m_text.data() + start;
    for (QChar c : text) {
        const char16_t code = c.unicode();
        if (code >= 0x80) {
            // On the first non-ASCII unit the bytes written so far are dropped and the text is
            // folded and encoded as a whole, which may take more bytes than it has units.
            m_text.truncate(start);
            m_text.append(text.toString().toCaseFolded().toUtf8());
            m_text.append(TextSeparator);
            return;
        }
        *out++ = code >= u'A' && code <= u'Z' ? char(code + (u'a' - u'A')) : char(code);
    }
    *out = TextSeparator;
}

void TTextIndex::reserve(qsizetype entries, qsizetype bytes)
{
    m_starts.reserve(static_cast<size_t>(entries));
    m_text.reserve(bytes);
}

void TTextIndex::search(const QByteArray &needle, std::vector<char> &matches) const
{
    // An empty needle or index leaves matches untouched; matches must have one element per entry.
    if (needle.isEmpty() || m_starts.empty())
        return;
    // The C library's memmem is several times faster on short needles than a skip-table search.
    const char *begin = m_text.constData();
    const char *end = begin + m_text.size();
    const char *from = begin;
    while (from < end) {
        const void *found = memmem(
            from, static_cast<size_t>(end - from), needle.constData(), static_cast<size_t>(needle.size()));
        if (!found)
            break;
        const char *hit = static_cast<const char *>(found);
        // The entry the hit lies in is found; the search goes on after that entry.
        const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), hit - begin);
        const size_t entry = static_cast<size_t>(next - m_starts.begin()) - 1;
        matches[entry] = 1;
        // Jumping to the next entry's start marks each entry once, however often it holds the
        // needle.
        from = next == m_starts.end() ? end : begin + *next;
    }
}

void TTextIndex::narrow(const QByteArray &needle, std::vector<char> &matches) const
{
    const char *text = m_text.constData();
    const size_t count = m_starts.size();
    for (size_t entry = 0; entry < count; ++entry) {
        if (!matches[entry])
            continue;
        const qsizetype start = m_starts[entry];
        // An entry's range runs up to the next start and so includes the next entry's leading
        // separator, which a needle without separators cannot match.
        const qsizetype end = entry + 1 < count ? m_starts[entry + 1] : m_text.size();
        matches[entry] = memmem(text + start, static_cast<size_t>(end - start), needle.constData(),
                             static_cast<size_t>(needle.size()))
            != nullptr;
    }
}

TDateTimeTexts::TDateTimeTexts()
    : m_cacheTimes(!m_locale.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('z')))
{ }

const TDateTimeTexts::TDay &TDateTimeTexts::day(const QDate &date)
{
    auto it = m_days.find(date.toJulianDay());
    if (it == m_days.end()) {
        const QDateTime start(date, QTime(0, 0), Qt::LocalTime);
        const QDateTime next(date.addDays(1), QTime(0, 0), Qt::LocalTime);
        // A day counts as a clock change when local midnight at its start or at the next day is
        // invalid, or when the two midnights have different UTC offsets.
        const bool change
            = !start.isValid() || !next.isValid() || start.offsetFromUtc() != next.offsetFromUtc();
        // Keyed by Julian day: the date text is formatted once and reused for every value on that
        // day.
        it = m_days.insert(date.toJulianDay(), { m_locale.toString(date, QLocale::ShortFormat), change });
    }
    return *it;
}

QString TDateTimeTexts::Date(double value)
{
    QDate date;
    int msecs = 0;
    rm::splitDayCount(value, date, msecs);
    const TDay &d = day(date);
    // On a clock-change day the date is taken from a full conversion of the value instead of the
    // cached text.
    if (!d.ClockChange)
        return d.Text;
    return m_locale.toString(rm::doubleToDateTime(value).date(), QLocale::ShortFormat);
}

QString TDateTimeTexts::DateTime(double value)
{
    QDate date;
    int msecs = 0;
    rm::splitDayCount(value, date, msecs);
    const TDay &d = day(date);
    // The full conversion is taken on clock-change days, where the split's time of day is not
    // used, and when the time format shows milliseconds.
    if (d.ClockChange || !m_cacheTimes) {
        const QDateTime dateTime = rm::doubleToDateTime(value);
        return m_locale.toString(dateTime.date(), QLocale::ShortFormat) + QLatin1Char(' ')
            + m_locale.toString(dateTime.time(), QLocale::ShortFormat);
    }
    // Milliseconds are dropped: 37,845,250 ms gives second 37,845, whose text is cached once and
    // shared by all days.
    const int second = msecs / 1000;
    auto it = m_times.find(second);
    if (it == m_times.end())
        it = m_times.insert(
            second, m_locale.toString(QTime::fromMSecsSinceStartOfDay(second * 1000), QLocale::ShortFormat));
    return d.Text + QLatin1Char(' ') + *it;
}

} // namespace ListFilter
