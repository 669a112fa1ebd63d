#include "app/about_app_dialog.h"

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

} // namespace zv
