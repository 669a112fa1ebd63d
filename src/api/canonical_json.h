#pragma once

#include <QByteArray>
#include <QJsonValue>

namespace zv {

// The Matrix canonical JSON encoding, the form signatures are made over: object
// keys sorted by code point, no insignificant white space, UTF-8 without escaping
// beyond what JSON requires.
QByteArray canonicalJson(const QJsonValue &value);

} // namespace zv
