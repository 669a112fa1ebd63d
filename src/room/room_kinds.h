#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace zv {

class RoomHost;
struct Event;
class Room;

// A chat network reached through a bridge.
struct LinkedSystem {
    QString id;
    QString displayName;
    // The localpart of the bridge's bot user.
    QString botLocalpart;
    // The localpart prefix of the users the bridge puppets.
    QString puppetPrefix;
    // The translation id of the text an empty folder of this system shows.
    const char *emptyFolderTextId = "";

    // The empty-folder text in the current language.
    QString emptyFolderText() const;

    bool operator==(const LinkedSystem &other) const { return id == other.id; }
};

const QList<LinkedSystem> &linkedSystems();
const LinkedSystem &telegramLinkedSystem();
const LinkedSystem *linkedSystemById(const QString &id);

// The text between a leading "@" and the first ":"; none when there is no such text.
std::optional<QString> userIdLocalpart(const QString &userId);
// The server part of a user id ("@bob:example.org" -> "example.org"); none when malformed.
std::optional<QString> userIdServerName(const QString &userId);
// The linked system whose bot has this localpart (on any server).
const LinkedSystem *linkedSystemOfBot(const QString &userId);
// The first linked system whose puppet prefix starts the localpart.
const LinkedSystem *linkedSystemOfPuppet(const QString &userId);
// A puppet or a bot of a linked system.
bool isBridgedUser(const QString &userId);
// One of the company's own bots: "casebot", "otpbot" and the service bot "zavivari", on any
// server.
bool isCompanyBotUser(const QString &userId);
// A person: neither a bridged user nor a company bot.
bool isPersonUser(const QString &userId);
// Another person on the own user's server.
bool matrixIdIsColleague(const QString &userId, const QString &ownUserId);

// "m.room.create" says "type": "m.space".
bool isSpace(const Room &room);
// The linked system whose bot lists this room in "m.direct".
const LinkedSystem *directChatLinkedSystem(const Room &room);
// The linked system the room is bridged to, from its bridge state, creator, heroes,
// "m.direct" and the bot's membership.
const LinkedSystem *roomLinkedSystem(const Room &room);
// What a Telegram-bridged room is on Telegram.
enum class BridgeRoomKind { channel, direct, group, space };
// The kind from the bridge content (its "channel" id and the "com.beeper.room_type" and
// "com.beeper.room_type.v2" texts), the power levels' content and whether the room has a
// direct-chat partner.
BridgeRoomKind classifyBridgeRoom(const QJsonObject &bridge, const QJsonObject &powerLevels,
                                  bool isDirect);
// The room's kind from its Telegram bridge state.
BridgeRoomKind bridgeRoomKindOf(Room &room);
// The same, none for a room without any Telegram bridge state or bridge room type.
std::optional<BridgeRoomKind> bridgedChatKindOf(Room &room);
// Every Matrix space, and a Telegram room whose kind is space.
bool isTelegramBridgeSpace(Room &room);
// The account's chat with the Telegram bridge bot.
bool isTelegramBotChat(Room &room);
// A Telegram chat the chat list shows: joined or invited, no space and no bot chat.
bool isTelegramChat(Room &room);
// The login id of a stored chat-list filter "bridge.telegram.<login id>", else none.
std::optional<QString> telegramBridgeFilterLogin(const QString &filter);

// An invitation from a colleague: the inviter is on the own server and no bridged user,
// and the room is not bridged. Such invitations are joined without asking.
bool isColleagueInvite(const Room &room);

// "@casebot:" and the server of the room's canonical alias; none without an alias.
std::optional<QString> caseBotUserId(const Room &room);
// The case bot's escalation notice or ring in the developers room.
bool isDeveloperAlert(const Event &event);

} // namespace zv

namespace zv {

// Whether the user may leave the room: never the developers or the announcements room, nor a
// managed room ("com.zavivari.managed_room") below power level 100.
bool canLeaveRoom(const Room &room);
// The own power allows the call-member state event, outside the announcements room.
bool canStartCall(const Room &room);

} // namespace zv
