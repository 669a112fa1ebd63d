#include "pages/chat/recent_items_store.h"

#include "services/settings_store.h"

#include <QJsonDocument>

namespace zv {

namespace {

QString jsonText(const QJsonObject &json) {
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

std::optional<QJsonObject> jsonObject(const QString &text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

} // namespace

RecentItemsStore::RecentItemsStore(SettingsStore *store, QString userId)
    : store_(store)
    , userId_(std::move(userId)) {}

QList<EmojiRecord> RecentItemsStore::recentEmoji() const {
    QList<EmojiRecord> records;
    if (!store_) {
        return records;
    }
    for (const QString &text : store_->getStringList(emojiKey()).value_or(QStringList())) {
        if (const std::optional<QJsonObject> json = jsonObject(text)) {
            if (const std::optional<EmojiRecord> record = EmojiRecord::fromJson(*json)) {
                records.append(*record);
            }
        }
    }
    return records;
}

QList<ImagePackImage> RecentItemsStore::recentStickers() const {
    QList<ImagePackImage> images;
    if (!store_) {
        return images;
    }
    for (const QString &text : store_->getStringList(stickersKey()).value_or(QStringList())) {
        const std::optional<QJsonObject> json = jsonObject(text);
        if (!json) {
            continue;
        }
        try {
            images.append(ImagePackImage::fromJson(*json));
        } catch (const std::exception &) {
            // Not of the stored shape: left out.
        }
    }
    return images;
}

QCoro::Task<void> RecentItemsStore::addRecentEmoji(EmojiRecord emoji) {
    if (!store_) {
        co_return;
    }
    const QStringList stored = store_->getStringList(emojiKey()).value_or(QStringList());
    const std::function<QString(const QString &)> whole = [](const QString &text) { return text; };
    const QString item = jsonText(emoji.toJson());
    co_await store_->setStringList(emojiKey(), prependRecent(item, stored, whole));
}

QCoro::Task<void> RecentItemsStore::addRecentSticker(ImagePackImage image) {
    if (!store_) {
        co_return;
    }
    QList<ImagePackImage> images = recentStickers();
    const std::function<QString(const ImagePackImage &)> byUrl = [](const ImagePackImage &i) {
        return i.url.toString();
    };
    QStringList texts;
    for (const ImagePackImage &kept : prependRecent(image, images, byUrl)) {
        texts.append(jsonText(kept.toJson()));
    }
    co_await store_->setStringList(stickersKey(), texts);
}

} // namespace zv
