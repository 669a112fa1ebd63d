#include "media/mxc_uri.h"

#include <QRegularExpression>

namespace zv {

std::optional<MxcUri> MxcUri::parse(const QString &uri) {
    // Server name and media id go into request paths and cache names as they are: only
    // their own grammar passes, so nothing like ".." or "%2F" can reach another endpoint.
    static const QRegularExpression pattern(
        QStringLiteral("^mxc://((?:[A-Za-z0-9\\-]+(?:\\.[A-Za-z0-9\\-]+)*|\\[[0-9A-Fa-f:.]+\\])"
                       "(?::[0-9]{1,5})?)/([A-Za-z0-9_\\-]+)$"));
    const QRegularExpressionMatch match = pattern.match(uri);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return MxcUri{match.captured(1), match.captured(2)};
}

QString MxcUri::toString() const {
    return QStringLiteral("mxc://") + server + QLatin1Char('/') + mediaId;
}

} // namespace zv
