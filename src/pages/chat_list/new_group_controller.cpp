/*
 * Drives a two-step wizard that gathers members and details, then makes either an app group
 * through the Matrix client or a Telegram group through the bridge. The picker supplies the search
 * results, the linked login and the wait for a new room, while the chosen profiles are held here.
 * createTask() picks the branch by whether the picker has a login. Both branches store what they
 * made before they wait for it, so a retry resumes at the wait. The coroutines hold a QPointer to
 * the controller and check it, with mounted(), before they touch members after a suspension, since
 * the page may be gone by then.
 */
#include "pages/chat_list/new_group_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "api/on_thread_pool.h"
#include "app/app_lock_suspended.h"
#include "client/client.h"
#include "company/contacts/contact_book.h"
#include "pages/chat_details/add_members_controller.h"
#include "services/l10n.h"

#include <QFile>
#include <QJsonArray>
#include <QPointer>

namespace zv {

QJsonObject newGroupPowerLevels() {
    // Call membership is a state event, which Matrix by default reserves for level 50, so the
    // explicit 0 is what lets ordinary members publish it.
    const QJsonObject events{
        {QStringLiteral("m.room.name"), 50},
        {QStringLiteral("m.room.power_levels"), 50},
        {QStringLiteral("m.room.history_visibility"), 100},
        {QStringLiteral("m.room.canonical_alias"), 50},
        {QStringLiteral("m.room.avatar"), 50},
        {QStringLiteral("m.room.topic"), 50},
        {QStringLiteral("m.room.pinned_events"), 50},
        {QStringLiteral("m.room.tombstone"), 100},
        {QStringLiteral("m.room.server_acl"), 100},
        {QStringLiteral("m.room.encryption"), 100},
        {QStringLiteral("org.matrix.msc3401.call.member"), 0},
    };
    // Only "events" is given. Matrix applies an override on top of the levels it generates for a
    // new room, so the creator's own level need not be repeated here.
    return QJsonObject{{QStringLiteral("events"), events}};
}

QString selectedMembersLine(int count) {
    if (count == 0) {
        return qtTrId("newGroupNoOneSelected");
    }
    return count == 1 ? qtTrId("newGroupOnePersonSelected")
                      : qtTrId("newGroupPeopleSelected").arg(count);
}

NewGroupController::NewGroupController(ContactPickerEnvironment environment, QObject *parent)
    : PageState(parent)
    , picker_(new ContactPicker(std::move(environment), this)) {
    // nextLabel, canGoNext and the add-contact properties are computed from picker state but
    // notify through this class's signal, so without this connection the view would keep old
    // values when the picker changes.
    connect(picker_, &ContactPicker::changed, this, &NewGroupController::changed);
}

NewGroupController::~NewGroupController() {
    // Returns the app lock if the page dies with the file picker open. After release() has run
    // this does nothing, because pickerOpen_ is already false.
    setFilePickerOpen(false);
}

void NewGroupController::onActiveClientChanged(const std::shared_ptr<Client> &) {
    selection_.clear();
    step_ = members;
    errorText_.clear();
    // Groups made through the previous client are forgotten, otherwise the next create() would
    // wait for a room of the old account instead of making one.
    madeAppRoom_.reset();
    madeTelegramGroup_.reset();
    madeTelegramLogin_.reset();
    // Handed over after the reset, so a change signal passed on from the picker during this call
    // already shows the cleared selection and first step.
    picker_->setClient(activeClient());
    emit changed();
}

void NewGroupController::release() {
    setFilePickerOpen(false);
    picker_->close();
}

QVariantList NewGroupController::selected() const {
    QVariantList chips;
    for (const Profile &profile : selection_) {
        chips.append(QVariantMap{
            {QStringLiteral("userId"), profile.userId},
            {QStringLiteral("name"), profileRowName(profile)},
            {QStringLiteral("avatarUrl"),
             profile.avatarUrl ? profile.avatarUrl->toString() : QString()},
        });
    }
    return chips;
}

QStringList NewGroupController::selectedIds() const {
    QStringList ids;
    for (const Profile &profile : selection_) {
        ids.append(profile.userId);
    }
    return ids;
}

// "Skip" is offered only for an app group, which may start without other members. Telegram mode
// keeps "Next" even while canGoNext() is false, and createTask() enforces the same rule again.
QString NewGroupController::nextLabel() const {
    return !selection_.isEmpty() || picker_->telegramMode() ? qtTrId("newGroupNext")
                                                            : qtTrId("newGroupSkip");
}

bool NewGroupController::canGoNext() const {
    return !selection_.isEmpty() || !picker_->telegramMode();
}

// The name is frozen while creating, because createAppGroup() reads it only after the photo upload
// has finished. It is stored as typed and trimmed at the point of use.
void NewGroupController::setGroupName(const QString &name) {
    if (creating_ || name == groupName_) {
        return;
    }
    groupName_ = name;
    emit changed();
}

bool NewGroupController::offerAddContact() const {
    return picker_->offersAddContact();
}

QString NewGroupController::addContactLabel() const {
    return qtTrId("newGroupAddAsContact").arg(picker_->text().trimmed());
}

// A chosen person can be removed even when the current search no longer lists them. Adding needs a
// profile, so an id that is not in the picker's results is ignored without a signal.
void NewGroupController::toggleMember(const QString &userId) {
    const auto chosen = std::find_if(selection_.begin(), selection_.end(),
                                     [&](const Profile &p) { return p.userId == userId; });
    if (chosen != selection_.end()) {
        selection_.erase(chosen);
    } else {
        const QList<Profile> shown = picker_->results();
        const auto found = std::find_if(shown.cbegin(), shown.cend(),
                                        [&](const Profile &p) { return p.userId == userId; });
        if (found == shown.cend()) {
            return;
        }
        selection_.append(*found);
    }
    emit changed();
}

void NewGroupController::next() {
    if (!canGoNext()) {
        return;
    }
    step_ = details;
    emit changed();
}

// Shares stepBack() with the system back action, but asks the view to leave by signal, as no
// system handling follows this call.
bool NewGroupController::back() {
    if (stepBack()) {
        return true;
    }
    emit leaveRequested();
    return false;
}

bool NewGroupController::stepBack() {
    if (creating_) {
        return true;
    }
    if (step_ == details) {
        step_ = members;
        emit changed();
        return true;
    }
    return false;
}

void NewGroupController::setFilePickerOpen(bool open) {
    // A page gone while its picker is open gives the lock back.
    open = open && mounted();
    // Only real transitions reach the app lock, so a repeated close, as from release() and then
    // the destructor, is reported once.
    if (open != pickerOpen_) {
        pickerOpen_ = open;
        appLockSuspended().setPickerOpen(open);
    }
}

void NewGroupController::selectLogin(const QString &loginId) {
    if (creating_ || loginId == picker_->loginId()) {
        return;
    }
    // Profiles of one account mean nothing in another, so the choice starts over. A Telegram group
    // already made is kept, since createTelegramGroup() compares the login id before it reuses
    // one.
    selection_.clear();
    step_ = members;
    errorText_.clear();
    picker_->selectLogin(loginId);
    emit changed();
}

void NewGroupController::setPhotoFile(const QUrl &file) {
    runDetached(setPhotoFileTask(file));
}

QCoro::Task<void> NewGroupController::setPhotoFileTask(QUrl file) {
    const QPointer<NewGroupController> self(this);
    // A location that is not a local file, such as an Android content URI, is passed on whole, as
    // QFile can open those there.
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    // Runs on the thread pool, so it captures only the path and touches nothing of the controller.
    const auto prepare = [path]() -> std::optional<AvatarImage> {
        QFile picked(path);
        if (!picked.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return prepareAvatarImage(picked.readAll(), pickedFileName(path));
    };
    std::optional<AvatarImage> image = co_await onThreadPool(prepare);
    if (!self || !self->mounted()) {
        co_return;
    }
    if (!image) {
        // The earlier photo stays.
        emit self->messageShown(qtTrId("newGroupNotAPicture"), messageDurationMs);
        co_return;
    }
    self->photo_ = std::move(image);
    self->photoFile_ = file;
    // The uploaded URI belongs to the earlier picture. Kept, it would be used for the new group in
    // place of the photo just chosen.
    self->uploadedPhoto_.reset();
    emit self->changed();
}

void NewGroupController::contactAdded(const QString &userId, const QString &displayName,
                                      const QString &avatarUrl) {
    const std::shared_ptr<Client> &client = activeClient();
    if (!mounted() || !client || userId.isEmpty()) {
        return;
    }
    Profile profile;
    profile.userId = userId;
    // The contact book's name wins over the one passed in. With both empty the display name stays
    // unset rather than holding an empty string, so code that tests the optional can fall back to
    // the id.
    const QString booked = picker_->contactBookName(userId);
    const QString name = booked.isEmpty() ? displayName : booked;
    if (!name.isEmpty()) {
        profile.displayName = name;
    }
    if (!avatarUrl.isEmpty()) {
        profile.avatarUrl = QUrl(avatarUrl);
    }
    picker_->showAddedColleague(profile);
}

void NewGroupController::create() {
    runDetached(createTask());
}

QCoro::Task<void> NewGroupController::createTask() {
    // The shared pointer is copied into the coroutine frame, which keeps the client alive across
    // the waits even if the active client changes.
    const std::shared_ptr<Client> client = activeClient();
    if (creating_ || !mounted() || !client) {
        co_return;
    }
    if (groupName_.trimmed().isEmpty()) {
        errorText_ = qtTrId("newGroupEnterName");
        emit changed();
        co_return;
    }
    // Read once, so that the branch taken and the error text shown on failure agree even if the
    // picker's login changes meanwhile.
    const std::optional<TelegramBridgeLogin> login = picker_->login();
    if (login && selection_.isEmpty()) {
        co_return;
    }
    const QPointer<NewGroupController> self(this);
    // Set before the first co_await, so a second create() returns at the check above instead of
    // making another group.
    creating_ = true;
    errorText_.clear();
    emit changed();
    try {
        QString roomId;
        if (login) {
            roomId = co_await createTelegramGroup(*login);
        } else {
            roomId = co_await createAppGroup(client);
        }
        // The branches return an empty id when the page went away during their work, and then
        // there is nowhere to navigate.
        if (self && self->mounted() && !roomId.isEmpty()) {
            // Creating stays set until the page is gone.
            emit self->navigate(QStringLiteral("/rooms/") + roomId);
        }
    } catch (const std::exception &e) {
        Logger::instance().debug(QStringLiteral("Unable to create group"), e);
        if (self && self->mounted()) {
            // Clearing creating_ re-enables the page for another try. The stored room or group
            // survives the failure, so a wait that timed out is simply repeated.
            self->errorText_ =
                login ? qtTrId("telegramConnectionUnavailable") : qtTrId("newGroupFailed");
            self->creating_ = false;
            emit self->changed();
        }
    }
}

QCoro::Task<QString> NewGroupController::createAppGroup(std::shared_ptr<Client> client) {
    const QPointer<NewGroupController> self(this);
    if (!madeAppRoom_) {
        // The URI outlives a failed room creation, so a retry does not upload the same picture
        // again.
        if (photo_ && !uploadedPhoto_) {
            const AvatarImage photo = *photo_;
            const QString uri =
                co_await client->uploadContentChecked(photo.bytes, photo.name, photo.mimeType);
            if (!self || !self->mounted()) {
                co_return QString();
            }
            self->uploadedPhoto_ = uri;
        }
        GroupChatOptions options;
        options.groupName = groupName_.trimmed();
        options.invite = selectedIds();
        if (uploadedPhoto_) {
            // Sent as initial state, so the avatar is part of the room's creation and needs no
            // separate event afterwards.
            options.initialState = QList<InitialStateEvent>{InitialStateEvent{
                eventType::roomAvatar, QJsonObject{{QStringLiteral("url"), *uploadedPhoto_}}}};
        }
        options.powerLevelContentOverride = newGroupPowerLevels();
        options.federated = false;
        options.privateVisibility = true;
        // The wait below has a limit; the room id is kept so that a retry waits again.
        options.waitForSync = false;
        const QString roomId = co_await client->createGroupChat(std::move(options));
        if (!self || !self->mounted()) {
            co_return QString();
        }
        self->madeAppRoom_ = roomId;
    }
    // Copied before the wait, because the controller may be destroyed by the time it ends and the
    // id is still returned.
    const QString roomId = *madeAppRoom_;
    co_await picker_->waitForRoom(roomId);
    co_return roomId;
}

QCoro::Task<QString> NewGroupController::createTelegramGroup(TelegramBridgeLogin login) {
    const QPointer<NewGroupController> self(this);
    // A stored group counts only for the login it was made with. Choosing another account and
    // creating again makes a new group there.
    if (!madeTelegramGroup_ || madeTelegramLogin_ != login.id) {
        TelegramBridgeApi *api = picker_->bridgeApi();
        // Without a bridge connection the exception goes to createTask(), which shows the Telegram
        // connection text and lets the user try again.
        if (!api) {
            throw TelegramBridgeCancelled();
        }
        const QString name = groupName_.trimmed();
        const QStringList participants = selectedIds();
        TelegramGroupCreated made = co_await api->createGroup(login.id, name, participants);
        if (!self || !self->mounted()) {
            co_return QString();
        }
        self->madeTelegramGroup_ = std::move(made);
        self->madeTelegramLogin_ = login.id;
    }
    const TelegramGroupCreated made = *madeTelegramGroup_;
    co_await picker_->waitForRoom(made.roomId);
    if (!self || !self->mounted()) {
        co_return QString();
    }
    // People who could not be added do not fail the group: they are named in a message and the
    // room still opens.
    if (!made.failedParticipants.isEmpty()) {
        QStringList names;
        for (auto it = made.failedParticipants.constBegin();
             it != made.failedParticipants.constEnd(); ++it) {
            const auto member =
                std::find_if(selection_.cbegin(), selection_.cend(),
                             [&](const Profile &p) { return p.userId == it.key(); });
            // The map is keyed by user id. If the ids a and b failed and only a has a display
            // name, Anna, the message lists "Anna, b".
            names.append(member != selection_.cend() && member->displayName ? *member->displayName
                                                                            : it.key());
        }
        emit messageShown(qtTrId("newGroupCouldNotAdd") + names.join(QStringLiteral(", ")),
                          messageDurationMs);
    }
    co_return made.roomId;
}

} // namespace zv
