#include "services/emoji_data.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <atomic>

namespace zv {

namespace {

const QString variationSelector = QStringLiteral("\uFE0F");

std::optional<EmojiCategory> categoryOfGroup(QStringView group) {
    static const QHash<QString, EmojiCategory> groups{
        {QStringLiteral("Smileys & Emotion"), EmojiCategory::smileysAndPeople},
        {QStringLiteral("People & Body"), EmojiCategory::smileysAndPeople},
        {QStringLiteral("Animals & Nature"), EmojiCategory::animalsAndNature},
        {QStringLiteral("Food & Drink"), EmojiCategory::foodAndDrink},
        {QStringLiteral("Activities"), EmojiCategory::activities},
        {QStringLiteral("Travel & Places"), EmojiCategory::travelAndPlaces},
        {QStringLiteral("Objects"), EmojiCategory::objects},
        {QStringLiteral("Symbols"), EmojiCategory::symbols},
        {QStringLiteral("Flags"), EmojiCategory::flags},
    };
    const auto found = groups.constFind(group.toString());
    if (found == groups.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

// The names of one language, by emoji without variation selectors.
struct Annotations {
    // "keywords | name", what the picker searches.
    QHash<QString, QString> search;
    // The short name alone.
    QHash<QString, QString> names;
};

Annotations readAnnotations(Language language) {
    Annotations read;
    QFile file(language == Language::thai ? QStringLiteral(":/emoji/annotations/th.xml")
                                          : QStringLiteral(":/emoji/annotations/en.xml"));
    if (!file.open(QIODevice::ReadOnly)) {
        return read;
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("annotation")) {
            continue;
        }
        const QString cp = xml.attributes().value(QLatin1String("cp")).toString();
        const bool shortName =
            xml.attributes().value(QLatin1String("type")) == QLatin1String("tts");
        const QString text = xml.readElementText();
        if (shortName) {
            read.names.insert(cp, text);
        }
        QString &entry = read.search[cp];
        entry = entry.isEmpty() ? text : entry + QStringLiteral(" | ") + text;
    }
    return read;
}

// One emoji of the Unicode list without skin tone, in a category of the picker.
struct ListedEmoji {
    EmojiCategory category = EmojiCategory::recent;
    QString emoji;
    // The emoji without variation selectors, as the annotations name it.
    QString key;
    // The list's own (English) name.
    QString name;
    bool hasSkinTone = false;
};

QList<ListedEmoji> readEmojiList() {
    QList<ListedEmoji> all;
    QFile file(QStringLiteral(":/emoji/emoji-test.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return all;
    }
    // Lines: "1F600 ; fully-qualified # 😀 E1.0 grinning face".
    static const QRegularExpression line(
        QStringLiteral("^[0-9A-F ]+;\\s*fully-qualified\\s*#\\s*(\\S+)\\s+E[0-9.]+\\s+(.*)$"));
    std::optional<EmojiCategory> category;
    QSet<QString> toned;
    while (!file.atEnd()) {
        const QString text = QString::fromUtf8(file.readLine()).trimmed();
        if (text.startsWith(QStringLiteral("# group:"))) {
            category = categoryOfGroup(QStringView(text).mid(8).trimmed());
            continue;
        }
        const QRegularExpressionMatch match = line.match(text);
        if (!category || !match.hasMatch()) {
            continue;
        }
        const QString emoji = match.captured(1);
        const QString bare = withoutSkinTone(emoji);
        if (bare != emoji) {
            toned.insert(QString(bare).remove(variationSelector));
            continue;
        }
        all.append(
            {*category, emoji, QString(emoji).remove(variationSelector), match.captured(2), false});
    }
    for (ListedEmoji &listed : all) {
        listed.hasSkinTone = toned.contains(listed.key);
    }
    return all;
}

// Read once, for the picker and the names of every language.
const QList<ListedEmoji> &emojiList() {
    static const QList<ListedEmoji> list = readEmojiList();
    return list;
}

QList<EmojiSection> loadCategories() {
    QList<EmojiSection> sections;
    for (int i = 1; i < emojiCategoryCount; ++i) {
        sections.append(EmojiSection{EmojiCategory(i), {}});
    }
    const QHash<QString, QString> english = readAnnotations(Language::english).search;
    const QHash<QString, QString> thai = readAnnotations(Language::thai).search;
    for (const ListedEmoji &listed : emojiList()) {
        QStringList names{english.value(listed.key, listed.name)};
        if (const QString th = thai.value(listed.key); !th.isEmpty()) {
            names.append(th);
        }
        // Lower case once here, so a search per keystroke compares as it is.
        sections[int(listed.category) - 1].emoji.append(EmojiRecord{
            listed.emoji, names.join(QStringLiteral(" | ")).toLower(), listed.hasSkinTone});
    }
    return sections;
}

QList<EmojiEntry> loadNames(Language language) {
    const QHash<QString, QString> names = readAnnotations(language).names;
    QList<EmojiEntry> entries;
    entries.reserve(emojiList().size());
    for (const ListedEmoji &listed : emojiList()) {
        entries.append(EmojiEntry(listed.emoji, names.value(listed.key, listed.name)));
    }
    return entries;
}

std::atomic<bool> thaiNamesRead{false};
std::atomic<bool> englishNamesRead{false};

} // namespace

QJsonObject EmojiRecord::toJson() const {
    return {{QStringLiteral("emoji"), emoji},
            {QStringLiteral("name"), name},
            {QStringLiteral("hasSkinTone"), hasSkinTone}};
}

std::optional<EmojiRecord> EmojiRecord::fromJson(const QJsonObject &json) {
    const QJsonValue emoji = json.value(QStringLiteral("emoji"));
    if (!emoji.isString()) {
        return std::nullopt;
    }
    return EmojiRecord{emoji.toString(), json.value(QStringLiteral("name")).toString(),
                       json.value(QStringLiteral("hasSkinTone")).toBool(false)};
}

const QList<EmojiSection> &emojiCategories() {
    static const QList<EmojiSection> categories = loadCategories();
    return categories;
}

const QList<EmojiEntry> &emojiNames(Language language) {
    if (language == Language::thai) {
        static const QList<EmojiEntry> thai = loadNames(Language::thai);
        thaiNamesRead.store(true, std::memory_order_release);
        return thai;
    }
    static const QList<EmojiEntry> english = loadNames(Language::english);
    englishNamesRead.store(true, std::memory_order_release);
    return english;
}

bool emojiNamesRead(Language language) {
    return (language == Language::thai ? thaiNamesRead : englishNamesRead)
        .load(std::memory_order_acquire);
}

QString emojiCategoryLabel(EmojiCategory category) {
    switch (category) {
    case EmojiCategory::recent:
        return qtTrId("emojiCategoryRecent");
    case EmojiCategory::smileysAndPeople:
        return qtTrId("emojiCategorySmileys");
    case EmojiCategory::animalsAndNature:
        return qtTrId("emojiCategoryAnimals");
    case EmojiCategory::foodAndDrink:
        return qtTrId("emojiCategoryFood");
    case EmojiCategory::activities:
        return qtTrId("emojiCategoryActivities");
    case EmojiCategory::travelAndPlaces:
        return qtTrId("emojiCategoryTravel");
    case EmojiCategory::objects:
        return qtTrId("emojiCategoryObjects");
    case EmojiCategory::symbols:
        return qtTrId("emojiCategorySymbols");
    case EmojiCategory::flags:
        return qtTrId("emojiCategoryFlags");
    }
    return {};
}

QString emojiCategoryIcon(EmojiCategory category) {
    switch (category) {
    case EmojiCategory::recent:
        return QStringLiteral("access_time");
    case EmojiCategory::smileysAndPeople:
        return QStringLiteral("emoji_emotions");
    case EmojiCategory::animalsAndNature:
        return QStringLiteral("emoji_nature");
    case EmojiCategory::foodAndDrink:
        return QStringLiteral("emoji_food_beverage");
    case EmojiCategory::activities:
        return QStringLiteral("emoji_events");
    case EmojiCategory::travelAndPlaces:
        return QStringLiteral("emoji_transportation");
    case EmojiCategory::objects:
        return QStringLiteral("emoji_objects");
    case EmojiCategory::symbols:
        return QStringLiteral("emoji_symbols");
    case EmojiCategory::flags:
        return QStringLiteral("emoji_flags");
    }
    return {};
}

QStringList skinToneModifiers() {
    return {QStringLiteral("🏻"), QStringLiteral("🏼"), QStringLiteral("🏽"),
            QStringLiteral("🏾"), QStringLiteral("🏿")};
}

QString withoutSkinTone(const QString &emoji) {
    QString result = emoji;
    for (const QString &modifier : skinToneModifiers()) {
        result.remove(modifier);
    }
    return result;
}

QString withSkinTone(const QString &emoji, const QString &modifier) {
    const QString bare = withoutSkinTone(emoji);
    if (bare.isEmpty()) {
        return bare;
    }
    // The first character, a surrogate pair or not, without the selector that may follow it.
    const qsizetype first = bare.at(0).isHighSurrogate() && bare.size() > 1 ? 2 : 1;
    QString rest = bare.mid(first);
    if (rest.startsWith(variationSelector)) {
        rest.remove(0, 1);
    }
    return bare.left(first) + modifier + rest;
}

QList<EmojiSection> emojiSections(const QList<EmojiSection> &data, EmojiCategory selected,
                                  const QList<EmojiRecord> &recents, const QString &query) {
    const QString q = query.trimmed().toLower();
    QList<EmojiSection> sections;
    if (q.isEmpty()) {
        if (selected == EmojiCategory::recent) {
            sections.append(EmojiSection{EmojiCategory::recent, recents});
            return sections;
        }
        for (const EmojiSection &section : data) {
            if (section.category == selected) {
                sections.append(section);
            }
        }
        return sections;
    }
    for (const EmojiSection &section : data) {
        EmojiSection matching{section.category, {}};
        for (const EmojiRecord &record : section.emoji) {
            if (record.name.contains(q) || record.emoji.contains(q)) {
                matching.emoji.append(record);
            }
        }
        if (!matching.emoji.isEmpty()) {
            sections.append(matching);
        }
    }
    return sections;
}

} // namespace zv
