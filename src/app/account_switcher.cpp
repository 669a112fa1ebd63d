#include "app/account_switcher.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_id.h"
#include "app/app_router.h"
#include "app/clients_controller.h"
#include "app/home_tab.h"
#include "client/client.h"

#include <QPointer>

namespace zv {

namespace {

QString localpartOf(const Client &client) {
    const QString userId = client.userID().value_or(client.clientName());
    return matrixIdLocalpart(userId).value_or(userId);
}

} // namespace

AccountSwitcher::AccountSwitcher(ClientsController &accounts, QObject *parent)
    : QAbstractListModel(parent)
    , accounts_(accounts) {
    connect(&accounts_, &ClientsController::clientsChanged, this, &AccountSwitcher::rebuild);
    connect(&accounts_, &ClientsController::activeClientChanged, this, &AccountSwitcher::rebuild);
    connect(&accounts_, &ClientsController::unreadCountChanged, this, &AccountSwitcher::rebuild);
    rebuild();
}

AccountSwitcher::~AccountSwitcher() {
    *alive_ = false;
}

AccountSwitcher::Row AccountSwitcher::currentRow() const {
    for (const Row &row : rows_) {
        if (row.current) {
            return row;
        }
    }
    return {};
}

bool AccountSwitcher::canAddAccount() const {
    return accounts_.signedInClients().size() < ClientsController::maxSignedInClients;
}

void AccountSwitcher::select(const QString &clientName) {
    if (!accounts_.activeClient()) {
        return;
    }
    accounts_.setActiveClientByName(clientName);
    if (AppRouter *router = accounts_.router()) {
        router->go(QStringLiteral("/rooms"));
    }
}

bool AccountSwitcher::addAccount() {
    AppRouter *router = accounts_.router();
    if (!router || !canAddAccount()) {
        return false;
    }
    router->push(QStringLiteral("/rooms/settings/addaccount"));
    return true;
}

void AccountSwitcher::rebuild() {
    const std::shared_ptr<Client> active = accounts_.activeClient();
    QList<Row> rows;
    QHash<QString, int> nameCounts;
    QSet<QString> listed;
    for (const std::shared_ptr<Client> &client : accounts_.signedInClients()) {
        Row row;
        row.clientName = client->clientName();
        listed.insert(row.clientName);
        watchOwnProfile(client);
        const auto profile = profiles_.constFind(row.clientName);
        const QString localpart = localpartOf(*client);
        // A profile is only loaded for an account with a valid user id.
        row.displayName =
            profile != profiles_.constEnd() ? client->ownDisplayName(*profile) : localpart;
        row.localpart = localpart;
        if (profile != profiles_.constEnd() && profile->avatarUrl) {
            row.avatarUrl = profile->avatarUrl->toString();
        }
        row.unreadCount = accounts_.unreadChatCount(*client);
        row.unreadText = formatUnreadCount(row.unreadCount);
        row.current = client == active;
        ++nameCounts[row.displayName];
        rows.append(row);
        if (!profileLoads_.contains(row.clientName) && client->userID() &&
            matrixIdLocalpart(*client->userID())) {
            profileLoads_.insert(row.clientName);
            runDetached(loadProfile(client));
        }
    }
    std::erase_if(profileWatches_,
                  [&listed](const auto &watch) { return !listed.contains(watch.first); });
    for (Row &row : rows) {
        if (nameCounts.value(row.displayName) < 2) {
            row.localpart.clear();
        }
    }
    if (rows == rows_) {
        return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    emit changed();
}

void AccountSwitcher::watchOwnProfile(const std::shared_ptr<Client> &client) {
    ProfileWatch &watch = profileWatches_[client->clientName()];
    if (watch.client == client.get()) {
        return;
    }
    watch.client = client.get();
    const std::weak_ptr<Client> weak = client;
    watch.subscription = client->onUserProfileUpdate.listen(this, [this, weak](const QString &id) {
        const std::shared_ptr<Client> changed = weak.lock();
        if (changed && changed->userID() == id) {
            runDetached(loadProfile(changed));
        }
    });
}

QCoro::Task<void> AccountSwitcher::loadProfile(std::shared_ptr<Client> client) {
    QPointer<AccountSwitcher> self(this);
    const QString name = client->clientName();
    ++profileLoadsRunning_;
    try {
        const Profile profile = co_await client->fetchOwnProfile();
        if (!self) {
            co_return;
        }
        --profileLoadsRunning_;
        profiles_.insert(name, profile);
        rebuild();
    } catch (const std::exception &e) {
        // The menu keeps the localpart as the name.
        Logger::instance().warning(QStringLiteral("Unable to load the account's own profile"), e);
        if (self) {
            --profileLoadsRunning_;
        }
    }
}

int AccountSwitcher::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant AccountSwitcher::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) {
        return {};
    }
    const Row &row = rows_.at(index.row());
    switch (role) {
    case clientNameRole:
        return row.clientName;
    case displayNameRole:
        return row.displayName;
    case localpartRole:
        return row.localpart;
    case avatarUrlRole:
        return row.avatarUrl;
    case unreadCountRole:
        return row.unreadCount;
    case unreadTextRole:
        return row.unreadText;
    case currentRole:
        return row.current;
    default:
        return {};
    }
}

QHash<int, QByteArray> AccountSwitcher::roleNames() const {
    return {
        {clientNameRole, "clientName"},   {displayNameRole, "displayName"},
        {localpartRole, "localpart"},     {avatarUrlRole, "avatarUrl"},
        {unreadCountRole, "unreadCount"}, {unreadTextRole, "unreadText"},
        {currentRole, "current"},
    };
}

} // namespace zv
