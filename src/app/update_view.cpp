/*
 * Gives QML the state of the update prompts and passes the user's choices on. The button reads the
 * shared installer through phase(), from which its label, message and manual link follow; a state
 * change in the installer makes QML read them again. The view adds the texts and reports its end
 * once through closed(), either from "Later" or, for an optional update, when its button emits
 * updateChosen().
 */
#include "app/update_view.h"

#include "api/async.h"
#include "services/l10n.h"

#include <QLocale>

namespace zv {

UpdateActionButton::UpdateActionButton(UpdateInstaller &installer, UpdateFeed feed,
                                       UpdatePlatform platform, bool compact, QObject *parent)
    : QObject(parent)
    , installer_(&installer)
    , feed_(std::move(feed))
    , platform_(platform)
    , compact_(compact) {
    connect(&installer, &UpdateInstaller::stateChanged, this, &UpdateActionButton::changed);
    connect(&L10n::instance(), &L10n::languageChanged, this, &UpdateActionButton::changed);
}

// A feed without a download for this platform yields a default-constructed one rather than an
// error.
UpdateDownload UpdateActionButton::download() const {
    return downloadFor(feed_, platform_).value_or(UpdateDownload{});
}

int UpdateActionButton::phase() const {
    if (!installer_) {
        return UpdateInstallPhase::Idle;
    }
    // URLs are compared only while the installer is idle. A failed run of one download therefore
    // leaves a button for another at Idle, whereas a running installation shows on every button
    // that shares the installer.
    if (!installer_->isBusy() && installer_->currentUrl() != download().url) {
        return UpdateInstallPhase::Idle;
    }
    return installer_->phase();
}

QString UpdateActionButton::label() const {
    switch (phase()) {
    case UpdateInstallPhase::Downloading:
        return qtTrId("updateDownloading").arg(installer_->progress());
    case UpdateInstallPhase::Installing:
        return qtTrId("updateInstalling");
    case UpdateInstallPhase::Restarting:
        return qtTrId("updateRestarting");
    // After a failure or in the manual phase the button offers the normal action again, so the
    // user can retry.
    default:
        return qtTrId("updateAction");
    }
}

QString UpdateActionButton::message() const {
    switch (phase()) {
    case UpdateInstallPhase::Failed:
        return qtTrId("updateFailed");
    case UpdateInstallPhase::VerifyFailed:
        return qtTrId("updateVerifyFailed");
    default:
        return {};
    }
}

double UpdateActionButton::progressFraction() const {
    // The installer counts in percent: 45 becomes 0.45.
    return installer_ ? installer_->progress() / 100.0 : 0.0;
}

bool UpdateActionButton::isManualVisible() const {
    return !message().isEmpty() || phase() == UpdateInstallPhase::Manual;
}

void UpdateActionButton::start() {
    // startUpdate() uses the installer without a null check and relies on this one.
    if (!installer_ || installer_->isBusy()) {
        return;
    }
    runDetached(startUpdate());
}

QCoro::Task<void> UpdateActionButton::startUpdate() {
    // The prompt or the installer may be destroyed during the installation. Everything needed from
    // the members is copied before the wait, and both guarded pointers are tested after it.
    QPointer<UpdateActionButton> self(this);
    QPointer<UpdateInstaller> installer = installer_;
    const UpdateDownload chosen = download();
    const QUrl feedUrl = feed_.feedUrl;
    co_await installer->install(chosen, feedUrl, platform_);
    if (self && installer && installer->phase() == UpdateInstallPhase::Manual) {
        emit self->updateChosen();
    }
}

void UpdateActionButton::openManualDownload() {
    if (installer_) {
        installer_->openManualDownload(download());
    }
}

UpdateView::UpdateView(UpdateInstaller &installer, UpdateFeed feed, UpdatePlatform platform,
                       bool required, QObject *parent)
    : QObject(parent)
    , installer_(&installer)
    , feed_(std::move(feed))
    , required_(required)
    , button_(new UpdateActionButton(installer, feed_, platform, false, this)) {
    connect(&L10n::instance(), &L10n::languageChanged, this, &UpdateView::textsChanged);
    connect(&installer, &UpdateInstaller::stateChanged, this, &UpdateView::laterEnabledChanged);
    // A required view has no such connection, so starting the update does not close it.
    if (!required_) {
        connect(button_, &UpdateActionButton::updateChosen, this, [this] { close(Update); });
    }
}

QString UpdateView::title() const {
    return required_ ? qtTrId("updateRequiredTitle") : qtTrId("updateAvailableTitle");
}

QString UpdateView::subtitle() const {
    return required_ ? qtTrId("updateRequiredSubtitle")
                     : QStringLiteral("ZaviVari ") + feed_.version;
}

QString UpdateView::notes() const {
    return feed_.notesFor(canonicalLanguageCode(L10n::instance().localeName()));
}

QString UpdateView::notesHeading() const {
    // Notes made only of whitespace count as blank, which hides the heading.
    return notes().trimmed().isEmpty() ? QString() : qtTrId("updateWhatsNew");
}

bool UpdateView::isLaterEnabled() const {
    return installer_ && !installer_->isBusy();
}

void UpdateView::later() {
    if (required_ || !isLaterEnabled()) {
        return;
    }
    close(Later);
}

void UpdateView::dismiss() {
    // Unlike later(), this closes an optional prompt even while the installer is busy.
    if (!required_) {
        close(Later);
    }
}

void UpdateView::close(Result result) {
    if (closed_) {
        return;
    }
    // Set before the signal, so a slot that calls dismiss() again cannot cause a second one; the
    // first result stands.
    closed_ = true;
    emit closed(result);
}

} // namespace zv
