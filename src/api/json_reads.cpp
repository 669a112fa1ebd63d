#include "api/json_reads.h"

#include "api/logger.h"

#include <QFileInfo>

namespace zv {

QString jsonTypeName(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("Null");
    case QJsonValue::Bool:
        return QStringLiteral("bool");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        return std::isfinite(d) && std::trunc(d) == d ? QStringLiteral("int")
                                                      : QStringLiteral("double");
    }
    case QJsonValue::String:
        return QStringLiteral("String");
    case QJsonValue::Array:
        return QStringLiteral("List<dynamic>");
    case QJsonValue::Object:
        return QStringLiteral("Map<String, dynamic>");
    }
    return QStringLiteral("Null");
}

QString callerPosition(const std::source_location &caller) {
    return QFileInfo(QString::fromUtf8(caller.file_name())).fileName() + QLatin1Char(':') +
           QString::number(caller.line());
}

void onTypeMismatch(TypeMismatchPolicy policy, const QString &key, const QString &expected,
                    const QString &actual, bool valuePresent, const std::source_location &caller) {
    QString kind;
    switch (policy) {
    case TypeMismatchPolicy::silent:
        return;
    case TypeMismatchPolicy::optional:
        if (!valuePresent) {
            return;
        }
        kind = QStringLiteral("optional");
        break;
    case TypeMismatchPolicy::required:
        kind = QStringLiteral("required");
        break;
    }
    Logger::instance().warning(
        QStringLiteral("Expected %1 \"%2\" in event content for the Key \"%3\" "
                       "but got \"%4\" at %5")
            .arg(kind, expected, key, actual, callerPosition(caller)));
}

void logUnableToCreate(const QString &typeName, const QString &key,
                       const std::source_location &caller) {
    Logger::instance().verbose(
        QStringLiteral("Unable to create \"%1\" in event content for the key \"%2\" at %3")
            .arg(typeName, key, callerPosition(caller)));
}

} // namespace zv
