#include "app/case_alerts.h"

#include "client/client.h"

namespace zv {

CaseAlerts::CaseAlerts(Environment environment, QObject *parent)
    : QObject(parent)
    , env_(std::move(environment)) {
    refreshClients();
}

void CaseAlerts::refreshClients() {
    if (!env_.clients) {
        return;
    }
    for (const std::shared_ptr<Client> &client : std::as_const(*env_.clients)) {
        CaseService *service = client ? CaseService::of(*client) : nullptr;
        if (!service || services_.contains(service)) {
            continue;
        }
        services_.append(service);
        service->setMounted(mounted_);
        connect(service, &CaseService::changed, this, &CaseAlerts::update);
        connect(service, &QObject::destroyed, this, &CaseAlerts::update, Qt::QueuedConnection);
        connect(service, &CaseService::openRequested, this,
                [this](const QString &clientName, const QString &location) {
                    if (env_.open) {
                        env_.open(clientName, location);
                    }
                });
        connect(service, &CaseService::soundRequested, this,
                [this](const QString &name, bool loop) {
                    if (env_.playSound) {
                        env_.playSound(name, loop);
                    }
                });
        connect(service, &CaseService::soundStopped, this, [this] {
            if (env_.stopSound) {
                env_.stopSound();
            }
        });
    }
    update();
}

void CaseAlerts::openBannerCase() {
    if (shown_) {
        shown_->openBannerCase();
    }
}

void CaseAlerts::answerRing(bool claim) {
    if (shown_) {
        shown_->answerRing(claim);
    }
}

void CaseAlerts::setMounted(bool mounted) {
    mounted_ = mounted;
    for (const QPointer<CaseService> &service : std::as_const(services_)) {
        if (service) {
            service->setMounted(mounted);
        }
    }
}

void CaseAlerts::update() {
    services_.removeAll(QPointer<CaseService>());
    CaseService *shown = nullptr;
    for (const QPointer<CaseService> &service : std::as_const(services_)) {
        if (service && !service->isDisposed() && (service->ringShown() || service->bannerShown())) {
            shown = service;
            break;
        }
    }
    if (shown_ != shown) {
        shown_ = shown;
    }
    emit changed();
}

} // namespace zv
