#pragma once

#include "api/clock.h"
#include "api/exception.h"
#include "api/http_client.h"
#include "company/http/company_host_rule.h"
#include "company/telegram/telegram_bridge_records.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace zv {

class Client;

enum class TelegramBridgeErrorKind { unauthorized, unavailable, other };

// A bridge call that failed; the pages word it by its kind.
class TelegramBridgeApiError : public Exception {
public:
    explicit TelegramBridgeApiError(TelegramBridgeErrorKind kind,
                                    std::optional<QString> error = std::nullopt);

    TelegramBridgeErrorKind kind() const { return kind_; }
    // The bridge's own "error" text, when it gave one.
    const std::optional<QString> &error() const { return error_; }

private:
    TelegramBridgeErrorKind kind_;
    std::optional<QString> error_;
};

// A bridge call ended because its client was closed; nobody shows it.
class TelegramBridgeCancelled : public Exception {
public:
    TelegramBridgeCancelled();
};

// The client of the Telegram bridge's provisioning API: JSON over HTTPS on behalf of one
// Matrix account, whose access token and user id go with every request. Requests go
// through CompanyOnlyHttpClient: only company hosts, redirects followed by it, and the
// token dropped when a redirect leaves the bridge's origin.
class TelegramBridgeApi {
public:
    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(20);
    static constexpr std::chrono::milliseconds longWaitTimeout = std::chrono::seconds(180);

    TelegramBridgeApi(QString fallbackToken, const QString &baseUrl, QString userId,
                      std::shared_ptr<HttpClient> transport, std::shared_ptr<Clock> clock,
                      CompanyHostRule rule = CompanyHostRule::builtIn());
    // Ends every request still under way, as dispose() does.
    ~TelegramBridgeApi();
    TelegramBridgeApi(const TelegramBridgeApi &) = delete;
    TelegramBridgeApi &operator=(const TelegramBridgeApi &) = delete;

    // A client for the account with its current token, over the account's transport.
    static std::unique_ptr<TelegramBridgeApi> forClient(Client &client, const QString &baseUrl);

    // From then on every attempt uses the account's current token, and a 401 may renew it.
    void linkClient(Client *client);
    Client *linkedClient() const;
    const QString &userId() const;

    QCoro::Task<QJsonObject>
    request(QByteArray method, QStringList pathSegments,
            std::optional<QJsonObject> values = std::nullopt,
            std::optional<QString> loginId = std::nullopt,
            std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    QCoro::Task<TelegramBridgeWhoami> whoami();
    QCoro::Task<TelegramBridgeLoginStep> startLogin(QString flowId);
    QCoro::Task<TelegramBridgeLoginStep> submitLoginStep(TelegramBridgeLoginStep step,
                                                         QJsonObject values);
    QCoro::Task<void> logout(QString loginId);
    QCoro::Task<QList<TelegramContact>> contacts(QString loginId);
    QCoro::Task<TelegramContact> resolveIdentifier(QString loginId, QString identifier);
    QCoro::Task<QList<TelegramContact>> searchUsers(QString loginId, QString query);
    QCoro::Task<QString> createDm(QString loginId, QString identifier);
    QCoro::Task<TelegramGroupCreated> createGroup(QString loginId, QString name,
                                                  QStringList participants);

    // Aborts every request under way: each ends with TelegramBridgeCancelled.
    void closeOpenRequests();
    // closeOpenRequests; no call is made afterwards.
    void dispose();
    int openRequestCount() const;

private:
    // What a request keeps while it runs; the object may go first.
    struct Shared;

    static QCoro::Task<QJsonObject> send(std::shared_ptr<Shared> shared, QByteArray method,
                                         QStringList pathSegments,
                                         std::optional<QJsonObject> values,
                                         std::optional<QString> loginId,
                                         std::chrono::milliseconds timeout);

    std::shared_ptr<Shared> shared_;
};

} // namespace zv
