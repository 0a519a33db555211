#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

// Sorting helpers of the lists. Rows sort on 64-bit keys computed once per sort: a million rows
// compare far faster as numbers than as texts.
namespace ListSort {

// Compares texts with the letters a-z folded to A-Z and everything else by its code.
int CompareText(QStringView a, QStringView b);

// Ranks of the texts in CompareText order: equal texts share a rank, a smaller text has a smaller
// rank.
std::vector<quint32> TextRanks(const std::vector<QStringView> &texts);
// The same for code-page texts (text(i) gives the i-th one's bytes) that are all ASCII, whose bytes
// are then their code units in every code page, so none is converted; nothing if one is not ASCII.
// Each text is read once while it is checked: a hundred thousand records lie all over the heap.
std::optional<std::vector<quint32>> AsciiTextRanks(
    size_t count, const std::function<QByteArrayView(size_t)> &text);

inline quint64 IntKey(qint64 value)
{
    return static_cast<quint64>(value) ^ (quint64(1) << 63);
}
// Keys in the order of the doubles (date-times).
quint64 DoubleKey(double value);

// The item order sorted by the keys, ascending or descending; items with equal keys keep their
// order (a stable sort). keys[i] belongs to item i.
std::vector<int> StableOrder(const std::vector<quint64> &keys, bool descending);

} // namespace ListSort
