#pragma once

#include "message_view/code_highlighter.h"
#include "room/event.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace zv {

// "#RRGGBB" opaque, "#AARRGGBB" with its alpha; any other hex text is read as the same
// integer; no colour for what is not a number.
std::optional<QColor> parseHtmlColor(const QString &text);

// A plain body as markup that shows it verbatim.
QString plainBodyMarkup(const QString &body);

// Links in the produced rich text. None carries the sender's address: each names an
// entry of the lists below, so nothing the sender wrote is handed to the text engine as
// markup or as a link target.
inline const QString renderedLinkScheme = QStringLiteral("zv");

struct RenderedLink {
    QString href;
    // The element's text; differs from href for a link whose text hides its target.
    QString shownText;
};

struct RenderedPill {
    QString userId;
    QString displayName;
    std::optional<QString> avatarUrl;

    bool operator==(const RenderedPill &) const = default;
};

struct RenderedTask {
    // Counted from 1 in document order.
    int number = 0;
    bool ticked = false;
    bool enabled = false;
    bool checkedInHtml = false;
    // The event that ticks the item, when there is one.
    std::optional<QString> relationEventId;
};

// A picture from the homeserver's media repository.
struct RenderedImage {
    QString mxcUri;
    int width = 0;
    int height = 0;
    // A server-made thumbnail of that size, else the full file.
    bool thumbnail = false;

    // The address QML loads it from (the "mxc" image provider).
    QString source() const;
};

struct FormattedMessage {
    QString richText;
    // The text content of the whole body (for the "Show more" decision).
    QString textContent;
    QList<RenderedLink> links;
    QList<RenderedPill> pills;
    QList<RenderedTask> tasks;
    QList<RenderedImage> images;
    int spoilerCount = 0;
    int detailsCount = 0;

    // Whether the text exceeds the line limit (below 1: no limit).
    bool collapsed(int maxLines) const;
};

// Draws a formatted body (or the escaped plain body) into the subset of rich text that
// Qt's text engine shows.
struct FormattedMessageRenderer {
    QColor textColor = Qt::black;
    QColor linkColor = Qt::blue;
    qreal fontSize = 15;
    // Pictures wider or taller than this are scaled down to it.
    qreal maxImageSize = 570;
    // The width kept free at the end of the last line for the time badge; 0 for none.
    qreal badgeReserveWidth = 0;
    qreal badgeReserveHeight = 0;
    // The interactive blocks the user opened (by their number, from 0).
    QSet<int> shownSpoilers;
    QSet<int> openDetails;
    // Task items.
    QList<Event> checkboxRelations;
    QString ownUserId;
    bool canSendMessages = false;
    // The member's display name and avatar for a pill; a missing resolver shows the id.
    std::function<RenderedPill(const QString &userId)> memberOf;
    // The highlighted form of a code element's text in its language, once there is one;
    // until then (and without the function) code is drawn without colours.
    std::function<std::optional<HighlightedCode>(const QString &language, const QString &code)>
        highlightedCode;

    FormattedMessage render(const QString &html) const;
    // The text as written, without links or markup: what is shown at once while the
    // drawing of the message is under way. Linear in the text's length.
    FormattedMessage renderPlain(const QString &text) const;

private:
    QString badgeReserve() const;
};

// The user id a link to a user stands for (a permalink, a "matrix:u/" URI or a bare id).
std::optional<QString> userIdOfLink(const QString &href);

} // namespace zv
