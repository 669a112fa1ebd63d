#pragma once

#include <QString>

namespace zv {

// The readable text of an "org.matrix.custom.html" body: the reply quote left out,
// structure kept with markdown-like markers (emphasis stars, code fences, list
// bullets and numbers, quote prefixes, heading hashes), trailing whitespace removed.
QString htmlToPlainText(const QString &html);

} // namespace zv
