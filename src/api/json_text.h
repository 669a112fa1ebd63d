#pragma once

#include "api/format_exception.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace zv {

// Text and JSON off the wire. Failures are FormatExceptions.

// Fails on any byte sequence that is not well-formed UTF-8.
QString decodeUtf8Strict(const QByteArray &bytes);

// Any JSON value, scalars at the top level included.
QJsonValue decodeJson(const QString &text);
// The JSON value, which must be an object.
QJsonObject decodeJsonObject(const QString &text);

// Compact JSON text of any value, UTF-8.
QByteArray encodeJson(const QJsonValue &value);

} // namespace zv
