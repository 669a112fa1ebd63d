#include "pages/chat/composer_suggestions.h"

#include "api/matrix_id.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <tuple>

namespace zv {

namespace {

const QRegularExpression &commandPattern() {
    static const QRegularExpression pattern(QStringLiteral("^/(\\w*)\\z"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// ":" at the start or after a blank, an optional pack key and "~", and the typed name. Marks
// belong to the word: a Thai name carries vowel and tone marks between its letters.
const QRegularExpression &emotePattern() {
    static const QRegularExpression pattern(
        QStringLiteral("(\\s|^)(:(?:([\\p{L}\\p{M}\\p{N}_-]+)~)?([\\p{L}\\p{M}\\p{N}_-]+))\\z"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// "@" at the start or after a blank, and anything but another "@" or a line break.
const QRegularExpression &userPattern() {
    static const QRegularExpression pattern(QStringLiteral("(\\s|^)(@([^@\\n]*))\\z"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

bool full(const QList<ComposerSuggestion> &list) {
    return list.size() > suggestionLimit;
}

QString commandHint(const QString &name) {
    if (name == QLatin1String("me")) {
        return qtTrId("chatCommandMeHint");
    }
    if (name == QLatin1String("plain")) {
        return qtTrId("chatCommandPlainHint");
    }
    return {};
}

ComposerSuggestion commandSuggestion(const QString &name) {
    ComposerSuggestion s;
    s.type = QStringLiteral("command");
    s.name = name;
    s.usage = QLatin1Char('/') + name + QStringLiteral(" <") + qtTrId("chatCommandMessages") +
              QLatin1Char('>');
    s.hint = commandHint(name);
    return s;
}

ComposerSuggestion emoteSuggestion(const QString &packKey, const ImagePack &pack,
                                   const QString &shortcode, const ImagePackImage &image) {
    ComposerSuggestion s;
    s.type = QStringLiteral("emote");
    s.name = shortcode;
    s.pack = packKey;
    s.packAvatarUrl = pack.pack.avatarUrl ? pack.pack.avatarUrl->toString() : QString();
    s.packDisplayName = pack.pack.displayName.value_or(packKey);
    s.mxc = image.url.toString();
    return s;
}

void addEmotes(QList<ComposerSuggestion> &list, const QString &packKey, const ImagePack &pack,
               const QString &typed) {
    for (auto it = pack.images.cbegin(); it != pack.images.cend(); ++it) {
        if (it.key().toLower().contains(typed)) {
            list.append(emoteSuggestion(packKey, pack, it.key(), it.value()));
        }
        if (full(list)) {
            return;
        }
    }
}

// Runs per keystroke over every emoji of a language, so it searches each name once and sorts
// only the few it shows.
void addEmoji(QList<ComposerSuggestion> &list, const QList<EmojiEntry> &catalogue,
              const QString &typed) {
    struct Found {
        qsizetype position;
        qsizetype order;
        bool operator<(const Found &other) const {
            return std::tie(position, order) < std::tie(other.position, other.order);
        }
    };
    QList<Found> found;
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        const EmojiEntry &entry = catalogue[i];
        qsizetype at = entry.folded.indexOf(typed);
        if (at < 0) {
            continue;
        }
        // Where it sits in the name as written; a name already in lower case shares its
        // text with the folded one.
        if (entry.name.constData() != entry.folded.constData()) {
            at = entry.name.indexOf(typed);
        }
        found.append({at < 0 ? std::numeric_limits<qsizetype>::max() : at, i});
    }
    // The first is added even to a full list.
    const qsizetype room =
        std::min(found.size(), std::max<qsizetype>(1, suggestionLimit + 1 - list.size()));
    std::partial_sort(found.begin(), found.begin() + room, found.end());
    for (qsizetype i = 0; i < room; ++i) {
        const EmojiEntry &entry = catalogue[found[i].order];
        ComposerSuggestion s;
        s.type = QStringLiteral("emoji");
        s.emoji = entry.emoji;
        s.label = entry.name;
        s.currentWord = QLatin1Char(':') + typed;
        list.append(s);
        if (full(list)) {
            return;
        }
    }
}

QString localpartOf(const QString &userId) {
    return matrixIdLocalpart(userId).value_or(QString());
}

void addMembers(QList<ComposerSuggestion> &list, const QList<RoomMember> &members,
                const QString &typed, int start) {
    for (const RoomMember &member : members) {
        const QString userId = member.userId();
        const std::optional<QString> name = member.rawDisplayName();
        bool matches = name && !name->isEmpty() && name->toLower().contains(typed);
        if (!matches && isValidMatrixId(userId)) {
            matches = localpartOf(userId).toLower().contains(typed);
        }
        if (matches) {
            ComposerSuggestion s;
            s.type = QStringLiteral("user");
            s.start = start;
            s.mxid = userId;
            s.displayName = name && !name->isEmpty() ? *name : localpartOf(userId);
            s.avatarUrl = member.avatarUrl() ? member.avatarUrl()->toString() : QString();
            list.append(s);
        }
        if (full(list)) {
            return;
        }
    }
}

// Another pack of the room has an image with this shortcode.
bool shortcodeShared(const QList<std::pair<QString, ImagePack>> &packs, const QString &packKey,
                     const QString &shortcode) {
    return std::any_of(packs.cbegin(), packs.cend(), [&](const auto &entry) {
        return entry.first != packKey && entry.second.images.contains(shortcode);
    });
}

} // namespace

QList<ComposerSuggestion> composerSuggestions(const QString &text, int selectionStart,
                                              int selectionEnd, const SuggestionSources &sources) {
    QList<ComposerSuggestion> list;
    if (selectionStart != selectionEnd || selectionStart < 0 || selectionStart > text.size()) {
        return list;
    }
    const QString before = text.left(selectionStart);

    if (const QRegularExpressionMatch command = commandPattern().match(before);
        command.hasMatch()) {
        const QString typed = command.captured(1).toLower();
        for (const QString &name : {QStringLiteral("me"), QStringLiteral("plain")}) {
            if (name.contains(typed)) {
                list.append(commandSuggestion(name));
            }
            if (full(list)) {
                return list;
            }
        }
    }

    if (const QRegularExpressionMatch emote = emotePattern().match(before); emote.hasMatch()) {
        const QString packKey = emote.captured(3);
        const QString typed = emote.captured(4).toLower();
        const QList<std::pair<QString, ImagePack>> packs =
            sources.packs ? sources.packs() : QList<std::pair<QString, ImagePack>>();
        for (const auto &[key, pack] : packs) {
            if (full(list)) {
                break;
            }
            if (packKey.isEmpty() || key == packKey) {
                addEmotes(list, key, pack, typed);
            }
        }
        if (sources.emoji) {
            addEmoji(list, *sources.emoji, typed);
        }
    }

    if (const QRegularExpressionMatch user = userPattern().match(before); user.hasMatch()) {
        const QString typed = user.captured(3).toLower();
        if (sources.members) {
            addMembers(list, sources.members(), typed, int(user.capturedStart(2)));
        }
    }
    return list;
}

SuggestionEdit textWithSuggestion(const QString &text, int caret,
                                  const ComposerSuggestion &suggestion,
                                  const QList<std::pair<QString, ImagePack>> &packs) {
    const int at = std::clamp(caret, 0, int(text.size()));
    QString before = text.left(at);
    const QString after = text.mid(at);
    auto replaceToken = [&](const QRegularExpression &pattern, const QString &replacement) {
        const QRegularExpressionMatch match = pattern.match(before);
        if (!match.hasMatch()) {
            return false;
        }
        before = before.left(match.capturedStart(2)) + replacement;
        return true;
    };
    bool changed = false;
    if (suggestion.type == QLatin1String("command")) {
        if (commandPattern().match(before).hasMatch()) {
            before = QLatin1Char('/') + suggestion.name + QLatin1Char(' ');
            changed = true;
        }
    } else if (suggestion.type == QLatin1String("emoji")) {
        // Only the word at the caret becomes the emoji, as typed in any case.
        changed = replaceToken(emotePattern(), suggestion.emoji + QLatin1Char(' '));
    } else if (suggestion.type == QLatin1String("emote")) {
        const QString qualified = shortcodeShared(packs, suggestion.pack, suggestion.name)
                                      ? suggestion.pack + QLatin1Char('~') + suggestion.name
                                      : suggestion.name;
        changed = replaceToken(emotePattern(), QLatin1Char(':') + qualified + QStringLiteral(": "));
    } else if (suggestion.type == QLatin1String("user")) {
        const QString name = suggestion.displayName.isEmpty() ? localpartOf(suggestion.mxid)
                                                              : suggestion.displayName;
        changed = replaceToken(userPattern(), QLatin1Char('@') + name + QLatin1Char(' '));
    }
    if (!changed) {
        return {text, at};
    }
    return {before + after, int(before.size())};
}

} // namespace zv
