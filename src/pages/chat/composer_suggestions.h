#pragma once

#include "room/image_pack.h"
#include "room/room_member.h"
#include "services/emoji_data.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <utility>

namespace zv {

// One row of the composer's suggestion list. `type` is "command", "emote", "emoji" or "user";
// the other fields are those of its type.
struct ComposerSuggestion {
    Q_GADGET
    QML_VALUE_TYPE(composerSuggestion)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString pack MEMBER pack)
    Q_PROPERTY(QString packAvatarUrl MEMBER packAvatarUrl)
    Q_PROPERTY(QString packDisplayName MEMBER packDisplayName)
    Q_PROPERTY(QString mxc MEMBER mxc)
    Q_PROPERTY(QString picture MEMBER picture)
    Q_PROPERTY(QString emoji MEMBER emoji)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString mxid MEMBER mxid)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)
    Q_PROPERTY(int start MEMBER start)
    // The command's usage line ("/me <Messages>") and hint; "" for other types.
    Q_PROPERTY(QString usage MEMBER usage)
    Q_PROPERTY(QString hint MEMBER hint)

public:
    QString type;
    // A command's name ("me", "plain"), an emote's shortcode.
    QString name;
    // An emote's pack: its key, its avatar ("" without) and its display name (else its key).
    QString pack;
    QString packAvatarUrl;
    QString packDisplayName;
    // An emote's image, and the view's source for it (set by the page).
    QString mxc;
    QString picture;
    // An emoji, its name and the word typed for it (":" and the typed name in lower case).
    QString emoji;
    QString label;
    QString currentWord;
    // A member: user id, display name (else the localpart of the id), avatar ("" without) and
    // the offset of the "@" in the composer text.
    QString mxid;
    QString displayName;
    QString avatarUrl;
    int start = 0;
    QString usage;
    QString hint;

    bool operator==(const ComposerSuggestion &) const = default;
};

// What the suggestions are drawn from. Each source is read only when the typed word asks for
// it.
struct SuggestionSources {
    // The room's emote packs, by key, in their order.
    std::function<QList<std::pair<QString, ImagePack>>()> packs;
    std::function<QList<RoomMember>()> members;
    // The emoji named in the composer's language (ComposerBarState); none offers no emoji.
    const QList<EmojiEntry> *emoji = nullptr;
};

// More than this many suggestions end the kind that is being listed.
inline constexpr int suggestionLimit = 30;

// The suggestions for the word that ends at the caret; none while text is selected.
QList<ComposerSuggestion> composerSuggestions(const QString &text, int selectionStart,
                                              int selectionEnd, const SuggestionSources &sources);

// The composer text after choosing the suggestion with the caret at `caret`, and where the
// caret goes (after what was inserted); none when the text is left as it is.
struct SuggestionEdit {
    QString text;
    int caret = 0;
    bool operator==(const SuggestionEdit &) const = default;
};
SuggestionEdit textWithSuggestion(const QString &text, int caret,
                                  const ComposerSuggestion &suggestion,
                                  const QList<std::pair<QString, ImagePack>> &packs = {});

} // namespace zv
