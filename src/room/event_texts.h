#pragma once

#include "room/event.h"
#include "room/room_member.h"

#include <QMap>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace zv {

// Where the texts that name members and rooms come from. The sentences that describe
// events are always the app's: they are looked up by id through Qt's translation system
// (qtTrId, QtCore only), in the catalogue of the app's current language that the app
// installs.
class EventLocalizations {
public:
    virtual ~EventLocalizations() = default;
    // True for the app's translated names, false for the room layer's built-in English
    // ("Unknown user", "Empty chat", "Invited by ...").
    virtual bool translated() const = 0;
    // The name of a member without a user id.
    virtual QString unknownUser() const = 0;
};

// Built-in English names for callers that pass no localisations.
class DefaultEventLocalizations : public EventLocalizations {
public:
    bool translated() const override { return false; }
    QString unknownUser() const override { return QStringLiteral("Unknown user"); }
};

// The app's names, in its current language.
class AppEventLocalizations : public EventLocalizations {
public:
    bool translated() const override { return true; }
    QString unknownUser() const override { return qtTrId("chatUnknownUser"); }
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

// The text when it has at most `limit` user-perceived characters, else its first `kept`
// followed by "…".
QString cutGraphemes(const QString &text, qsizetype limit, qsizetype kept);

// Content "body" when it is a text, else "".
QString rawBody(const Event &event);
// "Redacted" for a redacted event; a stand-in naming the type when there is no body.
QString body(const Event &event);
QString formattedBody(const Event &event);
// The HTML body as plain text when there is one, else body().
QString plainTextBody(const Event &event);

// What Event.bodyText leaves out or converts.
struct BodyTextOptions {
    // Drops the quote of the answered message that a reply's plain body starts with.
    bool hideReply = false;
    // Gives an edit's new text instead of its own ("* " and the old text).
    bool hideEdit = false;
    // Takes out markdown markers such as emphasis stars.
    bool removeMarkdown = false;
    // Starts from the HTML body as plain text when there is one.
    bool plaintextBody = false;
    // toDisplayText only: puts the sender's name and ": " before a text message's line ("You"
    // for the own user).
    bool withSenderNamePrefix = false;
};
// The plain text of a message, as previews, notifications, captions and search show it:
// "Removed by <name>" for a redacted event, else its body with the chosen changes.
QString bodyText(const Event &event, const BodyTextOptions &options = {});

// The one line that describes an event, as the chat list, reply and pinned previews and
// notifications show it: the redaction text for a redacted event, else the sentence of its
// type's formatter over bodyText.
QString toDisplayText(const Event &event, const EventLocalizations &localizations,
                      const BodyTextOptions &options = {});

// "<name> cleared the chat" for a valid history clear, named after the content's "by" user,
// else the sender; none for any other event.
std::optional<QString> historyClearedText(const Event &event,
                                          const EventLocalizations &localizations);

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
