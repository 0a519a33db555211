#include "ListSort.h"

#include "CodePage.h"
#include "RowAllocator.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace ListSort {
namespace {

template <class Unit> inline unsigned fold(Unit c)
{
    const unsigned u = c;
    return u >= 'a' && u <= 'z' ? u - 32 : u;
}

// A text's code units: 16-bit for Unicode text, 8-bit for Latin-1 bytes.
inline const char16_t *units(QStringView text)
{
    return text.utf16();
}

inline const uchar *units(QLatin1StringView text)
{
    return reinterpret_cast<const uchar *>(text.data());
}

template <class Unit> int compareUnits(const Unit *a, qsizetype sizeA, const Unit *b, qsizetype sizeB)
{
    const qsizetype n = std::min(sizeA, sizeB);
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned ca = fold(a[i]);
        const unsigned cb = fold(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return sizeA == sizeB ? 0 : (sizeA < sizeB ? -1 : 1);
}

// As many folded code units from position `from` as fill 64 bits, as one number; with the
// following words it orders texts as CompareText does, as far as it reaches.
template <class Unit> quint64 prefixWord(const Unit *text, qsizetype size, qsizetype from)
{
    constexpr qsizetype PerWord = 8 / sizeof(Unit);
    quint64 key = 0;
    for (qsizetype i = from; i < from + PerWord; ++i) {
        key <<= 8 * sizeof(Unit);
        if (i < size)
            key |= fold(text[i]);
    }
    return key;
}

// A most-significant-word-first sort: texts are ordered by their first word as plain numbers, and
// only texts that agree on it, and go on, are ordered by the next word, and so on.
// `Text` gives the i-th text; the ranker asks again only for texts that agree on a first word.
template <class View, class Text> class TTextRanker
{
public:
    using Unit = std::remove_cv_t<std::remove_pointer_t<decltype(units(View()))>>;
    static constexpr qsizetype PerWord = 8 / sizeof(Unit);

    TTextRanker(size_t count, Text text)
        : m_text(text)
        , m_entries(count)
    { }
    // The first word is taken as each text is given, while it is at hand.
    void setText(size_t i, View text) { m_entries[i] = key(text, 0, static_cast<quint32>(i)); }
    std::vector<quint32> ranks();

private:
    struct Entry
    {
        quint64 word;
        // The units left from the word's start, at most PerWord + 1: among texts that agree on
        // the word, one that ends sooner is smaller, and PerWord + 1 means the text goes on.
        quint32 left;
        quint32 index;
    };
    static Entry key(View text, qsizetype from, quint32 index)
    {
        return { prefixWord(units(text), text.size(), from),
            static_cast<quint32>(std::min<qsizetype>(text.size() - from, PerWord + 1)), index };
    }
    static void sort(Entry *first, Entry *last)
    {
        std::sort(first, last, [](const Entry &a, const Entry &b) {
            return a.word != b.word ? a.word < b.word : a.left < b.left;
        });
    }
    Text m_text;
    std::vector<Entry> m_entries;
};

template <class View, class Text> std::vector<quint32> TTextRanker<View, Text>::ranks()
{
    // Runs sorted so far, innermost last; `next` is where the run's next group starts. The stack,
    // not recursion, holds texts that agree on many words, which a server may send.
    struct Run
    {
        size_t next;
        size_t end;
        qsizetype from;
    };
    std::vector<Entry> &entries = m_entries;
    std::vector<quint32> ranks(entries.size());
    quint32 rank = 0;
    std::vector<Run> runs;
    if (!entries.empty()) {
        sort(entries.data(), entries.data() + entries.size());
        runs.push_back({ 0, entries.size(), 0 });
    }
    while (!runs.empty()) {
        Run &run = runs.back();
        if (run.next == run.end) {
            runs.pop_back();
            continue;
        }
        const size_t first = run.next;
        size_t last = first + 1;
        while (last < run.end && entries[last].word == entries[first].word
            && entries[last].left == entries[first].left)
            ++last;
        run.next = last;
        if (last - first > 1 && entries[first].left > PerWord) {
            const qsizetype from = run.from + PerWord;
            for (size_t i = first; i < last; ++i)
                entries[i] = key(m_text(entries[i].index), from, entries[i].index);
            sort(entries.data() + first, entries.data() + last);
            runs.push_back({ first, last, from }); // may move `run`
            continue;
        }
        // One text, or equal texts.
        for (size_t i = first; i < last; ++i)
            ranks[entries[i].index] = rank;
        ++rank;
    }
    return ranks;
}

} // namespace

int CompareText(QStringView a, QStringView b)
{
    return compareUnits(a.utf16(), a.size(), b.utf16(), b.size());
}

std::vector<quint32> TextRanks(const std::vector<QStringView> &texts)
{
    auto text = [&texts](size_t i) { return texts[i]; };
    TTextRanker<QStringView, decltype(text)> ranker(texts.size(), text);
    for (size_t i = 0; i < texts.size(); ++i)
        ranker.setText(i, texts[i]);
    return ranker.ranks();
}

std::optional<std::vector<quint32>> AsciiTextRanks(
    size_t count, const std::function<QByteArrayView(size_t)> &text)
{
    auto latin1 = [&text](size_t i) {
        const QByteArrayView bytes = text(i);
        return QLatin1StringView(bytes.data(), bytes.size());
    };
    TTextRanker<QLatin1StringView, decltype(latin1)> ranker(count, latin1);
    for (size_t i = 0; i < count; ++i) {
        const QByteArrayView bytes = text(i);
        if (!rm::isAscii(bytes))
            return std::nullopt;
        ranker.setText(i, QLatin1StringView(bytes.data(), bytes.size()));
    }
    return ranker.ranks();
}

quint64 DoubleKey(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Negative doubles order backwards in their bits: flip them all; positives only get the sign.
    return (bits & (quint64(1) << 63)) ? ~bits : bits | (quint64(1) << 63);
}

std::vector<int> StableOrder(const std::vector<quint64> &keys, bool descending)
{
    // A least-significant-byte radix sort: stable, linear, and it skips the bytes in which all
    // keys agree (text ranks and small numbers need two or three passes).
    const size_t n = keys.size();
    TScratch<quint64> keyRoom(n);
    TScratch<quint64> keyTmpRoom(n);
    TScratch<int> orderTmpRoom(n);
    std::vector<int> result(n);
    quint64 *key = keyRoom.data();
    quint64 *keyTmp = keyTmpRoom.data();
    int *order = result.data();
    int *orderTmp = orderTmpRoom.data();
    quint64 differ = 0;
    for (size_t i = 0; i < n; ++i) {
        key[i] = descending ? ~keys[i] : keys[i];
        order[i] = static_cast<int>(i);
        differ |= key[i] ^ key[0];
    }
    for (int shift = 0; shift < 64; shift += 8) {
        if (((differ >> shift) & 0xFF) == 0)
            continue;
        size_t count[257] = {};
        for (size_t i = 0; i < n; ++i)
            ++count[((key[i] >> shift) & 0xFF) + 1];
        for (int b = 0; b < 256; ++b)
            count[b + 1] += count[b];
        for (size_t i = 0; i < n; ++i) {
            const size_t slot = count[(key[i] >> shift) & 0xFF]++;
            keyTmp[slot] = key[i];
            orderTmp[slot] = order[i];
        }
        std::swap(key, keyTmp);
        std::swap(order, orderTmp);
    }
    if (order != result.data())
        std::memcpy(result.data(), order, n * sizeof(int));
    return result;
}

} // namespace ListSort
