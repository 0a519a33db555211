#pragma once

#include <QtGlobal>

#include <vector>

struct TRule;

// Sort keys that order rules as their value texts (RuleValueText) order under
// ListSort::CompareText: equal texts get equal keys, a smaller text a smaller key. Frequencies and
// ranges between 0.00 and 999.99 MHz are ordered from their numbers without making a text; the
// other values are placed among them by their texts.
std::vector<quint64> RuleValueKeys(const std::vector<const TRule *> &rules);
