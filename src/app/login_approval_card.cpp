#include "app/login_approval_card.h"

#include "api/logger.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "app/exception_to_user_text.h"
#include "app/service_message_prompt.h"
#include "client/client.h"
#include "message_view/message_display.h"
#include "room/room.h"
#include "room/timeline.h"
#include "services/app_setting.h"
#include "services/format_time_ago.h"

#include <QGuiApplication>
#include <QJsonObject>

namespace zv {

namespace {

const QString approvalKey = QStringLiteral("com.zavivari.login_approval");
constexpr std::chrono::seconds decideTimeout{20};
constexpr int editsPageSize = 100;

QString requestIdOf(const Event &event) {
    const QJsonValue approval = event.content.value(approvalKey);
    if (!approval.isObject()) {
        return {};
    }
    return approval.toObject().value(QStringLiteral("request_id")).toString();
}

} // namespace

LoginApprovalCard::LoginApprovalCard(QObject *parent)
    : QObject(parent) {
    ticker_.setInterval(1000);
    connect(&ticker_, &QTimer::timeout, this, &LoginApprovalCard::tick);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        lifecycle_ = app->applicationState();
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &LoginApprovalCard::onLifecycleChanged);
    }
}

LoginApprovalCard::~LoginApprovalCard() {
    *alive_ = false;
}

void LoginApprovalCard::setSource(const Event &event, std::shared_ptr<Timeline> timeline) {
    update(event, std::move(timeline));
}

void LoginApprovalCard::setDisplay(MessageDisplay *display) {
    if (display_ == display) {
        return;
    }
    display_ = display;
    disconnect(sourceConnection_);
    disconnect(pageConnection_);
    if (display_) {
        sourceConnection_ =
            connect(display_, &MessageDisplay::changed, this, &LoginApprovalCard::resolveFromView);
        pageConnection_ = connect(display_, &MessageDisplay::pageCurrentChanged, this,
                                  &LoginApprovalCard::scheduleTicker);
    }
    emit sourceChanged();
    resolveFromView();
    scheduleTicker();
}

void LoginApprovalCard::setEventId(const QString &eventId) {
    if (eventId_ == eventId) {
        return;
    }
    eventId_ = eventId;
    emit sourceChanged();
    resolveFromView();
}

void LoginApprovalCard::setPrompt(ServiceMessagePrompt *prompt) {
    if (prompt_ == prompt) {
        return;
    }
    prompt_ = prompt;
    disconnect(sourceConnection_);
    if (prompt_) {
        sourceConnection_ = connect(prompt_, &ServiceMessagePrompt::changed, this,
                                    &LoginApprovalCard::resolveFromView);
    }
    emit sourceChanged();
    resolveFromView();
}

void LoginApprovalCard::resolveFromView() {
    if (prompt_) {
        const std::optional<ServiceMessage> &message = prompt_->shownMessage();
        if (message && message->kind == ServiceMessageKind::loginApproval) {
            update(message->event, message->timeline);
        }
        return;
    }
    if (!display_) {
        return;
    }
    if (const std::optional<Event> event = display_->find(eventId_)) {
        update(*event, display_->timeline());
    }
}

void LoginApprovalCard::update(const Event &event, std::shared_ptr<Timeline> timeline) {
    const std::optional<QString> previousId =
        event_ ? std::optional(request_.requestId) : std::nullopt;
    event_ = event;
    timeline_ = std::move(timeline);
    resolveSourceEvent();
    const Event shown = timeline_ ? sourceEvent_->displayVersion(*timeline_) : *sourceEvent_;
    request_ = LoginApprovalRequest::fromEvent(shown);
    if (!now_.isValid()) {
        now_ = clock()->now();
    }
    // A request the server decided, or another request in the card's place, drops what this
    // device decided before.
    if (previousId &&
        (request_.status != LoginApprovalStatus::pending || request_.requestId != *previousId)) {
        localDecision_.reset();
        localDecider_.reset();
    }
    emit changed();
    scheduleTicker();
}

void LoginApprovalCard::resolveSourceEvent() {
    sourceEvent_ = event_;
    if (!timeline_) {
        return;
    }
    const QString requestId = requestIdOf(*event_);
    if (requestId.isEmpty()) {
        return;
    }
    for (const Event &candidate : timeline_->chunk.events) {
        if (candidate.relationType() != relType::replace && requestIdOf(candidate) == requestId) {
            sourceEvent_ = candidate;
            return;
        }
    }
}

std::shared_ptr<Clock> LoginApprovalCard::clock() const {
    Room *room = event_ ? event_->room : nullptr;
    Client *client = room ? Client::of(*room) : nullptr;
    return client ? client->sharedClock() : Clock::system();
}

LoginApprovalStatus LoginApprovalCard::displayedStatus() const {
    if (localDecision_) {
        return *localDecision_;
    }
    return request_.effectiveStatus(now_);
}

QString LoginApprovalCard::title() const {
    return qtTrId("loginApprovalTitle");
}

QString LoginApprovalCard::initial() const {
    return request_.displayName.isEmpty() ? QString() : request_.displayName.left(1).toUpper();
}

QString LoginApprovalCard::timeAgo() const {
    return formatTimeAgo(request_.createdAt, now_);
}

QString LoginApprovalCard::deciderName(const QString &userId) const {
    if (event_ && event_->room) {
        const std::optional<QString> name =
            event_->room->memberOrPlaceholder(userId).rawDisplayName();
        if (name && !name->isEmpty()) {
            return *name;
        }
    }
    return matrixIdLocalpart(userId).value_or(userId);
}

QString LoginApprovalCard::statusText() const {
    const LoginApprovalStatus status = displayedStatus();
    const std::optional<QString> decider = localDecision_ ? localDecider_ : request_.decidedBy;
    const QString name = decider ? deciderName(*decider) : QString();
    switch (status) {
    case LoginApprovalStatus::expired:
        return qtTrId("signInRequestExpired");
    case LoginApprovalStatus::denied:
        return qtTrId("loginApprovalDeniedBy").arg(name);
    case LoginApprovalStatus::approved:
        return qtTrId("loginApprovalApprovedBy").arg(name);
    case LoginApprovalStatus::pending:
        return formatCountdown(request_.secondsLeft(now_), true);
    }
    return {};
}

QString LoginApprovalCard::approveLabel() const {
    return qtTrId("loginApprovalApprove");
}

QString LoginApprovalCard::denyLabel() const {
    return qtTrId("loginApprovalDeny");
}

void LoginApprovalCard::approve() {
    QCoro::connect(decide(ApprovalDecision::approve), this, [] {});
}

void LoginApprovalCard::deny() {
    QCoro::connect(decide(ApprovalDecision::deny), this, [] {});
}

QCoro::Task<void> LoginApprovalCard::decide(ApprovalDecision decision) {
    if (busy_ || !event_ || !event_->room ||
        request_.effectiveStatus(clock()->now()) != LoginApprovalStatus::pending) {
        co_return;
    }
    Client *client = Client::of(*event_->room);
    if (!client || !client->userID()) {
        co_return;
    }
    busy_ = true;
    emit changed();
    const std::shared_ptr<bool> alive = alive_;
    const QPointer<Client> weakClient(client);
    const QString ownUserId = *client->userID();
    const QString requestId = request_.requestId;
    const QString url =
        serviceUrl_.isEmpty() ? getSetting<QString>(AppSetting::otpServiceUrl) : serviceUrl_;
    std::optional<SignInServiceErrorKind> refused;
    std::optional<qint64> retryAfter;
    std::exception_ptr failure;
    bool decided = false;
    try {
        const QJsonObject body;
        const std::optional<AbortTrigger> noAbort;
        const OpenIdCredentials token =
            co_await client->requestOpenIdToken(ownUserId, body, noAbort);
        if (!weakClient) {
            throw Exception(QStringLiteral("The account is gone"));
        }
        CompanyAuthApi api(url, weakClient->httpClient, weakClient->sharedClock(),
                           std::chrono::duration_cast<std::chrono::milliseconds>(decideTimeout));
        co_await api.decideApproval(decision, token.accessToken, requestId);
        decided = true;
    } catch (const SignInServiceError &error) {
        refused = error.kind();
        retryAfter = error.retryAfter();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        co_return;
    }
    if (decided) {
        localDecision_ = decision == ApprovalDecision::approve ? LoginApprovalStatus::approved
                                                               : LoginApprovalStatus::denied;
        localDecider_ = ownUserId;
    } else if (refused == SignInServiceErrorKind::alreadyDecided) {
        bool refreshed = true;
        try {
            co_await refreshEdits();
        } catch (const std::exception &e) {
            refreshed = false;
            Logger::instance().warning(QStringLiteral("Unable to refresh sign-in request"), e);
        }
        if (!*alive) {
            co_return;
        }
        if (!refreshed) {
            showMessage(qtTrId("signInCannotConnect"));
        }
    } else if (refused == SignInServiceErrorKind::expired) {
        localDecision_ = LoginApprovalStatus::expired;
    } else if (refused == SignInServiceErrorKind::rateLimited) {
        showMessage(
            qtTrId("loginApprovalTryAgainIn").arg(QString::number(retryAfter.value_or(60))));
    } else if (refused) {
        showMessage(qtTrId("signInCannotConnect"));
    } else if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Unable to decide sign-in request"), e);
        } catch (...) {
            Logger::instance().warning(QStringLiteral("Unable to decide sign-in request"));
        }
        showMessage(errorText_ ? errorText_(failure) : exceptionToUserText(failure));
    }
    busy_ = false;
    emit changed();
    scheduleTicker();
}

QCoro::Task<void> LoginApprovalCard::refreshEdits() {
    if (!sourceEvent_ || !sourceEvent_->room || !timeline_) {
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<Timeline> timeline = timeline_;
    Room *room = sourceEvent_->room;
    Client *client = Client::of(*room);
    if (!client) {
        co_return;
    }
    const QPointer<Client> weakClient(client);
    const QString roomId = room->id();
    const QString eventId = sourceEvent_->eventId;
    std::optional<QString> from;
    while (true) {
        const GetRelatingEventsResponse page = co_await weakClient->getRelatingEvents(
            roomId, eventId, relType::replace, from, editsPageSize);
        if (!weakClient) {
            co_return;
        }
        for (const MatrixEvent &raw : page.chunk) {
            timeline->addRelation(Event::fromMatrixEvent(raw, timeline->room));
        }
        if (!page.nextBatch) {
            break;
        }
        from = page.nextBatch;
    }
    if (timeline->onChange) {
        timeline->onChange(timeline->indexOfEvent(eventId));
    }
    if (!*alive) {
        co_return;
    }
    localDecision_.reset();
    localDecider_.reset();
    if (event_) {
        const Event event = *event_;
        update(event, timeline);
    }
}

void LoginApprovalCard::showMessage(const QString &text) {
    if (display_) {
        emit display_->actionFailed(text);
    }
    emit shortMessage(text);
}

void LoginApprovalCard::setOnScreen(bool onScreen) {
    if (onScreen_ == onScreen) {
        return;
    }
    onScreen_ = onScreen;
    emit changed();
    scheduleTicker();
}

void LoginApprovalCard::onLifecycleChanged(Qt::ApplicationState state) {
    lifecycle_ = state;
    scheduleTicker();
}

void LoginApprovalCard::scheduleTicker() {
    if (tickerScheduled_) {
        return;
    }
    tickerScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        tickerScheduled_ = false;
        evaluateTicker();
    });
}

bool LoginApprovalCard::pageCurrent() const {
    return !display_ || display_->pageCurrent();
}

void LoginApprovalCard::evaluateTicker() {
    const bool resumed = !lifecycle_ || *lifecycle_ == Qt::ApplicationActive;
    const bool run = onScreen_ && pageCurrent() && resumed && pending();
    if (run && !ticker_.isActive()) {
        // Coming back on screen, the card shows the time as it is now.
        tick();
        if (pending()) {
            ticker_.start();
        }
    } else if (!run) {
        ticker_.stop();
    }
}

void LoginApprovalCard::tick() {
    const bool wasPending = pending();
    now_ = clock()->now();
    emit changed();
    if (wasPending && !pending()) {
        ticker_.stop();
    }
}

} // namespace zv
