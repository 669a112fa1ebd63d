#include "pages/chat_details/chat_info_items.h"

#include "api/matrix_names.h"
#include "api/matrix_permalink.h"
#include "message_view/link_detection.h"
#include "room/event_texts.h"
#include "room/gumbo_tree.h"

#include <QSet>

namespace zv {

namespace {

void collectHrefs(const GumboNode *node, QStringList &hrefs) {
    if (!gumbo::isElement(node)) {
        return;
    }
    const QString tag = gumbo::tagName(node);
    if (tag == QLatin1String("mx-reply")) {
        return;
    }
    if (tag == QLatin1String("a")) {
        if (const std::optional<QString> href = gumbo::attribute(node, "href")) {
            hrefs.append(*href);
        }
    }
    gumbo::forEachChild(node, [&hrefs](const GumboNode *child) { collectHrefs(child, hrefs); });
}

} // namespace

QList<QUrl> extractMessageLinks(const QString &plainText, const QString &formattedBody) {
    QStringList candidates;
    for (const DetectedLink &found : detectLinks(plainText)) {
        candidates.append(found.target);
    }
    if (!formattedBody.isEmpty()) {
        const GumboDocument document(formattedBody, GumboDocument::Kind::fragment);
        collectHrefs(document.root(), candidates);
    }
    // Links to people, rooms and messages are not web links: the Matrix specification's
    // permalink host, and the product's own.
    const QStringList permalinkHosts{QStringLiteral("matrix.to"), matrixPermalinkHost()};
    QList<QUrl> links;
    QSet<QUrl> seen;
    for (const QString &candidate : std::as_const(candidates)) {
        const QUrl url(candidate, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
            url.host().isEmpty() || permalinkHosts.contains(url.host(), Qt::CaseInsensitive)) {
            continue;
        }
        if (!seen.contains(url)) {
            seen.insert(url);
            links.append(url);
        }
    }
    return links;
}

ChatInfoItems collectChatInfoItems(const QList<Event> &newestFirst,
                                   const std::function<Event(const Event &)> &shownVersion) {
    ChatInfoItems items;
    for (const Event &event : newestFirst) {
        if (event.type != eventType::roomMessage || event.isRedacted() ||
            event.relationType() == relType::replace) {
            continue;
        }
        const Event shown = shownVersion(event);
        const QString kind = shown.content.value(QStringLiteral("msgtype")).toString(msgType::text);
        if (kind == msgType::image || kind == msgType::video) {
            items.media.append(shown);
        } else if (kind == msgType::file) {
            items.files.append(shown);
        } else if (kind == msgType::audio) {
            items.voice.append(shown);
        } else if (kind == msgType::text || kind == msgType::notice || kind == msgType::emote) {
            BodyTextOptions options;
            options.hideReply = true;
            const QString plain = bodyText(shown, options);
            const QString formatted =
                shown.content.value(QStringLiteral("formatted_body")).toString();
            for (const QUrl &link : extractMessageLinks(plain, formatted)) {
                items.links.append({shown, link});
            }
        }
    }
    return items;
}

} // namespace zv
