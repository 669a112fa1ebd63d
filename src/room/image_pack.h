#pragma once

#include "api/matrix_event.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace zv {

enum class ImagePackUsage { sticker, emoticon };

// None for none; otherwise the known usages of the texts, in order, unknown texts dropped.
std::optional<QList<ImagePackUsage>> parseImagePackUsage(const std::optional<QStringList> &texts);

// The "usage" texts to write: the stored texts in their places (unknown ones kept, known
// ones only while still wanted), then the wanted usages not yet listed.
QStringList mergeImagePackUsage(const QList<ImagePackUsage> &usage,
                                const std::optional<QStringList> &stored);

// The description of a pack. `extra` keeps every other key, "usage" included as it came.
struct ImagePackMeta {
    QJsonObject extra;
    std::optional<QString> displayName;
    std::optional<QUrl> avatarUrl;
    std::optional<QList<ImagePackUsage>> usage;
    std::optional<QString> attribution;

    static ImagePackMeta fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const ImagePackMeta &) const = default;
};

struct ImagePackImage {
    QJsonObject extra;
    QUrl url;
    std::optional<QString> body;
    std::optional<QJsonObject> info;
    std::optional<QList<ImagePackUsage>> usage;

    // Fails (zv::Exception) without a "url" text that parses as a URI.
    static ImagePackImage fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const ImagePackImage &) const = default;
};

// An image pack event's content. Reads the older "emoticons" and "short" forms too;
// writes only "images".
struct ImagePack {
    QJsonObject extra;
    QMap<QString, ImagePackImage> images;
    ImagePackMeta pack;

    static ImagePack fromJson(const QJsonObject &json);
    // A pack's room state or account data event: read from its content.
    static ImagePack fromEvent(const BasicEvent &event);
    QJsonObject toJson() const;
    bool operator==(const ImagePack &) const = default;
};

} // namespace zv
