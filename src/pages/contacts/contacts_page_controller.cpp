#include "pages/contacts/contacts_page_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_exception.h"
#include "api/matrix_id.h"
#include "app/exception_to_user_text.h"
#include "client/archived_chats_watcher.h"
#include "client/client.h"
#include "company/contacts/contact_profiles.h"
#include "company/contacts/contacts_service.h"
#include "pages/contacts/add_contact_controller.h"
#include "pages/contacts/edit_contact_controller.h"
#include "pages/contacts/my_qr_code_controller.h"
#include "room/room_kinds.h"

#include <QPointer>
#include <QQmlEngine>

#include <algorithm>
#include <vector>

namespace zv {
namespace {

template <typename Page>
Page *ownedByItsView(Page *page) {
    QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
    return page;
}

} // namespace

QList<ContactRequestRow> contactRequestRows(const QJsonObject &requests, const QString &ownUserId,
                                            const ContactBook &book, const QStringList &ignored) {
    struct Dated {
        ContactRequestRow row;
        qint64 at = 0;
    };
    QList<Dated> dated;
    for (auto it = requests.constBegin(); it != requests.constEnd(); ++it) {
        const std::optional<PendingContactAdd> request =
            PendingContactAdd::fromRequest(it.key(), it.value());
        if (!request || !matrixIdIsColleague(it.key(), ownUserId) || book.contains(it.key()) ||
            ignored.contains(it.key())) {
            continue;
        }
        const QString name = request->displayName.value_or(QString()).isEmpty()
                                 ? matrixIdLocalpart(it.key()).value_or(it.key())
                                 : *request->displayName;
        dated.append(
            Dated{ContactRequestRow{it.key(), name, request->avatarUrl.value_or(QString()), false},
                  request->at ? request->at->toMSecsSinceEpoch() : 0});
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [](const Dated &a, const Dated &b) { return a.at > b.at; });
    QList<ContactRequestRow> rows;
    for (const Dated &entry : std::as_const(dated)) {
        rows.append(entry.row);
    }
    return rows;
}

ContactsPageController::ContactsPageController(std::shared_ptr<Client> client, QObject *parent)
    : QObject(parent)
    , client_(std::move(client))
    , book_(ContactBook::ofClient(*client_)) {
    developerRoles_.setHost(client_.get());
    presences_ = client_->onPresenceChanged.listen(this, [this](const CachedPresence &presence) {
        if (book_.contains(presence.userid)) {
            emit changed();
        }
    });
    accountData_ = client_->onAccountData.listen(this, [this](const BasicEvent &event) {
        if (event.type == contactsAccountDataType) {
            book_ = ContactBook::ofClient(*client_);
            emit changed();
            runDetached(reload());
        } else if (event.type == contactRequestsAccountDataType) {
            emit changed();
        }
    });
    // Any news from the server may be what a failed load missed; a burst of them runs one
    // load after the running one.
    syncUpdates_ = client_->onSyncWithUpdates.listen(
        this, [this](const SyncUpdate &) { runDetached(reload()); });
    runDetached(reload());
}

namespace {

bool isOnline(const std::optional<CachedPresence> &presence) {
    return presence && (presence->currentlyActive.value_or(false) ||
                        presence->presence == PresenceType::online);
}

} // namespace

QString contactPresenceText(const std::optional<CachedPresence> &presence, const QDateTime &now) {
    if (isOnline(presence)) {
        return qtTrId("chatListOnline");
    }
    if (!presence || !presence->lastActiveTimestamp) {
        return qtTrId("contactSeenRecently");
    }
    const qint64 seconds = presence->lastActiveTimestamp->secsTo(now);
    if (seconds < 60) {
        return qtTrId("contactSeenRecently");
    }
    if (const qint64 days = seconds / 86400; days >= 1) {
        return qtTrId("contactSeenDaysAgo").arg(days);
    }
    if (const qint64 hours = seconds / 3600; hours >= 1) {
        return qtTrId("contactSeenHoursAgo").arg(hours);
    }
    return qtTrId("contactSeenMinutesAgo").arg(seconds / 60);
}

QList<ContactRow> ContactsPageController::rows() const {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The cached profiles of the book's people, named, filtered and ordered as every people
    // list is; a contact without a cached profile joins by its book entry.
    QList<Profile> cached;
    for (const QString &userId : book_.userIds()) {
        const auto profile = profiles_.constFind(userId);
        if (profile != profiles_.constEnd()) {
            cached.append(*profile);
        }
    }
    const QMap<QString, CachedPresence> &presences = client_->presences();
    const QList<Profile> people = filterAndSortPeople(cached, client_->userID().value_or(QString()),
                                                      search_, book_, {}, presences);
    QList<ContactRow> rows;
    rows.reserve(people.size());
    for (const Profile &profile : people) {
        QString name = profile.displayName.value_or(QString());
        if (name.isEmpty()) {
            name = matrixIdLocalpart(profile.userId).value_or(profile.userId);
        }
        const auto presence = presences.constFind(profile.userId);
        const std::optional<CachedPresence> seen =
            presence == presences.cend() ? std::nullopt : std::optional(*presence);
        rows.append(ContactRow{profile.userId, name,
                               profile.avatarUrl ? profile.avatarUrl->toString() : QString(),
                               contactPresenceText(seen, now), isOnline(seen)});
    }
    return rows;
}

QString ContactsPageController::findUsername() const {
    if (!rows().isEmpty()) {
        return {};
    }
    const std::optional<QString> name = parseUserSearchInput(search_);
    const QString own =
        matrixIdLocalpart(client_->userID().value_or(QString())).value_or(QString()).toLower();
    return name && *name != own ? *name : QString();
}

QString ContactsPageController::emptyText() const {
    if (loading_ || !rows().isEmpty() || !findUsername().isEmpty()) {
        return {};
    }
    return bookEmpty() ? qtTrId("contactsNoneYet") : qtTrId("contactsNothingFound");
}

bool ContactsPageController::bookEmpty() const {
    return book_.userIds().isEmpty();
}

QList<ContactRequestRow> ContactsPageController::requests() const {
    if (!search_.isEmpty() || !client_->userID()) {
        return {};
    }
    const auto found = client_->accountData().constFind(contactRequestsAccountDataType);
    if (found == client_->accountData().constEnd()) {
        return {};
    }
    QList<ContactRequestRow> rows =
        contactRequestRows(found->content, *client_->userID(), book_, client_->ignoredUsers());
    for (ContactRequestRow &row : rows) {
        row.busy = busyRequests_.contains(row.userId);
    }
    return rows;
}

void ContactsPageController::setSearch(const QString &text) {
    if (text != search_) {
        search_ = text;
        emit changed();
    }
}

void ContactsPageController::refresh() {
    if (!refreshing_) {
        refreshing_ = true;
        emit changed();
    }
    runDetached(reload());
}

QCoro::Task<void> ContactsPageController::reload() {
    if (loadRunning_) {
        loadAgain_ = true;
        co_return;
    }
    QPointer<ContactsPageController> self(this);
    loadRunning_ = true;
    do {
        self->loadAgain_ = false;
        bool shown = false;
        QString error;
        try {
            shown = co_await self->load();
        } catch (...) {
            Logger::instance().warning(QStringLiteral("Unable to load contacts"),
                                       std::current_exception());
            error = exceptionToUserText(std::current_exception());
        }
        if (self) {
            // A load that found nothing new leaves the list as it stands.
            shown = shown || self->loading_ || self->error_ != error;
            self->error_ = error;
            self->loading_ = false;
            if (shown) {
                emit self->changed();
            }
        }
    } while (self && self->loadAgain_);
    if (self) {
        self->loadRunning_ = false;
        if (self->refreshing_) {
            self->refreshing_ = false;
            emit self->changed();
        }
    }
}

QCoro::Task<bool> ContactsPageController::load() {
    QPointer<ContactsPageController> self(this);
    std::shared_ptr<Client> client = client_;
    const QStringList ids = book_.userIds();
    bool shown = false;
    for (const QString &userId : ids) {
        if (!self) {
            co_return false;
        }
        if ((self->profiles_.contains(userId) && !self->profilesToFetchAgain_.contains(userId)) ||
            !self->book_.entryFor(userId)) {
            continue;
        }
        Profile profile;
        profile.userId = userId;
        bool fetched = false;
        // A server that answered for the profile (none there, say) is not asked again; one
        // that could not answer is, by the next load.
        bool askAgain = false;
        try {
            const StoredProfile stored = co_await client->fetchProfile(userId);
            profile.displayName = stored.displayname;
            profile.avatarUrl = stored.avatarUrl;
            fetched = true;
        } catch (const MatrixException &e) {
            askAgain = e.statusCode().value_or(0) >= 500;
            Logger::instance().warning(QStringLiteral("Unable to load contacts"), e);
        } catch (...) {
            askAgain = true;
            Logger::instance().warning(QStringLiteral("Unable to load contacts"),
                                       std::current_exception());
        }
        if (!self) {
            co_return false;
        }
        if (askAgain) {
            self->profilesToFetchAgain_.insert(userId);
        } else {
            self->profilesToFetchAgain_.remove(userId);
        }
        // A failed fetch keeps what the page showed of the contact, else only the user id.
        if (fetched || !self->profiles_.contains(userId)) {
            shown = shown || self->profiles_.value(userId) != profile;
            self->profiles_.insert(userId, profile);
        }
    }
    if (!self) {
        co_return false;
    }
    // The presences of the colleagues among them, asked at the same time; the avatars show
    // them from the account's presences.
    const QString own = client->userID().value_or(QString());
    std::vector<QCoro::Task<CachedPresence>> fetches;
    for (const QString &userId : ids) {
        if (matrixIdIsColleague(userId, own) && !client->presences().contains(userId)) {
            fetches.push_back(client->fetchCurrentPresence(userId));
        }
    }
    shown = shown || !fetches.empty();
    for (QCoro::Task<CachedPresence> &fetch : fetches) {
        co_await std::move(fetch);
    }
    co_return shown;
}

void ContactsPageController::deleteContact(const QString &userId) {
    runDetached(deleteTask(userId));
}

QCoro::Task<void> ContactsPageController::deleteTask(QString userId) {
    QPointer<ContactsPageController> self(this);
    std::shared_ptr<Client> client = client_;
    try {
        co_await zv::deleteContact(*client, userId);
        if (self) {
            self->book_ = ContactBook::ofClient(*client);
            self->profiles_.remove(userId);
            emit self->changed();
            runDetached(self->reload());
        }
    } catch (...) {
        if (self) {
            emit self->messageShown(exceptionToUserText(std::current_exception()),
                                    messageDurationMs);
        }
    }
}

void ContactsPageController::acceptRequest(const QString &userId) {
    runDetached(requestActionTask(userId, true));
}

void ContactsPageController::ignoreRequest(const QString &userId) {
    runDetached(requestActionTask(userId, false));
}

QCoro::Task<void> ContactsPageController::requestActionTask(QString userId, bool accept) {
    if (busyRequests_.contains(userId)) {
        co_return;
    }
    QPointer<ContactsPageController> self(this);
    std::shared_ptr<Client> client = client_;
    busyRequests_.insert(userId);
    emit changed();
    bool done = false;
    try {
        ContactsService &service = ContactsService::of(*client);
        if (accept) {
            co_await service.acceptContactRequest(userId);
        } else {
            co_await service.removeContactRequest(userId);
        }
        done = true;
    } catch (...) {
        if (self) {
            emit self->messageShown(exceptionToUserText(std::current_exception()),
                                    messageDurationMs);
        }
    }
    if (self) {
        self->busyRequests_.remove(userId);
        self->book_ = ContactBook::ofClient(*client);
        emit self->changed();
        // The requests are read again only after the action went through.
        if (done) {
            runDetached(self->reload());
        }
    }
}

void ContactsPageController::openDirectChat(const QString &userId) {
    if (!openingUserId_.isEmpty()) {
        return;
    }
    openingUserId_ = userId;
    emit changed();
    QPointer<ContactsPageController> self(this);
    std::shared_ptr<Client> client = client_;
    auto open = [](QPointer<ContactsPageController> self, std::shared_ptr<Client> client,
                   QString userId) -> QCoro::Task<void> {
        try {
            // A partner who left the chat is invited again.
            ArchivedChatsWatcher &watcher = ArchivedChatsWatcher::forClient(*client);
            const QString roomId = co_await watcher.startDirectChat(userId);
            if (self) {
                emit self->roomOpened(roomId);
            }
        } catch (...) {
            if (self) {
                emit self->messageShown(exceptionToUserText(std::current_exception()),
                                        messageDurationMs);
            }
        }
        if (self) {
            self->openingUserId_.clear();
            emit self->changed();
        }
    };
    runDetached(open(self, client, userId));
}

void ContactsPageController::finishAdd(const AddContactResult &result) {
    book_ = ContactBook::ofClient(*client_);
    Profile profile;
    profile.userId = result.userId;
    if (!result.displayName.isEmpty()) {
        profile.displayName = result.displayName;
    }
    if (!result.avatarUrl.isEmpty()) {
        profile.avatarUrl = QUrl(result.avatarUrl);
    }
    profiles_.insert(result.userId, profile);
    // The username came from the search: that search is done.
    if (!addUsername_.isEmpty()) {
        addUsername_.clear();
        search_.clear();
    }
    emit changed();
    if (result.added) {
        emit messageShown(qtTrId("contactAdded"), messageDurationMs);
    }
    runDetached(reload());
    openDirectChat(result.userId);
}

AddContactController *ContactsPageController::createAddContact(const QString &initialUsername,
                                                               QObject *view) {
    addUsername_ = initialUsername;
    return ownedByItsView(new AddContactController(client_, initialUsername, view));
}

EditContactController *ContactsPageController::createEditContact(const QString &userId,
                                                                 QObject *view) {
    return ownedByItsView(new EditContactController(client_, userId, book_.entryFor(userId), view));
}

MyQrCodeController *ContactsPageController::createMyQrCode(QObject *view) {
    return ownedByItsView(new MyQrCodeController(client_, {}, view));
}

void ContactsPageController::scanQrCode() {
    emit messageShown(qtTrId("scanWithPhone"), messageDurationMs);
}

} // namespace zv
