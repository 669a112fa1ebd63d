#pragma once

#include <QString>

namespace zv {

// The key of an image pack made from its name: lower case ASCII words joined by "-".
QString imagePackSlug(const QString &name);

} // namespace zv
