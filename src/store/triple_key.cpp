/*
 * Joins the parts unescaped: "a", "" and "c" give "a||c".
 */
#include "store/triple_key.h"

namespace zv {

QString TripleKey::toKeyString() const {
    return first + QLatin1Char('|') + second + QLatin1Char('|') + third;
}

} // namespace zv
