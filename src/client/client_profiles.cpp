// Profiles of users, cached in the store.

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_id.h"
#include "client/client.h"

#include <QPointer>

namespace zv {

namespace {

constexpr std::chrono::milliseconds profileRequestTimeout = std::chrono::seconds(30);

} // namespace

QCoro::Task<StoredProfile> Client::fetchProfile(QString userId,
                                                std::chrono::milliseconds maxCacheAge) {
    const std::optional<StoredProfile> stored = co_await database().getStoredProfile(userId);
    if (stored && !stored->outdated &&
        stored->updated.msecsTo(clock().now()) < qint64(maxCacheAge.count())) {
        co_return *stored;
    }
    auto &entry = pendingProfileRequests[userId];
    if (!entry) {
        entry = std::make_shared<OnceFuture<StoredProfile>>();
    }
    const std::shared_ptr<OnceFuture<StoredProfile>> pending = entry;
    const QPointer<Client> self(this);
    std::function<QCoro::Task<StoredProfile>()> request = [this, userId]() {
        return requestProfile(userId);
    };
    std::optional<StoredProfile> fetched;
    std::exception_ptr failure;
    try {
        fetched = co_await pending->run(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && self->pendingProfileRequests.value(userId) == pending && !pending->running()) {
        self->pendingProfileRequests.remove(userId);
    }
    if (fetched) {
        co_return *fetched;
    }
    Logger::instance().debug(QStringLiteral("Unable to fetch profile from server"), failure);
    if (stored) {
        co_return *stored;
    }
    std::rethrow_exception(failure);
}

QCoro::Task<StoredProfile> Client::requestProfile(QString userId) {
    const QPointer<Client> self(this);
    const AbortTrigger abort;
    const ProfileInformation answer =
        co_await withTimeout(getUserProfile(userId, abort), clock(), profileRequestTimeout,
                             QStringLiteral("The profile request timed out"), abort);
    StoredProfile profile;
    static_cast<ProfileInformation &>(profile) = answer;
    if (!self) {
        co_return profile;
    }
    profile.outdated = false;
    profile.updated = clock().now();
    co_await database().storeProfile(userId, profile);
    co_return profile;
}

} // namespace zv

namespace zv {

QCoro::Task<Profile> Client::getProfileOrEmpty(QString userId,
                                               std::chrono::milliseconds maxCacheAge) {
    std::optional<StoredProfile> fetched;
    try {
        fetched = co_await fetchProfile(userId, maxCacheAge);
    } catch (const std::exception &e) {
        Logger::instance().debug(QStringLiteral("Unable to fetch profile for ") + userId, e);
    }
    Profile profile;
    profile.userId = userId;
    if (fetched) {
        profile.avatarUrl = fetched->avatarUrl;
        profile.displayName = fetched->displayname;
    }
    co_return profile;
}

QCoro::Task<Profile> Client::fetchOwnProfile() {
    if (!userId_) {
        throw Exception(QStringLiteral("The account has no user id"));
    }
    co_return co_await getProfileOrEmpty(*userId_);
}

QCoro::Task<void> Client::setOwnProfileField(QString key, QJsonObject body) {
    if (!userId_) {
        throw Exception(QStringLiteral("The account has no user id"));
    }
    const QString userId = *userId_;
    co_await setProfileField(userId, std::move(key), std::move(body));
    co_await database().markUserProfileAsOutdated(userId);
    onUserProfileUpdate.add(userId);
}

QString Client::ownLocalpart() const {
    const std::optional<QString> localpart = userId_ ? matrixIdLocalpart(*userId_) : std::nullopt;
    if (!localpart) {
        throw Exception(QStringLiteral("The account has no valid user id"));
    }
    return *localpart;
}

QString Client::ownDisplayName(const std::optional<Profile> &profile) const {
    if (profile && profile->displayName && !profile->displayName->trimmed().isEmpty()) {
        return *profile->displayName;
    }
    return ownLocalpart();
}

} // namespace zv
