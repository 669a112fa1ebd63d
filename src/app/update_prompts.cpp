/*
 * Turns the result of an update check into what the user sees: a banner, an optional prompt, a
 * required page or a short message. A check runs through the service, and its decision then
 * selects the prompt, while the service's available update drives the banner through a signal.
 * Prompts and banner button share one installer. At most one optional and one required view exist
 * at a time, and a required one displaces the optional. Coroutines here can outlive the object, so
 * they hold a QPointer to it and test that after waiting.
 */
#include "app/update_prompts.h"

#include "api/async.h"
#include "api/logger.h"
#include "app/app_colors.h"
#include "app/back_navigation_scope.h"
#include "services/l10n.h"

#include <qcorosignal.h>

namespace zv {

// Both the service and the installer are built from parts of `environment_`, so that member has to
// stay declared before them. Members are initialised in declaration order, whatever this list
// says.
UpdatePrompts::UpdatePrompts(Environment environment, QObject *parent)
    : QObject(parent)
    , environment_(std::move(environment))
    , service_(std::make_unique<UpdateService>(environment_.service))
    , installer_(std::make_unique<UpdateInstaller>(environment_.installer)) {
    connect(service_.get(), &UpdateService::availableUpdateChanged, this,
            &UpdatePrompts::rebuildBanner);
    // The banner text is translated on each read, so a language change only needs the
    // notification; the button is kept.
    connect(&L10n::instance(), &L10n::languageChanged, this, &UpdatePrompts::bannerChanged);
}

// The views were given `*installer_`. Left to the QObject parent they would be deleted only after
// `installer_` is gone, so they go first.
UpdatePrompts::~UpdatePrompts() {
    delete required_;
    delete optional_;
}

QString UpdatePrompts::bannerText() const {
    const std::optional<UpdateFeed> &feed = service_->availableUpdate();
    return feed ? qtTrId("updateBannerText").arg(feed->version) : QString();
}

// The button's existence is what makes the banner visible, so a feed without a download for this
// platform leaves it hidden even though `bannerText` is not empty. The signal is sent even when
// visibility stays the same, since the version may differ.
void UpdatePrompts::rebuildBanner() {
    delete bannerButton_;
    bannerButton_ = nullptr;
    const std::optional<UpdateFeed> &feed = service_->availableUpdate();
    const std::optional<UpdatePlatform> platform = service_->platform();
    if (feed && platform && feed->hasDownloadFor(*platform)) {
        bannerButton_ = new UpdateActionButton(*installer_, *feed, *platform, true, this);
    }
    emit bannerChanged();
}

std::optional<UpdateFeed> UpdatePrompts::aboutUpdate() const {
    const std::optional<UpdatePlatform> platform = service_->platform();
    if (!platform) {
        return std::nullopt;
    }
    const std::optional<UpdateFeed> &available = service_->availableUpdate();
    if (available) {
        // A feed found by a check settles the answer: without a download for this platform the
        // result is empty, and the cache is not consulted.
        return available->hasDownloadFor(*platform) ? available : std::nullopt;
    }
    try {
        return cachedAvailableUpdate(service_->package(), environment_.service.store, platform,
                                     service_->feedUrl());
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to read cached company update feed"), e);
        return std::nullopt;
    }
}

UpdateView *UpdatePrompts::createAboutUpdateView(QObject *parent) const {
    const std::optional<UpdateFeed> feed = aboutUpdate();
    if (!feed) {
        return nullptr;
    }
    // Dereferencing the platform relies on `aboutUpdate` having returned nothing when there is
    // none.
    return new UpdateView(*installer_, *feed, *service_->platform(), false, parent);
}

bool UpdatePrompts::optionalPromptAsSheet(qreal windowWidth) const {
    return !environment_.desktop && !isWideLayout(windowWidth);
}

void UpdatePrompts::showMessage(const QString &text) const {
    if (environment_.showMessage) {
        environment_.showMessage(text);
    }
}

QCoro::Task<void> UpdatePrompts::checkForUpdates(bool manual, bool force) {
    if (!service_->platform()) {
        co_return;
    }
    QPointer<UpdatePrompts> self(this);
    try {
        const std::optional<UpdateCheckResult> result = co_await service_->check(manual, force);
        if (!self) {
            co_return;
        }
        if (!result) {
            if (manual) {
                showMessage(qtTrId("updateCheckFailed"));
            }
            co_return;
        }
        co_await showDecision(*result, manual);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to display company update"), e);
        // The failure may arrive after this object is gone, and an automatic check fails with only
        // a log entry.
        if (self && manual) {
            showMessage(qtTrId("updateCheckFailed"));
        }
    }
}

QCoro::Task<void> UpdatePrompts::showDecision(UpdateCheckResult result, bool manual) {
    const UpdatePlatform platform = *service_->platform();
    const bool downloadable = result.feed.hasDownloadFor(platform);
    // Set before the decision is looked at, so an automatic check with an optional update still
    // fills the banner. Installed build 41 against feed build 42 with a download stores the feed;
    // 42 against 42 clears it.
    service_->setAvailableUpdate(result.installedBuild < result.feed.build && downloadable
                                     ? std::optional<UpdateFeed>(result.feed)
                                     : std::nullopt);
    switch (result.decision) {
    case UpdateDecision::required:
        showRequiredUpdate(std::move(result));
        break;
    case UpdateDecision::optional:
        if (manual) {
            // Detached because the prompt's coroutine lasts until the user closes it, and the
            // check must not wait for that.
            runDetached(showOptionalUpdate(std::move(result)));
        }
        break;
    case UpdateDecision::none:
        if (!manual) {
            break;
        }
        if (!downloadable && isNewerVersion(result.feed.version, result.installedVersion)) {
            showMessage(qtTrId("updateCannotSelfUpdate").arg(result.feed.version));
        } else {
            showMessage(qtTrId("updateUpToDate").arg(result.installedVersion));
        }
        break;
    }
    co_return;
}

QCoro::Task<void> UpdatePrompts::showOptionalUpdate(UpdateCheckResult result) {
    if (optional_ || required_ || !service_->platform()) {
        co_return;
    }
    QPointer<UpdatePrompts> self(this);
    auto *view = new UpdateView(*installer_, result.feed, *service_->platform(), false, this);
    optional_ = view;
    if (environment_.modalRoutes) {
        QPointer<UpdateView> shown(view);
        optionalRoute_ =
            environment_.modalRoutes->open(QStringLiteral("optional_update"), true, [shown] {
                if (shown) {
                    shown->dismiss();
                }
            });
    }
    // Starts as Later, so anything but an explicit Update counts as putting the update off.
    auto chosen = std::make_shared<UpdateView::Result>(UpdateView::Later);
    connect(view, &UpdateView::closed, view,
            [chosen](UpdateView::Result closedWith) { *chosen = closedWith; });
    emit promptsChanged();
    co_await qCoro(view, &UpdateView::closed);
    if (!self) {
        co_return;
    }
    optionalRoute_ = Subscription();
    optional_ = nullptr;
    // This may be running inside the view's own `closed` emission, so the view must not be deleted
    // on the spot.
    view->deleteLater();
    emit promptsChanged();
    // With `required_` set, the prompt was closed by the required page and not put off by the
    // user, so nothing is snoozed.
    if (*chosen == UpdateView::Update || required_) {
        co_return;
    }
    try {
        // Put off: the banner goes with the prompt; the next check brings it back.
        service_->setAvailableUpdate(std::nullopt);
        co_await service_->snoozeUpdate(result.feed.build);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to show or snooze company update"), e);
    }
}

// A page already showing stays as it is; a later required result does not replace its feed.
void UpdatePrompts::showRequiredUpdate(UpdateCheckResult result) {
    if (required_ || !service_->platform()) {
        return;
    }
    required_ = new UpdateView(*installer_, result.feed, *service_->platform(), true, this);
    if (environment_.modalRoutes) {
        // The back action never closes it: the only ways on are the update and the manual
        // download.
        requiredRoute_ =
            environment_.modalRoutes->open(QStringLiteral("required_update"), false, {});
    }
    // `required_` must be set by now: dismissing resumes `showOptionalUpdate`, which reads it to
    // skip the snooze and keep the available update.
    if (optional_) {
        optional_->dismiss();
    }
    emit promptsChanged();
}

} // namespace zv
