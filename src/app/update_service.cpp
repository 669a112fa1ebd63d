/*
 * Fetches the update feed over HTTP, keeps the last copy that parsed in the settings store and
 * turns it into a decision for the installed build. A call to check() joins the run held by
 * inFlight_ or starts one that leads to fetchDecision(). That ends in decide() for a fresh feed,
 * or in cachedRequiredDecision() when no fetch is due or the fetch fails. The cached feed, the
 * time of the last check and the snooze all live in the store, so decisions depend on what was
 * last written there.
 */
#include "app/update_service.h"

#include "api/async.h"
#include "api/format_exception.h"
#include "api/logger.h"
#include "services/settings_store.h"

#include <QStringDecoder>

namespace zv {

// Coroutines waiting on the network or disk hold their own copy of this pointer, so the flag can
// still be read after the service is gone.
UpdateService::~UpdateService() {
    *alive_ = false;
}

UpdateService::UpdateService(Environment environment, QObject *parent)
    : QObject(parent)
    , environment_(std::move(environment)) {
    // A caller can pass a null clock explicitly despite the default; the other methods dereference
    // it without a check.
    if (!environment_.clock) {
        environment_.clock = Clock::system();
    }
}

QCoro::Task<std::optional<UpdateCheckResult>> UpdateService::check(bool manual, bool force) {
    if (inFlight_.running()) {
        // No fetch function is supplied on this path: the run already in progress provides the
        // result.
        const std::function<QCoro::Task<std::optional<UpdateCheckResult>>()> join;
        const std::shared_ptr<bool> alive = alive_;
        const std::optional<UpdateCheckResult> shared = co_await inFlight_.run(join);
        if (!*alive) {
            co_return std::nullopt;
        }
        // The shared run gave no result, for instance because an automatic check was not due or
        // its fetch failed. An automatic caller accepts that, while a manual one starts its own
        // check, where the six-hour limit does not apply.
        if (!shared) {
            if (!manual) {
                co_return std::nullopt;
            }
            co_return co_await startCheck(true, force);
        }
        // The shared decision followed the snooze rule of whoever started the run, so only its
        // feed and installed version are reused. An automatic caller that joined a manual check
        // gets the snooze applied again here.
        co_return decide(shared->feed, shared->installedVersion, shared->installedBuild, manual);
    }
    co_return co_await startCheck(manual, force);
}

QCoro::Task<std::optional<UpdateCheckResult>> UpdateService::startCheck(bool manual, bool force) {
    const std::function<QCoro::Task<std::optional<UpdateCheckResult>>()> fetch =
        [this, manual, force] { return fetchDecision(manual, force); };
    co_return co_await inFlight_.run(fetch);
}

UpdateCheckResult UpdateService::decide(const UpdateFeed &feed, const QString &installedVersion,
                                        qint64 installedBuild, bool ignoreSnooze) const {
    // Without a store the snooze keeps its default values. It is read anew on each call, so a
    // snooze set while a fetch was running still counts.
    UpdateSnooze snooze;
    if (environment_.store) {
        snooze.build = environment_.store->getInt(update_keys::snoozedBuild);
        snooze.untilMs = environment_.store->getInt(update_keys::snoozedUntil);
    }
    UpdateCheckResult result;
    result.feed = feed;
    result.installedVersion = installedVersion;
    result.installedBuild = installedBuild;
    result.decision = decideUpdate(installedBuild, feed, environment_.platform,
                                   environment_.clock->nowMs(), snooze, ignoreSnooze);
    return result;
}

QCoro::Task<std::optional<UpdateCheckResult>> UpdateService::fetchDecision(bool manual,
                                                                           bool force) {
    const QString version = environment_.package.version;
    bool numeric = false;
    const qint64 build = environment_.package.buildNumber.toLongLong(&numeric);
    // A build number such as "12a" or an empty one cannot be compared with the feed, so the check
    // ends here, before even the cached feed is consulted.
    if (!numeric) {
        Logger::instance().warning(
            QStringLiteral("Unable to check company update feed"),
            QString(QStringLiteral("Invalid build number ") + environment_.package.buildNumber));
        co_return std::nullopt;
    }
    SettingsStore *store = environment_.store;
    const std::optional<qint64> lastCheck =
        store ? store->getInt(update_keys::lastCheck) : std::nullopt;
    // An automatic check that comes too early can still report a required update from the cache,
    // but never an optional one.
    if (!manual && !force && !isCheckDue(lastCheck, environment_.clock->nowMs())) {
        co_return cachedRequiredDecision(version, build);
    }
    // The service goes with the app; a fetch that outlives it ends without touching it.
    const std::shared_ptr<bool> alive = alive_;
    std::optional<UpdateCheckResult> result;
    try {
        AbortTrigger abort;
        HttpRequest request;
        request.url = environment_.feedUrl;
        request.headers.set("Accept", "application/json");
        request.abortTrigger = abort;
        QCoro::Task<HttpResponse> sent = environment_.http->send(std::move(request));
        const QString timeoutText = QStringLiteral("Update feed timed out");
        // The same trigger goes to the request and to the timeout, which ties the wait of
        // feedTimeout to the request it limits.
        const HttpResponse response = co_await withTimeout(std::move(sent), *environment_.clock,
                                                           feedTimeout, timeoutText, abort);
        if (!*alive) {
            co_return std::nullopt;
        }
        if (response.statusCode != 200) {
            throw Exception(QStringLiteral("Update feed HTTP ") +
                            QString::number(response.statusCode));
        }
        // Stateless makes a sequence cut off at the end of the body an error instead of keeping it
        // for a later call. The decoding runs when the result becomes a QString, so hasError() is
        // meaningful only after that line.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(response.body);
        if (utf8.hasError()) {
            throw FormatException(QStringLiteral("Update feed is not UTF-8"));
        }
        // Parsing comes before the writes: a feed that fails here throws, and the previously
        // cached one stays in place. It also leaves lastCheck unchanged, so a failed fetch does
        // not postpone the next automatic check.
        const UpdateFeed feed = parseUpdateFeed(response.body, environment_.feedUrl);
        if (store) {
            // The time is taken before the writes, so a slow disk does not shift the start of the
            // next interval.
            const qint64 now = environment_.clock->nowMs();
            co_await store->setString(update_keys::cachedFeed, text);
            co_await store->setInt(update_keys::lastCheck, now);
            // The writes may suspend too, so the flag is tested again before the signal and
            // decide() use the object.
            if (!*alive) {
                co_return std::nullopt;
            }
            emit cachedFeedChanged();
        }
        result = decide(feed, version, build, manual);
    } catch (const std::exception &e) {
        // Timeout, wrong status, bad encoding, a feed that does not parse and failed writes all
        // arrive here and fall back to the cache.
        Logger::instance().warning(QStringLiteral("Unable to check company update feed"), e);
        if (!*alive) {
            co_return std::nullopt;
        }
        co_return cachedRequiredDecision(version, build);
    }
    co_return result;
}

std::optional<UpdateCheckResult>
UpdateService::cachedRequiredDecision(const QString &installedVersion,
                                      qint64 installedBuild) const {
    // Errors are caught here because fetchDecision() calls this outside its try block and from its
    // catch block; a damaged cache must count as no decision rather than end the check with an
    // exception.
    try {
        const std::optional<QString> cached =
            environment_.store ? environment_.store->getString(update_keys::cachedFeed)
                               : std::nullopt;
        if (!cached) {
            return std::nullopt;
        }
        const UpdateFeed feed = parseUpdateFeed(cached->toUtf8(), environment_.feedUrl);
        // The snooze is passed on as for an automatic check, even when a manual check fell back to
        // the cache.
        UpdateCheckResult result = decide(feed, installedVersion, installedBuild);
        if (result.decision == UpdateDecision::required) {
            return result;
        }
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to read cached company update feed"), e);
    }
    return std::nullopt;
}

QCoro::Task<void> UpdateService::snoozeUpdate(qint64 build) {
    if (!environment_.store) {
        co_return;
    }
    // Both values are written in memory at once; only the disk waits.
    SettingsStore *store = environment_.store;
    const qint64 until = environment_.clock->nowMs() + updateSnoozeMs;
    // Both writes are started before either is awaited. Awaiting the first one before starting the
    // second would let a check running in between pair the new build with the old end time.
    QCoro::Task<void> snoozedBuild = store->setInt(update_keys::snoozedBuild, build);
    QCoro::Task<void> snoozedUntil = store->setInt(update_keys::snoozedUntil, until);
    co_await std::move(snoozedBuild);
    co_await std::move(snoozedUntil);
}

void UpdateService::setAvailableUpdate(std::optional<UpdateFeed> feed) {
    // The comparison must come before the move, which empties the feed's contents. The
    // dereferences are reached only when both sides hold a feed. A feed that differs only in other
    // fields, such as its notes, is stored without a signal.
    const bool changed = feed.has_value() != availableUpdate_.has_value() ||
                         (feed && (feed->build != availableUpdate_->build ||
                                   feed->version != availableUpdate_->version ||
                                   feed->downloads != availableUpdate_->downloads));
    availableUpdate_ = std::move(feed);
    if (changed) {
        emit availableUpdateChanged();
    }
}

std::optional<UpdateFeed> cachedAvailableUpdate(const PackageInfo &package, SettingsStore *store,
                                                std::optional<UpdatePlatform> platform,
                                                const QUrl &feedUrl) {
    if (!store || !platform) {
        return std::nullopt;
    }
    bool numeric = false;
    const qint64 build = package.buildNumber.toLongLong(&numeric);
    const std::optional<QString> cached = store->getString(update_keys::cachedFeed);
    if (!numeric || !cached) {
        return std::nullopt;
    }
    std::optional<UpdateFeed> feed;
    try {
        feed = parseUpdateFeed(cached->toUtf8(), feedUrl);
    } catch (const FormatException &) {
        return std::nullopt;
    }
    // The comparison is strict: with build 40 installed, a cached 40 gives nothing and a cached 41
    // is returned if it has a download. The snooze plays no part here.
    if (build < feed->build && feed->hasDownloadFor(*platform)) {
        return feed;
    }
    return std::nullopt;
}

} // namespace zv
