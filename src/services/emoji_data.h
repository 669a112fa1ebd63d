#pragma once

#include "services/l10n.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace zv {

// An emoji as the picker offers it: the text, its search names (English and Thai), whether it
// takes skin tones.
struct EmojiRecord {
    QString emoji;
    QString name;
    bool hasSkinTone = false;

    QJsonObject toJson() const;
    // None for anything but an object with an "emoji" text.
    static std::optional<EmojiRecord> fromJson(const QJsonObject &json);
    bool operator==(const EmojiRecord &) const = default;
};

// An emoji with its name in one language, as the composer suggests it by name.
struct EmojiEntry {
    EmojiEntry() = default;
    EmojiEntry(QString emoji, QString name)
        : emoji(std::move(emoji))
        , name(std::move(name))
        , folded(this->name.toLower()) {}

    QString emoji;
    QString name;
    // The name in lower case, made once so that a search per keystroke compares as it is.
    QString folded;
};

// The picker's categories in tab order; `recent` holds the user's recently used emoji.
enum class EmojiCategory {
    recent,
    smileysAndPeople,
    animalsAndNature,
    foodAndDrink,
    activities,
    travelAndPlaces,
    objects,
    symbols,
    flags,
};
inline constexpr int emojiCategoryCount = 9;

struct EmojiSection {
    EmojiCategory category = EmojiCategory::recent;
    QList<EmojiRecord> emoji;
};

// Every category but `recent`, in order, from the Unicode emoji list and the CLDR names the
// app carries; read once.
const QList<EmojiSection> &emojiCategories();

// Every emoji of the categories above, in their order, named in the language: its CLDR short
// name, else the English name of the Unicode list. Read once per language; the first call
// for a language is costly (tens of milliseconds), later ones return at once. Safe on any
// thread.
const QList<EmojiEntry> &emojiNames(Language language);
// Whether emojiNames has read the language already.
bool emojiNamesRead(Language language);

// "Smileys & People", ...
QString emojiCategoryLabel(EmojiCategory category);
// The Material icon of the category's tab.
QString emojiCategoryIcon(EmojiCategory category);

// The five skin-tone modifiers, light to dark.
QStringList skinToneModifiers();
// The emoji without any skin-tone modifier.
QString withoutSkinTone(const QString &emoji);
// The emoji with the modifier after its first character, in place of any it had.
QString withSkinTone(const QString &emoji, const QString &modifier);

// What the grid shows. No query: the selected category (the recents for `recent`). A query
// (trimmed, lower case): every category but `recent`, the emoji whose names or text hold it;
// categories without a match are left out.
QList<EmojiSection> emojiSections(const QList<EmojiSection> &data, EmojiCategory selected,
                                  const QList<EmojiRecord> &recents, const QString &query);

} // namespace zv
