// How a room is named and pictured, and the texts that mention a member.

#include "room/room_display_name.h"

#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "room/room_host.h"

#include <QRegularExpression>

namespace zv {

namespace {

// Answers at once without waiting for a lookup, so a later call for the same id may give a
// different name once the member is known.
QString memberName(Room &room, const QString &userId, const EventLocalizations &localizations) {
    return displayName(room.memberOrPlaceholder(userId), localizations);
}

// The built-in English names repeat the English catalogue's for code that names rooms for
// itself (image packs), whatever language the app shows.
QString emptyChatWas(const QString &names, const EventLocalizations &localizations) {
    return localizations.translated()
               ? qtTrId("chatEmptyWas").arg(names)
               : QStringLiteral("Empty chat (was ") + names + QLatin1Char(')');
}

} // namespace

// Adds up the UTF-16 code units of the id and keeps the remainder by 10000, without padding:
// "@a:b" gives 64 + 97 + 58 + 98 = 317. The order of the characters does not count, so different
// ids can share a suffix.
QString mentionSuffixOf(const QString &userId) {
    qint64 sum = 0;
    for (const QChar c : userId) {
        sum += c.unicode();
    }
    return QString::number(sum % 10000);
}

// Below a count of 2 the first text is dropped, not just the dot.
QString joinWithMiddleDot(int count, const QString &first, const QString &second) {
    return count < 2 ? second : first + QStringLiteral(" · ") + second;
}

QSet<QString> RoomMember::mentionFragments() const {
    const std::optional<QString> name = rawDisplayName();
    // A bracket in the name would blur where the "@[...]" form ends, so such a name gets no
    // fragments at all, as does one with a colon or a missing or empty one.
    if (!name || name->isEmpty() || name->contains(QLatin1Char('[')) ||
        name->contains(QLatin1Char(']')) || name->contains(QLatin1Char(':'))) {
        return {};
    }
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_]+$"));
    // Only ASCII letters, digits and underscores go without brackets: "Ann_1" gives "@Ann_1",
    // while "Ann Lee" gives "@[Ann Lee]" and "José" gives "@[José]".
    const QString identifier = word.match(*name).hasMatch()
                                   ? QString(QLatin1Char('@') + *name)
                                   : QString(QStringLiteral("@[") + *name + QLatin1Char(']'));
    // The second form adds the suffix made from the user id, which helps to tell apart members who
    // share a display name.
    return {identifier, identifier + QLatin1Char('#') + mentionSuffixOf(userId())};
}

bool Room::directPartnerLeft() {
    const std::optional<QString> partner = directChatPartnerId();
    if (!partner) {
        return false;
    }
    const RoomEvent *event = stateEvent(eventType::roomMember, *partner);
    // The partner's leave event is not enough: the summary must also count one joined member and
    // nobody invited, so a room that still has others in it does not pass as an empty chat.
    return event && RoomMember::fromStateEvent(*event, this).membership() == Membership::leave &&
           summary_.joinedMemberCount == 1 && summary_.invitedMemberCount == 0;
}

QString Room::displayName() {
    return displayName(DefaultEventLocalizations());
}

// The first source that yields something wins: the room name, the alias's localpart, the heroes or
// direct chat partner, the inviter, then the empty chat text.
QString Room::displayName(const EventLocalizations &localizations) {
    if (const QString roomName = name(); !roomName.isEmpty()) {
        return roomName;
    }
    const QString alias = canonicalAlias();
    if (isValidMatrixId(alias)) {
        if (const QString localpart = matrixIdLocalpart(alias).value_or(QString());
            !localpart.isEmpty()) {
            return localpart;
        }
    }
    const std::optional<QString> partner = directChatPartnerId();
    QStringList heroes = summary_.heroes.value_or(QStringList());
    // A missing hero list and an empty one are treated alike; the direct chat partner then stands
    // in as the only hero.
    if (heroes.isEmpty() && partner) {
        heroes = {*partner};
    }
    const std::optional<QString> ownId = host_ ? host_->userID() : std::nullopt;
    if (!heroes.isEmpty()) {
        QStringList names;
        for (const QString &hero : std::as_const(heroes)) {
            // Without a host there is no own id, and then no hero is filtered out as oneself.
            if (!hero.isEmpty() && hero != ownId) {
                names.append(memberName(*this, hero, localizations));
            }
        }
        const QString joined = names.join(QStringLiteral(", "));
        if (directPartnerLeft()) {
            return emptyChatWas(joined, localizations);
        }
        // With a direct chat partner the names stand alone, "Ann"; otherwise they read "Group with
        // Ann, Bob".
        if (partner) {
            return joined;
        }
        return localizations.translated() ? qtTrId("chatGroupWith").arg(joined)
                                          : QStringLiteral("Group with ") + joined;
    }
    if (membership_ == Membership::invite && ownId) {
        // An own member event counts as an invitation from somebody only when another user sent
        // it; one sent by oneself names no inviter.
        if (const RoomEvent *own = stateEvent(eventType::roomMember, *ownId);
            own && own->sender() != own->stateKey()) {
            const QString inviter = memberName(*this, own->sender(), localizations);
            if (localizations.translated()) {
                return inviter;
            }
            return QStringLiteral("Invited by ") + inviter;
        }
    }
    if (membership_ == Membership::leave && partner) {
        return emptyChatWas(memberName(*this, *partner, localizations), localizations);
    }
    return localizations.translated() ? qtTrId("chatEmpty") : QStringLiteral("Empty chat");
}

std::optional<QUrl> Room::avatarUrl() {
    if (const RoomEvent *avatar = stateEvent(eventType::roomAvatar)) {
        const QJsonValue url = avatar->content().value(QStringLiteral("url"));
        // A string here settles the answer: if it is empty or no valid URL, the room has no
        // picture and the partner's is not tried. Only a missing or non-string "url" falls through
        // to the partner.
        if (url.isString()) {
            const QUrl parsed(url.toString());
            return parsed.isValid() ? std::optional(parsed) : std::nullopt;
        }
    }
    if (const std::optional<QString> partner = directChatPartnerId()) {
        return memberOrPlaceholder(*partner).avatarUrl();
    }
    return std::nullopt;
}

} // namespace zv
