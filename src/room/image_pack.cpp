/*
 * Reads image packs from JSON and writes them back. Keys that the types here have no field for are
 * kept in their extra objects, so that a pack read and written again still has them. The usage is
 * held twice, parsed in a field and as raw texts in extra, and writeUsage brings the two together.
 * ImagePack::fromJson accepts three layouts of the images, while toJson writes only the "images"
 * one.
 */
#include "room/image_pack.h"

#include "api/exception.h"
#include "api/json_reads.h"

#include <QJsonArray>

namespace zv {

namespace {

const QString usageKey = QStringLiteral("usage");

// These texts must match those parseImagePackUsage compares with, or a usage that was read would
// not be written back the same.
QString usageText(ImagePackUsage usage) {
    switch (usage) {
    case ImagePackUsage::sticker:
        return QStringLiteral("sticker");
    case ImagePackUsage::emoticon:
        return QStringLiteral("emoticon");
    }
    return {};
}

// Strict mode rejects malformed text instead of repairing it; an empty text gives none too, since
// an empty QUrl is not valid.
std::optional<QUrl> parseUri(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

// Works on its own copy, so the caller's object keeps its keys.
QJsonObject withoutKeys(QJsonObject json, const QStringList &keys) {
    for (const QString &key : keys) {
        json.remove(key);
    }
    return json;
}

std::optional<QList<ImagePackUsage>> readUsage(const QJsonObject &json) {
    const std::optional<QList<QString>> texts = tryGetList<QString>(json, usageKey);
    return parseImagePackUsage(texts ? std::optional<QStringList>(*texts) : std::nullopt);
}

// The "usage" texts kept in `extra`; elements that are not texts are not usages.
std::optional<QStringList> storedUsage(const QJsonObject &extra) {
    const QJsonValue value = extra.value(usageKey);
    if (!value.isArray()) {
        return std::nullopt;
    }
    QStringList texts;
    for (const QJsonValue &element : value.toArray()) {
        if (element.isString()) {
            texts.append(element.toString());
        }
    }
    return texts;
}

void writeUsage(QJsonObject &json, const std::optional<QList<ImagePackUsage>> &usage,
                const QJsonObject &extra) {
    // Without a usage no key is written, even if extra holds one: the callers have taken it out of
    // the json before.
    if (usage) {
        json.insert(usageKey,
                    QJsonArray::fromStringList(mergeImagePackUsage(*usage, storedUsage(extra))));
    }
}

// Old packs name their images ":code:".
QString withoutWrappingColons(const QString &key) {
    // The length check leaves a lone ":" as it is, where one character is both the first and the
    // last; ":cat:" gives "cat".
    if (key.size() >= 2 && key.startsWith(QLatin1Char(':')) && key.endsWith(QLatin1Char(':'))) {
        return key.mid(1, key.size() - 2);
    }
    return key;
}

} // namespace

// Unknown texts are passed over. A list holding only such texts gives an empty list, which differs
// from none: writeUsage still writes the key for it.
std::optional<QList<ImagePackUsage>> parseImagePackUsage(const std::optional<QStringList> &texts) {
    if (!texts) {
        return std::nullopt;
    }
    QList<ImagePackUsage> usage;
    for (const QString &text : *texts) {
        if (text == QLatin1String("sticker")) {
            usage.append(ImagePackUsage::sticker);
        } else if (text == QLatin1String("emoticon")) {
            usage.append(ImagePackUsage::emoticon);
        }
    }
    return usage;
}

// Keeps the stored order and the texts unknown here, drops known ones that are no longer wanted,
// then adds the wanted ones still missing. Stored "x" and "sticker" with the usage emoticon give
// "x" and "emoticon".
QStringList mergeImagePackUsage(const QList<ImagePackUsage> &usage,
                                const std::optional<QStringList> &stored) {
    QStringList wanted;
    for (const ImagePackUsage value : usage) {
        wanted.append(usageText(value));
    }
    const QStringList known{usageText(ImagePackUsage::sticker),
                            usageText(ImagePackUsage::emoticon)};
    QStringList result;
    for (const QString &text : stored.value_or(QStringList())) {
        if (!known.contains(text) || wanted.contains(text)) {
            result.append(text);
        }
    }
    for (const QString &text : std::as_const(wanted)) {
        if (!result.contains(text)) {
            result.append(text);
        }
    }
    return result;
}

ImagePackMeta ImagePackMeta::fromJson(const QJsonObject &json) {
    ImagePackMeta meta;
    // The "usage" key is left in extra, because writeUsage needs its raw texts to keep the unknown
    // ones.
    meta.extra = withoutKeys(json, {"display_name", "avatar_url", "attribution"});
    meta.displayName = tryGetValue<QString>(json, "display_name", TypeMismatchPolicy::silent);
    if (const auto avatar = tryGetValue<QString>(json, "avatar_url", TypeMismatchPolicy::silent)) {
        // An address that does not parse is already gone from extra, so toJson leaves it out.
        meta.avatarUrl = parseUri(*avatar);
    }
    meta.usage = readUsage(json);
    meta.attribution = tryGetValue<QString>(json, "attribution", TypeMismatchPolicy::silent);
    return meta;
}

QJsonObject ImagePackMeta::toJson() const {
    QJsonObject json = withoutKeys(extra, {usageKey});
    if (displayName) {
        json.insert("display_name", *displayName);
    }
    if (avatarUrl) {
        json.insert("avatar_url", avatarUrl->toString(QUrl::FullyEncoded));
    }
    writeUsage(json, usage, extra);
    if (attribution) {
        json.insert("attribution", *attribution);
    }
    return json;
}

ImagePackImage ImagePackImage::fromJson(const QJsonObject &json) {
    const std::optional<QString> urlText =
        tryGetValue<QString>(json, "url", TypeMismatchPolicy::required);
    const std::optional<QUrl> url = urlText ? parseUri(*urlText) : std::nullopt;
    // The url is the one field an image cannot do without; toJson writes it unconditionally.
    if (!url) {
        throw Exception(QStringLiteral("Image pack image without a valid url"));
    }
    ImagePackImage image;
    image.extra = withoutKeys(json, {"url", "body", "info"});
    image.url = *url;
    image.body = tryGetValue<QString>(json, "body");
    image.info = tryGetValue<QJsonObject>(json, "info");
    image.usage = readUsage(json);
    return image;
}

QJsonObject ImagePackImage::toJson() const {
    QJsonObject json = withoutKeys(extra, {usageKey});
    json.insert("url", url.toString(QUrl::FullyEncoded));
    if (body) {
        json.insert("body", *body);
    }
    if (info) {
        json.insert("info", *info);
    }
    writeUsage(json, usage, extra);
    return json;
}

ImagePack ImagePack::fromEvent(const BasicEvent &event) {
    return fromJson(event.content);
}

ImagePack ImagePack::fromJson(const QJsonObject &json) {
    ImagePack pack;
    // All three image layouts are taken out, so that toJson does not write an old one next to
    // "images".
    pack.extra = withoutKeys(json, {"images", "pack", "emoticons", "short"});
    pack.pack = ImagePackMeta::fromJson(json.value("pack").toObject());
    using Images = QMap<QString, ImagePackImage>;
    // The first layout that is an object wins, even an empty one; the later ones are then not
    // read.
    if (json.value("images").isObject()) {
        pack.images = mapEntriesSkippingFailures<Images>(
            json.value("images").toObject(), [](const QString &key, const QJsonValue &value) {
                return std::pair(key, ImagePackImage::fromJson(value.toObject()));
            });
    } else if (json.value("emoticons").isObject()) {
        pack.images = mapEntriesSkippingFailures<Images>(
            json.value("emoticons").toObject(), [](const QString &key, const QJsonValue &value) {
                return std::pair(withoutWrappingColons(key),
                                 ImagePackImage::fromJson(value.toObject()));
            });
    } else if (json.value("short").isObject()) {
        pack.images = mapEntriesSkippingFailures<Images>(
            json.value("short").toObject(), [](const QString &key, const QJsonValue &value) {
                // Here the value is the url text itself, so body, info and usage stay unset.
                const std::optional<QUrl> url =
                    value.isString() ? parseUri(value.toString()) : std::nullopt;
                if (!url) {
                    throw Exception(QStringLiteral("Image pack short code without a valid url"));
                }
                ImagePackImage image;
                image.url = *url;
                return std::pair(withoutWrappingColons(key), image);
            });
    }
    return pack;
}

QJsonObject ImagePack::toJson() const {
    QJsonObject json = extra;
    QJsonObject imagesJson;
    for (auto it = images.constBegin(); it != images.constEnd(); ++it) {
        imagesJson.insert(it.key(), it->toJson());
    }
    // Both keys are written even for an empty pack.
    json.insert("images", imagesJson);
    json.insert("pack", pack.toJson());
    return json;
}

} // namespace zv
