#include "pages/contacts/contacts_page_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_id.h"
#include "app/exception_to_user_text.h"
#include "client/client.h"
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
    accountData_ = client_->onAccountData.listen(this, [this](const BasicEvent &event) {
        if (event.type == contactsAccountDataType) {
            book_ = ContactBook::ofClient(*client_);
            emit changed();
            runDetached(reload());
        } else if (event.type == contactRequestsAccountDataType) {
            emit changed();
        }
    });
    runDetached(reload());
}

QList<ContactRow> ContactsPageController::rows() const {
    const QString own = client_->userID().value_or(QString());
    const QString term = search_.trimmed().toLower();
    QList<ContactRow> rows;
    for (const QString &userId : book_.userIds()) {
        const std::optional<ContactEntry> entry = book_.entryFor(userId);
        if (!entry || userId == own || !isPersonUser(userId)) {
            continue;
        }
        const Profile profile = profiles_.value(userId);
        QString name = entry->displayName();
        if (name.isEmpty()) {
            name = profile.displayName.value_or(QString());
        }
        if (name.isEmpty()) {
            name = matrixIdLocalpart(userId).value_or(userId);
        }
        if (!term.isEmpty() && !name.toLower().contains(term) && !userId.toLower().contains(term)) {
            continue;
        }
        rows.append(ContactRow{userId, name,
                               profile.avatarUrl ? profile.avatarUrl->toString() : QString()});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const ContactRow &a, const ContactRow &b) {
        return a.name.localeAwareCompare(b.name) < 0;
    });
    return rows;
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

QCoro::Task<void> ContactsPageController::reload() {
    if (loadRunning_) {
        loadAgain_ = true;
        co_return;
    }
    QPointer<ContactsPageController> self(this);
    loadRunning_ = true;
    do {
        self->loadAgain_ = false;
        co_await self->load();
    } while (self && self->loadAgain_);
    if (self) {
        self->loadRunning_ = false;
    }
}

QCoro::Task<void> ContactsPageController::load() {
    QPointer<ContactsPageController> self(this);
    std::shared_ptr<Client> client = client_;
    const QStringList ids = book_.userIds();
    for (const QString &userId : ids) {
        if (!self) {
            co_return;
        }
        if (self->profiles_.contains(userId) || !self->book_.entryFor(userId)) {
            continue;
        }
        Profile profile;
        profile.userId = userId;
        try {
            profile = co_await client->getProfileOrEmpty(userId);
        } catch (...) {
            Logger::instance().warning(QStringLiteral("Unable to load contacts"),
                                       std::current_exception());
        }
        if (self) {
            self->profiles_.insert(userId, profile);
        }
    }
    if (!self) {
        co_return;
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
    for (QCoro::Task<CachedPresence> &fetch : fetches) {
        co_await std::move(fetch);
    }
    if (self) {
        self->loading_ = false;
        emit self->changed();
    }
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
    try {
        ContactsService &service = ContactsService::of(*client);
        if (accept) {
            co_await service.acceptContactRequest(userId);
        } else {
            co_await service.removeContactRequest(userId);
        }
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
    }
}

void ContactsPageController::openDirectChat(const QString &userId) {
    if (opening_) {
        return;
    }
    opening_ = true;
    QPointer<ContactsPageController> self(this);
    std::shared_ptr<Client> client = client_;
    auto open = [](QPointer<ContactsPageController> self, std::shared_ptr<Client> client,
                   QString userId) -> QCoro::Task<void> {
        try {
            const QString roomId = co_await client->startDirectChat(userId);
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
            self->opening_ = false;
        }
    };
    runDetached(open(self, client, userId));
}

void ContactsPageController::finishAdd(const QString &userId, bool added) {
    book_ = ContactBook::ofClient(*client_);
    emit changed();
    if (added) {
        emit messageShown(qtTrId("contactAdded"), messageDurationMs);
    }
    runDetached(reload());
    openDirectChat(userId);
}

AddContactController *ContactsPageController::createAddContact(const QString &initialUsername,
                                                               QObject *view) {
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
