#pragma once

#include <QByteArray>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <vector>

// The quick filter of the lists. A list's texts are folded once into one buffer, entry after
// entry; each keystroke then searches that buffer in one pass instead of asking every row for its
// texts again (a million rules hold dates whose locale formatting alone takes seconds).
namespace ListFilter {

// The form texts are compared in: case-folded, as UTF-8 (a substring of valid UTF-8 is found
// only where the same characters stand).
QByteArray Folded(QStringView text);
// The typed text as it is searched for; line breaks and other control characters cannot be part
// of a shown text and are left out.
QByteArray Needle(QStringView typed);

// The folded texts of numbered entries. Entries are added in order, each with its texts; the
// texts of one entry are kept apart so that a needle never matches across two cells.
class TTextIndex
{
public:
    void Clear();
    void reserve(qsizetype entries, qsizetype bytes);
    // Starts the next entry; returns its number.
    int beginEntry();
    void addText(QStringView text);
    int entryCount() const { return static_cast<int>(m_starts.size()); }
    qsizetype Bytes() const { return m_text.size(); }

    // Sets matches[entry] for every entry whose texts contain the needle (left alone otherwise).
    void search(const QByteArray &needle, std::vector<char> &matches) const;
    // Clears matches[entry] for every set entry whose texts do not contain the needle: when the
    // needle grows from the one matches were found for, only those entries can hold it.
    void narrow(const QByteArray &needle, std::vector<char> &matches) const;

private:
    QByteArray m_text;
    std::vector<qsizetype> m_starts;
};

// The texts of day-count date-times as the lists show them (the locale's short formats), each
// distinct date and time of day formatted once. Asking the time zone about each value would cost
// more than all the rest: it is asked once per day, and only a day on which the clocks change
// goes the long way.
class TDateTimeTexts
{
public:
    TDateTimeTexts();
    QString Date(double value);
    QString DateTime(double value);

private:
    struct TDay
    {
        QString Text;
        bool ClockChange;
    };
    const TDay &day(const QDate &date);

    QLocale m_locale;
    bool m_cacheTimes; // a short time format that shows milliseconds is formatted every time
    QHash<qint64, TDay> m_days;
    QHash<int, QString> m_times;
};

} // namespace ListFilter
