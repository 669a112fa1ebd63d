#pragma once

#include <QString>

namespace zv {

// One to four digits from the character codes of the id, telling apart members with
// equal display names.
QString mentionSuffixOf(const QString &userId);

// The second text alone below a count of 2, else both joined by a middle dot.
QString joinWithMiddleDot(int count, const QString &first, const QString &second);

} // namespace zv
