#include "pages/chat_details/group_details_controller.h"

#include "api/async.h"
#include "api/clock.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "app/run_with_loading_dialog.h"
#include "calls/matrix_rtc_support.h"
#include "client/client.h"
#include "pages/chat/chat_header_subtitle.h"
#include "pages/chat_details/group_operations.h"
#include "pages/chat_details/member_choice.h"
#include "pages/chat_list/mute_label_source.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "room/room_permissions.h"
#include "services/l10n.h"

#include <QHash>

namespace zv {

namespace {
const QSet<Membership> joinedAndInvited{Membership::join, Membership::invite};
} // namespace

GroupDetailsController::GroupDetailsController(DialogHost *dialogs, std::shared_ptr<Clock> clock,
                                               QObject *parent)
    : PageState(parent)
    , dialogs_(dialogs)
    , clock_(std::move(clock))
    , muteLabel_(new MuteLabelSource({}, clock_, this)) {
    connect(&L10n::instance(), &L10n::languageChanged, this, &GroupDetailsController::changed);
    connect(&L10n::instance(), &L10n::languageChanged, this,
            &GroupDetailsController::refreshHeader);
}

GroupDetailsController::~GroupDetailsController() {
    answerMemberPicker(pendingChoice_, std::nullopt);
}

void GroupDetailsController::setRoomId(const QString &roomId) {
    if (!inputChanged(roomId_, roomId)) {
        return;
    }
    bumpGeneration();
    allMembers_.reset();
    failed_ = false;
    callSupport_.cancel();
    if (const std::shared_ptr<Client> &client = activeClient()) {
        callSupport_ = MatrixRtcSupport::of(*client).follow(this, [this] { emit headerChanged(); });
    }
    subscribe();
    emit changed();
    refreshHeader();
    runDetached(loadMembers());
}

void GroupDetailsController::onActiveClientChanged(const std::shared_ptr<Client> &previous) {
    Q_UNUSED(previous);
    bumpGeneration();
    allMembers_.reset();
    failed_ = false;
    subscribe();
    emit changed();
    refreshHeader();
    if (!roomId_.isEmpty()) {
        runDetached(loadMembers());
    }
}

void GroupDetailsController::release() {
    roomState_.cancel();
    presence_.cancel();
    sync_.cancel();
    callSupport_.cancel();
    answerMemberPicker(pendingChoice_, std::nullopt);
}

std::shared_ptr<Room> GroupDetailsController::room() const {
    const std::shared_ptr<Client> &client = activeClient();
    return client && !roomId_.isEmpty() ? client->getRoomById(roomId_) : nullptr;
}

void GroupDetailsController::subscribe() {
    roomState_.cancel();
    presence_.cancel();
    sync_.cancel();
    const std::shared_ptr<Client> &client = activeClient();
    if (!client) {
        return;
    }
    // The header's name, photo, rights and mute come with sync (state, push rules, room
    // account data).
    sync_ = client->onSync.listen(this, [this](const SyncUpdate &) { refreshHeader(); });
    presence_ = client->onPresenceChanged.listen(this, [this](const CachedPresence &) {
        if (allMembers_) {
            emit changed();
        }
    });
    roomState_ = client->onRoomStateEvent.listen(this, [this](const RoomStateUpdate &update) {
        if (update.roomId != roomId_) {
            return;
        }
        const QString &type = update.event.type();
        if (type == eventType::roomPowerLevels) {
            emit changed();
            return;
        }
        if (type != eventType::roomMember || !allMembers_ || !update.event.stateKey()) {
            return;
        }
        const std::shared_ptr<Room> current = room();
        if (!current) {
            emit changed();
            return;
        }
        // The member takes its place in the list, or leaves it.
        const RoomMember changedMember = RoomMember::fromStateEvent(update.event, current.get());
        const Membership membership = changedMember.membership();
        const bool listed = membership == Membership::join || membership == Membership::invite;
        QList<RoomMember> &members = *allMembers_;
        const auto found = std::find_if(members.begin(), members.end(), [&](const RoomMember &m) {
            return m.userId() == changedMember.userId();
        });
        if (found != members.end()) {
            if (listed) {
                *found = changedMember;
            } else {
                members.erase(found);
            }
        } else if (listed) {
            members.append(changedMember);
        }
        emit changed();
    });
}

int GroupDetailsController::access() const {
    const std::shared_ptr<Room> current = room();
    if (!current || current->membership() != Membership::join) {
        return GroupAccess::Gone;
    }
    return canPostHere(*current) ? GroupAccess::Ready : GroupAccess::NoPermission;
}

QString GroupDetailsController::title() const {
    const std::shared_ptr<Room> current = room();
    return current ? current->displayName() : QString();
}

QString GroupDetailsController::countText() const {
    const std::shared_ptr<Room> current = room();
    if (!current) {
        return {};
    }
    const RoomSummary &summary = current->summary();
    return memberCountText(summary.joinedMemberCount.value_or(0) +
                           summary.invitedMemberCount.value_or(0));
}

void GroupDetailsController::setQuery(const QString &query) {
    if (inputChanged(query_, query)) {
        emit changed();
    }
}

QList<MemberRowItem> GroupDetailsController::members() const {
    if (!allMembers_ || access() != GroupAccess::Ready) {
        return {};
    }
    QList<MemberRowItem> rows = memberRowItemsOf(filterMembers(*allMembers_, query_));
    const QMap<QString, CachedPresence> &presences = activeClient()->presences();
    const QDateTime now = QDateTime::currentDateTime();
    for (MemberRowItem &row : rows) {
        const auto found = presences.constFind(row.userId);
        row.presence =
            presenceLine(found != presences.constEnd() ? std::optional(*found) : std::nullopt, now);
    }
    return rows;
}

bool GroupDetailsController::canInvite() const {
    const std::shared_ptr<Room> current = room();
    return current && current->membership() == Membership::join && zv::canInvite(*current);
}

bool GroupDetailsController::canOpenSettings() const {
    const std::shared_ptr<Room> current = room();
    if (!current || current->directChatPartnerId() ||
        current->tags().contains(roomTag::savedMessages)) {
        return false;
    }
    return RoomPermissions(*current).isJoinedAdmin() || current->hasPowerFor(eventType::roomName) ||
           current->hasPowerFor(eventType::roomAvatar);
}

bool GroupDetailsController::canLeave() const {
    const std::shared_ptr<Room> current = room();
    return current && canLeaveRoom(*current) && !savedMessages();
}

QList<ChatMenuAction::Value> GroupDetailsController::menuActions() const {
    const std::shared_ptr<Room> current = room();
    if (!current) {
        return {};
    }
    QList<ChatMenuAction::Value> actions{ChatMenuAction::Search};
    if (savedMessages()) {
        return actions;
    }
    const bool direct = current->directChatPartnerId().has_value();
    if (!direct && canPostHere(*current)) {
        actions.append(ChatMenuAction::Members);
    }
    if (canLeaveRoom(*current)) {
        actions.append(ChatMenuAction::Leave);
    }
    if (canDeleteGroup()) {
        actions.append(ChatMenuAction::Delete);
    }
    return actions;
}

QList<MemberActionItem> GroupDetailsController::menuEntries() const {
    const std::shared_ptr<Room> current = room();
    QList<MemberActionItem> entries;
    for (const ChatMenuAction::Value action : menuActions()) {
        switch (action) {
        case ChatMenuAction::Search:
            entries.append({action, qtTrId("search"), false});
            break;
        case ChatMenuAction::Members:
            entries.append({action, qtTrId("chatMenuSearchMembers"), false});
            break;
        case ChatMenuAction::Leave:
            entries.append({action,
                            current->directChatPartnerId() ? qtTrId("chatDeleteChat")
                                                           : qtTrId("leaveGroupAction"),
                            true});
            break;
        case ChatMenuAction::Delete:
            entries.append({action, qtTrId("deleteGroupAction"), true});
            break;
        }
    }
    return entries;
}

bool GroupDetailsController::canDeleteGroup() const {
    const std::shared_ptr<Room> current = room();
    if (!current || !canLeaveRoom(*current) || savedMessages()) {
        return false;
    }
    const RoomPermissions permissions(*current);
    return permissions.isJoinedAdmin() && permissions.ownRole() == RoomRole::owner;
}

void GroupDetailsController::reload() {
    runDetached(loadMembers());
}

QCoro::Task<void> GroupDetailsController::loadMembers() {
    const std::shared_ptr<Room> current = room();
    if (!current) {
        emit changed();
        co_return;
    }
    const Ticket ticket = this->ticket();
    Logger::instance().debug(QStringLiteral("Load room members from ") + roomId_);
    failed_ = false;
    emit changed();
    try {
        co_await loadRoomState(current);
        if (!ticket) {
            co_return;
        }
        if (!canPostHere(*current)) {
            allMembers_ = QList<RoomMember>();
            emit changed();
            co_return;
        }
        QList<RoomMember> loaded = co_await current->loadMembers(joinedAndInvited);
        if (!ticket || !canPostHere(*current)) {
            co_return;
        }
        allMembers_ = std::move(loaded);
    } catch (const std::exception &e) {
        Logger::instance().debug(
            QStringLiteral("Unable to request participants. Try again in 3 seconds..."), e);
        if (!ticket) {
            co_return;
        }
        failed_ = true;
    }
    emit changed();
}

std::optional<RoomMember> GroupDetailsController::memberOf(const QString &userId) const {
    const std::shared_ptr<Room> current = room();
    if (!current) {
        return std::nullopt;
    }
    if (allMembers_) {
        for (const RoomMember &member : *allMembers_) {
            if (member.userId() == userId) {
                // The room's state is newer than the list when it holds the member.
                if (const RoomEvent *state = current->stateEvent(eventType::roomMember, userId)) {
                    return RoomMember::fromStateEvent(*state, current.get());
                }
                return member;
            }
        }
    }
    if (const RoomEvent *state = current->stateEvent(eventType::roomMember, userId)) {
        return RoomMember::fromStateEvent(*state, current.get());
    }
    return std::nullopt;
}

QList<MemberActionItem> GroupDetailsController::actionsFor(const QString &userId) const {
    QList<MemberActionItem> items;
    const std::optional<RoomMember> member = memberOf(userId);
    if (!member) {
        return items;
    }
    items.append({int(MemberAction::profile), memberActionLabel(MemberAction::profile), false});
    for (const MemberAction action : memberActionsFor(*member)) {
        items.append({int(action), memberActionLabel(action), action == MemberAction::remove});
    }
    return items;
}

void GroupDetailsController::runMemberAction(const QString &userId, int action) {
    runDetached(runMemberActionTask(userId, action));
}

void GroupDetailsController::showFailure() {
    emit messageShown(qtTrId("groupActionFailed"), messageDurationMs);
}

QCoro::Task<void> GroupDetailsController::runMemberActionTask(QString userId, int action) {
    const std::shared_ptr<Room> current = room();
    const std::optional<RoomMember> member = memberOf(userId);
    if (!current || !member || busy_) {
        co_return;
    }
    const Ticket ticket = this->ticket();
    const auto chosen = MemberAction(action);
    if (chosen == MemberAction::profile) {
        emit profileRequested(userId);
        co_return;
    }
    if (chosen == MemberAction::mention) {
        co_return;
    }
    busy_ = true;
    emit changed();
    try {
        if (chosen == MemberAction::makeAdmin || chosen == MemberAction::removeAdmin) {
            co_await setAdmin(current, *member, chosen == MemberAction::makeAdmin);
        } else if (chosen == MemberAction::remove &&
                   RoomPermissions(*current).canRemoveMember(*member) && dialogs_) {
            AlertDialog::Options options;
            options.title = qtTrId("removeMemberTitle").arg(memberDisplayLabel(*member));
            options.okLabel = qtTrId("memberActionRemove");
            options.isDestructive = true;
            const std::optional<OkCancelResult> answer =
                co_await showOkCancelAlertDialog(*dialogs_, std::move(options));
            // The rights are asked again: they may have changed while the dialog was open.
            const std::optional<RoomMember> now = ticket ? memberOf(userId) : std::nullopt;
            if (answer == OkCancelResult::ok && now &&
                RoomPermissions(*current).canRemoveMember(*now)) {
                co_await current->kickUser(userId);
            }
        }
    } catch (const std::exception &e) {
        Logger::instance().error(QStringLiteral("Unable to update group member"), e);
        if (ticket) {
            showFailure();
        }
    }
    if (ticket) {
        busy_ = false;
        emit changed();
    }
}

QCoro::Task<std::optional<RoomMember>>
GroupDetailsController::chooseMember(QString title, QList<RoomMember> members) {
    const ShowMemberPickerSheet show = [this](const QString &shown,
                                              const QList<MemberRowItem> &rows) {
        emit memberChoiceRequested(shown, rows);
    };
    return showMemberPicker(pendingChoice_, ticket(), show, std::move(members), title);
}

void GroupDetailsController::answerMemberChoice(const QString &userId) {
    answerMemberPicker(pendingChoice_, userId);
}

void GroupDetailsController::leaveGroup() {
    runDetached([](GroupDetailsController *self) -> QCoro::Task<void> {
        co_await self->leaveGroupTask();
    }(this));
}

QCoro::Task<bool> GroupDetailsController::leaveGroupTask() {
    const std::shared_ptr<Room> current = room();
    if (!current || !canLeaveRoom(*current) || !dialogs_ || busy_) {
        co_return false;
    }
    const Ticket ticket = this->ticket();
    AlertDialog::Options options;
    options.title = qtTrId("leaveGroupTitle").arg(groupNameOrDefault(*current));
    options.okLabel = qtTrId("leaveGroupAction");
    options.isDestructive = true;
    const std::optional<OkCancelResult> answer =
        co_await showOkCancelAlertDialog(*dialogs_, std::move(options));
    if (answer != OkCancelResult::ok || !ticket) {
        co_return false;
    }
    busy_ = true;
    emit changed();
    bool left = false;
    try {
        QPointer<GroupDetailsController> self(this);
        const QString title = qtTrId("chooseAdminBeforeLeaving");
        ChooseMember choose =
            [self, title](QList<RoomMember> candidates) -> QCoro::Task<std::optional<RoomMember>> {
            if (!self) {
                co_return std::nullopt;
            }
            co_return co_await self->chooseMember(title, std::move(candidates));
        };
        left = co_await zv::leaveGroup(current, std::move(choose));
    } catch (const std::exception &e) {
        Logger::instance().error(QStringLiteral("Unable to leave group"), e);
        if (ticket) {
            showFailure();
        }
    }
    if (ticket) {
        busy_ = false;
        emit changed();
        if (left) {
            emit groupClosed();
        }
    }
    co_return left;
}

void GroupDetailsController::deleteGroup() {
    runDetached([](GroupDetailsController *self) -> QCoro::Task<void> {
        co_await self->deleteGroupTask();
    }(this));
}

QCoro::Task<bool> GroupDetailsController::deleteGroupTask() {
    const std::shared_ptr<Room> current = room();
    if (!current || !canDeleteGroup() || !dialogs_ || busy_) {
        co_return false;
    }
    const Ticket ticket = this->ticket();
    AlertDialog::Options options;
    options.title = qtTrId("deleteGroupTitle").arg(groupNameOrDefault(*current));
    options.okLabel = qtTrId("deleteGroupAction");
    options.isDestructive = true;
    const std::optional<OkCancelResult> answer =
        co_await showOkCancelAlertDialog(*dialogs_, std::move(options));
    if (answer != OkCancelResult::ok || !ticket) {
        co_return false;
    }
    busy_ = true;
    emit changed();
    bool deleted = false;
    try {
        co_await zv::deleteGroup(current);
        deleted = true;
    } catch (const std::exception &e) {
        Logger::instance().error(QStringLiteral("Unable to delete group"), e);
        if (ticket) {
            showFailure();
        }
    }
    if (ticket) {
        busy_ = false;
        emit changed();
        if (deleted) {
            emit groupClosed();
        }
    }
    co_return deleted;
}

} // namespace zv

namespace zv {

void GroupDetailsController::runMenuAction(int action) {
    runDetached(runMenuActionTask(ChatMenuAction::Value(action)));
}

QCoro::Task<void> GroupDetailsController::runMenuActionTask(ChatMenuAction::Value action) {
    const std::shared_ptr<Room> current = room();
    if (!current || busy_ || !menuActions().contains(action)) {
        co_return;
    }
    const QString roomId = roomId_;
    switch (action) {
    case ChatMenuAction::Search:
        emit locationRequested(QStringLiteral("/rooms/") + roomId + QStringLiteral("/search"));
        break;
    case ChatMenuAction::Members:
        emit locationRequested(QStringLiteral("/rooms/") + roomId +
                               QStringLiteral("/details/members"));
        break;
    case ChatMenuAction::Leave:
        if (current->directChatPartnerId()) {
            co_await deleteDirectChatTask();
        } else {
            co_await leaveGroupTask();
        }
        break;
    case ChatMenuAction::Delete:
        co_await deleteGroupTask();
        break;
    }
}

QCoro::Task<bool> GroupDetailsController::deleteDirectChatTask() {
    const std::shared_ptr<Room> current = room();
    if (!current || !dialogs_ || !clock_ || busy_) {
        co_return false;
    }
    const Ticket ticket = this->ticket();
    busy_ = true;
    emit changed();
    const bool deleted = co_await leaveOrDeleteChatWithConfirm(*dialogs_, *clock_, current,
                                                               ChatLeaveKind::delete_, ticket);
    if (ticket) {
        busy_ = false;
        emit changed();
        if (deleted) {
            emit groupClosed();
        }
    }
    co_return deleted;
}

} // namespace zv
