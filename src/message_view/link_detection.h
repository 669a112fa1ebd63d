#pragma once

#include "room/event.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <list>
#include <optional>
#include <tuple>
#include <unordered_map>

struct GumboInternalNode;

namespace zv {

class Client;

// A web or e-mail address found in running text.
struct DetectedLink {
    qsizetype start = 0;
    qsizetype length = 0;
    // What opening it goes to: the address, "mailto:" for an e-mail address.
    QString target;
};

// Every web ("http://", "https://", "www.") and e-mail address of a text run, in order.
QList<DetectedLink> detectLinks(const QString &text);
// Plain text as escaped markup in which every detected link is an anchor and every line break a
// "<br>": for text someone else wrote whose links should open.
QString plainTextLinksHtml(const QString &text);

std::optional<QUrl> firstWebLinkInText(const QString &text);
std::optional<QUrl> firstWebLinkInHtml(const GumboInternalNode *node);
// ownHomeserverHost: links to it get no preview.
std::optional<QUrl> findFirstWebLink(const QString &body,
                                     const std::optional<QString> &formattedBody,
                                     const QString &ownHomeserverHost);

// Nothing but emoji, custom emotes and white space.
bool isEmojiOnly(const Event &event);
bool isEmojiOnlyText(const QString &text, bool allowCustomEmotes);

// Which link of a message gets a preview; one answer per message and content version.
class LinkPreviewUrlCache : public QObject {
    // findChild tells it apart from the client's other children by its own meta-object.
    Q_OBJECT

public:
    explicit LinkPreviewUrlCache(QObject *parent = nullptr)
        : QObject(parent) {}

    static constexpr int maxEntries = 512;

    // The cache that goes with the client (and away with it).
    static LinkPreviewUrlCache &of(Client &client);

    std::optional<QUrl> linkPreviewUrlFor(const Event &event, bool enlarged, bool renderHtml,
                                          const QString &ownHomeserverHost);
    int size() const { return int(order_.size()); }
    // How many answers had to be worked out (not found in the cache).
    int computations() const { return computations_; }

private:
    using Key = std::tuple<QString, QString, size_t>;
    struct KeyHash {
        size_t operator()(const Key &key) const;
    };
    std::list<std::pair<Key, std::optional<QUrl>>> order_;
    std::unordered_map<Key, decltype(order_)::iterator, KeyHash> index_;
    int computations_ = 0;
};

// The answer without a cache.
std::optional<QUrl> computeLinkPreviewUrl(const Event &event, bool enlarged, bool renderHtml,
                                          const QString &ownHomeserverHost);

} // namespace zv
