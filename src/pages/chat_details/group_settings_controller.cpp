#include "pages/chat_details/group_settings_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_api.h"
#include "api/matrix_names.h"
#include "app/avatar.h"
#include "app/run_with_loading_dialog.h"
#include "client/client.h"
#include "pages/chat_details/group_operations.h"
#include "pages/chat_details/group_photo.h"
#include "pages/chat_details/member_choice.h"
#include "pages/text_avatar/text_avatar_editor.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/room_permissions.h"
#include "services/l10n.h"

#include <QColor>
#include <QPointer>
#include <QUrl>

namespace zv {

namespace {

const QSet<Membership> joinedAndInvited{Membership::join, Membership::invite};

struct PermissionText {
    MemberPermission permission;
    const char *key;
    const char *labelId;
};

const PermissionText permissionTexts[] = {
    {MemberPermission::messages, "messages", "membersCanSendMessages"},
    {MemberPermission::addMembers, "addMembers", "membersCanAddMembers"},
    {MemberPermission::pinMessages, "pinMessages", "membersCanPinMessages"},
    {MemberPermission::editInfo, "editInfo", "membersCanEditInfo"},
};

bool editableGroup(Room &room) {
    return !room.directChatPartnerId() && !room.tags().contains(roomTag::savedMessages);
}

QCoro::Task<void> renameGroup(std::shared_ptr<Room> room, QString name) {
    const QString roomId = room->id();
    const QString type = eventType::roomName;
    const QJsonObject content{{QStringLiteral("name"), name}};
    co_await room->host()->api().setRoomStateWithKey(roomId, type, QString(), content);
}

QCoro::Task<void> updateGroupPhoto(std::shared_ptr<Room> room, std::optional<QString> path) {
    if (path) {
        co_await setRoomAvatarFromFile(std::move(room), *path);
    } else {
        co_await setRoomAvatar(std::move(room), std::nullopt);
    }
}

QCoro::Task<void> updateGroupTextPhoto(std::shared_ptr<Room> room, QByteArray png) {
    co_await setRoomAvatarFromBytes(std::move(room), std::move(png), QStringLiteral("avatar.png"));
}

} // namespace

GroupSettingsController::GroupSettingsController(DialogHost *dialogs, std::shared_ptr<Clock> clock,
                                                 QObject *parent)
    : PageState(parent)
    , dialogs_(dialogs)
    , clock_(std::move(clock)) {
    connect(&L10n::instance(), &L10n::languageChanged, this, &GroupSettingsController::changed);
}

GroupSettingsController::~GroupSettingsController() {
    answerMemberPicker(pendingChoice_, std::nullopt);
}

void GroupSettingsController::setRoomId(const QString &roomId) {
    if (inputChanged(roomId_, roomId)) {
        start();
    }
}

void GroupSettingsController::onActiveClientChanged(const std::shared_ptr<Client> &previous) {
    Q_UNUSED(previous);
    start();
}

void GroupSettingsController::release() {
    roomState_.cancel();
    answerMemberPicker(pendingChoice_, std::nullopt);
}

void GroupSettingsController::start() {
    bumpGeneration();
    loadRunning_ = false;
    loadAgain_ = false;
    roomState_.cancel();
    members_.reset();
    loading_ = true;
    loadFailed_ = false;
    const std::shared_ptr<Client> &client = activeClient();
    if (client && !roomId_.isEmpty()) {
        roomState_ = client->onRoomStateEvent.listen(this, [this](const RoomStateUpdate &update) {
            if (update.roomId != roomId_) {
                return;
            }
            if (canManage()) {
                runDetached(loadSettings());
            }
            emit changed();
        });
    }
    emit changed();
    runDetached(prepare(ticket()));
}

QCoro::Task<void> GroupSettingsController::prepare(Ticket ticket) {
    // The roles are known once the room's whole state is in memory.
    if (const std::shared_ptr<Room> current = room()) {
        try {
            co_await loadRoomState(current);
        } catch (const std::exception &e) {
            Logger::instance().error(QStringLiteral("Unable to load group settings"), e);
        }
    }
    if (!ticket) {
        co_return;
    }
    if (canManage()) {
        co_await loadSettings();
    } else {
        loading_ = false;
        emit changed();
    }
}

std::shared_ptr<Room> GroupSettingsController::room() const {
    const std::shared_ptr<Client> &client = activeClient();
    return client && !roomId_.isEmpty() ? client->getRoomById(roomId_) : nullptr;
}

bool GroupSettingsController::permitted() const {
    return room() && (canManage() || canEditName() || canEditPhoto());
}

QString GroupSettingsController::name() const {
    const std::shared_ptr<Room> current = room();
    return current ? current->name() : QString();
}

QString GroupSettingsController::avatarUrl() const {
    const std::shared_ptr<Room> current = room();
    if (!current) {
        return {};
    }
    const RoomEvent *avatar = current->stateEvent(eventType::roomAvatar);
    return avatar ? avatar->content().value(QStringLiteral("url")).toString() : QString();
}

bool GroupSettingsController::canEditName() const {
    const std::shared_ptr<Room> current = room();
    return current && editableGroup(*current) && current->hasPowerFor(eventType::roomName);
}

bool GroupSettingsController::canEditPhoto() const {
    const std::shared_ptr<Room> current = room();
    return current && editableGroup(*current) && current->hasPowerFor(eventType::roomAvatar);
}

bool GroupSettingsController::canManage() const {
    const std::shared_ptr<Room> current = room();
    return current && RoomPermissions(*current).isJoinedAdmin();
}

bool GroupSettingsController::canChangeLevels() const {
    const std::shared_ptr<Room> current = room();
    return current && current->hasPowerFor(eventType::roomPowerLevels);
}

QList<MemberPermissionSwitch> GroupSettingsController::switches() const {
    QList<MemberPermissionSwitch> rows;
    const std::shared_ptr<Room> current = room();
    if (!current) {
        return rows;
    }
    const RoomPermissions permissions(*current);
    for (const PermissionText &text : permissionTexts) {
        rows.append({int(text.permission), QString::fromLatin1(text.key), qtTrId(text.labelId),
                     permissions.membersCan(text.permission)});
    }
    return rows;
}

QList<MemberRowItem> GroupSettingsController::admins() const {
    const std::shared_ptr<Room> current = room();
    if (!current || !members_) {
        return {};
    }
    const RoomPermissions permissions(*current);
    QList<RoomMember> admins;
    for (const RoomMember &member : *members_) {
        if (permissions.roleOf(member.userId()) != RoomRole::member) {
            admins.append(member);
        }
    }
    sortByRole(admins);
    return memberRowItemsOf(admins);
}

bool GroupSettingsController::canAddAdmin() const {
    const std::shared_ptr<Room> current = room();
    if (!current || busy_ || !members_ || !current->hasPowerFor(eventType::roomPowerLevels)) {
        return false;
    }
    const RoomPermissions permissions(*current);
    return std::any_of(members_->cbegin(), members_->cend(),
                       [&](const RoomMember &m) { return permissions.canActOnMember(m); });
}

void GroupSettingsController::reload() {
    runDetached(loadSettings());
}

QCoro::Task<void> GroupSettingsController::loadSettings() {
    const std::shared_ptr<Room> current = room();
    if (!current) {
        co_return;
    }
    // State events come in bursts: one load at a time, and one more after it when any came.
    if (loadRunning_) {
        loadAgain_ = true;
        co_return;
    }
    loadRunning_ = true;
    const Ticket ticket = this->ticket();
    try {
        co_await ensureAdminsCanManage(current);
        QList<RoomMember> loaded = co_await current->loadMembers(joinedAndInvited);
        if (!ticket) {
            co_return;
        }
        members_ = std::move(loaded);
        loading_ = false;
        loadFailed_ = false;
    } catch (const std::exception &e) {
        Logger::instance().error(QStringLiteral("Unable to load group settings"), e);
        if (!ticket) {
            co_return;
        }
        loading_ = false;
        loadFailed_ = true;
    }
    loadRunning_ = false;
    emit changed();
    if (std::exchange(loadAgain_, false)) {
        co_await loadSettings();
    }
}

QCoro::Task<void> GroupSettingsController::saveSetting(std::function<QCoro::Task<void>()> action) {
    if (busy_) {
        co_return;
    }
    const Ticket ticket = this->ticket();
    busy_ = true;
    emit changed();
    try {
        co_await action();
    } catch (const std::exception &e) {
        Logger::instance().error(QStringLiteral("Unable to save group settings"), e);
        if (ticket) {
            emit messageShown(qtTrId("groupActionFailed"), messageDurationMs);
        }
    }
    if (ticket) {
        busy_ = false;
        emit changed();
    }
}

void GroupSettingsController::setPermission(int permission, bool allowed) {
    const std::shared_ptr<Room> current = room();
    if (!current || busy_ || !canChangeLevels()) {
        return;
    }
    std::function<QCoro::Task<void>()> action = [current, permission, allowed] {
        return setMembersCan(current, MemberPermission(permission), allowed);
    };
    runDetached(saveSetting(std::move(action)));
}

void GroupSettingsController::addAdmin() {
    runDetached(addAdminTask());
}

QCoro::Task<void> GroupSettingsController::addAdminTask() {
    const std::shared_ptr<Room> current = room();
    if (!current || !canAddAdmin()) {
        co_return;
    }
    const Ticket ticket = this->ticket();
    const RoomPermissions permissions(*current);
    QList<RoomMember> candidates;
    for (const RoomMember &member : *members_) {
        if (permissions.canActOnMember(member)) {
            candidates.append(member);
        }
    }
    const ShowMemberPickerSheet show = [this](const QString &title,
                                              const QList<MemberRowItem> &rows) {
        emit memberChoiceRequested(title, rows);
    };
    const std::optional<RoomMember> chosen = co_await showMemberPicker(
        pendingChoice_, ticket, show, candidates, qtTrId("addAdminTitle"));
    if (!chosen) {
        co_return;
    }
    std::function<QCoro::Task<void>()> action = [current, member = *chosen] {
        return setAdmin(current, member, true);
    };
    co_await saveSetting(std::move(action));
}

void GroupSettingsController::answerMemberChoice(const QString &userId) {
    answerMemberPicker(pendingChoice_, userId);
}

QCoro::Task<bool>
GroupSettingsController::runGroupUpdate(std::function<QCoro::Task<void>()> action) {
    if (!dialogs_ || !clock_) {
        co_return false;
    }
    co_return co_await zv::runGroupUpdate(*dialogs_, *clock_, std::move(action));
}

void GroupSettingsController::saveName(const QString &name) {
    runDetached([](GroupSettingsController *self, QString name) -> QCoro::Task<void> {
        co_await self->saveNameTask(std::move(name));
    }(this, name));
}

QCoro::Task<bool> GroupSettingsController::saveNameTask(QString name) {
    const std::shared_ptr<Room> current = room();
    const QString trimmed = name.trimmed();
    if (!current) {
        co_return false;
    }
    const Ticket ticket = this->ticket();
    if (canEditName() && !trimmed.isEmpty() && trimmed != current->name()) {
        std::function<QCoro::Task<void>()> rename = [current, trimmed] {
            return renameGroup(current, trimmed);
        };
        const bool renamed = co_await runGroupUpdate(std::move(rename));
        if (!renamed || !ticket) {
            co_return false;
        }
        emit messageShown(qtTrId("groupRenamed"), messageDurationMs);
    } else if (canEditName() && trimmed.isEmpty()) {
        co_return false;
    }
    emit closeRequested();
    co_return true;
}

void GroupSettingsController::setPhotoFromFile(const QUrl &file) {
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    runDetached([](GroupSettingsController *self, QString path) -> QCoro::Task<void> {
        co_await self->setPhotoTask(std::move(path));
    }(this, path));
}

void GroupSettingsController::removePhoto() {
    runDetached([](GroupSettingsController *self) -> QCoro::Task<void> {
        co_await self->setPhotoTask(std::nullopt);
    }(this));
}

QCoro::Task<bool> GroupSettingsController::setPhotoTask(std::optional<QString> path) {
    const std::shared_ptr<Room> current = room();
    if (!current || !canEditPhoto()) {
        co_return false;
    }
    std::function<QCoro::Task<void>()> update = [current, path] {
        return updateGroupPhoto(current, path);
    };
    co_return co_await runGroupUpdate(std::move(update));
}

TextAvatarEditorState *GroupSettingsController::createTextPhotoEditor(QObject *view) {
    const QString groupName = name().trimmed();
    auto *editor = new TextAvatarEditorState(
        Avatar::initialsOf(groupName.isEmpty() ? qtTrId("groupDefaultName") : groupName), QColor(),
        view);
    const QPointer<GroupSettingsController> self(this);
    connect(editor, &TextAvatarEditorState::saved, this, [self](const TextAvatarResult &result) {
        if (self) {
            runDetached(
                [](QPointer<GroupSettingsController> page, QByteArray png) -> QCoro::Task<void> {
                    if (page) {
                        co_await page->setTextPhotoTask(std::move(png));
                    }
                }(self, result.png));
        }
    });
    return editor;
}

QCoro::Task<bool> GroupSettingsController::setTextPhotoTask(QByteArray png) {
    const std::shared_ptr<Room> current = room();
    if (!current || !canEditPhoto() || png.isEmpty()) {
        co_return false;
    }
    std::function<QCoro::Task<void>()> update = [current, png] {
        return updateGroupTextPhoto(current, png);
    };
    co_return co_await runGroupUpdate(std::move(update));
}

} // namespace zv
