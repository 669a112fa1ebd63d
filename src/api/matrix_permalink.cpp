/*
 * Builds the permalink prefix around ZV_PERMALINK_HOST, which must be a string literal.
 */
#include "api/matrix_permalink.h"

namespace zv {

QString matrixPermalinkHost() {
    return QStringLiteral(ZV_PERMALINK_HOST);
}

QString matrixPermalinkPrefix() {
    return QStringLiteral("https://") + matrixPermalinkHost() + QStringLiteral("/#/");
}

} // namespace zv
