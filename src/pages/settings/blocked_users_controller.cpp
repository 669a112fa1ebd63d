#include "pages/settings/blocked_users_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_id.h"
#include "app/exception_to_user_text.h"
#include "app/run_with_loading_dialog.h"
#include "client/client.h"
#include "client/client_database.h"
#include "room/room.h"
#include "room/room_member.h"
#include "services/l10n.h"

#include <QPointer>

namespace zv {

namespace {
const QString ignoredUserListType = QStringLiteral("m.ignored_user_list");
const QString memberType = QStringLiteral("m.room.member");

QCoro::Task<bool> unignored(std::shared_ptr<Client> client, QString userId) {
    co_await client->unignoreUser(std::move(userId));
    co_return true;
}
} // namespace

QCoro::Task<Profile> blockedUserProfile(std::shared_ptr<Client> client, QString userId) {
    // A copy: the rooms may change while the store is asked.
    const QList<std::shared_ptr<Room>> rooms = client->rooms;
    for (const std::shared_ptr<Room> &room : rooms) {
        std::optional<RoomMember> member;
        if (const RoomEvent *state = room->stateEvent(memberType, userId)) {
            member = RoomMember::fromStateEvent(*state, room.get());
        } else if (room->partial()) {
            // A room whose members are not all loaded keeps the others in the store.
            member = co_await client->database().getUser(userId, room.get());
        }
        if (member) {
            Profile profile;
            profile.userId = userId;
            profile.displayName = member->rawDisplayName();
            profile.avatarUrl = member->avatarUrl();
            co_return profile;
        }
    }
    co_return co_await client->getProfileOrEmpty(userId);
}

BlockedUsersController::BlockedUsersController(DialogHost *dialogs, std::shared_ptr<Clock> clock,
                                               QObject *parent)
    : PageState(parent)
    , dialogs_(dialogs)
    , clock_(std::move(clock)) {
    connect(&L10n::instance(), &L10n::languageChanged, this, &BlockedUsersController::changed);
}

void BlockedUsersController::onActiveClientChanged(const std::shared_ptr<Client> &previous) {
    Q_UNUSED(previous);
    bumpGeneration();
    profiles_.clear();
    accountData_.cancel();
    cacheClear_.cancel();
    syncStatus_.cancel();
    emit changed();
    const std::shared_ptr<Client> &client = activeClient();
    if (!client) {
        return;
    }
    accountData_ = client->onAccountData.listen(this, [this](const BasicEvent &event) {
        if (event.type == ignoredUserListType) {
            emit changed();
        }
    });
    // The spinner shows while the account syncs from scratch, and goes with its first answer.
    cacheClear_ = client->onCacheClear.listen(this, [this](bool) { emit changed(); });
    syncStatus_ = client->onSyncStatus.listen(this, [this](const SyncStatusUpdate &) {
        if (loading() != lastLoading_) {
            emit changed();
        }
    });
}

void BlockedUsersController::release() {
    accountData_.cancel();
    cacheClear_.cancel();
    syncStatus_.cancel();
}

bool BlockedUsersController::loading() const {
    const std::shared_ptr<Client> &client = activeClient();
    return !client || !client->prevBatch();
}

QString BlockedUsersController::heading() const {
    const qsizetype count = activeClient() ? activeClient()->ignoredUsers().size() : 0;
    return qtTrId("blockedUsersCount").arg(count);
}

QList<BlockedUserRow> BlockedUsersController::rows() const {
    lastLoading_ = loading();
    QList<BlockedUserRow> rows;
    const std::shared_ptr<Client> &client = activeClient();
    if (!client) {
        return rows;
    }
    for (const QString &userId : client->ignoredUsers()) {
        BlockedUserRow row;
        row.userId = userId;
        const auto found = profiles_.constFind(userId);
        if (found == profiles_.cend()) {
            // Started here on first use; the row shows the id's name until it is back.
            auto *self = const_cast<BlockedUsersController *>(this);
            self->profiles_.insert(userId, std::nullopt);
            runDetached(self->loadProfile(client, userId, ticket()));
        }
        const std::optional<Profile> profile = found == profiles_.cend() ? std::nullopt : *found;
        if (profile && profile->displayName && !profile->displayName->isEmpty()) {
            row.name = *profile->displayName;
        } else if (const std::optional<QString> localpart = matrixIdLocalpart(userId);
                   localpart && !localpart->isEmpty()) {
            row.name = *localpart;
        } else {
            row.name = qtTrId("chatUnknownUser");
        }
        if (profile && profile->avatarUrl) {
            row.avatarUrl = profile->avatarUrl->toString();
        }
        rows.append(row);
    }
    return rows;
}

QCoro::Task<void> BlockedUsersController::loadProfile(std::shared_ptr<Client> client,
                                                      QString userId, Ticket ticket) {
    Profile profile;
    profile.userId = userId;
    try {
        profile = co_await blockedUserProfile(client, userId);
    } catch (...) {
        Logger::instance().warning(QStringLiteral("Unable to look up a blocked user"),
                                   std::current_exception());
    }
    if (!ticket) {
        co_return;
    }
    profiles_.insert(userId, profile);
    emit changed();
}

void BlockedUsersController::unblock(const QString &userId) {
    runDetached(unblockTask(userId));
}

QCoro::Task<void> BlockedUsersController::unblockTask(QString userId) {
    const std::shared_ptr<Client> client = activeClient();
    if (!client || !dialogs_) {
        co_return;
    }
    const Ticket page = ticket();
    std::function<QCoro::Task<bool>()> run = [client, userId] { return unignored(client, userId); };
    const std::shared_ptr<Clock> clock = clock_;
    const TaskResult<bool> result = co_await runWithLoadingDialog<bool>(*dialogs_, *clock, run);
    // The loading dialog only hands the failure back; the page tells it, and the list stays.
    if (result.isError() && page) {
        Logger::instance().warning(QStringLiteral("Unable to unblock a user"), result.error());
        emit messageShown(exceptionToUserText(result.error()), messageDurationMs);
    }
    if (page) {
        emit changed();
    }
}

} // namespace zv
