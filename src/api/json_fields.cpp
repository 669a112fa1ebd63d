#include "api/json_fields.h"

namespace zv {

void throwMissingField(const QString &key) {
    throw FormatException(QStringLiteral("Missing required key \"%1\"").arg(key));
}

void throwWrongFieldType(const QString &key, const QString &expected, const QJsonValue &actual) {
    throw FormatException(QStringLiteral("Expected \"%1\" for the key \"%2\" but got \"%3\"")
                              .arg(expected, key, jsonTypeName(actual)));
}

} // namespace zv
