/*
 * Keeps one account's linked systems as a child object of its client and refreshes them in a
 * detached coroutine. The user id and access token taken at construction tell whether the object
 * still belongs to the client's session: of() replaces it when they differ, and load() then does
 * nothing. The loading flag lets one load run at a time.
 */
#include "company/linked_systems_data.h"

#include "api/async.h"
#include "client/client.h"
#include "company/api/company_openid.h"

namespace zv {

namespace {

QCoro::Task<QList<LinkedAccount>> fetchFromCompanyServer(std::shared_ptr<Client> client) {
    const QString token = co_await freshCompanyOpenIdToken(*client);
    CompanyExtApi api(companyServiceUrl(), client->httpClient, client->sharedClock());
    co_return co_await fetchLinkedAccounts(api, token);
}

} // namespace

LinkedSystemsData::LinkedSystemsData(QString userId, QString accessToken, Client &client)
    : QObject(&client)
    , userId_(std::move(userId))
    , accessToken_(std::move(accessToken))
    , fetch_(fetchFromCompanyServer) {}

bool LinkedSystemsData::belongsTo(const Client &client) const {
    return client.userID().value_or(QString()) == userId_ &&
           client.bearerToken.value_or(QString()) == accessToken_;
}

// A child left from an earlier session reads as none; deleting it is left to of().
LinkedSystemsData *LinkedSystemsData::existing(const Client &client) {
    auto *data = client.findChild<LinkedSystemsData *>(QString(), Qt::FindDirectChildrenOnly);
    return data && data->belongsTo(client) ? data : nullptr;
}

LinkedSystemsData *LinkedSystemsData::of(Client &client) {
    if (LinkedSystemsData *data = existing(client)) {
        return data;
    }
    // A kept one of an earlier session goes; its running load ends unseen.
    delete client.findChild<LinkedSystemsData *>(QString(), Qt::FindDirectChildrenOnly);
    return new LinkedSystemsData(client.userID().value_or(QString()),
                                 client.bearerToken.value_or(QString()), client);
}

QStringList LinkedSystemsData::siteNames() const {
    QStringList names;
    for (const LinkedAccount &link : links_) {
        names.append(link.siteName);
    }
    return names;
}

void LinkedSystemsData::load(std::shared_ptr<Client> client) {
    if (loading_ || !client || !belongsTo(*client)) {
        return;
    }
    // Set before the coroutine starts, because a fetch that finishes without suspending clears the
    // flag again inside this call.
    loading_ = true;
    runDetached(run(QPointer(this), std::move(client)));
}

QCoro::Task<void> LinkedSystemsData::run(QPointer<LinkedSystemsData> self,
                                         std::shared_ptr<Client> client) {
    // Copied out before the wait, as the object and its members may be deleted while the fetch
    // runs.
    const Fetch fetch = self->fetch_;
    std::optional<QList<LinkedAccount>> links;
    try {
        links = co_await fetch(client);
    } catch (const std::exception &) {
        // A failed load leaves the links as they were.
    }
    if (!self) {
        co_return;
    }
    if (links) {
        self->links_ = std::move(*links);
    }
    // Reached after a failed fetch too, so listeners hear that loading ended and a later load()
    // can start.
    self->loading_ = false;
    emit self->changed();
}

} // namespace zv
