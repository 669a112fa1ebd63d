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

public:
    struct Environment {
        UpdateService::Environment service;
        UpdateInstaller::Environment installer;
        // Non-dismissible while the required page shows, so that back never leaves it.
        ModalRouteStack *modalRoutes = nullptr;
        // The app's message bar.
        std::function<void(const QString &)> showMessage;
    };

    explicit UpdatePrompts(Environment environment, QObject *parent = nullptr);
    ~UpdatePrompts() override;

    UpdateService &service() { return *service_; }
    UpdateInstaller *installer() const { return installer_.get(); }
    UpdateView *requiredView() const { return required_; }
    UpdateView *optionalView() const { return optional_; }
    bool isBannerVisible() const { return bannerButton_ != nullptr; }
    QString bannerText() const;
    UpdateActionButton *bannerButton() const { return bannerButton_; }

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
