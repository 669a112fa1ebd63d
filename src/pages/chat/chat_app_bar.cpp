#include "pages/chat/chat_app_bar.h"

#include "services/l10n.h"

namespace zv {

ChatSelectionActions chatSelectionActions(const ChatSelectionFacts &facts) {
    ChatSelectionActions actions;
    const bool one = facts.selectedCount == 1;
    actions.edit = !facts.leftRoom && one && facts.canEdit;
    actions.copyEnabled = facts.selectedCount > 0;
    actions.remove = facts.selectedCount > 0 && !facts.anyRedacted;
    actions.more = one;
    actions.pin = one && !facts.leftRoom && facts.canPin;
    actions.download = one && facts.downloadable;
    return actions;
}

QList<ChatMenuItem> chatMenuEntries(const ChatMenuFacts &facts) {
    QList<ChatMenuItem> items;
    auto add = [&items](ChatMenuEntry::Value entry, QString text, QString icon,
                        bool destructive = false) {
        ChatMenuItem item;
        item.entry = entry;
        item.text = std::move(text);
        item.icon = std::move(icon);
        item.destructive = destructive;
        items.append(std::move(item));
    };
    // The wide layout has its call button in the app bar.
    if (!facts.wide && (facts.callRunning || (facts.canStartCall && facts.callsAvailable))) {
        add(ChatMenuEntry::call, qtTrId("chatVoiceCall"), QStringLiteral("call"));
    }
    add(ChatMenuEntry::select, qtTrId("chatSelectMessages"), QStringLiteral("check_circle"));
    if (facts.muted) {
        add(ChatMenuEntry::mute, qtTrId("chatUnmute"), QStringLiteral("notifications"));
    } else {
        add(ChatMenuEntry::mute, qtTrId("chatMuteChat"), QStringLiteral("notifications_off"));
    }
    add(ChatMenuEntry::jumpToDate, qtTrId("chatJumpToDate"), QStringLiteral("calendar_today"));
    add(ChatMenuEntry::details, facts.direct ? qtTrId("chatUserInfo") : qtTrId("chatGroupInfo"),
        QStringLiteral("info"));
    if (facts.clearAllowed) {
        add(ChatMenuEntry::clear, qtTrId("chatClearChat"), QStringLiteral("cleaning_services"),
            true);
    }
    if (facts.canLeave) {
        add(ChatMenuEntry::leave,
            facts.direct ? qtTrId("chatDeleteChat") : qtTrId("chatLeaveGroup"),
            QStringLiteral("delete"), true);
    }
    return items;
}

ChatBottomBarActions chatBottomBarActions(const ChatBottomBarFacts &facts) {
    ChatBottomBarActions actions;
    const bool any = facts.selectedCount > 0;
    const bool one = facts.selectedCount == 1 && facts.timelineLoaded;
    actions.forward = any && facts.allForwardable;
    actions.copy = any;
    actions.remove = any && facts.noneRedacted;
    actions.reply = one && facts.sent && facts.canSend;
    actions.retry = one && facts.failed;
    return actions;
}

} // namespace zv
