#include "pages/chat_details/user_profile_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_id.h"
#include "app/exception_to_user_text.h"
#include "app/run_with_loading_dialog.h"
#include "calls/matrix_rtc_support.h"
#include "client/client.h"
#include "company/contacts/contact_book.h"
#include "company/contacts/contacts_service.h"
#include "message_view/link_detection.h"
#include "pages/chat/chat_header_subtitle.h"
#include "pages/contacts/my_qr_code_controller.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "services/l10n.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QPointer>
#include <QQmlEngine>

#include <algorithm>

namespace zv {

namespace {

QCoro::Task<QString> startChatWith(std::shared_ptr<Client> client, QString userId) {
    co_return co_await client->startDirectChat(std::move(userId));
}

QCoro::Task<bool> blockUser(std::shared_ptr<Client> client, QString userId) {
    co_await client->ignoreUser(std::move(userId));
    co_return true;
}

} // namespace

UserProfileController::UserProfileController(QString userId, DialogHost *dialogs,
                                             std::shared_ptr<Clock> clock, QObject *parent)
    : PageState(parent)
    , userId_(std::move(userId))
    , dialogs_(dialogs)
    , clock_(std::move(clock)) {
    connect(&L10n::instance(), &L10n::languageChanged, this, &UserProfileController::changed);
}

bool UserProfileController::valid() const {
    return userId_.startsWith(QLatin1Char('@')) && matrixIdLocalpart(userId_).has_value() &&
           userIdServerName(userId_).has_value();
}

void UserProfileController::onActiveClientChanged(const std::shared_ptr<Client> &previous) {
    Q_UNUSED(previous);
    bumpGeneration();
    sync_.cancel();
    profile_.reset();
    const std::shared_ptr<Client> client = activeClient();
    directChatId_.clear();
    if (client && !isOwnProfile()) {
        directChatId_ = client->findDirectChatRoom(userId_).value_or(QString());
        sync_ = client->onSync.listen(this, [this](const SyncUpdate &update) {
            const std::shared_ptr<Client> current = activeClient();
            const QString found =
                current ? current->findDirectChatRoom(userId_).value_or(QString()) : QString();
            // A change of the contact book on another device redraws the name and the add
            // action too.
            const bool bookChanged =
                update.accountData &&
                std::any_of(update.accountData->cbegin(), update.accountData->cend(),
                            [](const BasicEvent &event) {
                                return event.type == QStringLiteral("com.zavivari.contacts");
                            });
            if (found != directChatId_ || bookChanged) {
                directChatId_ = found;
                emit changed();
            }
        });
    }
    presence_.cancel();
    callSupport_.cancel();
    if (client && valid() && !isOwnProfile()) {
        callSupport_ = MatrixRtcSupport::of(*client).follow(this, [this] { emit changed(); });
    }
    if (client && valid()) {
        presence_ = client->onPresenceChanged.listen(this, [this](const CachedPresence &changed) {
            if (changed.userid == userId_) {
                emit this->changed();
            }
        });
    }
    emit changed();
    if (client && valid()) {
        runDetached(fetchProfile(client, ticket()));
    }
}

QString UserProfileController::phone() const {
    const std::shared_ptr<Client> &client = activeClient();
    return client ? contactPhoneOf(*client, userId_).value_or(QString()) : QString();
}

QString UserProfileController::statusMessage() const {
    const std::shared_ptr<Client> &client = activeClient();
    if (!client) {
        return {};
    }
    const auto found = client->presences().constFind(userId_);
    return found != client->presences().constEnd() ? found->statusMsg.value_or(QString()).trimmed()
                                                   : QString();
}

QString UserProfileController::statusHtml() const {
    return plainTextLinksHtml(statusMessage());
}

void UserProfileController::copyField(const QString &value) {
    if (!value.isEmpty()) {
        copyWithMessage(value, qtTrId("profileFieldCopied"));
    }
}

void UserProfileController::copyWithMessage(const QString &text, const QString &message) {
    if (isSignalConnected(QMetaMethod::fromSignal(&UserProfileController::copyRequested))) {
        emit copyRequested(text);
    } else if (QClipboard *system = QGuiApplication::clipboard()) {
        system->setText(text);
    }
    emit messageShown(message, messageDurationMs);
}

QString UserProfileController::presence() const {
    const std::shared_ptr<Client> &client = activeClient();
    if (!client) {
        return {};
    }
    const auto found = client->presences().constFind(userId_);
    return presenceLine(found != client->presences().constEnd() ? std::optional(*found)
                                                                : std::nullopt,
                        QDateTime::currentDateTime());
}

void UserProfileController::release() {
    sync_.cancel();
    presence_.cancel();
    callSupport_.cancel();
}

QCoro::Task<void> UserProfileController::fetchProfile(std::shared_ptr<Client> client,
                                                      Ticket ticket) {
    try {
        Profile fetched = co_await client->getProfileOrEmpty(userId_);
        if (ticket) {
            profile_ = std::move(fetched);
            emit changed();
        }
    } catch (const std::exception &e) {
        Logger::instance().debug(QStringLiteral("Unable to load the profile of ") + userId_, e);
    }
}

bool UserProfileController::isOwnProfile() const {
    const std::shared_ptr<Client> &client = activeClient();
    return client && client->userID() && *client->userID() == userId_;
}

QString UserProfileController::displayName() const {
    if (profile_ && profile_->displayName && !profile_->displayName->trimmed().isEmpty()) {
        return *profile_->displayName;
    }
    const std::optional<QString> localpart = matrixIdLocalpart(userId_);
    return localpart && !localpart->isEmpty() ? *localpart : qtTrId("profileUnknownUser");
}

QString UserProfileController::avatarUrl() const {
    return profile_ && profile_->avatarUrl ? profile_->avatarUrl->toString() : QString();
}

QString UserProfileController::username() const {
    const std::shared_ptr<Client> &client = activeClient();
    if (!client || !client->userID() || isBridgedUser(userId_)) {
        return {};
    }
    const std::optional<QString> own = userIdServerName(*client->userID());
    if (!own || userIdServerName(userId_) != own) {
        return {};
    }
    return QLatin1Char('@') + matrixIdLocalpart(userId_).value_or(QString());
}

QString UserProfileController::roomId() const {
    const std::shared_ptr<Client> &client = activeClient();
    if (!givenRoomId_.isEmpty() && client && client->getRoomById(givenRoomId_)) {
        return givenRoomId_;
    }
    return directChatId_;
}

void UserProfileController::setGivenRoomId(const QString &roomId) {
    if (inputChanged(givenRoomId_, roomId)) {
        emit changed();
    }
}

void UserProfileController::setCloseable(bool closeable) {
    if (closeable_ != closeable) {
        closeable_ = closeable;
        emit changed();
    }
}

bool UserProfileController::canAddContact() const {
    const std::shared_ptr<Client> &client = activeClient();
    return client && valid() && !isOwnProfile() &&
           !ContactBook::ofClient(*client).contains(userId_);
}

void UserProfileController::addContact() {
    runDetached([](UserProfileController *self) -> QCoro::Task<void> {
        co_await self->addContactTask();
    }(this));
}

QCoro::Task<bool> UserProfileController::addContactTask() {
    const std::shared_ptr<Client> client = activeClient();
    if (!client || !valid() || isOwnProfile()) {
        co_return false;
    }
    const QPointer<UserProfileController> self(this);
    const Ticket ticket = this->ticket();
    const QString userId = userId_;
    bool added = false;
    try {
        added = co_await addContactIfAbsent(*client, userId);
    } catch (...) {
        Logger::instance().warning(QStringLiteral("Unable to add a contact"),
                                   std::current_exception());
        if (self && ticket) {
            emit self->messageShown(exceptionToUserText(std::current_exception()),
                                    messageDurationMs);
        }
        co_return false;
    }
    if (!added) {
        co_return false;
    }
    // The company hears of it in the background; a bridged user is not reported there.
    runDetached(ContactsService::of(*client).rememberContactAdd(userId));
    if (self && ticket) {
        emit self->messageShown(qtTrId("contactAdded"), messageDurationMs);
        emit self->changed();
    }
    co_return true;
}

EditContactController *UserProfileController::createEditContact(QObject *view) {
    const std::shared_ptr<Client> client = activeClient();
    if (!client || !valid() || isOwnProfile()) {
        return nullptr;
    }
    auto *editor = new EditContactController(
        client, userId_, ContactBook::ofClient(*client).entryFor(userId_), view);
    QQmlEngine::setObjectOwnership(editor, QQmlEngine::CppOwnership);
    connect(editor, &EditContactController::saved, this, &UserProfileController::changed);
    return editor;
}

bool UserProfileController::canCall() const {
    if (!valid() || isOwnProfile() || !isPersonUser(userId_) || !startCall_ || !activeClient() ||
        !MatrixRtcSupport::of(*activeClient()).available()) {
        return false;
    }
    const std::shared_ptr<Room> room = directChat();
    return !room || canStartCall(*room);
}

void UserProfileController::call() {
    runDetached(
        [](UserProfileController *self) -> QCoro::Task<void> { co_await self->callTask(); }(this));
}

void UserProfileController::videoCall() {
    runDetached([](UserProfileController *self) -> QCoro::Task<void> {
        co_await self->callTask(true);
    }(this));
}

QCoro::Task<bool> UserProfileController::callTask(bool video) {
    if (video ? !canVideoCall() : !canCall()) {
        co_return false;
    }
    const QPointer<UserProfileController> self(this);
    const std::optional<QString> roomId = co_await openDirectChatTask();
    if (!self || !roomId || roomId->isEmpty()) {
        co_return false;
    }
    const auto &start = video ? self->startVideoCall_ : self->startCall_;
    if (!start) {
        co_return false;
    }
    start(*roomId);
    co_return true;
}

void UserProfileController::openDirectChat() {
    runDetached([](UserProfileController *self) -> QCoro::Task<void> {
        co_await self->openDirectChatTask();
    }(this));
}

QCoro::Task<std::optional<QString>> UserProfileController::openDirectChatTask() {
    const std::shared_ptr<Client> client = activeClient();
    if (!client || !dialogs_ || !clock_ || isOwnProfile()) {
        co_return std::nullopt;
    }
    const Ticket ticket = this->ticket();
    std::function<QCoro::Task<QString>()> start = [client, userId = userId_] {
        return startChatWith(client, userId);
    };
    const TaskResult<QString> result =
        co_await runWithLoadingDialog<QString>(*dialogs_, *clock_, std::move(start));
    if (!ticket || result.isError()) {
        co_return std::nullopt;
    }
    directChatId_ = result.value().value_or(QString());
    emit changed();
    emit chatOpened(directChatId_);
    co_return directChatId_;
}

void UserProfileController::block() {
    runDetached(
        [](UserProfileController *self) -> QCoro::Task<void> { co_await self->blockTask(); }(this));
}

QCoro::Task<bool> UserProfileController::blockTask() {
    const std::shared_ptr<Client> client = activeClient();
    if (!client || !dialogs_ || !clock_ || isOwnProfile()) {
        co_return false;
    }
    const Ticket ticket = this->ticket();
    AlertDialog::Options options;
    options.title = qtTrId("profileBlockTitle").arg(displayName());
    options.okLabel = qtTrId("profileBlock");
    options.isDestructive = true;
    const std::optional<OkCancelResult> answer =
        co_await showOkCancelAlertDialog(*dialogs_, std::move(options));
    if (answer != OkCancelResult::ok || !ticket) {
        co_return false;
    }
    std::function<QCoro::Task<bool>()> run = [client, userId = userId_] {
        return blockUser(client, userId);
    };
    const TaskResult<bool> result =
        co_await runWithLoadingDialog<bool>(*dialogs_, *clock_, std::move(run));
    if (!ticket || result.isError()) {
        co_return false;
    }
    // A profile shown beside the chat stays; a page of its own goes.
    if (!closeable_) {
        emit closeRequested();
    }
    co_return true;
}

QList<ProfileMenuEntry::Value> UserProfileController::menuEntryList() const {
    using namespace ProfileMenuEntry;
    const std::shared_ptr<Client> &client = activeClient();
    if (!client || !valid() || isOwnProfile()) {
        return {};
    }
    const std::shared_ptr<Room> room = directChat();
    const bool hasContact = ContactBook::ofClient(*client).entryFor(userId_).has_value();
    const bool colleague = matrixIdIsColleague(userId_, client->userID().value_or(QString()));
    QList<Value> entries;
    if (room) {
        entries << Search << Mute;
    }
    if (colleague && !hasContact) {
        entries << AddContact;
    }
    if (hasContact) {
        entries << EditContact;
    }
    if (colleague && !username().isEmpty()) {
        entries << CopyLink;
    }
    entries << Block;
    if (hasContact) {
        entries << DeleteContact;
    }
    if (room && canLeaveRoom(*room)) {
        entries << DeleteChat;
    }
    return entries;
}

QVariantList UserProfileController::menuEntries() const {
    using namespace ProfileMenuEntry;
    const std::shared_ptr<Client> &client = activeClient();
    const std::shared_ptr<Room> room = client ? directChat() : nullptr;
    QVariantList rows;
    for (const Value entry : menuEntryList()) {
        QString label;
        QString icon;
        bool destructive = false;
        switch (entry) {
        case Search:
            label = qtTrId("search");
            icon = QStringLiteral("search");
            break;
        case Mute: {
            const bool notifying = room && room->pushRuleState() == PushRuleState::notify;
            label = notifying ? qtTrId("notificationMute") : qtTrId("chatMenuUnmuteChat");
            icon =
                notifying ? QStringLiteral("notifications_off") : QStringLiteral("notifications");
            break;
        }
        case AddContact:
            label = qtTrId("addToContacts");
            icon = QStringLiteral("person_add");
            break;
        case EditContact:
            label = qtTrId("editContactTitle");
            icon = QStringLiteral("edit");
            break;
        case CopyLink:
            label = qtTrId("myQrCopyLink");
            icon = QStringLiteral("link");
            break;
        case Block:
            label = qtTrId("profileBlock");
            icon = QStringLiteral("block");
            break;
        case DeleteContact:
            label = qtTrId("deleteContact");
            icon = QStringLiteral("person_remove");
            destructive = true;
            break;
        case DeleteChat:
            label = qtTrId("chatDeleteChat");
            icon = QStringLiteral("delete");
            destructive = true;
            break;
        }
        rows.append(QVariantMap{{QStringLiteral("entry"), int(entry)},
                                {QStringLiteral("label"), label},
                                {QStringLiteral("icon"), icon},
                                {QStringLiteral("destructive"), destructive}});
    }
    return rows;
}

QString UserProfileController::profileLink() const {
    return username().isEmpty() ? QString() : profileLinkOfUser(userId_);
}

void UserProfileController::runMenuAction(int entry) {
    runDetached(runMenuActionTask(ProfileMenuEntry::Value(entry)));
}

QCoro::Task<void> UserProfileController::runMenuActionTask(ProfileMenuEntry::Value entry) {
    using namespace ProfileMenuEntry;
    if (!menuEntryList().contains(entry)) {
        co_return;
    }
    const QPointer<UserProfileController> self(this);
    const std::shared_ptr<Client> client = activeClient();
    const QString userId = userId_;
    switch (entry) {
    case Search:
        emit searchRequested(roomId());
        break;
    case CopyLink: {
        copyWithMessage(profileLink(), qtTrId("myQrLinkCopied"));
        break;
    }
    case Block:
        co_await blockTask();
        break;
    case AddContact:
        // Its failure shows as a message; the page redraws either way.
        co_await addContactTask();
        if (self) {
            emit self->changed();
        }
        break;
    case DeleteContact: {
        // A failure shows as a message; the page redraws either way.
        ContactBookChange change = [userId](const ContactBook &book) -> std::optional<ContactBook> {
            return book.entryFor(userId) ? std::optional(book.withoutEntry(userId)) : std::nullopt;
        };
        try {
            co_await changeContactBook(*client, std::move(change));
        } catch (...) {
            if (self) {
                emit self->messageShown(exceptionToUserText(std::current_exception()),
                                        messageDurationMs);
            }
        }
        if (self) {
            emit self->changed();
        }
        break;
    }
    case Mute:
        co_await muteOrUnmuteTask();
        break;
    case DeleteChat:
        co_await deleteDirectChatTask();
        break;
    case EditContact:
        emit editContactRequested();
        break;
    }
}

} // namespace zv
