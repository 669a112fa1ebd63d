#pragma once

#include <QByteArray>

namespace zv {

// Cryptographically strong random bytes; fails with an OlmError when the system source
// gives none.
QByteArray secureRandomBytes(qsizetype count);

} // namespace zv
