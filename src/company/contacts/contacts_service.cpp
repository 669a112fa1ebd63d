/*
 * Keeps contacts in step between colleagues in both directions. Incoming adds are picked up by
 * refresh, from requests in account data and from the company server's pending list; outgoing ones
 * wait in a queue that reportUnsentAdds sends, followed by a ping that makes the other side
 * refresh. Refreshes are merged while one runs, and report runs are chained one behind another.
 * The long-running steps take a QPointer to the service and check it after waiting, because the
 * service is a child of its client and can go away with it.
 */
#include "company/contacts/contacts_service.h"

#include "api/async.h"
#include "api/exception.h"
#include "api/logger.h"
#include "api/matrix_id.h"
#include "client/client.h"
#include "company/api/company_json.h"
#include "company/api/company_openid.h"
#include "company/contacts/account_data_writes.h"
#include "company/contacts/contact_book.h"
#include "company/service_messages/service_message_preferences.h"
#include "company/signin/company_auth_api.h"
#include "room/room_kinds.h"

#include <QJsonArray>
#include <QSet>

namespace zv {
namespace {

// One pointer shared by the services of all clients, null until setPreferences is called. The
// store is not owned here and must outlive its use.
ServiceMessagePreferences *&preferencesStore() {
    static ServiceMessagePreferences *store = nullptr;
    return store;
}

std::optional<QString> mxcText(const QJsonValue &value) {
    if (value.isString() && value.toString().startsWith(QLatin1String("mxc://"))) {
        return value.toString();
    }
    return std::nullopt;
}

std::optional<QString> textOf(const QJsonValue &value) {
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// One POST of the company contacts endpoint: "<base>/contacts/<path>".
QCoro::Task<HttpResponse> postContacts(Client &client, QString path, QJsonObject body) {
    const QUrl url = companyEndpointUrl(companyServiceUrl(), QStringLiteral("contacts/") + path);
    std::shared_ptr<HttpClient> http = client.httpClient;
    std::shared_ptr<Clock> clock = client.sharedClock();
    co_return co_await postCompanyJson(std::move(http), std::move(clock), url, std::move(body),
                                       companyRequestTimeout);
}

QCoro::Task<QList<PendingContactAdd>> fetchPending(Client &client, QString token) {
    QJsonObject body{{QStringLiteral("openid_token"), token}};
    const HttpResponse response =
        co_await postContacts(client, QStringLiteral("pending"), std::move(body));
    const std::optional<QJsonObject> answer = companyJsonObject(response);
    const QJsonValue pending = answer ? answer->value(QStringLiteral("pending")) : QJsonValue();
    if (response.statusCode != 200 || !pending.isArray()) {
        throw SignInServiceError(SignInServiceErrorKind::unavailable);
    }
    QList<PendingContactAdd> adds;
    for (const QJsonValue &item : pending.toArray()) {
        // An item without a string user_id is dropped, so pickUp does not acknowledge it either.
        if (std::optional<PendingContactAdd> add = PendingContactAdd::fromPendingItem(item)) {
            adds.append(*add);
        }
    }
    co_return adds;
}

// Sorts the outcome by what the queue does next: told and refused are final, failed is worth
// another try. Exceptions count as failed too, so the caller's loop has none to handle from here.
QCoro::Task<ContactAddReport> reportAdded(Client &client, QString token, QString userId) {
    try {
        QJsonObject body{{QStringLiteral("openid_token"), token},
                         {QStringLiteral("user_id"), userId}};
        const HttpResponse response =
            co_await postContacts(client, QStringLiteral("added"), std::move(body));
        if (response.statusCode == 200) {
            co_return ContactAddReport::told;
        }
        // The server answered but will not take this id, so sending it again is pointless.
        if (response.statusCode == 400 || response.statusCode == 404) {
            co_return ContactAddReport::refused;
        }
    } catch (...) {
    }
    co_return ContactAddReport::failed;
}

} // namespace

std::optional<PendingContactAdd> PendingContactAdd::fromPendingItem(const QJsonValue &item) {
    const QJsonObject object = item.toObject();
    const QJsonValue userId = object.value(QStringLiteral("user_id"));
    // toObject gives an empty object for any other JSON type, so testing the type after reading
    // user_id does no harm.
    if (!item.isObject() || !userId.isString()) {
        return std::nullopt;
    }
    return PendingContactAdd{userId.toString(), textOf(object.value(QStringLiteral("displayname"))),
                             mxcText(object.value(QStringLiteral("avatar_url"))), std::nullopt};
}

std::optional<PendingContactAdd> PendingContactAdd::fromRequest(const QString &userId,
                                                                const QJsonValue &request) {
    if (!request.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = request.toObject();
    // The time is in milliseconds: 1000 means one second after the epoch. A missing or non-integer
    // value leaves it empty and the request still counts.
    const std::optional<qint64> at = jsonInteger(object.value(QStringLiteral("at")));
    return PendingContactAdd{userId, textOf(object.value(QStringLiteral("display_name"))),
                             mxcText(object.value(QStringLiteral("avatar_url"))),
                             at ? std::optional(QDateTime::fromMSecsSinceEpoch(*at))
                                : std::nullopt};
}

ContactsService &ContactsService::of(Client &client) {
    // Finds the service through the QObject tree, direct children only, so each client has one. A
    // new one is parented to the client, which deletes it.
    if (auto *existing =
            client.findChild<ContactsService *>(QString(), Qt::FindDirectChildrenOnly)) {
        return *existing;
    }
    return *new ContactsService(client);
}

ContactsService::ContactsService(Client &client)
    : QObject(&client)
    , client_(client) {}

void ContactsService::setPreferences(ServiceMessagePreferences *preferences) {
    preferencesStore() = preferences;
}

// The user id in the key keeps the queues of accounts that share the store apart.
QString ContactsService::unsentAddsKey(const QString &ownUserId) {
    return QStringLiteral("contact_adds_unsent_") + ownUserId;
}

QStringList ContactsService::unsentAdds() const {
    const std::optional<QString> own = client_.userID();
    if (!own) {
        return {};
    }
    if (ServiceMessagePreferences *store = preferencesStore()) {
        return store->getStringList(unsentAddsKey(*own)).value_or(QStringList());
    }
    // Without a store the queue lasts only as long as this object.
    return memoryQueue_;
}

QCoro::Task<void> ContactsService::writeUnsentAdds(QStringList ids) {
    const std::optional<QString> own = client_.userID();
    if (!own) {
        // Reading gives an empty list when signed out, but writing throws, so an add that cannot
        // be kept is not lost silently.
        throw Exception(QStringLiteral("The account is not signed in"));
    }
    if (ServiceMessagePreferences *store = preferencesStore()) {
        co_await store->setStringList(unsentAddsKey(*own), std::move(ids));
        co_return;
    }
    memoryQueue_ = std::move(ids);
}

// Gates both sources of incoming adds: the sender must be a colleague and not be ignored.
bool ContactsService::isTakeable(const QString &userId, const QStringList &ignored) const {
    const std::optional<QString> own = client_.userID();
    return own && matrixIdIsColleague(userId, *own) && !ignored.contains(userId);
}

QCoro::Task<void> ContactsService::refresh() {
    if (running_) {
        // A call during a run starts no second one. It asks the loop for another round and waits
        // until the loop ends, so what arrived after the current round read its data is still
        // picked up.
        again_ = true;
        // The local copy keeps the operation alive while waiting, since the loop resets running_
        // at its end.
        const std::shared_ptr<SharedOperation> running = running_;
        co_await running->wait();
        co_return;
    }
    const std::shared_ptr<SharedOperation> started =
        SharedOperation::start(pickUpLoop(QPointer<ContactsService>(this)));
    // A loop that finished without suspending has already reset running_. Storing it now would
    // leave a finished operation there, and later calls would wait on it without starting a new
    // one.
    if (!started->done()) {
        running_ = started;
    }
    co_await started->wait();
}

QCoro::Task<void> ContactsService::pickUpLoop(QPointer<ContactsService> self) {
    try {
        do {
            // Cleared before the round, not after, so a call that comes in during pickUp is seen
            // by the loop condition.
            self->again_ = false;
            co_await pickUp(self);
            if (!self) {
                co_return;
            }
        } while (self->again_);
    } catch (...) {
        // A failure ends the loop, and the reset below also drops a repeat asked for meanwhile.
        // Callers of refresh see no exception from a round.
        Logger::instance().warning(QStringLiteral("Unable to pick up contact adds"),
                                   std::current_exception());
    }
    if (self) {
        self->running_.reset();
        self->again_ = false;
    }
}

QCoro::Task<void> ContactsService::pickUp(QPointer<ContactsService> self) {
    if (!self->client_.userID()) {
        co_return;
    }
    // Account-data requests come before the token is fetched, so they are taken even when the
    // company server cannot be reached.
    co_await self->takeContactRequests();
    if (!self) {
        co_return;
    }
    // The client owns the service, so while self is alive the client is too, and the checks on
    // self below cover both.
    QPointer<Client> client(&self->client_);
    const QString token = co_await freshCompanyOpenIdToken(*client);
    if (!self) {
        co_return;
    }
    const QList<PendingContactAdd> pending = co_await fetchPending(*client, token);
    if (!self || pending.isEmpty()) {
        co_return;
    }
    const QStringList ignored = client->ignoredUsers();
    QStringList ids;
    for (const PendingContactAdd &add : pending) {
        // The id is listed before the check, so adds that are not taken are acknowledged as well.
        // With a colleague A and an ignored B pending, only A is added but both ids are sent.
        ids.append(add.userId);
        if (!self->isTakeable(add.userId, ignored)) {
            continue;
        }
        co_await addContactIfAbsent(*client, add.userId);
        if (!self) {
            co_return;
        }
    }
    // Sent only after the loop is through: if an add throws, nothing of this batch is
    // acknowledged.
    QJsonObject body{{QStringLiteral("openid_token"), token},
                     {QStringLiteral("user_ids"), QJsonArray::fromStringList(ids)}};
    const HttpResponse response =
        co_await postContacts(*client, QStringLiteral("pending/ack"), std::move(body));
    if (response.statusCode != 200) {
        throw SignInServiceError(SignInServiceErrorKind::unavailable);
    }
}

QCoro::Task<void> ContactsService::reportAndRefresh() {
    QPointer<ContactsService> self(this);
    // Reporting logs its own failures, so a failed report does not keep the refresh from running.
    co_await reportUnsentAdds();
    if (self) {
        co_await self->refresh();
    }
}

QCoro::Task<void> ContactsService::refreshOnResume() {
    const QDateTime now = client_.clock().now();
    // A resume that follows the last accepted one by less than resumeRefreshInterval does nothing;
    // the first one always goes through.
    if (lastResumeRefresh_ &&
        lastResumeRefresh_->msecsTo(now) <
            std::chrono::duration_cast<std::chrono::milliseconds>(resumeRefreshInterval).count()) {
        co_return;
    }
    // Set before the work starts, so a second resume during a slow refresh is held back, and a
    // failed refresh counts as well.
    lastResumeRefresh_ = now;
    co_await reportAndRefresh();
}

QCoro::Task<void> ContactsService::rememberContactAdd(QString userId) {
    const std::optional<QString> own = client_.userID();
    if (!own || !matrixIdIsColleague(userId, *own)) {
        co_return;
    }
    QPointer<ContactsService> self(this);
    try {
        // The add is queued before it is sent, so it stays for a later run when the server cannot
        // be reached. An id already waiting is not added twice.
        QStringList queue = unsentAdds();
        if (!queue.contains(userId)) {
            queue.append(userId);
            co_await writeUnsentAdds(std::move(queue));
        }
    } catch (...) {
        Logger::instance().warning(QStringLiteral("Unable to remember a contact add"),
                                   std::current_exception());
    }
    // Runs even when the write failed, for whatever the queue holds.
    if (self) {
        co_await self->reportUnsentAdds();
    }
}

QCoro::Task<void> ContactsService::reportUnsentAdds() {
    // The new run receives the old end of the chain and then becomes the end itself. Two runs at
    // once would read the same queue and send the same ids twice.
    const std::shared_ptr<SharedOperation> step =
        SharedOperation::start(reportRun(QPointer<ContactsService>(this), reportChain_));
    reportChain_ = step;
    co_await step->wait();
}

QCoro::Task<void> ContactsService::reportRun(QPointer<ContactsService> self,
                                             std::shared_ptr<SharedOperation> previous) {
    // Null for the first run. The queue is read only after this wait, so it no longer holds what
    // the previous run removed.
    if (previous) {
        co_await previous->wait();
    }
    if (!self) {
        co_return;
    }
    try {
        co_await reportQueued(self);
    } catch (...) {
        // Nothing is thrown on, so the next run in the chain starts after a failed one too.
        Logger::instance().warning(QStringLiteral("Unable to report contact adds"),
                                   std::current_exception());
    }
}

QCoro::Task<void> ContactsService::reportQueued(QPointer<ContactsService> self) {
    const QStringList queue = self->unsentAdds();
    if (queue.isEmpty() || !self->client_.userID()) {
        co_return;
    }
    QPointer<Client> client(&self->client_);
    const QString token = co_await freshCompanyOpenIdToken(*client);
    QSet<QString> processed;
    QSet<QString> told;
    for (const QString &userId : queue) {
        if (!self) {
            co_return;
        }
        const ContactAddReport report = co_await reportAdded(*client, token, userId);
        // Stops at the first failure and keeps that id and those after it. With A, B, C queued, A
        // told and B failed, the queue becomes B, C and only A is pinged.
        if (report == ContactAddReport::failed) {
            break;
        }
        // Refused ids are processed but not told: they leave the queue without a ping.
        processed.insert(userId);
        if (report == ContactAddReport::told) {
            told.insert(userId);
        }
    }
    if (!self) {
        co_return;
    }
    // Ids remembered while the run was under way are in the queue now and stay.
    QStringList left;
    for (const QString &userId : self->unsentAdds()) {
        if (!processed.contains(userId)) {
            left.append(userId);
        }
    }
    // Written before the ping, so a ping that fails does not put ids back to be reported again.
    co_await self->writeUnsentAdds(std::move(left));
    if (!self || told.isEmpty()) {
        co_return;
    }
    try {
        co_await client->sendToDeviceOfUsers(told, contactsChangedEventType, QJsonObject());
    } catch (...) {
        Logger::instance().warning(QStringLiteral("Unable to ping added contacts"),
                                   std::current_exception());
    }
}

void ContactsService::onToDeviceEvent(const BasicEventWithSender &event) {
    const std::optional<QString> own = client_.userID();
    // The ping's content is not read. It only starts a refresh, and only when a colleague sent it.
    if (event.type != contactsChangedEventType || !own ||
        !matrixIdIsColleague(event.sender, *own)) {
        return;
    }
    // Detached because an event handler cannot wait. A ping during a running refresh just asks for
    // one more round.
    runDetached(refresh());
}

Subscription ContactsService::listen() {
    return client_.onToDeviceEvent.listen(
        this, [this](const BasicEventWithSender &event) { onToDeviceEvent(event); });
}

QCoro::Task<QJsonObject> ContactsService::readContactRequests() {
    co_return co_await AccountDataWrites::readFromServer(client_, contactRequestsAccountDataType);
}

QCoro::Task<void> ContactsService::removeContactRequest(QString userId) {
    AccountDataWrites::Change change =
        [userId](QJsonObject requests) -> std::optional<QJsonObject> {
        // Works on the object handed in at write time, so other requests are kept. Removing an
        // absent key changes nothing.
        requests.remove(userId);
        return requests;
    };
    AccountDataWrites &writes = AccountDataWrites::of(client_);
    const QString type = contactRequestsAccountDataType;
    co_await writes.update(type, std::move(change));
}

QCoro::Task<void> ContactsService::acceptContactRequest(QString userId) {
    QPointer<ContactsService> self(this);
    QPointer<Client> client(&client_);
    // The contact is added before the request is removed: if adding throws, the request stays and
    // can be accepted again.
    const bool added = co_await addContactIfAbsent(*client, userId);
    if (!self) {
        co_return;
    }
    co_await self->removeContactRequest(userId);
    // A user who was already a contact is not reported. The report runs detached, so accepting
    // does not wait for the company server.
    if (self && added) {
        runDetached(self->rememberContactAdd(userId));
    }
}

QCoro::Task<void> ContactsService::takeContactRequests() {
    QPointer<ContactsService> self(this);
    QPointer<Client> client(&client_);
    const QJsonObject requests = co_await readContactRequests();
    // Nothing to take means no write to account data either.
    if (!self || requests.isEmpty()) {
        co_return;
    }
    const QStringList ignored = client->ignoredUsers();
    // Holds the keys of all requests read, so those skipped as ignored or not from a colleague are
    // removed below along with the ones taken.
    const QStringList keys = requests.keys();
    for (const QString &userId : keys) {
        if (!self->isTakeable(userId, ignored)) {
            continue;
        }
        co_await addContactIfAbsent(*client, userId);
        if (!self) {
            co_return;
        }
    }
    // Only the requests read leave the store: one written meanwhile waits for the next
    // pick-up instead of being lost.
    AccountDataWrites::Change change = [keys](QJsonObject current) -> std::optional<QJsonObject> {
        for (const QString &key : keys) {
            current.remove(key);
        }
        return current;
    };
    AccountDataWrites &writes = AccountDataWrites::of(*client);
    const QString type = contactRequestsAccountDataType;
    // Comes after the adds, so a failed add leaves all requests in place for the next pick-up.
    co_await writes.update(type, std::move(change));
}

} // namespace zv
