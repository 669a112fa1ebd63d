#include "app/case_card.h"

#include "api/async.h"
#include "api/clock.h"
#include "api/logger.h"
#include "app/exception_to_user_text.h"
#include "client/client.h"
#include "company/case_service.h"
#include "message_view/media_message_tiles.h"
#include "room/room.h"
#include "room/timeline.h"
#include "room/timeline_display.h"

#include <QGuiApplication>

namespace zv {
namespace {

constexpr int tickMs = 1000;
constexpr int errorShownMs = 4000;

} // namespace

QString formatCaseAge(const QDateTime &created, const QDateTime &now) {
    const qint64 seconds = created.secsTo(now);
    if (seconds >= 86400) {
        return qtTrId("caseAgeDays").arg(seconds / 86400);
    }
    if (seconds >= 3600) {
        return qtTrId("caseAgeHours").arg(seconds / 3600);
    }
    return qtTrId("caseAgeMinutes").arg(std::max<qint64>(0, seconds / 60));
}

CaseCard::CaseCard(QObject *parent)
    : QObject(parent) {
    ticker_.setInterval(tickMs);
    connect(&ticker_, &QTimer::timeout, this, [this] {
        now_ = clock()->now();
        emit changed();
    });
    errorTimer_.setSingleShot(true);
    errorTimer_.setInterval(errorShownMs);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &CaseCard::onLifecycleChanged);
    }
    connect(&errorTimer_, &QTimer::timeout, this, [this] {
        errorText_.clear();
        emit changed();
    });
}

CaseCard::~CaseCard() = default;

void CaseCard::setSource(const Event &event, std::shared_ptr<Timeline> timeline) {
    update(event, std::move(timeline));
}

void CaseCard::setDisplay(MessageDisplay *display) {
    if (display_ == display) {
        return;
    }
    display_ = display;
    disconnect(sourceConnection_);
    if (display_) {
        sourceConnection_ =
            connect(display_, &MessageDisplay::changed, this, &CaseCard::resolveFromView);
    }
    emit sourceChanged();
    resolveFromView();
}

void CaseCard::setEventId(const QString &eventId) {
    if (eventId_ == eventId) {
        return;
    }
    eventId_ = eventId;
    emit sourceChanged();
    resolveFromView();
}

void CaseCard::setOnScreen(bool onScreen) {
    if (onScreen_ == onScreen) {
        return;
    }
    onScreen_ = onScreen;
    updateTicker();
    emit changed();
}

void CaseCard::resolveFromView() {
    if (!display_) {
        return;
    }
    if (const std::optional<Event> event = display_->find(eventId_)) {
        update(*event, display_->timeline());
    }
}

void CaseCard::update(const Event &event, std::shared_ptr<Timeline> timeline) {
    const bool other =
        !event_ || event_->eventId != event.eventId || event_->roomId != event.roomId;
    event_ = event;
    timeline_ = std::move(timeline);
    if (other) {
        optimistic_.reset();
        stateSubscription_ = Subscription();
        if (Client *client = event.room ? Client::of(*event.room) : nullptr) {
            stateSubscription_ = client->onRoomStateEvent.listen(
                this, [this](const RoomStateUpdate &update) { onRoomState(update); });
        }
    }
    now_ = clock()->now();
    updateTicker();
    emit changed();
}

void CaseCard::onRoomState(const RoomStateUpdate &update) {
    if (!event_) {
        return;
    }
    const QString &type = update.event.type();
    if (type == msgType::companyCase && update.roomId == event_->roomId &&
        update.event.stateKey() == event_->eventId) {
        // The bot's word replaces what this user asked for.
        optimistic_.reset();
    } else if (type != eventType::companyRoles) {
        return;
    }
    now_ = clock()->now();
    updateTicker();
    emit changed();
}

void CaseCard::onLifecycleChanged(Qt::ApplicationState state) {
    lifecycle_ = state;
    updateTicker();
    emit changed();
}

void CaseCard::updateTicker() {
    const bool resumed = !lifecycle_ || *lifecycle_ == Qt::ApplicationActive;
    if (onScreen_ && resumed && event_ && info().status == CaseStatus::open) {
        now_ = clock()->now();
        if (!ticker_.isActive()) {
            ticker_.start();
        }
    } else {
        ticker_.stop();
    }
}

std::shared_ptr<Clock> CaseCard::clock() const {
    if (clock_) {
        return clock_;
    }
    Client *client = event_ && event_->room ? Client::of(*event_->room) : nullptr;
    return client ? client->sharedClock() : Clock::system();
}

CaseInfo CaseCard::info() const {
    if (optimistic_) {
        return *optimistic_;
    }
    return event_ ? CaseInfo::fromEvent(*event_) : CaseInfo();
}

QString CaseCard::title() const {
    const CaseInfo current = info();
    return current.number ? qtTrId("caseCardTitle").arg(*current.number) : qtTrId("chatReportCase");
}

QString CaseCard::priorityLabel() const {
    return critical() ? qtTrId("reportCaseCritical") : qtTrId("reportCaseNormal");
}

QString CaseCard::text() const {
    if (!event_) {
        return {};
    }
    return caseObjectText(*event_).value_or(
        event_->content.value(QStringLiteral("body")).toString());
}

QList<Event> CaseCard::attachments() const {
    QList<Event> found;
    if (!event_ || !timeline_) {
        return found;
    }
    // The timeline holds the newest first; the card lists the files as they were sent.
    const QList<Event> &events = timeline_->chunk.events;
    for (auto it = events.crbegin(); it != events.crend(); ++it) {
        if (isCaseAttachmentOf(*it, *event_)) {
            found.append(*it);
        }
    }
    return found;
}

QVariantList CaseCard::fileTiles() const {
    QVariantList tiles;
    for (const Event &attachment : attachments()) {
        if (isMediaMessage(attachment)) {
            continue;
        }
        const Event shown = timeline_ ? mediaWithEditedCaption(attachment, *timeline_) : attachment;
        tiles.append(QVariantMap{{QStringLiteral("eventId"), attachment.eventId},
                                 {QStringLiteral("tile"), QVariant::fromValue(fileTileOf(shown))}});
    }
    return tiles;
}

QStringList CaseCard::mediaEventIds() const {
    QStringList ids;
    for (const Event &attachment : attachments()) {
        if (isMediaMessage(attachment)) {
            ids.append(attachment.eventId);
        }
    }
    return ids;
}

QString CaseCard::displayNameOf(const std::optional<QString> &userId) const {
    return event_ && event_->room ? caseDisplayNameOf(*event_->room, userId)
                                  : userId.value_or(QString());
}

QString CaseCard::reportedBy() const {
    return event_ ? qtTrId("caseCardReportedBy").arg(displayNameOf(event_->sender)) : QString();
}

QString CaseCard::age() const {
    return formatCaseAge(info().createdAt, now_);
}

QString CaseCard::status() const {
    const CaseInfo current = info();
    switch (current.status) {
    case CaseStatus::closed:
        return qtTrId("caseCardClosedBy").arg(displayNameOf(current.closedBy));
    case CaseStatus::claimed:
        return qtTrId("caseCardClaimedIn")
            .arg(displayNameOf(current.claimedBy), formatCaseElapsed(current, now_));
    case CaseStatus::open:
        break;
    }
    return qtTrId("caseCardUnclaimed").arg(formatCaseElapsed(current, now_));
}

bool CaseCard::canClaim() const {
    return event_ && mayClaimCase(*event_, info());
}

bool CaseCard::canClose() const {
    return event_ && mayCloseCase(*event_, info());
}

QString CaseCard::claimLabel() const {
    return qtTrId("caseCardClaim");
}

QString CaseCard::closeLabel() const {
    return qtTrId("caseCardClose");
}

void CaseCard::claim() {
    runDetached(claimOrClose(CaseStatus::claimed));
}

void CaseCard::close() {
    runDetached(claimOrClose(CaseStatus::closed));
}

QCoro::Task<void> CaseCard::claimOrClose(CaseStatus status) {
    if (busy_ || !event_ || !event_->room || status == CaseStatus::open) {
        co_return;
    }
    Client *client = Client::of(*event_->room);
    const std::optional<QString> own = client ? client->userID() : std::nullopt;
    if (!client || !own) {
        co_return;
    }
    const QPointer<CaseCard> self(this);
    const QString roomId = event_->room->id();
    const QString caseEventId = event_->eventId;
    const QString type =
        status == CaseStatus::claimed ? caseEventType::claim : caseEventType::close;
    busy_ = true;
    optimistic_ = info().withStatus(status, *own, clock()->now());
    updateTicker();
    emit changed();
    std::exception_ptr failure;
    try {
        QJsonObject empty;
        co_await client->setRoomStateWithKey(roomId, type, caseEventId, std::move(empty));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        Logger::instance().warning(QStringLiteral("Unable to ") +
                                       (status == CaseStatus::claimed ? QStringLiteral("claim")
                                                                      : QStringLiteral("close")) +
                                       QStringLiteral(" case"),
                                   failure);
        optimistic_.reset();
        errorText_ = exceptionToUserText(failure);
        errorTimer_.start();
    }
    busy_ = false;
    now_ = clock()->now();
    updateTicker();
    emit changed();
}

} // namespace zv
