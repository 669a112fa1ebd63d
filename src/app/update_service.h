#pragma once

#include "api/clock.h"
#include "api/http_client.h"
#include "api/once_future.h"
#include "app/startup_services.h"
#include "app/update_feed.h"

#include <QObject>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace zv {

class SettingsStore;

// Reads the company's update feed (at start, and at most every six hours on return to the
// foreground) and decides what the installed build must or may do. Without network it still
// enforces "min_build" from the last good feed, but offers no optional update from it.
class UpdateService : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds feedTimeout{20};

    struct Environment {
        QUrl feedUrl;
        std::optional<UpdatePlatform> platform = currentUpdatePlatform();
        SettingsStore *store = nullptr;
        // Company servers only (CompanyOnlyHttpClient).
        std::shared_ptr<HttpClient> http;
        std::shared_ptr<Clock> clock = Clock::system();
        PackageInfo package;
    };

    explicit UpdateService(Environment environment, QObject *parent = nullptr);
    ~UpdateService() override;

    const QUrl &feedUrl() const { return environment_.feedUrl; }
    std::optional<UpdatePlatform> platform() const { return environment_.platform; }
    const PackageInfo &package() const { return environment_.package; }

    // Callers while a check runs share it; a manual one decides again without the snooze.
    QCoro::Task<std::optional<UpdateCheckResult>> check(bool manual, bool force = false);
    UpdateCheckResult decide(const UpdateFeed &feed, const QString &installedVersion,
                             qint64 installedBuild, bool ignoreSnooze = false) const;
    // Puts the build off for 24 hours.
    QCoro::Task<void> snoozeUpdate(qint64 build);

    // A feed offering a newer build with a download for this platform: the banner follows it.
    const std::optional<UpdateFeed> &availableUpdate() const { return availableUpdate_; }
    void setAvailableUpdate(std::optional<UpdateFeed> feed);

signals:
    void availableUpdateChanged();
    // A fetched feed passed validation and is now the cached one.
    void cachedFeedChanged();

private:
    QCoro::Task<std::optional<UpdateCheckResult>> startCheck(bool manual, bool force);
    QCoro::Task<std::optional<UpdateCheckResult>> fetchDecision(bool manual, bool force);
    std::optional<UpdateCheckResult> cachedRequiredDecision(const QString &installedVersion,
                                                            qint64 installedBuild) const;

    Environment environment_;
    OnceFuture<std::optional<UpdateCheckResult>> inFlight_;
    std::optional<UpdateFeed> availableUpdate_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The newer build the cached feed offers this platform, for the About dialog: none without a
// cache, a platform or a numeric build number, when the cache fails validation, or when the
// cached build is not newer or has no download here. Other errors pass on.
std::optional<UpdateFeed> cachedAvailableUpdate(const PackageInfo &package, SettingsStore *store,
                                                std::optional<UpdatePlatform> platform,
                                                const QUrl &feedUrl);

} // namespace zv
