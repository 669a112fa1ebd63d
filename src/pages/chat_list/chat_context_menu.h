#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zv {

class Room;

// What a chat row's menu or swipe buttons can ask for; the names are those the views pass.
enum class ChatContextAction {
    favorite,
    addTag,
    removeTag,
    markUnread,
    mute,
    archive,
    unarchive,
    leave,
    delete_,
    accept,
    decline,
    block,
    showMore,
    // The folder chip's menu, not a chat's.
    editFolder,
};

QString chatContextActionName(ChatContextAction action);
std::optional<ChatContextAction> chatContextActionFromName(const QString &name);

// One offered entry of a chat row's menu or swipe strip.
struct ChatRowMenuEntry {
    Q_GADGET
    QML_VALUE_TYPE(chatRowMenuEntry)
    Q_PROPERTY(QString action READ actionName)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString label MEMBER label)
    // "primary", "online", "muted" or "error": the tile's colour of the theme.
    Q_PROPERTY(QString tone MEMBER tone)
    Q_PROPERTY(bool destructive MEMBER destructive)
    // A divider stands above the entry.
    Q_PROPERTY(bool dividerBefore MEMBER dividerBefore)

public:
    ChatContextAction action = ChatContextAction::markUnread;
    QString icon;
    QString label;
    QString tone;
    bool destructive = false;
    bool dividerBefore = false;

    QString actionName() const { return chatContextActionName(action); }
    bool operator==(const ChatRowMenuEntry &) const = default;
};

// What the menu and the swipe strip read of a room.
struct ChatRowFacts {
    bool joined = false;
    bool invite = false;
    bool colleagueInvite = false;
    bool developers = false;
    bool savedMessages = false;
    bool space = false;
    bool direct = false;
    bool favourite = false;
    bool unread = false;
    bool muted = false;
    bool archived = false;
    bool canLeave = false;
};

// Unread as the row shows it: a notification count, the marked-unread flag or a last event
// the user has not read.
bool chatCountsAsUnread(const Room &room);
// An invitation the user answers himself: not one that is joined without asking.
bool isExternalInvite(const ChatRowFacts &facts);
// The facts of the room; an invitation whose automatic join failed counts as external.
ChatRowFacts chatRowFactsOf(Room &room, bool automaticJoinFailed = false);

struct ChatSwipeEntries {
    QList<ChatRowMenuEntry> leading;
    QList<ChatRowMenuEntry> trailing;
    // No swipe row at all: the row is shown alone.
    bool none = true;
};

ChatSwipeEntries chatSwipeEntries(const ChatRowFacts &facts);
// The popup menu's entries in their order; the folder form offers only the folder entry.
QList<ChatRowMenuEntry> chatMenuEntries(const ChatRowFacts &facts, bool folderMode = false,
                                        bool inFolder = false);

// The width of one swipe entry in a row of the given width.
double swipeEntryWidth(double availableWidth);
// Where a swipe row comes to rest when the finger lets go at the offset with the velocity
// (both positive towards the leading side).
double swipeRestingOffset(double offset, double velocity, double leadingExtent,
                          double trailingExtent);

} // namespace zv
