#pragma once

#include "pages/chat/recent_items_store.h"
#include "services/emoji_data.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zv {

class SettingsStore;

// The emoji grid's state: the category tabs, the search, the skin-tone row and the recently
// used emoji of one account.
class EmojiPickerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The chat page makes one per picker")
    // {category, label, icon} per tab, the recent one first.
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)
    Q_PROPERTY(int selectedCategory READ selectedCategory NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    // {label, emoji: [{emoji, name, hasSkinTone}]} per section shown.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    // "Recently-used emotes will appear here..." is shown.
    Q_PROPERTY(bool showsRecentHint READ showsRecentHint NOTIFY changed)
    Q_PROPERTY(QString skinToneTarget READ skinToneTarget NOTIFY changed)
    // The target without a skin tone, then with each of the five.
    Q_PROPERTY(QStringList skinToneChoices READ skinToneChoices NOTIFY changed)

public:
    EmojiPickerController(SettingsStore *store, QString userId, QObject *parent = nullptr);

    QVariantList categories() const;
    int selectedCategory() const { return int(selected_); }
    QString query() const { return query_; }
    void setQuery(const QString &query);
    QVariantList sections() const;
    QList<EmojiSection> shownSections() const;
    bool showsRecentHint() const;
    QString skinToneTarget() const { return skinToneTarget_; }
    QStringList skinToneChoices() const;
    const QList<EmojiRecord> &recents() const { return recents_; }

    // A tab: empties the search and closes the skin-tone row.
    Q_INVOKABLE void selectCategory(int category);
    // Only emoji that take skin tones open the row.
    Q_INVOKABLE void openSkinTones(const QString &emoji, bool hasSkinTone);
    Q_INVOKABLE void closeSkinTones();
    // Hands the emoji on, puts it first among the recents and stores them (not awaited).
    Q_INVOKABLE void selectEmoji(const QString &emoji, const QString &name, bool hasSkinTone);

signals:
    void changed();
    void emojiSelected(const QString &emoji);

private:
    RecentItemsStore store_;
    QList<EmojiRecord> recents_;
    EmojiCategory selected_ = EmojiCategory::recent;
    QString query_;
    QString skinToneTarget_;
};

} // namespace zv
