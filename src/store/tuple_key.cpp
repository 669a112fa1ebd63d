/*
 * Splits at every "|", keeping empty parts: "a||c" gives three.
 */
#include "store/tuple_key.h"

namespace zv {

TupleKey TupleKey::fromString(const QString &key) {
    return TupleKey(key.split(QLatin1Char('|')));
}

} // namespace zv
