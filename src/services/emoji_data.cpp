#include "services/emoji_data.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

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

// Emoji (without variation selectors) -> "keywords | name" of one language.
QHash<QString, QString> readAnnotations(const QString &path) {
    QHash<QString, QString> names;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return names;
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("annotation")) {
            continue;
        }
        const QString cp = xml.attributes().value(QLatin1String("cp")).toString();
        const QString text = xml.readElementText();
        QString &entry = names[cp];
        entry = entry.isEmpty() ? text : entry + QStringLiteral(" | ") + text;
    }
    return names;
}

QList<EmojiSection> loadCategories() {
    QList<EmojiSection> sections;
    for (int i = 1; i < emojiCategoryCount; ++i) {
        sections.append(EmojiSection{EmojiCategory(i), {}});
    }
    QFile file(QStringLiteral(":/emoji/emoji-test.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return sections;
    }
    const QHash<QString, QString> english =
        readAnnotations(QStringLiteral(":/emoji/annotations/en.xml"));
    const QHash<QString, QString> thai =
        readAnnotations(QStringLiteral(":/emoji/annotations/th.xml"));
    const QStringList modifiers = skinToneModifiers();
    // Lines: "1F600 ; fully-qualified # 😀 E1.0 grinning face".
    static const QRegularExpression line(
        QStringLiteral("^[0-9A-F ]+;\\s*fully-qualified\\s*#\\s*(\\S+)\\s+E[0-9.]+\\s+(.*)$"));
    std::optional<EmojiCategory> category;
    QSet<QString> toned;
    QList<std::pair<EmojiCategory, EmojiRecord>> all;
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
        const QString key = QString(emoji).remove(variationSelector);
        QStringList names{english.value(key, match.captured(2))};
        if (const QString th = thai.value(key); !th.isEmpty()) {
            names.append(th);
        }
        // Lower case once here, so a search per keystroke compares as it is.
        all.append(
            {*category, EmojiRecord{emoji, names.join(QStringLiteral(" | ")).toLower(), false}});
    }
    for (auto &[in, record] : all) {
        record.hasSkinTone = toned.contains(QString(record.emoji).remove(variationSelector));
        sections[int(in) - 1].emoji.append(record);
    }
    return sections;
}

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
