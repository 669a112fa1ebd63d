/*
 * Runs the new chat page: a picker supplies the people and the chosen source, and picking a person
 * opens a direct chat and navigates to its room. Colleagues go through the archived chats watcher,
 * Telegram contacts through the bridge. The page can go during any wait, so results and errors are
 * delivered only while it still exists and is mounted.
 */
#include "pages/chat_list/new_chat_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "app/exception_to_user_text.h"
#include "client/archived_chats_watcher.h"
#include "client/client.h"

#include <QPointer>

namespace zv {

NewChatController::NewChatController(ContactPickerEnvironment environment, QObject *parent)
    : PageState(parent)
    , openTelegramLink_(environment.openTelegramLink)
    , picker_(new ContactPicker(std::move(environment), this)) {
    connect(picker_, &ContactPicker::changed, this, &NewChatController::changed);
}

NewChatController::~NewChatController() = default;

void NewChatController::onActiveClientChanged(const std::shared_ptr<Client> &) {
    picker_->setClient(activeClient());
}

void NewChatController::release() {
    picker_->close();
}

bool NewChatController::telegramEntryShown() const {
    const TelegramBridgeStatus *status = picker_->bridgeStatus();
    // While the status loads, an empty login list does not yet mean that there is no login, so the
    // entry stays away.
    return status && !status->loading() && picker_->offeredLogins().isEmpty();
}

void NewChatController::connectTelegram() {
    if (!busy() && mounted() && openTelegramLink_) {
        openTelegramLink_();
    }
}

void NewChatController::openChatWith(const QString &userId) {
    runDetached(openChatWithTask(userId));
}

QCoro::Task<void> NewChatController::openChatWithTask(QString userId) {
    const std::shared_ptr<Client> client = activeClient();
    if (busy() || !mounted() || !client || userId.isEmpty()) {
        co_return;
    }
    const QPointer<NewChatController> self(this);
    // Login and contact are copied before the first wait: choosing another source meanwhile
    // changes neither the path taken nor the error text.
    const std::optional<TelegramBridgeLogin> login = picker_->login();
    const std::optional<TelegramContact> contact = picker_->telegramContactFor(userId);
    openingUserId_ = userId;
    emit changed();
    try {
        QString roomId;
        if (!login) {
            // A partner who left the chat is invited again.
            ArchivedChatsWatcher &watcher = ArchivedChatsWatcher::forClient(*client);
            roomId = co_await watcher.startDirectChat(userId);
        } else {
            TelegramBridgeApi *api = picker_->bridgeApi();
            if (!api) {
                throw TelegramBridgeCancelled();
            }
            // A chat the bridge already has is opened, not made again.
            if (contact && contact->dmRoomId) {
                roomId = *contact->dmRoomId;
            } else {
                roomId = co_await api->createDm(login->id, contact ? contact->id : userId);
            }
            if (!self || !self->mounted()) {
                co_return;
            }
            // A room id from the bridge can precede the room in the client, so navigation waits;
            // after 30 s the timeout lands in the catch below.
            co_await self->picker_->waitForRoom(roomId);
        }
        if (self && self->mounted()) {
            emit self->navigate(QStringLiteral("/rooms/") + roomId);
        }
    } catch (const std::exception &e) {
        Logger::instance().debug(QStringLiteral("Unable to open direct chat"), e);
        if (self && self->mounted()) {
            const QString text = login ? qtTrId("telegramConnectionUnavailable")
                                       : exceptionToUserText(std::current_exception());
            emit self->messageShown(text, messageDurationMs);
        }
    }
    // Reached after success and failure alike, so a failed attempt does not leave its row marked
    // as opening.
    if (self && self->mounted()) {
        self->openingUserId_.clear();
        emit self->changed();
    }
}

} // namespace zv
