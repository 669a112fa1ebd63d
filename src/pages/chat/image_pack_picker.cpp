/*
 * Turns image packs and recently used stickers into the tabs and sections of a picker grid, and
 * hands on the image the user chooses. The constructor loads packs and recents once; tabs and
 * sections are computed from them anew at each read. Choosing the recents, a pack or a query
 * changes only the selection state and emits changed, upon which QML reads the properties again. A
 * chosen image is looked up in the packs by its URL, so only what a pack still holds can be handed
 * on.
 */
#include "pages/chat/image_pack_picker.h"

#include "api/async.h"
#include "client/client.h"
#include "company_profile.h"
#include "message_view/formatted_message_renderer.h"
#include "room/room.h"

namespace zv {

namespace {

// The recents are tested against this set by URL alone, so a sticker that moved to another pack or
// got a new shortcode still counts as present.
QSet<QString> urlsOf(const ImagePackList &packs) {
    QSet<QString> urls;
    for (const auto &[name, pack] : packs) {
        for (const ImagePackImage &image : pack.images) {
            urls.insert(image.url.toString());
        }
    }
    return urls;
}

// The picker shows images at 64 and tab icons at 24, from thumbnails of three times that.
QString thumbnailSource(const QString &url, int pixels = 192) {
    return RenderedImage{url, pixels, pixels, true}.source();
}

} // namespace

QString imagePackTitle(const QString &name, const ImagePack &pack) {
    // A missing display name becomes an empty one here, so that both cases end at the pack's name
    // below.
    const QString display = pack.pack.displayName.value_or(QString());
    if (display == QStringLiteral("user")) {
        return qtTrId("emojiPanelStickers");
    }
    return display.isEmpty() ? name : display;
}

QList<ImagePackSection> imagePackSections(const ImagePackList &packs,
                                          const QList<ImagePackImage> &recents, bool recentSelected,
                                          const std::optional<QString> &selectedPack,
                                          const QString &query) {
    // A query of nothing but blanks counts as none, which leaves the chosen tab in force.
    const QString q = query.trimmed().toLower();
    QList<ImagePackSection> sections;
    // Typed text wins over the recents: the search then runs over the packs, although the recents
    // stay selected.
    if (recentSelected && q.isEmpty()) {
        const QSet<QString> urls = urlsOf(packs);
        ImagePackSection recent{qtTrId("emojiCategoryRecent"), {}};
        for (const ImagePackImage &image : recents) {
            // A recent whose URL no pack holds is only left out of the grid; the list of recents
            // itself keeps it.
            if (urls.contains(image.url.toString())) {
                recent.images.append({image.body.value_or(QString()), image});
            }
        }
        if (!recent.images.isEmpty()) {
            sections.append(recent);
        }
        // Returning here even without a section keeps the grid empty, where going on would show
        // the packs under the recents tab.
        return sections;
    }
    for (const auto &[name, pack] : packs) {
        // The chosen pack limits the grid only while there is no query; a search covers all packs.
        // With no pack chosen, none is skipped.
        if (q.isEmpty() && selectedPack && *selectedPack != name) {
            continue;
        }
        ImagePackSection section{imagePackTitle(name, pack), {}};
        // A match in the title keeps the whole pack: "cat" shows every image of a pack titled
        // "Cats", whatever the shortcodes are.
        const bool titleMatches = section.title.toLower().contains(q);
        for (auto it = pack.images.begin(); it != pack.images.end(); ++it) {
            if (q.isEmpty() || titleMatches || it.key().toLower().contains(q) ||
                it->body.value_or(QString()).toLower().contains(q)) {
                section.images.append({it.key(), *it});
            }
        }
        if (!section.images.isEmpty()) {
            sections.append(section);
        }
    }
    return sections;
}

// Members are initialised in the order the header declares them, so store_ has to stay declared
// before recents_, which is read from it. The client and the room are used only during
// construction and not kept.
ImagePackPicker::ImagePackPicker(const Client &client, Room &room, ImagePackUsage usage,
                                 SettingsStore *store, QObject *parent)
    : QObject(parent)
    , usage_(usage)
    , store_(store, client.userID().value_or(QString()))
    , recents_(store_.recentStickers())
    , packs_(imagePacksWithCompanyPacks(client, room, usage)) {}

QVariantList ImagePackPicker::tabs() const {
    QVariantList tabs;
    for (const auto &[name, pack] : packs_) {
        QString icon = pack.pack.avatarUrl.value_or(QUrl()).toString();
        // A pack without an avatar borrows its first image as the tab icon.
        if (icon.isEmpty() && !pack.images.isEmpty()) {
            icon = pack.images.first().url.toString();
        }
        icon = thumbnailSource(icon, 72);
        // An optional without a value equals no name, so no tab is marked until selectPack has
        // run.
        tabs.append(QVariantMap{
            {QStringLiteral("name"), name},
            {QStringLiteral("title"), imagePackTitle(name, pack)},
            {QStringLiteral("iconUrl"), icon},
            {QStringLiteral("selected"), !recentSelected_ && selectedPack_ == name},
        });
    }
    return tabs;
}

void ImagePackPicker::setQuery(const QString &query) {
    if (query != query_) {
        query_ = query;
        emit changed();
    }
}

QList<ImagePackSection> ImagePackPicker::shownSections() const {
    return imagePackSections(packs_, recents_, recentSelected_, selectedPack_, query_);
}

QVariantList ImagePackPicker::sections() const {
    QVariantList sections;
    for (const ImagePackSection &section : shownSections()) {
        QVariantList images;
        for (const ImagePackSectionImage &entry : section.images) {
            images.append(QVariantMap{
                {QStringLiteral("url"), entry.image.url.toString()},
                {QStringLiteral("source"), thumbnailSource(entry.image.url.toString())},
                {QStringLiteral("shortcode"), entry.shortcode},
                {QStringLiteral("tooltip"), entry.image.body.value_or(entry.shortcode)},
            });
        }
        sections.append(QVariantMap{{QStringLiteral("title"), section.title},
                                    {QStringLiteral("images"), images}});
    }
    return sections;
}

QString ImagePackPicker::discoverUrl() {
    return QStringLiteral("https://") + QString::fromUtf8(profile::permalinkHost) +
           QStringLiteral("/app/help/#stickers");
}

bool ImagePackPicker::empty() const {
    return shownSections().isEmpty();
}

// The query is cleared because a remaining one would put search results in the place of the
// recents.
void ImagePackPicker::selectRecent() {
    recentSelected_ = true;
    selectedPack_.reset();
    query_.clear();
    emit changed();
}

// The name is not checked against the packs: one that none of them has leaves the grid empty.
void ImagePackPicker::selectPack(const QString &name) {
    recentSelected_ = false;
    selectedPack_ = name;
    query_.clear();
    emit changed();
}

void ImagePackPicker::selectImage(const QString &url, const QString &shortcode) {
    std::optional<ImagePackImage> found;
    for (const auto &[name, pack] : packs_) {
        for (const ImagePackImage &image : pack.images) {
            if (image.url.toString() == url) {
                found = image;
                break;
            }
        }
        // The inner break leaves only one pack's images; this one ends the search, so the first
        // pack with the URL wins.
        if (found) {
            break;
        }
    }
    // A URL that is in no pack is ignored without a signal.
    if (!found) {
        return;
    }
    // The body is filled in on this copy, so the entry in packs_ keeps what it had.
    ImagePackImage copy = ImagePackImage::fromJson(found->toJson());
    if (!copy.body || copy.body->isEmpty()) {
        copy.body = shortcode;
    }
    if (usage_ == ImagePackUsage::sticker) {
        const std::function<QString(const ImagePackImage &)> byUrl =
            [](const ImagePackImage &image) { return image.url.toString(); };
        // The list in memory changes before the signal, since QML reads the sections in response
        // to it. The URL serves as the identity of a sticker.
        recents_ = prependRecent(copy, recents_, byUrl);
        emit changed();
        runDetached(store_.addRecentSticker(copy));
    }
    emit imageSelected(QVariantMap{
        {QStringLiteral("url"), copy.url.toString()},
        {QStringLiteral("body"), copy.body.value_or(QString())},
        {QStringLiteral("info"), copy.info.value_or(QJsonObject()).toVariantMap()},
    });
}

} // namespace zv
