#pragma once

#include "room/event.h"
#include "room/room_member.h"

#include <QMap>
#include <QString>

#include <functional>

namespace zv {

// The phrases that describe events, Thai or English.
class EventLocalizations {
public:
    virtual ~EventLocalizations() = default;
    virtual bool isThai() const = 0;
    // The name of a member without a user id.
    virtual QString unknownUser() const = 0;

    QString pick(const QString &thai, const QString &english) const {
        return isThai() ? thai : english;
    }
};

// Built-in English phrases for callers that pass no localisations.
class DefaultEventLocalizations : public EventLocalizations {
public:
    bool isThai() const override { return false; }
    QString unknownUser() const override { return QStringLiteral("Unknown user"); }
};

// The app's phrases: Thai while the app's current language is Thai. The app layer
// passes the test, since the core does not know the app's string tables.
class AppEventLocalizations : public EventLocalizations {
public:
    explicit AppEventLocalizations(std::function<bool()> currentIsThai)
        : currentIsThai_(std::move(currentIsThai)) {}
    bool isThai() const override { return currentIsThai_ && currentIsThai_(); }
    QString unknownUser() const override {
        return pick(QStringLiteral("ผู้ใช้"), QStringLiteral("User"));
    }

private:
    std::function<bool()> currentIsThai_;
};

enum class MemberChangeType {
    avatar,
    displayname,
    join,
    acceptInvite,
    rejectInvite,
    withdrawInvitation,
    leave,
    kick,
    invite,
    ban,
    unban,
    knock,
    other,
};

enum class JoinRules { public_, knock, invite, private_, restricted, knockRestricted };
enum class HistoryVisibility { invited, joined, shared, worldReadable };
enum class GuestAccess { canJoin, forbidden };

// Content "body" when it is a text, else "".
QString rawBody(const Event &event);
// "Redacted" for a redacted event; a stand-in naming the type when there is no body.
QString body(const Event &event);
QString formattedBody(const Event &event);
// The HTML body as plain text when there is one, else body().
QString plainTextBody(const Event &event);
RoomMember senderMember(const Event &event);
// Fails for any event but "m.room.member".
MemberChangeType roomMemberChangeType(const Event &event);
QString displayName(const RoomMember &member,
                    const EventLocalizations &localizations = DefaultEventLocalizations());

// Turns an event of a known type into one sentence; bodyText is the event's prepared body.
using EventTextFormatter = std::function<QString(
    const Event &event, const EventLocalizations &localizations, const QString &bodyText)>;
const QMap<QString, EventTextFormatter> &eventTypeTextFormatters();
bool isKnownEventType(const Event &event);

} // namespace zv
