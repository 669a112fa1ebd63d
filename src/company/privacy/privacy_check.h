#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <memory>

namespace zv {

class Client;
class SharedOperation;

// Whether another user accepts messages and calls from this user. Both allowed whenever the
// company server could not be asked.
struct PrivacyCheckResult {
    bool messages = true;
    bool calls = true;

    bool operator==(const PrivacyCheckResult &) const = default;
};

// The company server's privacy check of one account, with its answers kept for two minutes.
// One per client and own user id, a child of the client.
class PrivacyCheckCache : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds resultLifetime{120};

    static PrivacyCheckCache &of(Client &client);

    // A kept answer while it is fresh, else the check under way for the user, else a new
    // one. Never fails.
    QCoro::Task<PrivacyCheckResult> getFresh(QString userId);

private:
    struct Kept {
        PrivacyCheckResult result;
        QDateTime expiry;
    };
    struct Running {
        std::shared_ptr<SharedOperation> operation;
        std::shared_ptr<PrivacyCheckResult> result;
    };

    PrivacyCheckCache(Client &client, QString ownUserId);

    static QCoro::Task<void> check(QPointer<PrivacyCheckCache> self, QString userId,
                                   std::shared_ptr<PrivacyCheckResult> result);

    Client &client_;
    QString ownUserId_;
    QString baseUrl_;
    QHash<QString, Kept> results_;
    QHash<QString, Running> running_;
};

// "<base>/privacy/check": the asked user's answer, or none when there is no usable answer.
QCoro::Task<std::optional<PrivacyCheckResult>> checkPrivacy(Client &client, QString baseUrl,
                                                            QString userId);

} // namespace zv
