#include "app/about_app_dialog.h"

#include "app/update_view.h"

namespace zv {

AboutAppDialog::AboutAppDialog(QString version, QString buildNumber, QString helpPageUrl,
                               QObject *parent)
    : QObject(parent)
    , version_(std::move(version))
    , buildNumber_(std::move(buildNumber))
    , helpPageUrl_(std::move(helpPageUrl)) {}

QString AboutAppDialog::versionText() const {
    return version_ + QStringLiteral(" (") + buildNumber_ + QLatin1Char(')');
}

QString AboutAppDialog::sourceCodeUrl() const {
    QString base = helpPageUrl_;
    const qsizetype fragment = base.indexOf(QLatin1Char('#'));
    if (fragment >= 0) {
        base.truncate(fragment);
    }
    return base + QStringLiteral("#source");
}

void AboutAppDialog::openSourceCode() {
    emit sourceCodeRequested(sourceCodeUrl());
}

void AboutAppDialog::close() {
    emit closed();
}

void AboutAppDialog::setCanCheckForUpdates(bool can) {
    if (can != canCheckForUpdates_) {
        canCheckForUpdates_ = can;
        emit checkingChanged();
    }
}

void AboutAppDialog::setChecking(bool checking) {
    if (checking != checking_) {
        checking_ = checking;
        emit checkingChanged();
    }
}

void AboutAppDialog::checkForUpdates() {
    if (canCheckForUpdates_ && !checking_) {
        emit checkForUpdatesRequested();
    }
}

void AboutAppDialog::setUpdate(UpdateView *update) {
    if (update == update_) {
        return;
    }
    if (update) {
        update->setParent(this);
    }
    delete update_;
    update_ = update;
    emit updateChanged();
}

void AboutAppDialog::setPrivacyPolicyUrl(QString url) {
    if (privacyPolicyUrl_ != url) {
        privacyPolicyUrl_ = std::move(url);
        emit privacyPolicyChanged();
    }
}

void AboutAppDialog::openPrivacyPolicy() {
    if (hasPrivacyPolicy()) {
        emit privacyPolicyRequested(privacyPolicyUrl_);
    }
}

QList<OpenSourceLicence> AboutAppDialog::licences() const {
    if (!licencesShown_) {
        return {};
    }
    if (!licences_) {
        licences_ = openSourceLicences();
    }
    return *licences_;
}

void AboutAppDialog::showLicences() {
    if (!licencesShown_) {
        licencesShown_ = true;
        emit licencesShownChanged();
    }
}

void AboutAppDialog::hideLicences() {
    if (licencesShown_) {
        licencesShown_ = false;
        emit licencesShownChanged();
    }
}

} // namespace zv
