#include "company/contacts/account_data_writes.h"

#include "api/async.h"
#include "api/exception.h"
#include "api/matrix_exception.h"
#include "client/client.h"

#include <QPointer>

namespace zv {

AccountDataWrites &AccountDataWrites::of(Client &client) {
    if (auto *existing =
            client.findChild<AccountDataWrites *>(QString(), Qt::FindDirectChildrenOnly)) {
        return *existing;
    }
    return *new AccountDataWrites(client);
}

AccountDataWrites::AccountDataWrites(Client &client)
    : QObject(&client)
    , client_(client) {}

QCoro::Task<QJsonObject> AccountDataWrites::readFromServer(Client &client, QString type) {
    const std::optional<QString> userId = client.userID();
    if (!userId) {
        throw Exception(QStringLiteral("The account is not signed in"));
    }
    try {
        co_return co_await client.getAccountData(*userId, type);
    } catch (const MatrixException &e) {
        if (e.error() != MatrixError::M_NOT_FOUND) {
            throw;
        }
    }
    co_return QJsonObject();
}

QCoro::Task<QJsonObject> AccountDataWrites::update(QString type, Change change) {
    auto result = std::make_shared<QJsonObject>();
    const std::shared_ptr<SharedOperation> step = SharedOperation::start(
        run(QPointer<AccountDataWrites>(this), last_, std::move(type), std::move(change), result));
    last_ = step;
    co_await step->wait();
    co_return *result;
}

QCoro::Task<void> AccountDataWrites::run(QPointer<AccountDataWrites> self,
                                         std::shared_ptr<SharedOperation> previous, QString type,
                                         Change change, std::shared_ptr<QJsonObject> result) {
    if (previous) {
        try {
            co_await previous->wait();
        } catch (...) {
            // Reported to the caller of that update.
        }
    }
    if (!self) {
        throw Exception(QStringLiteral("The account went before its data was written"));
    }
    QPointer<Client> client(&self->client_);
    QJsonObject current = co_await readFromServer(*client, type);
    if (!client || !client->userID()) {
        throw Exception(QStringLiteral("The account went before its data was written"));
    }
    const std::optional<QJsonObject> changed = change(current);
    if (!changed) {
        *result = current;
        co_return;
    }
    const QString userId = *client->userID();
    co_await client->setAccountData(userId, type, *changed);
    if (client) {
        client->applyAccountData(BasicEvent(type, *changed));
    }
    *result = *changed;
}

} // namespace zv
