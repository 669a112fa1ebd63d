#pragma once

#include "app/open_source_licences.h"
#include "app/update_view.h"
#include "services/l10n.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zv {

// What the About dialog shows: the app's name, its version with the build number, and a
// way to its source code on the product's help page.
class AboutAppDialog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The About dialog is opened by the app")
    Q_PROPERTY(QString applicationName READ applicationName CONSTANT)
    // "About ZaviVari".
    Q_PROPERTY(QString titleLabel READ titleLabel CONSTANT)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    // "Version: 1.4.0 (212)".
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(QString sourceCodeLabel READ sourceCodeLabel CONSTANT)
    Q_PROPERTY(QString privacyPolicyLabel READ privacyPolicyLabel CONSTANT)
    Q_PROPERTY(QString licencesLabel READ licencesLabel CONSTANT)
    // The licence list over the About page, with "Source code".
    Q_PROPERTY(bool licencesShown READ licencesShown NOTIFY licencesShownChanged)
    Q_PROPERTY(QList<zv::OpenSourceLicence> licences READ licences NOTIFY licencesShownChanged)
    Q_PROPERTY(QString legalText READ legalText CONSTANT)
    Q_PROPERTY(bool hasPrivacyPolicy READ hasPrivacyPolicy NOTIFY privacyPolicyChanged)
    Q_PROPERTY(QString closeLabel READ closeLabel CONSTANT)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY checkingChanged)
    Q_PROPERTY(bool checking READ isChecking NOTIFY checkingChanged)
    Q_PROPERTY(QString checkForUpdatesLabel READ checkForUpdatesLabel CONSTANT)
    // The newer build on offer, with its update button and notes; null when there is none.
    Q_PROPERTY(zv::UpdateView *update READ update NOTIFY updateChanged)

public:
    AboutAppDialog(QString version, QString buildNumber, QString helpPageUrl,
                   QObject *parent = nullptr);

    QString applicationName() const { return QStringLiteral("ZaviVari"); }
    QString titleLabel() const { return qtTrId("aboutApp"); }
    // "1.4.0 (212)".
    QString versionText() const;
    QString versionLine() const { return qtTrId("aboutVersionLine").arg(versionText()); }
    QString sourceCodeLabel() const { return qtTrId("sourceCode"); }
    QString closeLabel() const { return qtTrId("close"); }
    // The help page at its source-code anchor.
    QString sourceCodeUrl() const;

    Q_INVOKABLE void openSourceCode();
    QString privacyPolicyLabel() const { return qtTrId("aboutPrivacyPolicy"); }
    // The address of the company's privacy policy (the setting), none when unset.
    void setPrivacyPolicyUrl(QString url);
    bool hasPrivacyPolicy() const { return !privacyPolicyUrl_.isEmpty(); }
    Q_INVOKABLE void openPrivacyPolicy();
    QString licencesLabel() const { return qtTrId("aboutLicences"); }
    bool licencesShown() const { return licencesShown_; }
    // Read when first shown.
    QList<OpenSourceLicence> licences() const;
    QString legalText() const { return programLicence; }
    Q_INVOKABLE void showLicences();
    Q_INVOKABLE void hideLicences();
    Q_INVOKABLE void close();

    // "Check for updates": offered where the app checks the company's update feed; the
    // answer comes in the app's message bar.
    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    void setCanCheckForUpdates(bool can);
    bool isChecking() const { return checking_; }
    void setChecking(bool checking);
    QString checkForUpdatesLabel() const { return qtTrId("checkForUpdates"); }
    // Ignored while a check runs.
    Q_INVOKABLE void checkForUpdates();

    UpdateView *update() const { return update_; }
    // Takes the view (null: no update to show) and drops the one shown before.
    void setUpdate(UpdateView *update);

signals:
    void sourceCodeRequested(const QString &url);
    void privacyPolicyRequested(const QString &url);
    void privacyPolicyChanged();
    void licencesShownChanged();
    void closed();
    void checkingChanged();
    void checkForUpdatesRequested();
    void updateChanged();

private:
    QString version_;
    QString buildNumber_;
    QString helpPageUrl_;
    QString privacyPolicyUrl_;
    bool licencesShown_ = false;
    mutable std::optional<QList<OpenSourceLicence>> licences_;
    bool canCheckForUpdates_ = false;
    bool checking_ = false;
    QPointer<UpdateView> update_;
};

} // namespace zv
