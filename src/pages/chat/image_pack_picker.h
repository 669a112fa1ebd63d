#pragma once

#include "pages/chat/company_packs.h"
#include "pages/chat/recent_items_store.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace zv {

class Client;
class Room;
class SettingsStore;

struct ImagePackSectionImage {
    QString shortcode;
    ImagePackImage image;
};
struct ImagePackSection {
    QString title;
    QList<ImagePackSectionImage> images;
};

// "Stickers" for the user's own unnamed pack ("user"), else the display name, else the name.
QString imagePackTitle(const QString &name, const ImagePack &pack);

// What the grid shows: the recent stickers still in a pack (with "Recently used" chosen and no
// query), else one section per pack (only the chosen one without a query), an image kept when
// the title, its shortcode or its body holds the query; empty sections left out.
QList<ImagePackSection> imagePackSections(const ImagePackList &packs,
                                          const QList<ImagePackImage> &recents, bool recentSelected,
                                          const std::optional<QString> &selectedPack,
                                          const QString &query);

// The sticker and emote grid of one room: pack tabs, search, and for stickers the recents.
class ImagePackPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The chat page makes one per picker")
    Q_PROPERTY(bool stickers READ stickers CONSTANT)
    // {name, title, iconUrl, selected} per pack.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    Q_PROPERTY(bool recentSelected READ recentSelected NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    // {title, images: [{url, shortcode, tooltip}]} per section.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    // "No emotes found. 😕": nothing to show.
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // "Discover": there is no pack at all.
    Q_PROPERTY(bool noPacks READ noPacks NOTIFY changed)
    // The stickers section of the product's help page.
    Q_PROPERTY(QString discoverUrl READ discoverUrl CONSTANT)

public:
    ImagePackPicker(const Client &client, Room &room, ImagePackUsage usage, SettingsStore *store,
                    QObject *parent = nullptr);

    bool stickers() const { return usage_ == ImagePackUsage::sticker; }
    QVariantList tabs() const;
    bool recentSelected() const { return recentSelected_; }
    QString query() const { return query_; }
    void setQuery(const QString &query);
    QList<ImagePackSection> shownSections() const;
    QVariantList sections() const;
    bool empty() const;
    bool noPacks() const { return packs_.isEmpty(); }
    static QString discoverUrl();
    const QList<ImagePackImage> &recents() const { return recents_; }

    Q_INVOKABLE void selectRecent();
    Q_INVOKABLE void selectPack(const QString &name);
    // Hands on a copy of the image (its body the shortcode when it has none); a sticker also
    // goes first among the recents (stored, not awaited).
    Q_INVOKABLE void selectImage(const QString &url, const QString &shortcode);

signals:
    void changed();
    // {url, body, info}.
    void imageSelected(const QVariantMap &image);

private:
    ImagePackUsage usage_;
    RecentItemsStore store_;
    QList<ImagePackImage> recents_;
    ImagePackList packs_;
    bool recentSelected_ = false;
    std::optional<QString> selectedPack_;
    QString query_;
};

} // namespace zv
