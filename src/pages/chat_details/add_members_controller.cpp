/*
 * Finds contacts by typed text, keeps a list of ticked ones and invites them to one room. Each new
 * text, retry or account change goes through search(), which empties the results and waits out a
 * delay before runSearch() asks for the profiles. A generation number, raised by search() and
 * contactAdded(), decides whether an answer may still be stored. The ticked profiles are kept
 * apart from the results, so a new search leaves them alone. QML reads everything through getters
 * that compute from these fields, so a change to a field has to be followed by changed() to become
 * visible.
 */
#include "pages/chat_details/add_members_controller.h"

#include "api/async.h"
#include "api/clock.h"
#include "api/logger.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "app/exception_to_user_text.h"
#include "client/client.h"
#include "company/contacts/contact_book.h"
#include "company/contacts/contact_profiles.h"
#include "pages/chat_details/group_details_controller.h"
#include "room/room.h"
#include "room/room_permissions.h"
#include "services/l10n.h"

#include <QPointer>
#include <QQmlEngine>

#include <chrono>

namespace zv {

namespace {
// Shared by memberIds() and inviteSelectedTask(), so the rows locked as members and the users
// skipped when inviting follow the same rule: a pending invitation counts as membership.
const QSet<Membership> joinedAndInvited{Membership::join, Membership::invite};
} // namespace

// A display name made only of spaces counts as missing, yet one that is used is returned
// untrimmed. An id without a usable localpart falls through to the translated word.
QString profileRowName(const Profile &profile) {
    if (profile.displayName && !profile.displayName->trimmed().isEmpty()) {
        return *profile.displayName;
    }
    const QString localpart = matrixIdLocalpart(profile.userId).value_or(QString());
    return localpart.isEmpty() ? qtTrId("groupRoleMember") : localpart;
}

AddMembersController::AddMembersController(std::shared_ptr<Clock> clock,
                                           const ContactBookReader *contacts, QObject *parent)
    : PageState(parent)
    , clock_(std::move(clock))
    , contacts_(contacts) {
    holdTimer(debounce_);
    // The labels are translated inside the getters, so changed() is enough to have QML read them
    // again in the new language.
    connect(&L10n::instance(), &L10n::languageChanged, this, &AddMembersController::changed);
}

AddMembersController::~AddMembersController() = default;

void AddMembersController::setRoomId(const QString &roomId) {
    if (inputChanged(roomId_, roomId)) {
        subscribe();
        emit changed();
    }
}

// The room subscription belongs to a client, so it moves to the new one. Ticks made for the
// previous account are dropped, while the typed text stays and is searched again.
void AddMembersController::onActiveClientChanged(const std::shared_ptr<Client> &previous) {
    Q_UNUSED(previous);
    subscribe();
    selection_.clear();
    // Another account searches its own colleagues.
    search(query_);
}

void AddMembersController::release() {
    roomState_.cancel();
    debounce_.reset();
}

std::shared_ptr<Room> AddMembersController::room() const {
    const std::shared_ptr<Client> &client = activeClient();
    return client && !roomId_.isEmpty() ? client->getRoomById(roomId_) : nullptr;
}

// Cancelling first keeps at most one subscription; without an active client none is left.
void AddMembersController::subscribe() {
    roomState_.cancel();
    const std::shared_ptr<Client> &client = activeClient();
    if (!client) {
        return;
    }
    // A member who joins or leaves, or a change of who may invite, redraws the rows.
    roomState_ = client->onRoomStateEvent.listen(this, [this](const RoomStateUpdate &update) {
        // The client reports state updates for its other rooms too. The id is read when the update
        // arrives, not when the subscription was made.
        if (update.roomId == roomId_) {
            emit changed();
        }
    });
}

// Gone covers no active client, an empty or unknown room id, and a room the viewer has not joined,
// such as one they are only invited to.
int AddMembersController::access() const {
    const std::shared_ptr<Room> current = room();
    if (!current || current->membership() != Membership::join) {
        return GroupAccess::Gone;
    }
    return canInvite(*current) ? GroupAccess::Ready : GroupAccess::NoPermission;
}

QSet<QString> AddMembersController::memberIds() const {
    QSet<QString> ids;
    if (const std::shared_ptr<Room> current = room()) {
        for (const RoomMember &member : current->members(joinedAndInvited)) {
            ids.insert(member.userId());
        }
    }
    return ids;
}

QVariantList AddMembersController::results() const {
    const QSet<QString> members = memberIds();
    QVariantList rows;
    for (const Profile &profile : results_) {
        // Compared by user id, because the selection holds its own copies of the profiles: a user
        // ticked under one query shows as ticked again when a later query finds them.
        const bool selected =
            std::any_of(selection_.cbegin(), selection_.cend(),
                        [&](const Profile &p) { return p.userId == profile.userId; });
        rows.append(QVariantMap{
            {QStringLiteral("userId"), profile.userId},
            {QStringLiteral("name"), profileRowName(profile)},
            {QStringLiteral("avatarUrl"),
             profile.avatarUrl ? profile.avatarUrl->toString() : QString()},
            {QStringLiteral("member"), members.contains(profile.userId)},
            {QStringLiteral("selected"), selected},
        });
    }
    return rows;
}

QString AddMembersController::errorText() const {
    return error_ ? exceptionToUserText(error_) : QString();
}

QString AddMembersController::statusText() const {
    if (error_ || searching_ || !results_.isEmpty()) {
        return {};
    }
    const QString trimmed = query_.trimmed();
    // The add-contact row takes the place of the "no user" text, so the two are not shown
    // together.
    if (offersAddContact()) {
        return {};
    }
    return trimmed.isEmpty() ? qtTrId("addMembersNoContacts")
                             : qtTrId("addMembersNoUser").arg(trimmed);
}

bool AddMembersController::offersAddContact() const {
    const std::shared_ptr<Client> &client = activeClient();
    // While a search is pending the results are already cleared, so an empty list does not yet
    // mean that nobody was found.
    if (searching_ || error_ || !client || !contacts_) {
        return false;
    }
    return shouldOfferLookup(results_, query_, contacts_->contactBook(*client), alternativeNames_);
}

QString AddMembersController::addContactLabel() const {
    return qtTrId("addMembersAddContact").arg(query_.trimmed());
}

QString AddMembersController::addLabel() const {
    return qtTrId("addMembersButton").arg(selection_.size());
}

QStringList AddMembersController::selectedUserIds() const {
    QStringList ids;
    for (const Profile &profile : selection_) {
        ids.append(profile.userId);
    }
    return ids;
}

void AddMembersController::setQuery(const QString &query) {
    // The text is frozen while inviting, and writing back the same text does not restart the
    // delay.
    if (busy_ || query == query_) {
        return;
    }
    query_ = query;
    search(query_);
}

void AddMembersController::clearQuery() {
    if (busy_) {
        return;
    }
    query_.clear();
    search(query_);
}

void AddMembersController::retry() {
    search(query_);
}

void AddMembersController::search(const QString &text) {
    debounce_.reset();
    // Raised even when the page is not mounted, so an answer still on its way becomes outdated.
    // For example, "a" starts search 1 and "an" search 2: if the answer to 1 comes last, 1 != 2
    // and it is dropped.
    const quint64 generation = ++searchGeneration_;
    if (!mounted()) {
        return;
    }
    const QString trimmed = text.trimmed();
    results_.clear();
    alternativeNames_.clear();
    error_ = nullptr;
    // Set before the delay, not when the request starts, so the page shows no "nothing found" text
    // in between.
    searching_ = true;
    emit changed();
    const QPointer<AddMembersController> self(this);
    debounce_ =
        clock_->callAfter(std::chrono::milliseconds(searchDelayMs), [self, generation, trimmed] {
            // The guarded pointer covers a controller destroyed before the timer fires; an empty
            // debounce_ means the wait was called off by release() or contactAdded().
            if (self && self->debounce_ && self->mounted()) {
                self->debounce_.reset();
                runDetached(self->runSearch(generation, trimmed));
            }
        });
}

// The query is taken by value because the coroutine outlives its caller's string once it suspends.
QCoro::Task<void> AddMembersController::runSearch(quint64 generation, QString query) {
    const QPointer<AddMembersController> self(this);
    const std::shared_ptr<Client> client = activeClient();
    const ContactBookReader *contacts = contacts_;
    if (!client || !contacts) {
        searching_ = false;
        emit changed();
        co_return;
    }
    QList<Profile> found;
    // Filled locally during the request, so an outdated answer cannot touch the names that belong
    // to a newer search.
    AlternativeNames alternativeNames;
    std::exception_ptr error;
    ++runningSearches_;
    try {
        found = co_await loadContactProfiles(*client, *contacts, query, &alternativeNames);
    } catch (...) {
        error = std::current_exception();
    }
    // Counted down before the generation check, because dropped searches were counted as well.
    if (self) {
        --self->runningSearches_;
    }
    // An answer to an older text is dropped.
    if (!self || !self->mounted() || generation != self->searchGeneration_) {
        co_return;
    }
    self->results_ = std::move(found);
    self->alternativeNames_ = std::move(alternativeNames);
    self->error_ = error;
    self->searching_ = false;
    emit self->changed();
}

// Unticking needs only the selection, so it works for a user the current results no longer list.
// Ticking copies the profile from the results and does nothing for an id that is not among them.
void AddMembersController::toggle(const QString &userId) {
    if (busy_ || memberIds().contains(userId)) {
        return;
    }
    const auto selected = std::find_if(selection_.begin(), selection_.end(),
                                       [&](const Profile &p) { return p.userId == userId; });
    if (selected != selection_.end()) {
        selection_.erase(selected);
    } else {
        const auto result = std::find_if(results_.cbegin(), results_.cend(),
                                         [&](const Profile &p) { return p.userId == userId; });
        if (result == results_.cend()) {
            return;
        }
        selection_.append(*result);
    }
    emit changed();
}

void AddMembersController::openProfile(const QString &userId) {
    emit profileRequested(userId);
}

void AddMembersController::addTypedContact() {
    if (!busy_ && offersAddContact()) {
        emit addContactRequested(query_.trimmed());
    }
}

AddContactController *AddMembersController::createAddContact(const QString &username,
                                                             QObject *view) {
    auto *sheet = new AddContactController(activeClient(), username, view);
    // The view is the parent and deletes the sheet; explicit C++ ownership keeps the QML garbage
    // collector from deleting it too.
    QQmlEngine::setObjectOwnership(sheet, QQmlEngine::CppOwnership);
    return sheet;
}

void AddMembersController::contactAdded(const AddContactResult &result) {
    if (!mounted() || result.userId.isEmpty()) {
        return;
    }
    // A search still under way would replace the list the new contact joins.
    debounce_.reset();
    ++searchGeneration_;
    Profile profile;
    profile.userId = result.userId;
    QString name = result.displayName;
    const std::shared_ptr<Client> &client = activeClient();
    if (client && contacts_) {
        if (const std::optional<ContactEntry> entry =
                contacts_->contactBook(*client).entryFor(result.userId);
            entry && !entry->displayName().isEmpty()) {
            // The contact book's name wins over the one the sheet reported, which remains the
            // fallback.
            name = entry->displayName();
        }
    }
    if (!name.isEmpty()) {
        profile.displayName = name;
    }
    if (!result.avatarUrl.isEmpty()) {
        profile.avatarUrl = QUrl(result.avatarUrl);
    }
    // Removing an earlier row first keeps user ids unique; the contact then stands at the end of
    // the list.
    results_.removeIf([&](const Profile &p) { return p.userId == result.userId; });
    results_.append(profile);
    searching_ = false;
    error_ = nullptr;
    emit changed();
}

void AddMembersController::inviteSelected() {
    runDetached(inviteSelectedTask());
}

QCoro::Task<void> AddMembersController::inviteSelectedTask() {
    const std::shared_ptr<Room> current = room();
    if (busy_ || selection_.isEmpty() || !current || !canInvite(*current)) {
        co_return;
    }
    const QPointer<AddMembersController> self(this);
    // Set before the first suspension, so a second call returns at the guard above and toggle()
    // cannot change the ticks meanwhile.
    busy_ = true;
    emit changed();
    QStringList failedNames;
    try {
        QSet<QString> inRoom;
        // Membership is loaded anew instead of taken from memberIds(), so a user who joined after
        // being ticked is not invited again.
        const QList<RoomMember> loaded = co_await current->loadMembers(joinedAndInvited);
        for (const RoomMember &member : loaded) {
            inRoom.insert(member.userId());
        }
        if (!self) {
            co_return;
        }
        // A copy, because the loop removes entries from selection_ and suspends between them.
        const QList<Profile> chosen = selection_;
        for (const Profile &profile : chosen) {
            bool invited = true;
            if (!inRoom.contains(profile.userId)) {
                // Caught per user so that one failure does not stop the rest. With A, B and C
                // ticked and B failing, A and C leave the selection, B stays ticked and is named
                // in the message, and the page stays open.
                try {
                    co_await current->inviteUser(profile.userId);
                } catch (const std::exception &e) {
                    Logger::instance().error(QStringLiteral("Unable to add group member"), e);
                    invited = false;
                }
                // The controller may have been destroyed during the wait, so this comes before any
                // further use of its members.
                if (!self) {
                    co_return;
                }
            }
            if (invited) {
                selection_.removeIf([&](const Profile &p) { return p.userId == profile.userId; });
            } else {
                failedNames.append(profileRowName(profile));
            }
        }
        if (!mounted()) {
            co_return;
        }
        if (!failedNames.isEmpty()) {
            emit messageShown(
                qtTrId("addMembersFailed").arg(failedNames.join(QStringLiteral(", "))),
                messageDurationMs);
        }
    } catch (const std::exception &e) {
        Logger::instance().error(QStringLiteral("Unable to add group members"), e);
        if (self && self->mounted()) {
            emit self->messageShown(qtTrId("groupActionFailed"), messageDurationMs);
        }
    }
    if (!self || !self->mounted()) {
        co_return;
    }
    busy_ = false;
    emit changed();
    // Both checks are needed: when loading the members fails, no name has been collected, but the
    // selection is still full and the page must stay open.
    if (failedNames.isEmpty() && selection_.isEmpty()) {
        emit closeRequested();
    }
}

} // namespace zv
