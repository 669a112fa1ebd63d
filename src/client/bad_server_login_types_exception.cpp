#include "client/bad_server_login_types_exception.h"

#include <QStringList>

namespace zv {

QString setText(const QSet<QString> &set) {
    QStringList items(set.begin(), set.end());
    items.sort();
    return QLatin1Char('{') + items.join(QStringLiteral(", ")) + QLatin1Char('}');
}

BadServerLoginTypesException::BadServerLoginTypesException(QSet<QString> serverLoginTypes,
                                                           QSet<QString> supportedLoginTypes)
    : Exception(QStringLiteral("Server supports the Login Types: ") + setText(serverLoginTypes) +
                QStringLiteral(" but this application is only compatible with ") +
                setText(supportedLoginTypes) + QLatin1Char('.'))
    , serverLoginTypes_(std::move(serverLoginTypes))
    , supportedLoginTypes_(std::move(supportedLoginTypes)) {}

} // namespace zv
