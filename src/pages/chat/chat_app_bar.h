#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zv {

// What the selected events allow; the app bar offers its selection actions from it.
struct ChatSelectionFacts {
    bool leftRoom = false;
    int selectedCount = 0;
    bool anyRedacted = false;
    // Of the only selected event (with exactly one selected).
    bool canEdit = false;
    // Sent, and the user may change the pinned events.
    bool canPin = false;
    // An image, video, sticker, audio or file message.
    bool downloadable = false;
};

// The app bar's actions while selecting, in their order: Edit, Copy, Delete and the More
// menu with Pin, Download file and Message info.
struct ChatSelectionActions {
    Q_GADGET
    QML_VALUE_TYPE(chatSelectionActions)
    Q_PROPERTY(bool edit MEMBER edit)
    Q_PROPERTY(bool copyEnabled MEMBER copyEnabled)
    Q_PROPERTY(bool remove MEMBER remove)
    Q_PROPERTY(bool more MEMBER more)
    Q_PROPERTY(bool pin MEMBER pin)
    Q_PROPERTY(bool download MEMBER download)

public:
    bool edit = false;
    // Copy is always shown; it acts only with something selected.
    bool copyEnabled = false;
    bool remove = false;
    bool more = false;
    // The More menu's entries; "Message info" is always in it.
    bool pin = false;
    bool download = false;

    bool operator==(const ChatSelectionActions &) const = default;
};

ChatSelectionActions chatSelectionActions(const ChatSelectionFacts &facts);

// What the selected events allow in the bar under the timeline.
struct ChatBottomBarFacts {
    int selectedCount = 0;
    bool timelineLoaded = false;
    // Every selected event can be forwarded.
    bool allForwardable = false;
    // None of them is redacted.
    bool noneRedacted = false;
    // Of the only selected event: sent (or synced), or failed.
    bool sent = false;
    bool failed = false;
    // The user may write in the room.
    bool canSend = false;
};

// The actions of the bar under the timeline while selecting, in their order: Forward, Copy
// text, Delete, Reply and "Try to send again".
struct ChatBottomBarActions {
    Q_GADGET
    QML_VALUE_TYPE(chatBottomBarActions)
    Q_PROPERTY(bool forward MEMBER forward)
    Q_PROPERTY(bool copy MEMBER copy)
    Q_PROPERTY(bool remove MEMBER remove)
    Q_PROPERTY(bool reply MEMBER reply)
    Q_PROPERTY(bool retry MEMBER retry)

public:
    bool forward = false;
    bool copy = false;
    bool remove = false;
    bool reply = false;
    bool retry = false;

    bool operator==(const ChatBottomBarActions &) const = default;
};

ChatBottomBarActions chatBottomBarActions(const ChatBottomBarFacts &facts);

// The entries of the chat menu, in the order the menu lists them.
namespace ChatMenuEntry {
Q_NAMESPACE
QML_ELEMENT

enum Value : int { call, select, mute, jumpToDate, details, clear, leave };
Q_ENUM_NS(Value)

} // namespace ChatMenuEntry

struct ChatMenuFacts {
    bool wide = false;
    // A call is running in the room.
    bool callRunning = false;
    bool canStartCall = false;
    // The homeserver offers calls.
    bool callsAvailable = false;
    // The room's push rule state is not notify.
    bool muted = false;
    // A direct chat: the room has a partner.
    bool direct = false;
    // The developers room, for the company owner or a developer.
    bool clearAllowed = false;
    bool canLeave = false;
};

// One row of the chat menu.
struct ChatMenuItem {
    Q_GADGET
    QML_VALUE_TYPE(chatMenuItem)
    Q_PROPERTY(zv::ChatMenuEntry::Value entry MEMBER entry)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(bool destructive MEMBER destructive)

public:
    ChatMenuEntry::Value entry = ChatMenuEntry::select;
    QString text;
    QString icon;
    // Drawn in the error colour.
    bool destructive = false;

    bool operator==(const ChatMenuItem &) const = default;
};

QList<ChatMenuItem> chatMenuEntries(const ChatMenuFacts &facts);

} // namespace zv
