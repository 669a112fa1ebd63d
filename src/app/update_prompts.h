#pragma once

#include "api/cached_stream_controller.h"
#include "app/update_installer.h"
#include "app/update_service.h"
#include "app/update_view.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace zv {

class ModalRouteStack;

// What the user sees of self-update: the required-update page that takes over the app, the
// optional prompt, the chat list's banner, and the checks that decide between them.
class UpdatePrompts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The update prompts belong to the app")
    Q_PROPERTY(zv::UpdateView *requiredView READ requiredView NOTIFY promptsChanged)
    Q_PROPERTY(zv::UpdateView *optionalView READ optionalView NOTIFY promptsChanged)
    Q_PROPERTY(bool bannerVisible READ isBannerVisible NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY bannerChanged)
    Q_PROPERTY(zv::UpdateActionButton *bannerButton READ bannerButton NOTIFY bannerChanged)
    // The optional prompt's widest as a dialog, and as a bottom sheet, which also takes at
    // most this share of the window's height.
    Q_PROPERTY(int promptDialogMaxWidth READ promptDialogMaxWidth CONSTANT)
    Q_PROPERTY(int promptSheetMaxWidth READ promptSheetMaxWidth CONSTANT)
    Q_PROPERTY(double promptSheetMaxHeightShare READ promptSheetMaxHeightShare CONSTANT)

public:
    struct Environment {
        UpdateService::Environment service;
        UpdateInstaller::Environment installer;
        // Non-dismissible while the required page shows, so that back never leaves it.
        ModalRouteStack *modalRoutes = nullptr;
        // The app's message bar.
        std::function<void(const QString &)> showMessage;
        // Windows, macOS and Linux show the optional prompt as a dialog whatever the width.
        bool desktop = true;
    };

    int promptDialogMaxWidth() const { return 520; }
    int promptSheetMaxWidth() const { return 560; }
    double promptSheetMaxHeightShare() const { return 0.9; }

    explicit UpdatePrompts(Environment environment, QObject *parent = nullptr);
    ~UpdatePrompts() override;

    UpdateService &service() { return *service_; }
    UpdateInstaller *installer() const { return installer_.get(); }
    UpdateView *requiredView() const { return required_; }
    UpdateView *optionalView() const { return optional_; }
    bool isBannerVisible() const { return bannerButton_ != nullptr; }
    QString bannerText() const;
    UpdateActionButton *bannerButton() const { return bannerButton_; }

    // What the About dialog offers: the newer build the last check found, else the one in the
    // cached feed; none when neither offers this platform a newer build.
    std::optional<UpdateFeed> aboutUpdate() const;
    // A view of it for the About dialog, owned by `parent`; null when there is none.
    UpdateView *createAboutUpdateView(QObject *parent) const;

    // The optional prompt is a bottom sheet only in a narrow window on a platform that is
    // not a desktop; everywhere else it is a dialog.
    Q_INVOKABLE bool optionalPromptAsSheet(qreal windowWidth) const;

    // Completes once a prompt has been started; never waits for the user. Automatic checks
    // only fill the banner, unless the update is required.
    QCoro::Task<void> checkForUpdates(bool manual = false, bool force = false);
    // The optional prompt; completes when it closes. Nothing when a prompt shows already.
    QCoro::Task<void> showOptionalUpdate(UpdateCheckResult result);
    // The required page, closing an optional prompt first.
    void showRequiredUpdate(UpdateCheckResult result);

signals:
    void promptsChanged();
    void bannerChanged();

private:
    void rebuildBanner();
    void showMessage(const QString &text) const;
    QCoro::Task<void> showDecision(UpdateCheckResult result, bool manual);

    Environment environment_;
    std::unique_ptr<UpdateService> service_;
    std::unique_ptr<UpdateInstaller> installer_;
    QPointer<UpdateView> required_;
    QPointer<UpdateView> optional_;
    Subscription requiredRoute_;
    Subscription optionalRoute_;
    UpdateActionButton *bannerButton_ = nullptr;
};

} // namespace zv
