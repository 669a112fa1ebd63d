#include "pages/chat/emoji_picker_controller.h"

#include "api/async.h"

namespace zv {

namespace {

QVariantMap recordMap(const EmojiRecord &record) {
    return {{QStringLiteral("emoji"), record.emoji},
            {QStringLiteral("name"), record.name},
            {QStringLiteral("hasSkinTone"), record.hasSkinTone}};
}

} // namespace

EmojiPickerController::EmojiPickerController(SettingsStore *store, QString userId, QObject *parent)
    : QObject(parent)
    , store_(store, std::move(userId))
    , recents_(store_.recentEmoji()) {
    if (recents_.isEmpty()) {
        selected_ = EmojiCategory::smileysAndPeople;
    }
}

QVariantList EmojiPickerController::categories() const {
    QVariantList tabs;
    for (int i = 0; i < emojiCategoryCount; ++i) {
        tabs.append(QVariantMap{{QStringLiteral("category"), i},
                                {QStringLiteral("label"), emojiCategoryLabel(EmojiCategory(i))},
                                {QStringLiteral("icon"), emojiCategoryIcon(EmojiCategory(i))}});
    }
    return tabs;
}

void EmojiPickerController::setQuery(const QString &query) {
    if (query != query_) {
        query_ = query;
        emit changed();
    }
}

QList<EmojiSection> EmojiPickerController::shownSections() const {
    return emojiSections(emojiCategories(), selected_, recents_, query_);
}

QVariantList EmojiPickerController::sections() const {
    QVariantList sections;
    for (const EmojiSection &section : shownSections()) {
        QVariantList emoji;
        for (const EmojiRecord &record : section.emoji) {
            emoji.append(recordMap(record));
        }
        sections.append(QVariantMap{{QStringLiteral("label"), emojiCategoryLabel(section.category)},
                                    {QStringLiteral("emoji"), emoji}});
    }
    return sections;
}

bool EmojiPickerController::showsRecentHint() const {
    return query_.isEmpty() && selected_ == EmojiCategory::recent && recents_.isEmpty();
}

QStringList EmojiPickerController::skinToneChoices() const {
    if (skinToneTarget_.isEmpty()) {
        return {};
    }
    QStringList choices{withoutSkinTone(skinToneTarget_)};
    for (const QString &modifier : skinToneModifiers()) {
        choices.append(withSkinTone(skinToneTarget_, modifier));
    }
    return choices;
}

void EmojiPickerController::selectCategory(int category) {
    if (category < 0 || category >= emojiCategoryCount) {
        return;
    }
    selected_ = EmojiCategory(category);
    query_.clear();
    skinToneTarget_.clear();
    emit changed();
}

void EmojiPickerController::openSkinTones(const QString &emoji, bool hasSkinTone) {
    if (!hasSkinTone) {
        return;
    }
    skinToneTarget_ = emoji;
    emit changed();
}

void EmojiPickerController::closeSkinTones() {
    if (!skinToneTarget_.isEmpty()) {
        skinToneTarget_.clear();
        emit changed();
    }
}

void EmojiPickerController::selectEmoji(const QString &emoji, const QString &name,
                                        bool hasSkinTone) {
    const EmojiRecord record{emoji, name, hasSkinTone};
    emit emojiSelected(emoji);
    const std::function<QString(const EmojiRecord &)> byText = [](const EmojiRecord &r) {
        return r.emoji;
    };
    recents_ = prependRecent(record, recents_, byText);
    skinToneTarget_.clear();
    emit changed();
    runDetached(store_.addRecentEmoji(record));
}

} // namespace zv
