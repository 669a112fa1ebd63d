/*
 * Collects name and value pairs and writes them as one form-encoded text. The add overloads for
 * numbers and optionals all end in the one for two texts, so the order of the calls is the order
 * of the output.
 */
#include "api/query_parameters.h"

#include <QUrl>

namespace zv {

QueryParameters::QueryParameters(std::initializer_list<std::pair<QString, QString>> pairs)
    : pairs_(pairs) {}

QueryParameters &QueryParameters::add(const QString &name, const QString &value) {
    pairs_.append({name, value});
    return *this;
}

QueryParameters &QueryParameters::add(const QString &name, qint64 value) {
    return add(name, QString::number(value));
}

QueryParameters &QueryParameters::add(const QString &name, const std::optional<QString> &value) {
    if (value) {
        add(name, *value);
    }
    return *this;
}

QueryParameters &QueryParameters::add(const QString &name, std::optional<qint64> value) {
    if (value) {
        add(name, *value);
    }
    return *this;
}

// The name repeats for each value: "id" with the values a and b comes out as id=a&id=b.
QueryParameters &QueryParameters::addEach(const QString &name, const QStringList &values) {
    for (const QString &value : values) {
        add(name, value);
    }
    return *this;
}

QByteArray QueryParameters::formEncoded() const {
    QByteArray result;
    for (const auto &[name, value] : pairs_) {
        // Each pair adds at least its "=", so the result is empty only before the first pair.
        if (!result.isEmpty()) {
            result += '&';
        }
        result += formEncode(name) + '=' + formEncode(value);
    }
    return result;
}

// A literal "+" has become "%2B" before spaces turn into "+", so the two stay distinct: "a b+c"
// gives "a+b%2Bc".
QByteArray formEncode(const QString &text) {
    // toPercentEncoding keeps exactly the unreserved set; only the space differs.
    return QUrl::toPercentEncoding(text, " ").replace(' ', '+');
}

} // namespace zv
