/*
 * Finds out where a forwarded message came from and builds the content for forwarding a message.
 * The origin is read either from an object under forwardMarkerKey or from a text header followed
 * by a quote, which forwardContentFor unpacks. buildForwardContent keeps an origin found by
 * forwardOriginOf, so it survives repeated forwarding, and otherwise names the event's sender.
 */
#include "room/forward_content.h"

#include "api/matrix_id.h"
#include "api/matrix_permalink.h"
#include "room/event.h"
#include "room/event_texts.h"
#include "room/room.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace zv {

namespace {

const QString telegramPrefix = QStringLiteral("Forwarded message from ");
const QString telegramQuoteMarker = QStringLiteral("<br><blockquote data-telegram-forward>");
const QString blockquoteEnd = QStringLiteral("</blockquote>");

// The user id of the first permalink to a user in the header's links, when it is valid.
std::optional<QString> permalinkUserId(const QString &header) {
    static const QRegularExpression href(QStringLiteral("href\\s*=\\s*[\"']([^\"']*)[\"']"));
    const QStringList prefixes{matrixPermalinkPrefix(), QStringLiteral("https://matrix.to/#/")};
    for (auto it = href.globalMatch(header); it.hasNext();) {
        const QString link = it.next().captured(1);
        for (const QString &prefix : prefixes) {
            if (!link.startsWith(prefix)) {
                continue;
            }
            // The query is cut off before decoding, so an encoded question mark inside the id does
            // not end it early. "%40test%3Ahost?via=x" gives "@test:host".
            const QString id =
                QUrl::fromPercentEncoding(link.mid(prefix.size()).split(u'?').first().toUtf8());
            if (id.startsWith(u'@') && isValidMatrixId(id)) {
                return id;
            }
            // The first link with a known prefix decides: if it leads to a room, later links are
            // not tried.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

// Every part must fit the expected shape, else there is no result. A normal message that merely
// opens with the same words is thus left whole.
std::optional<TelegramForward> forwardContentFor(const QJsonObject &content) {
    const QJsonValue bodyValue = content.value(QStringLiteral("body"));
    if (!bodyValue.isString() || !bodyValue.toString().startsWith(telegramPrefix)) {
        return std::nullopt;
    }
    QStringList lines = bodyValue.toString().split(u'\n');
    const QString name = lines.takeFirst().mid(telegramPrefix.size()).trimmed();
    if (name.isEmpty()) {
        return std::nullopt;
    }
    while (!lines.isEmpty() && lines.first().isEmpty()) {
        lines.removeFirst();
    }
    for (QString &line : lines) {
        // After the header and blank lines, each line must be quoted; a single unquoted one means
        // the message is not a pure forward.
        if (!line.startsWith(u'>')) {
            return std::nullopt;
        }
        // Removes one quote level: "> hi" gives "hi", and "> > hi" keeps its inner quote as ">
        // hi".
        line = line.startsWith(QStringLiteral("> ")) ? line.mid(2) : line.mid(1);
    }
    const QString text = lines.join(u'\n').trimmed();

    std::optional<QString> userId;
    std::optional<QString> html;
    const QJsonValue formattedValue = content.value(QStringLiteral("formatted_body"));
    if (formattedValue.isString()) {
        const QString formatted = formattedValue.toString();
        if (!formatted.startsWith(telegramPrefix)) {
            return std::nullopt;
        }
        const qsizetype marker = formatted.indexOf(telegramQuoteMarker);
        // Searches only the header before the quote, so a user linked inside the forwarded text is
        // not taken for its author.
        userId = permalinkUserId(marker < 0 ? formatted : formatted.left(marker));
        if (marker >= 0 && formatted.endsWith(blockquoteEnd)) {
            const qsizetype start = marker + telegramQuoteMarker.size();
            const qsizetype end = formatted.size() - blockquoteEnd.size();
            if (end >= start) {
                html = formatted.mid(start, end - start);
            }
        }
    }

    // Starts from a copy, so fields not touched below, such as those of an attachment, are carried
    // over.
    QJsonObject inner = content;
    const QJsonValue filename = content.value(QStringLiteral("filename"));
    // An attachment without a caption gets its file name as body.
    inner.insert(QStringLiteral("body"),
                 text.isEmpty() && filename.isString() ? filename.toString() : text);
    if (html && !html->isEmpty() && !text.isEmpty()) {
        inner.insert(QStringLiteral("formatted_body"), *html);
    } else {
        // Both fields go together, since a format without its formatted body would describe
        // nothing.
        inner.remove(QStringLiteral("formatted_body"));
        inner.remove(QStringLiteral("format"));
    }
    return TelegramForward{inner, ForwardOrigin{name, userId}};
}

std::optional<ForwardOrigin> forwardOriginOf(const Event &event) {
    const QJsonValue marker = event.content.value(QLatin1String(forwardMarkerKey));
    // A marker object settles the matter: if it yields neither name nor valid id, the text header
    // is not tried.
    if (marker.isObject()) {
        const QJsonObject object = marker.toObject();
        std::optional<QString> userId;
        const QJsonValue id = object.value(QStringLiteral("user_id"));
        if (id.isString() && id.toString().startsWith(u'@') && isValidMatrixId(id.toString())) {
            userId = id.toString();
        }
        QString name = object.value(QStringLiteral("name")).toString().trimmed();
        if (name.isEmpty()) {
            if (!userId) {
                return std::nullopt;
            }
            name = matrixIdLocalpart(*userId).value_or(*userId);
            if (name.isEmpty()) {
                name = *userId;
            }
        }
        return ForwardOrigin{name, userId};
    }
    if (const std::optional<TelegramForward> telegram = forwardContentFor(event.content)) {
        return telegram->origin;
    }
    return std::nullopt;
}

QJsonObject buildForwardContent(const Event &event) {
    std::optional<ForwardOrigin> origin = forwardOriginOf(event);
    if (!origin) {
        QString name = event.sender;
        if (event.room) {
            name = displayName(event.room->memberOrPlaceholder(event.sender));
        }
        origin = ForwardOrigin{name, event.sender};
    }
    // Unpacked separately from the origin, because content with a marker may still carry the text
    // header.
    const std::optional<TelegramForward> telegram = forwardContentFor(event.content);
    QJsonObject content = telegram ? telegram->content : event.content;
    QJsonObject marker{{QStringLiteral("name"), origin->name}};
    if (origin->userId) {
        marker.insert(QStringLiteral("user_id"), *origin->userId);
    }
    // Replaces a marker already present, leaving only the checked name and id.
    content.insert(QLatin1String(forwardMarkerKey), marker);
    return content;
}

ForwardItem ForwardItem::fromEvent(const Event &event) {
    return ForwardItem{buildForwardContent(event), event.type};
}

} // namespace zv
