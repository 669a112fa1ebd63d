#include "app/service_message_prompt.h"

#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "app/app_lock_state.h"
#include "app/app_router.h"
#include "app/back_navigation_scope.h"
#include "client/client.h"
#include "company/service_messages/service_message_center.h"
#include "message_view/message_delivery.h"
#include "room/room.h"
#include "services/event_date_texts.h"

#include <QTimer>

namespace zv {

bool isSignedInRoute(const QString &path) {
    return !(path == QLatin1String("/") || path == QLatin1String("/home") ||
             path.startsWith(QLatin1String("/home/")) || path.startsWith(QLatin1String("/login")) ||
             path == QLatin1String("/rooms/settings/addaccount"));
}

QString accountDisplayName(const Client &client) {
    const std::optional<QString> &userId = client.userID();
    if (!userId) {
        return {};
    }
    for (const std::shared_ptr<Room> &room : client.rooms) {
        if (const RoomEvent *member = room->stateEvent(eventType::roomMember, *userId)) {
            const QString name = member->content().value(QStringLiteral("displayname")).toString();
            if (!name.isEmpty()) {
                return name;
            }
        }
    }
    return matrixIdLocalpart(*userId).value_or(*userId);
}

QString serviceNoticeTime(const QDateTime &at, const QDateTime &now) {
    const QLocale locale = eventTextLocale();
    const QDateTime local = at.toLocalTime();
    const QString time = formatEventTime(local, locale);
    if (local.date() == now.toLocalTime().date()) {
        return time;
    }
    return mediumDate(local.date(), locale) + QStringLiteral(", ") + time;
}

ServiceMessagePrompt::ServiceMessagePrompt(Environment environment, QObject *parent)
    : QObject(parent)
    , env_(std::move(environment)) {
    if (!env_.clock) {
        env_.clock = Clock::system();
    }
    connect(env_.center, &ServiceMessageCenter::changed, this, [this] {
        rebuild();
        scheduleCheck();
    });
    if (env_.router) {
        connect(env_.router, &AppRouter::locationChanged, this, [this] {
            rebuild();
            scheduleCheck();
        });
    }
    if (env_.appLock) {
        connect(env_.appLock, &AppLockState::changed, this, [this] {
            rebuild();
            scheduleCheck();
        });
    }
    scheduleCheck();
}

ServiceMessagePrompt::~ServiceMessagePrompt() {
    *alive_ = false;
    dispose();
}

void ServiceMessagePrompt::onLifecycleChanged(Qt::ApplicationState state) {
    lifecycle_ = state;
    if (state == Qt::ApplicationActive && !disposed_) {
        env_.center->rescanAllClients();
    }
    scheduleCheck();
}

void ServiceMessagePrompt::scheduleCheck() {
    if (checkScheduled_ || disposed_) {
        return;
    }
    checkScheduled_ = true;
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, this, [this, alive] {
        if (alive.expired()) {
            return;
        }
        checkScheduled_ = false;
        if (!disposed_) {
            check();
        }
    });
}

void ServiceMessagePrompt::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    disconnect(env_.center, nullptr, this, nullptr);
    recheck_.reset();
    if (record_) {
        record_->closedByPrompt = true;
        record_.reset();
        shown_.reset();
    }
    env_.center->setPromptAllowed(false);
}

bool ServiceMessagePrompt::coveredOrElsewhere() const {
    return (env_.appLock && env_.appLock->coversApp()) ||
           (env_.router && !isSignedInRoute(env_.router->path()));
}

bool ServiceMessagePrompt::mayShow() const {
    const bool inFront = !lifecycle_ || *lifecycle_ == Qt::ApplicationActive ||
                         *lifecycle_ == Qt::ApplicationInactive;
    return inFront && !coveredOrElsewhere();
}

void ServiceMessagePrompt::check() {
    const bool allowed = mayShow();
    env_.center->setPromptAllowed(allowed);
    if (disposed_) {
        return;
    }
    armRecheck(env_.center->hasPendingMessage());
    const std::optional<ServiceMessage> &current = env_.center->current();
    if (!allowed || !current) {
        closeByPrompt();
        return;
    }
    // A message withdrawn or put back behind a login code leaves the screen; the next check
    // shows what is current then.
    if (record_ && record_->message &&
        serviceMessageKey(*record_->message) != serviceMessageKey(*current)) {
        closeByPrompt();
        scheduleCheck();
        return;
    }
    if (!record_) {
        openDialog();
    }
}

void ServiceMessagePrompt::armRecheck(bool pending) {
    if (!pending) {
        recheck_.reset();
        return;
    }
    if (recheck_) {
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    recheck_ = env_.clock->callAfter(recheckInterval, [this, alive] {
        if (alive.expired()) {
            return;
        }
        recheck_.reset();
        scheduleCheck();
    });
}

void ServiceMessagePrompt::openDialog() {
    // Not emplace(): clang takes the record for not default-constructible there, having asked
    // while the class around it was still incomplete (its member initializers unknown).
    record_ = DialogRecord();
    if (env_.modalRoutes) {
        std::weak_ptr<bool> alive = alive_;
        record_->route =
            env_.modalRoutes->open(QStringLiteral("service_message"), true, [this, alive] {
                if (!alive.expired()) {
                    close();
                }
            });
    }
    rebuild();
}

void ServiceMessagePrompt::closeByPrompt() {
    if (!record_) {
        return;
    }
    record_->closedByPrompt = true;
    afterDialog(false);
}

void ServiceMessagePrompt::close() {
    if (!record_) {
        return;
    }
    afterDialog(!record_->closedByPrompt);
}

QString devicesLocationOf(const QString &clientName) {
    return clientLocation(QStringLiteral("/rooms/settings/devices"), clientName);
}

void ServiceMessagePrompt::seeDevices() {
    if (!record_) {
        return;
    }
    const QPointer<Client> client = shown_ ? QPointer<Client>(shown_->client()) : nullptr;
    close();
    if (client && env_.openDevices) {
        env_.openDevices(*client);
    }
}

void ServiceMessagePrompt::afterDialog(bool closedByUser) {
    std::optional<QString> key;
    if (record_->message) {
        key = serviceMessageKey(*record_->message);
    }
    record_.reset();
    shown_.reset();
    emit changed();
    if (closedByUser && key) {
        // Refreshes the centre, which brings the next message.
        env_.center->dismiss(*key);
    }
    scheduleCheck();
}

void ServiceMessagePrompt::rebuild() {
    std::optional<ServiceMessage> message;
    if (record_) {
        message = record_->message ? record_->message : env_.center->current();
    }
    if (!message || coveredOrElsewhere()) {
        if (shown_) {
            shown_.reset();
            emit changed();
        } else if (record_) {
            emit changed();
        }
        return;
    }
    const bool first = !record_->message;
    if (first) {
        record_->message = *message;
    } else if (message->kind == ServiceMessageKind::loginApproval) {
        // Edits of the request (decided, expired) arrive as new versions of the same key.
        if (const auto &current = env_.center->current();
            current && serviceMessageKey(*current) == serviceMessageKey(*message)) {
            record_->message = *current;
            message = *current;
        }
    }
    shown_ = message;
    if (first) {
        env_.center->onNoticeShown(serviceMessageKey(*message));
    }
    emit changed();
}

QString ServiceMessagePrompt::kind() const {
    if (!shown_) {
        return {};
    }
    switch (shown_->kind) {
    case ServiceMessageKind::loginCode:
        return QStringLiteral("loginCode");
    case ServiceMessageKind::securityNotice:
        return QStringLiteral("securityNotice");
    case ServiceMessageKind::loginApproval:
        return QStringLiteral("loginApproval");
    }
    return {};
}

QString ServiceMessagePrompt::title() const {
    if (!shown_) {
        return {};
    }
    switch (shown_->kind) {
    case ServiceMessageKind::loginCode:
        return qtTrId("serviceLoginCodeTitle");
    case ServiceMessageKind::securityNotice:
        return qtTrId("serviceNewSignInTitle");
    case ServiceMessageKind::loginApproval:
        return {};
    }
    return {};
}

QString ServiceMessagePrompt::accountLine() const {
    if (!shown_ || !shown_->client() || !env_.clients) {
        return {};
    }
    int signedIn = 0;
    for (const std::shared_ptr<Client> &client : *env_.clients) {
        signedIn += client && client->isLogged() ? 1 : 0;
    }
    return signedIn > 1 ? accountDisplayName(*shown_->client()) : QString();
}

QString ServiceMessagePrompt::code() const {
    return shown_ && shown_->kind == ServiceMessageKind::loginCode ? formatLoginCode(shown_->code)
                                                                   : QString();
}

QString ServiceMessagePrompt::deviceName() const {
    if (!shown_) {
        return {};
    }
    if (shown_->kind == ServiceMessageKind::securityNotice) {
        return shown_->deviceName;
    }
    // A sign-in request is drawn by its approval card.
    return {};
}

QString ServiceMessagePrompt::detail() const {
    if (!shown_) {
        return {};
    }
    if (shown_->kind == ServiceMessageKind::securityNotice) {
        return QStringLiteral("IP ") + shown_->ip + QStringLiteral(" · ") +
               serviceNoticeTime(shown_->at, env_.clock->now());
    }
    return {};
}

QString ServiceMessagePrompt::earlierSignIns() const {
    if (!shown_ || shown_->kind != ServiceMessageKind::securityNotice) {
        return {};
    }
    const int earlier = env_.center->noticeGroupSize(serviceMessageKey(*shown_));
    return earlier > 0 ? qtTrId("serviceSignInsBefore").arg(QString::number(earlier)) : QString();
}

QStringList ServiceMessagePrompt::notes() const {
    if (!shown_) {
        return {};
    }
    switch (shown_->kind) {
    case ServiceMessageKind::loginCode:
        return {qtTrId("serviceLoginCodeUse"), qtTrId("serviceLoginCodeNeverTell")};
    case ServiceMessageKind::securityNotice:
        return {qtTrId("serviceNotYouAdvice")};
    case ServiceMessageKind::loginApproval:
        return {};
    }
    return {};
}

QString ServiceMessagePrompt::closeLabel() const {
    return shown_ && shown_->kind == ServiceMessageKind::securityNotice ? qtTrId("ok")
                                                                        : qtTrId("close");
}

QString ServiceMessagePrompt::seeDevicesLabel() const {
    return qtTrId("serviceSeeDevices");
}

bool ServiceMessagePrompt::offersDevices() const {
    return shown_ && shown_->kind == ServiceMessageKind::securityNotice;
}

} // namespace zv
