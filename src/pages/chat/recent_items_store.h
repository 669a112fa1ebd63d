#pragma once

#include "room/image_pack.h"
#include "services/emoji_data.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <functional>

namespace zv {

class SettingsStore;

// How many recently used emoji or stickers are kept.
inline constexpr qsizetype recentItemsLimit = 32;

// The item first, then the old items whose key differs from its key, at most 32 in all.
template <typename T>
QList<T> prependRecent(const T &item, const QList<T> &list,
                       const std::function<QString(const T &)> &key) {
    QList<T> result{item};
    const QString itemKey = key(item);
    for (const T &old : list) {
        if (result.size() >= recentItemsLimit) {
            break;
        }
        if (key(old) != itemKey) {
            result.append(old);
        }
    }
    return result;
}

// The recently used emoji and stickers of one account, newest first, in the settings store
// under "composer_recent_emoji_" and "composer_recent_stickers_" and the user id.
class RecentItemsStore {
public:
    RecentItemsStore(SettingsStore *store, QString userId);

    QString emojiKey() const { return QStringLiteral("composer_recent_emoji_") + userId_; }
    QString stickersKey() const { return QStringLiteral("composer_recent_stickers_") + userId_; }

    // Items that are not of the stored shape are skipped.
    QList<EmojiRecord> recentEmoji() const;
    QList<ImagePackImage> recentStickers() const;
    // Keyed by the record's whole JSON text: the same emoji under other names stays apart.
    QCoro::Task<void> addRecentEmoji(EmojiRecord emoji);
    // Keyed by the image's address.
    QCoro::Task<void> addRecentSticker(ImagePackImage image);

private:
    SettingsStore *store_ = nullptr;
    QString userId_;
};

} // namespace zv
