#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// Sorting helpers of the lists. Rows sort on 64-bit keys computed once per sort: a million rows
// compare far faster as numbers than as texts.
namespace ListSort {

// Compares texts with the letters a-z folded to A-Z and everything else by its code.
int CompareText(QStringView a, QStringView b);

// Ranks of the texts in CompareText order: equal texts share a rank, a smaller text has a smaller
// rank.
std::vector<quint32> TextRanks(const std::vector<QStringView> &texts);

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
