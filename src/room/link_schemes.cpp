#include "room/link_schemes.h"

#include <QRegularExpression>
#include <QStringList>

namespace zv {

bool isOpenableLink(const QString &href) {
    static const QRegularExpression schemePattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    static const QStringList openable{QStringLiteral("http"),   QStringLiteral("https"),
                                      QStringLiteral("mailto"), QStringLiteral("tel"),
                                      QStringLiteral("geo"),    QStringLiteral("matrix")};
    // A blank or control character before the scheme makes no link, where browsers skip it.
    const QRegularExpressionMatch match = schemePattern.match(href);
    return match.hasMatch() && openable.contains(match.captured(1).toLower());
}

} // namespace zv
