#include "message_view/link_detection.h"

#include "api/matrix_names.h"
#include "api/matrix_permalink.h"
#include "client/client.h"
#include "room/event_texts.h"
#include "room/gumbo_tree.h"
#include "room/html_escape.h"
#include "room/reply_fallback.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace zv {

namespace {

const QRegularExpression &webLinkPattern() {
    static const QRegularExpression pattern(QStringLiteral("https?://[^\\s<>\"']+"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Sentence punctuation and unbalanced closing brackets that follow a link in running text.
QString trimLinkEnd(QString link) {
    static const QString trailing = QStringLiteral(".,!?;:\u2026");
    while (!link.isEmpty() && trailing.contains(link.back())) {
        link.chop(1);
    }
    for (const auto &[open, close] :
         {std::pair{'(', ')'}, std::pair{'[', ']'}, std::pair{'{', '}'}}) {
        while (link.endsWith(QLatin1Char(close)) &&
               link.count(QLatin1Char(close)) > link.count(QLatin1Char(open))) {
            link.chop(1);
        }
    }
    return link;
}

// "www." or "http(s)://" followed by the start of a host name (or of an IPv6 address):
// "www.." and "http://." are punctuation, not addresses.
bool hasHostAfterPrefix(const QString &link) {
    static const QRegularExpression prefix(QStringLiteral("^(?:https?://|www\\.)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = prefix.match(link);
    if (!match.hasMatch()) {
        return false;
    }
    const qsizetype at = match.capturedEnd();
    return at < link.size() && (link[at].isLetterOrNumber() || link[at] == QLatin1Char('['));
}

bool containsHttp(const QString &text) {
    return text.contains(QLatin1String("http"), Qt::CaseInsensitive);
}

bool isWebScheme(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Depth first in document order, with a list of its own rather than the call stack.
std::optional<QUrl> searchHtml(const GumboNode *root) {
    std::vector<const GumboNode *> pending{root};
    while (!pending.empty()) {
        const GumboNode *node = pending.back();
        pending.pop_back();
        if (gumbo::isText(node)) {
            if (std::optional<QUrl> found =
                    firstWebLinkInText(QString::fromUtf8(node->v.text.text))) {
                return found;
            }
            continue;
        }
        const QString name = gumbo::tagName(node);
        if (name == QLatin1String("mx-reply")) {
            continue;
        }
        if (name == QLatin1String("a")) {
            const std::optional<QString> href = gumbo::attribute(node, "href");
            if (href) {
                const QUrl url(*href, QUrl::StrictMode);
                if (url.isValid() && isWebScheme(url)) {
                    return url;
                }
            }
            continue;
        }
        if (const GumboVector *children = gumbo::childrenOf(node)) {
            for (unsigned int i = children->length; i > 0; --i) {
                pending.push_back(static_cast<const GumboNode *>(children->data[i - 1]));
            }
        }
    }
    return std::nullopt;
}

bool isEmojiAt(const QString &text, qsizetype &i) {
    const char16_t c = text[i].unicode();
    if (c == u'\u00A9' || c == u'\u00AE' || (c >= 0x2000 && c <= 0x3300)) {
        ++i;
    } else if ((c == 0xD83C || c == 0xD83D || c == 0xD83E) && i + 1 < text.size() &&
               text[i + 1].unicode() >= 0xD000 && text[i + 1].unicode() <= 0xDFFF) {
        i += 2;
    } else {
        return false;
    }
    if (i < text.size() && text[i].unicode() >= 0xFE00 && text[i].unicode() <= 0xFE0F) {
        ++i;
    }
    return true;
}

} // namespace

QList<DetectedLink> detectLinks(const QString &text) {
    static const QRegularExpression pattern(
        QStringLiteral("(?:https?://|www\\.)[^\\s<>\"']+|[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\\.["
                       "A-Za-z0-9-]+)*\\.[A-Za-z]{2,}"),
        QRegularExpression::CaseInsensitiveOption);
    QList<DetectedLink> links;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QString found = match.captured();
        DetectedLink link;
        link.start = match.capturedStart();
        if (found.contains(QLatin1Char('@')) && !found.contains(QLatin1String("://"))) {
            link.length = found.size();
            link.target = QStringLiteral("mailto:") + found;
        } else {
            found = trimLinkEnd(found);
            if (!hasHostAfterPrefix(found)) {
                continue;
            }
            link.length = found.size();
            link.target = found.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
                              ? QStringLiteral("https://") + found
                              : found;
        }
        links.append(link);
    }
    return links;
}

QString plainTextLinksHtml(const QString &text) {
    QString html;
    qsizetype at = 0;
    for (const DetectedLink &link : detectLinks(text)) {
        html += htmlTextEscape(text.mid(at, link.start - at));
        html += QStringLiteral("<a href=\"") + htmlAttributeEscape(link.target) +
                QStringLiteral("\">") + htmlTextEscape(text.mid(link.start, link.length)) +
                QStringLiteral("</a>");
        at = link.start + link.length;
    }
    html += htmlTextEscape(text.mid(at));
    return html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

std::optional<QUrl> firstWebLinkInText(const QString &text) {
    const QRegularExpressionMatch match = webLinkPattern().match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QUrl url(trimLinkEnd(match.captured()), QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

std::optional<QUrl> firstWebLinkInHtml(const GumboInternalNode *node) {
    return searchHtml(node);
}

std::optional<QUrl> findFirstWebLink(const QString &body,
                                     const std::optional<QString> &formattedBody,
                                     const QString &ownHomeserverHost) {
    if (!containsHttp(formattedBody ? *formattedBody : body)) {
        return std::nullopt;
    }
    std::optional<QUrl> found;
    if (formattedBody) {
        const GumboDocument document(*formattedBody);
        found = firstWebLinkInHtml(document.root());
    } else {
        found = firstWebLinkInText(body);
    }
    if (!found || !isWebScheme(*found) || found->host().isEmpty()) {
        return std::nullopt;
    }
    const QString host = found->host().toLower();
    if (host == matrixPermalinkHost().toLower() || host == ownHomeserverHost.toLower()) {
        return std::nullopt;
    }
    return found;
}

bool isEmojiOnlyText(const QString &text, bool allowCustomEmotes) {
    QString rest = text;
    if (allowCustomEmotes) {
        static const QRegularExpression emote(
            QStringLiteral("<img\\b[^>]*\\bdata-mx-emot(?:e|icon)\\b[^>]*>"),
            QRegularExpression::CaseInsensitiveOption);
        rest.remove(emote);
    }
    qsizetype i = 0;
    while (i < rest.size()) {
        if (rest[i].isSpace()) {
            ++i;
        } else if (!isEmojiAt(rest, i)) {
            return false;
        }
    }
    return true;
}

bool isEmojiOnly(const Event &event) {
    const QJsonValue formatted = event.content.value(QStringLiteral("formatted_body"));
    const bool html =
        event.content.value(QStringLiteral("format")).toString() == messageFormat::customHtml &&
        formatted.isString();
    if (html) {
        return isEmojiOnlyText(withoutReplyFallbackHtml(event, formatted.toString()), true);
    }
    return isEmojiOnlyText(plainTextBody(event), false);
}

std::optional<QUrl> computeLinkPreviewUrl(const Event &event, bool enlarged, bool renderHtml,
                                          const QString &ownHomeserverHost) {
    const bool html =
        event.content.value(QStringLiteral("format")).toString() == messageFormat::customHtml &&
        event.content.value(QStringLiteral("formatted_body")).isString();
    const std::optional<QString> formatted =
        renderHtml && html
            ? std::optional(event.content.value(QStringLiteral("formatted_body")).toString())
            : std::nullopt;
    const QString messageType = event.messageType();
    if (event.isRedacted() ||
        (event.type != eventType::roomMessage && event.type != eventType::roomEncrypted) ||
        (messageType != msgType::text && messageType != msgType::notice &&
         messageType != msgType::emote) ||
        enlarged) {
        return std::nullopt;
    }
    const QString body = rawBody(event);
    if (!containsHttp(formatted ? *formatted : body) || isEmojiOnly(event)) {
        return std::nullopt;
    }
    return findFirstWebLink(body, formatted, ownHomeserverHost);
}

size_t LinkPreviewUrlCache::KeyHash::operator()(const Key &key) const {
    return qHashMulti(0, std::get<0>(key), std::get<1>(key), std::get<2>(key));
}

LinkPreviewUrlCache &LinkPreviewUrlCache::of(Client &client) {
    auto *cache = client.findChild<LinkPreviewUrlCache *>(QString(), Qt::FindDirectChildrenOnly);
    if (!cache) {
        cache = new LinkPreviewUrlCache(&client);
    }
    return *cache;
}

std::optional<QUrl> LinkPreviewUrlCache::linkPreviewUrlFor(const Event &event, bool enlarged,
                                                           bool renderHtml,
                                                           const QString &ownHomeserverHost) {
    const QString formatted = event.content.value(QStringLiteral("formatted_body")).toString();
    const bool html =
        event.content.value(QStringLiteral("format")).toString() == messageFormat::customHtml &&
        event.content.value(QStringLiteral("formatted_body")).isString();
    const size_t hash =
        qHashMulti(0, rawBody(event), renderHtml && html ? formatted : QString(), ownHomeserverHost,
                   enlarged, event.isRedacted(), event.messageType(), event.type, html, formatted);
    const Key key{event.roomId.value_or(QString()), event.eventId, hash};
    if (auto found = index_.find(key); found != index_.end()) {
        order_.splice(order_.end(), order_, found->second);
        return found->second->second;
    }
    ++computations_;
    std::optional<QUrl> answer =
        computeLinkPreviewUrl(event, enlarged, renderHtml, ownHomeserverHost);
    if (int(order_.size()) > maxEntries - 1) {
        index_.erase(order_.front().first);
        order_.pop_front();
    }
    order_.emplace_back(key, answer);
    index_[key] = std::prev(order_.end());
    return answer;
}

} // namespace zv
