/*
 * Helpers for decoding box values: one names a stored value's type for error messages, the other
 * parses JSON text or throws.
 */
#include "store/box.h"

namespace zv::detail {

QString sqliteTypeName(const QVariant &stored) {
    switch (stored.metaType().id()) {
    case QMetaType::LongLong:
        return QStringLiteral("int");
    case QMetaType::Double:
        return QStringLiteral("double");
    case QMetaType::QByteArray:
        return QStringLiteral("Blob");
    default:
        return QString::fromUtf8(stored.metaType().name());
    }
}

QJsonDocument parseStoredJson(const QString &text) {
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw Exception(QStringLiteral("Stored value is not valid JSON: ") + error.errorString());
    }
    // Whether it holds a list or a map is left to decodeBoxValue() to check.
    return document;
}

} // namespace zv::detail
