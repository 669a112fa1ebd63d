#pragma once

#include <QList>
#include <QMap>

#include <algorithm>
#include <optional>

namespace zv {

// Value equality for records that have no equality of their own (events, signed keys): two of
// them are equal when they write the same JSON, so records read from one answer twice are
// equal, and so are their lists and maps element by element.

template <typename Record>
bool equalAsWritten(const Record &a, const Record &b) {
    return a.toJson() == b.toJson();
}

template <typename T>
bool equalAsWritten(const QList<T> &a, const QList<T> &b) {
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const T &x, const T &y) { return equalAsWritten(x, y); });
}

template <typename K, typename V>
bool equalAsWritten(const QMap<K, V> &a, const QMap<K, V> &b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (auto x = a.cbegin(), y = b.cbegin(); x != a.cend(); ++x, ++y) {
        if (x.key() != y.key() || !equalAsWritten(x.value(), y.value())) {
            return false;
        }
    }
    return true;
}

template <typename T>
bool equalAsWritten(const std::optional<T> &a, const std::optional<T> &b) {
    if (!a || !b) {
        return !a && !b;
    }
    return equalAsWritten(*a, *b);
}

} // namespace zv
