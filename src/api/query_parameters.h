#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace zv {

// Query parameters in the order they were added; a name may repeat.
class QueryParameters {
public:
    QueryParameters() = default;
    QueryParameters(std::initializer_list<std::pair<QString, QString>> pairs);

    QueryParameters &add(const QString &name, const QString &value);
    QueryParameters &add(const QString &name, qint64 value);
    // Absent values add nothing.
    QueryParameters &add(const QString &name, const std::optional<QString> &value);
    QueryParameters &add(const QString &name, std::optional<qint64> value);
    // One pair per element, in the list's order.
    QueryParameters &addEach(const QString &name, const QStringList &values);

    bool isEmpty() const { return pairs_.isEmpty(); }
    const QList<std::pair<QString, QString>> &pairs() const { return pairs_; }

    // application/x-www-form-urlencoded: "name=value" pairs joined by "&".
    QByteArray formEncoded() const;

    bool operator==(const QueryParameters &) const = default;

private:
    QList<std::pair<QString, QString>> pairs_;
};

// UTF-8, with ASCII letters, digits and - . _ ~ kept and a space written as "+".
QByteArray formEncode(const QString &text);

} // namespace zv
