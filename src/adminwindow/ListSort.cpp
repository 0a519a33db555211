#include "ListSort.h"

#include "RowAllocator.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace ListSort {
namespace {

inline char16_t fold(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

// Four folded code units from position `from` as one number; with the following words it
// orders texts as CompareText does, as far as it reaches.
quint64 prefixWord(QStringView text, qsizetype from)
{
    quint64 key = 0;
    for (qsizetype i = from; i < from + 4; ++i) {
        key <<= 16;
        if (i < text.size())
            key |= fold(text[i].unicode());
    }
    return key;
}

} // namespace

int CompareText(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t *pa = a.utf16();
    const char16_t *pb = b.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = fold(pa[i]);
        const char16_t cb = fold(pb[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::vector<quint32> TextRanks(const std::vector<QStringView> &texts)
{
    // The first twelve code units decide most comparisons as plain numbers; only texts that agree
    // that far are compared in full.
    struct Entry
    {
        quint64 prefix[3];
        quint32 index;
        bool longer; // the text goes on beyond the prefix
    };
    std::vector<Entry> entries(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        const QStringView text = texts[i];
        entries[i] = { { prefixWord(text, 0), prefixWord(text, 4), prefixWord(text, 8) },
            static_cast<quint32>(i), text.size() > 12 };
    }
    auto compare = [&texts](const Entry &a, const Entry &b) {
        for (int w = 0; w < 3; ++w) {
            if (a.prefix[w] != b.prefix[w])
                return a.prefix[w] < b.prefix[w] ? -1 : 1;
        }
        if (a.longer && b.longer)
            return CompareText(texts[a.index].sliced(12), texts[b.index].sliced(12));
        return CompareText(texts[a.index], texts[b.index]);
    };
    std::sort(entries.begin(), entries.end(),
        [&compare](const Entry &a, const Entry &b) { return compare(a, b) < 0; });
    std::vector<quint32> ranks(texts.size());
    quint32 rank = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && compare(entries[i], entries[i - 1]) != 0)
            ++rank;
        ranks[entries[i].index] = rank;
    }
    return ranks;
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
