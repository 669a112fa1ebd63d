#include "pages/settings/linked_systems_model.h"

#include "api/matrix_api.h"

#include <QPointer>

namespace zv {

LinkedSystemsModel::LinkedSystemsModel(MatrixApi &account, QString userId, QString baseUrl,
                                       std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent)
    , account_(account)
    , userId_(std::move(userId))
    , baseUrl_(std::move(baseUrl))
    , clock_(std::move(clock)) {}

QCoro::Task<void> LinkedSystemsModel::load() {
    QPointer<LinkedSystemsModel> self(this);
    try {
        const OpenIdCredentials credentials =
            co_await account_.requestOpenIdToken(userId_, QJsonObject());
        CompanyExtApi api(baseUrl_, account_.httpClient, clock_);
        const QList<LinkedAccount> accounts =
            co_await fetchLinkedAccounts(api, credentials.accessToken);
        if (self) {
            accounts_ = accounts;
        }
    } catch (...) {
        // The page shows the list it has; a failed lookup has nothing to add.
    }
    if (self) {
        emit changed();
    }
}

} // namespace zv
