#pragma once

#include "company/case_service.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace zv {

class Client;

// The case alerts of every account for the window: the service whose banner or ring dialog
// is up, the sounds they ask for, and the way to the case when one is opened.
class CaseAlerts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The case alerts belong to the root view")
    // What the account's service with a banner or a ring dialog up shows.
    Q_PROPERTY(bool bannerShown READ bannerShown NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
    Q_PROPERTY(bool ringShown READ ringShown NOTIFY changed)
    Q_PROPERTY(QString ringTitle READ ringTitle NOTIFY changed)
    Q_PROPERTY(QString ringReporter READ ringReporter NOTIFY changed)
    Q_PROPERTY(QString ringText READ ringText NOTIFY changed)
    Q_PROPERTY(QString ringWaiting READ ringWaiting NOTIFY changed)

public:
    struct Environment {
        std::shared_ptr<QList<std::shared_ptr<Client>>> clients;
        // Makes the named account the active one and goes to the location.
        std::function<void(const QString &clientName, const QString &location)> open;
        // Plays a named alert sound once or in a loop; stops it.
        std::function<void(const QString &name, bool loop)> playSound;
        std::function<void()> stopSound;
    };

    explicit CaseAlerts(Environment environment, QObject *parent = nullptr);

    // The account's service with a banner or a ring dialog up; none when nothing is shown.
    CaseService *service() const { return shown_; }
    bool bannerShown() const { return shown_ && shown_->bannerShown(); }
    QString bannerText() const { return shown_ ? shown_->bannerText() : QString(); }
    bool ringShown() const { return shown_ && shown_->ringShown(); }
    QString ringTitle() const { return shown_ ? shown_->ringTitle() : QString(); }
    QString ringReporter() const { return shown_ ? shown_->ringReporter() : QString(); }
    QString ringText() const { return shown_ ? shown_->ringText() : QString(); }
    QString ringWaiting() const { return shown_ ? shown_->ringWaiting() : QString(); }
    Q_INVOKABLE void openBannerCase();
    Q_INVOKABLE void answerRing(bool claim);
    // Call when the account list changed: every account's service is followed.
    void refreshClients();
    // Whether there is a window to show banners and dialogs in.
    Q_INVOKABLE void setMounted(bool mounted);

signals:
    void changed();

private:
    void update();

    Environment env_;
    QList<QPointer<CaseService>> services_;
    QPointer<CaseService> shown_;
    bool mounted_ = false;
};

} // namespace zv
