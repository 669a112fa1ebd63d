// The quoted copy of the answered message that a reply carries for clients that do not
// show replies; clients that do show the answered message themselves and hide the quote.

#include "room/reply_fallback.h"

#include "api/matrix_event.h"
#include "api/matrix_names.h"

#include <QRegularExpression>

namespace zv {

bool isReply(const MatrixEvent &event) {
    return event.content.value(contentKey::relatesTo).toObject().contains(contentKey::inReplyTo);
}

QString withoutReplyFallback(const MatrixEvent &event, const QString &body) {
    if (!isReply(event)) {
        return body;
    }
    // The first line names the sender ("> * <@a:x>" for an emote), every further quoted
    // line starts with "> ", and one empty line ends the quote.
    static const QRegularExpression fallback(
        QStringLiteral("^>( \\*)? <[^>]+>[^\\n\\r]+\\r?\\n(> [^\\n]*\\r?\\n)*\\r?\\n"));
    const QRegularExpressionMatch match = fallback.match(body);
    return match.hasMatch() ? body.mid(match.capturedLength()) : body;
}

QString withoutReplyFallbackHtml(const MatrixEvent &event, const QString &formattedBody) {
    static constexpr QLatin1StringView open("<mx-reply>");
    static constexpr QLatin1StringView close("</mx-reply>");
    if (!isReply(event) || !formattedBody.startsWith(open, Qt::CaseInsensitive)) {
        return formattedBody;
    }
    // The block ends at the close that balances its open: a quote may itself hold the
    // block of an older reply that its sender did not take out.
    int depth = 0;
    qsizetype at = 0;
    while (true) {
        const qsizetype nextOpen = formattedBody.indexOf(open, at, Qt::CaseInsensitive);
        const qsizetype nextClose = formattedBody.indexOf(close, at, Qt::CaseInsensitive);
        if (nextClose < 0) {
            // Never closed: not a quote that can be told from the answer.
            return formattedBody;
        }
        if (nextOpen >= 0 && nextOpen < nextClose) {
            ++depth;
            at = nextOpen + open.size();
            continue;
        }
        at = nextClose + close.size();
        if (--depth == 0) {
            return formattedBody.mid(at);
        }
    }
}

} // namespace zv
