#include "api/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

namespace zv {

QString decodeUtf8Strict(const QByteArray &bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        throw FormatException(QStringLiteral("Invalid UTF-8 data"));
    }
    return text;
}

QJsonValue decodeJson(const QString &text) {
    // QJsonDocument only takes objects and arrays at the top; wrapping the text in an
    // array lets a scalar through while keeping the parser's strictness.
    const QByteArray wrapped = "[" + text.toUtf8() + "]";
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError) {
        throw FormatException(QStringLiteral("Invalid JSON: ") + error.errorString());
    }
    if (!document.isArray() || document.array().size() != 1) {
        throw FormatException(QStringLiteral("Invalid JSON: not a single value"));
    }
    return document.array().first();
}

QJsonObject decodeJsonObject(const QString &text) {
    const QJsonValue value = decodeJson(text);
    if (!value.isObject()) {
        throw FormatException(QStringLiteral("Expected a JSON object"));
    }
    return value.toObject();
}

QByteArray encodeJson(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Object:
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    case QJsonValue::Array:
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    default: {
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    }
    }
}

} // namespace zv
