#include "pages/chat_list/chat_context_menu.h"

#include "api/matrix_names.h"
#include "pages/chat/chat_read_state.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "room/timeline_display.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace zv {

namespace {

constexpr std::array<std::pair<ChatContextAction, const char *>, 14> actionNames{{
    {ChatContextAction::favorite, "favorite"},
    {ChatContextAction::addTag, "addTag"},
    {ChatContextAction::removeTag, "removeTag"},
    {ChatContextAction::markUnread, "markUnread"},
    {ChatContextAction::mute, "mute"},
    {ChatContextAction::archive, "archive"},
    {ChatContextAction::unarchive, "unarchive"},
    {ChatContextAction::leave, "leave"},
    {ChatContextAction::delete_, "delete"},
    {ChatContextAction::accept, "accept"},
    {ChatContextAction::decline, "decline"},
    {ChatContextAction::block, "block"},
    {ChatContextAction::showMore, "showMore"},
    {ChatContextAction::editFolder, "editFolder"},
}};

// Entries wider than this look stretched on a wide window.
constexpr double maxSwipeEntryWidth = 88;
// A release below this share of the side's extent snaps back.
constexpr double swipeOpenShare = 0.35;
// Logical pixels per second from which a release counts as a fling.
constexpr double swipeFlingVelocity = 600;

ChatRowMenuEntry entry(ChatContextAction action, const char *icon, const QString &label,
                       const char *tone = "primary") {
    ChatRowMenuEntry result;
    result.action = action;
    result.icon = QString::fromLatin1(icon);
    result.label = label;
    result.tone = QString::fromLatin1(tone);
    return result;
}

ChatRowMenuEntry markEntry(const ChatRowFacts &facts) {
    return facts.unread
               ? entry(ChatContextAction::markUnread, "mark_chat_read", qtTrId("chatMenuMarkRead"))
               : entry(ChatContextAction::markUnread, "mark_chat_unread",
                       qtTrId("chatMenuMarkUnread"));
}

ChatRowMenuEntry pinEntry(const ChatRowFacts &facts) {
    return entry(ChatContextAction::favorite, "push_pin",
                 facts.favourite ? qtTrId("chatMenuUnpin") : qtTrId("chatMenuPin"), "online");
}

ChatRowMenuEntry archiveEntry(const ChatRowFacts &facts) {
    return facts.archived
               ? entry(ChatContextAction::unarchive, "unarchive", qtTrId("chatMenuUnarchive"))
               : entry(ChatContextAction::archive, "archive", qtTrId("chatMenuArchive"));
}

ChatRowMenuEntry leaveEntry(const ChatRowFacts &facts) {
    return facts.direct
               ? entry(ChatContextAction::delete_, "delete", qtTrId("chatDeleteChat"), "error")
               : entry(ChatContextAction::leave, "logout", qtTrId("chatLeaveGroup"), "error");
}

ChatRowMenuEntry declineEntry() {
    return entry(ChatContextAction::decline, "close", qtTrId("chatListDeclineInvite"), "error");
}

bool offersArchive(const ChatRowFacts &facts) {
    return !facts.developers && !facts.space && !facts.savedMessages;
}

} // namespace

QString chatContextActionName(ChatContextAction action) {
    for (const auto &[value, name] : actionNames) {
        if (value == action) {
            return QString::fromLatin1(name);
        }
    }
    return {};
}

std::optional<ChatContextAction> chatContextActionFromName(const QString &name) {
    for (const auto &[value, text] : actionNames) {
        if (name == QLatin1String(text)) {
            return value;
        }
    }
    return std::nullopt;
}

bool chatCountsAsUnread(const Room &room) {
    return room.notificationCount() > 0 || room.isMarkedUnread() || lastEventIsUnreadForMe(room);
}

bool isExternalInvite(const ChatRowFacts &facts) {
    return facts.invite && !facts.colleagueInvite;
}

ChatRowFacts chatRowFactsOf(Room &room, bool automaticJoinFailed) {
    ChatRowFacts facts;
    const QMap<QString, Tag> tags = room.tags();
    facts.joined = room.membership() == Membership::join;
    facts.invite = room.membership() == Membership::invite;
    facts.colleagueInvite = facts.invite && !automaticJoinFailed && isColleagueInvite(room);
    facts.developers = isDevelopersRoom(room);
    facts.savedMessages = tags.contains(roomTag::savedMessages);
    facts.space = isSpace(room);
    facts.direct = room.directChatPartnerId().has_value();
    facts.favourite = tags.contains(roomTag::favourite);
    facts.unread = chatCountsAsUnread(room);
    facts.muted = room.pushRuleState() != PushRuleState::notify;
    facts.archived = tags.contains(roomTag::archived);
    facts.canLeave = canLeaveRoom(room);
    return facts;
}

ChatSwipeEntries chatSwipeEntries(const ChatRowFacts &facts) {
    ChatSwipeEntries result;
    if (facts.joined) {
        result.none = false;
        result.leading.append(markEntry(facts));
        if (!facts.developers) {
            result.leading.append(pinEntry(facts));
        }
        result.trailing.append(facts.muted ? entry(ChatContextAction::mute, "notifications",
                                                   qtTrId("chatUnmute"), "muted")
                                           : entry(ChatContextAction::mute, "notifications_off",
                                                   qtTrId("chatMuteChat"), "muted"));
        if (facts.canLeave) {
            result.trailing.append(leaveEntry(facts));
        }
        if (offersArchive(facts)) {
            result.trailing.append(archiveEntry(facts));
        }
    } else if (isExternalInvite(facts)) {
        result.none = false;
        if (facts.canLeave) {
            result.trailing.append(declineEntry());
        }
    }
    return result;
}

QList<ChatRowMenuEntry> chatMenuEntries(const ChatRowFacts &facts, bool folderMode, bool inFolder) {
    QList<ChatRowMenuEntry> entries;
    if (isExternalInvite(facts)) {
        entries.append(entry(ChatContextAction::accept, "check", qtTrId("chatListAcceptInvite")));
        if (facts.canLeave) {
            ChatRowMenuEntry decline = declineEntry();
            decline.destructive = true;
            decline.dividerBefore = true;
            entries.append(decline);
        }
        return entries;
    }
    if (folderMode) {
        entries.append(inFolder ? entry(ChatContextAction::removeTag, "bookmark_remove",
                                        qtTrId("chatMenuRemoveFromFolder"))
                                : entry(ChatContextAction::addTag, "bookmark_add",
                                        qtTrId("chatMenuAddToFolder")));
        return entries;
    }
    if (facts.joined) {
        if (!facts.developers) {
            entries.append(pinEntry(facts));
        }
        entries.append(markEntry(facts));
        entries.append(facts.muted ? entry(ChatContextAction::mute, "notifications",
                                           qtTrId("chatMenuUnmuteChat"), "muted")
                                   : entry(ChatContextAction::mute, "notifications_off",
                                           qtTrId("chatMuteChat"), "muted"));
        if (!facts.developers && !facts.savedMessages) {
            entries.append(archiveEntry(facts));
        }
    }
    if (facts.direct) {
        entries.append(entry(ChatContextAction::block, "block", qtTrId("chatMenuBlock")));
    }
    if (facts.joined) {
        entries.append(entry(ChatContextAction::showMore, "more_horiz", qtTrId("chatMenuMore")));
    }
    if (facts.canLeave) {
        ChatRowMenuEntry leave = leaveEntry(facts);
        leave.destructive = true;
        leave.dividerBefore = true;
        entries.append(leave);
    }
    return entries;
}

double swipeEntryWidth(double availableWidth) {
    return std::min(maxSwipeEntryWidth, std::max(0.0, availableWidth) / 3);
}

double swipeRestingOffset(double offset, double velocity, double leadingExtent,
                          double trailingExtent) {
    const bool fling = std::abs(velocity) >= swipeFlingVelocity;
    const double side = fling ? velocity : offset;
    const double extent = side > 0 ? leadingExtent : trailingExtent;
    if (extent <= 0 || (!fling && std::abs(offset) < swipeOpenShare * extent)) {
        return 0;
    }
    return side > 0 ? extent : -extent;
}

} // namespace zv
