#pragma once

#include <QString>
#include <QStringList>

namespace zv {

// A store key of two or three parts joined with "|"; the first part is the
// room id (or user id) that the store selects entries by. A part may be
// empty.
struct TupleKey {
    QStringList parts;

    TupleKey(const QString &first, const QString &second)
        : parts{first, second} {}
    TupleKey(const QString &first, const QString &second, const QString &third)
        : parts{first, second, third} {}

    static TupleKey fromString(const QString &key);

    QString toString() const { return parts.join(QLatin1Char('|')); }
    operator QString() const { return toString(); }

    bool operator==(const TupleKey &other) const = default;

private:
    explicit TupleKey(QStringList split)
        : parts(std::move(split)) {}
};

} // namespace zv
