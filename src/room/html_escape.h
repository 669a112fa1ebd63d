#pragma once

#include <QString>

namespace zv {

// For element text: & < > " ' and / become character references.
QString htmlTextEscape(const QString &text);

// For a double-quoted attribute value: & < > and " become character references.
QString htmlAttributeEscape(const QString &value);

// Decodes the named character references of HTML (those ending in ";") and
// numeric references; everything else is kept as it is.
QString decodeHtmlEntities(const QString &html);

} // namespace zv
