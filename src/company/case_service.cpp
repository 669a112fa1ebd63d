#include "company/case_service.h"

#include "api/exception.h"
#include "api/json_reads.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "company/company_roles.h"
#include "room/call_summary.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "room/timeline_display.h"

#include <QJsonArray>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace zv {
namespace {

const QString escalateKey = QStringLiteral("com.zavivari.case.escalate");

int levelOf(const QJsonObject &content) {
    return int(tryGetValue<qint64>(content, QStringLiteral("level")).value_or(0));
}

QString keyOf(const QString &roomId, const QString &caseEventId) {
    return roomId + QLatin1Char('/') + caseEventId;
}

bool isDoneStatus(CaseStatus status) {
    return status == CaseStatus::claimed || status == CaseStatus::closed;
}

// The case states the bot wrote in the room, by case event id.
QList<std::pair<QString, QJsonObject>> botCaseStates(const Room &room) {
    QList<std::pair<QString, QJsonObject>> found;
    const std::optional<QString> bot = caseBotUserId(room);
    const auto states = room.states().constFind(msgType::companyCase);
    if (!bot || states == room.states().cend()) {
        return found;
    }
    for (auto it = states->cbegin(); it != states->cend(); ++it) {
        if (it->sender() == *bot && !it.key().isEmpty()) {
            found.append({it.key(), it->content()});
        }
    }
    return found;
}

bool mentionsUser(const QJsonObject &content, const QString &userId, bool roomCounts) {
    const QJsonObject mentions = content.value(QStringLiteral("m.mentions")).toObject();
    if (roomCounts && mentions.value(QStringLiteral("room")).toBool()) {
        return true;
    }
    return mentions.value(QStringLiteral("user_ids")).toArray().contains(QJsonValue(userId));
}

} // namespace

QString callMembershipStateKey(const Room &room) {
    const RoomHost *host = room.host();
    const auto *client = dynamic_cast<const Client *>(host);
    if (!host || !host->userID() || !client || !client->deviceID()) {
        return {};
    }
    return QStringLiteral("_") + *host->userID() + QStringLiteral("_") + *client->deviceID() +
           QStringLiteral("_m.call");
}

bool hasOwnCallMembership(const Room &room) {
    const QString key = callMembershipStateKey(room);
    if (key.isEmpty()) {
        return false;
    }
    const RoomEvent *state = room.stateEvent(eventType::callMember, key);
    return state && !state->content().isEmpty();
}

QString caseRingTitle(const CaseInfo &info) {
    const QString number = info.number ? QStringLiteral(" #%1").arg(*info.number) : QString();
    return info.priority == CasePriority::critical ? qtTrId("caseRingUrgent").arg(number)
                                                   : qtTrId("caseRingUnclaimed").arg(number);
}

std::optional<QString> caseObjectText(const Event &caseEvent) {
    const QJsonValue text =
        caseEvent.content.value(msgType::companyCase).toObject().value(QStringLiteral("text"));
    return text.isString() ? std::optional<QString>(text.toString()) : std::nullopt;
}

QString caseTextOf(const Event &caseEvent) {
    if (const std::optional<QString> text = caseObjectText(caseEvent)) {
        return *text;
    }
    // A case message still locked reads as nothing rather than its placeholder.
    if (caseEvent.type == eventType::roomEncrypted) {
        return {};
    }
    return caseEvent.content.value(QStringLiteral("body")).toString();
}

QString caseLocation(const QString &clientName, const QString &roomId, const QString &caseEventId) {
    return QStringLiteral("/rooms/") + roomId + QStringLiteral("?client=") +
           QString::fromLatin1(QUrl::toPercentEncoding(clientName)) + QStringLiteral("&event=") +
           QString::fromLatin1(QUrl::toPercentEncoding(caseEventId));
}

CaseService::CaseService(Client &client)
    : QObject(&client)
    , client_(client)
    , scheduler_(CaseAlertScheduler::Callbacks{
          [this](const CaseAlert &) { presentAlerts(); },
          [this](const CaseAlert &alert) { presentAlerts(alert); },
          [this](const CaseAlert &) { presentAlerts(); }, [this] { return client_.clock().now(); },
          [this](std::chrono::milliseconds duration, std::function<void()> action) {
              return startTimer(duration, std::move(action));
          },
          [this](const CaseAlert &alert) { return shouldDeferRing(alert); }}) {
    subscriptions_.push_back(
        client.onTimelineEvent.listen(this, [this](const Event &event) { onEvent(event); }));
    subscriptions_.push_back(client.onRoomStateEvent.listen(
        this, [this](const RoomStateUpdate &update) { onRoomState(update); }));
    subscriptions_.push_back(
        client.onSync.listen(this, [this](const SyncUpdate &) { scanDevelopersRooms(); }));
    subscriptions_.push_back(client.onLoginState.listen(this, [this](const LoginState &state) {
        if (state == LoginState::loggedIn) {
            signedIn_ = true;
        } else if (state == LoginState::loggedOut && signedIn_) {
            dispose();
        }
    }));
}

CaseService::~CaseService() {
    disposed_ = true;
    subscriptions_.clear();
}

CaseService *CaseService::of(const Client &client) {
    // A disposed service is on its way out: the account has none until a new one is made.
    const QList<CaseService *> services =
        client.findChildren<CaseService *>(QString(), Qt::FindDirectChildrenOnly);
    for (CaseService *service : services) {
        if (!service->disposed_) {
            return service;
        }
    }
    return nullptr;
}

CaseService *CaseService::attachTo(Client &client) {
    if (CaseService *existing = of(client)) {
        return existing;
    }
    return new CaseService(client);
}

std::shared_ptr<void> CaseService::startTimer(std::chrono::milliseconds duration,
                                              std::function<void()> action) {
    // The handle may be dropped by the action it runs: the timer itself is let go only once
    // the action has returned, and a dropped handle keeps it from acting.
    auto alive = std::make_shared<bool>(true);
    std::shared_ptr<void> timer =
        client_.clock().callAfter(duration, [alive, action = std::move(action)] {
            if (*alive) {
                action();
            }
        });
    return std::shared_ptr<void>(alive.get(), [alive, timer](bool *) mutable {
        *alive = false;
        QTimer::singleShot(0, [timer = std::move(timer)] {});
    });
}

bool CaseService::isDeveloper() const {
    const std::optional<QString> &userId = client_.userID();
    return userId && CompanyRoles::ofClient(client_).isDeveloper(*userId);
}

void CaseService::scanDevelopersRooms() {
    if (scanned_ || disposed_ || !client_.userID()) {
        return;
    }
    scanned_ = true;
    signedIn_ = true;
    const QList<std::shared_ptr<Room>> rooms = client_.rooms;
    for (const std::shared_ptr<Room> &room : rooms) {
        if (!isDevelopersRoom(*room)) {
            continue;
        }
        for (const auto &[caseEventId, content] : botCaseStates(*room)) {
            const int level = levelOf(content);
            if (!isDoneStatus(caseStatusOf(content)) && level > 0) {
                runDetached(loadEscalatedCase(room, caseEventId, level));
            }
        }
    }
}

void CaseService::onRoomState(const RoomStateUpdate &update) {
    if (disposed_) {
        return;
    }
    const RoomEvent &state = update.event;
    if (state.type() == eventType::companyRoles) {
        if (!isDeveloper()) {
            scheduler_.clear();
            caseEvents_.clear();
        }
        presentAlerts();
    }
    const std::shared_ptr<Room> room = client_.getRoomById(update.roomId);
    if (!room || !isDevelopersRoom(*room) || state.type() != msgType::companyCase ||
        state.sender() != caseBotUserId(*room) || !state.stateKey() ||
        state.stateKey()->isEmpty()) {
        return;
    }
    const QString caseEventId = *state.stateKey();
    const CaseStatus status = caseStatusOf(state.content());
    if (status != CaseStatus::open) {
        scheduler_.remove(room->id(), caseEventId);
        caseEvents_.remove(keyOf(room->id(), caseEventId));
        claiming_.remove(keyOf(room->id(), caseEventId));
    }
    presentAlerts();
    // A fresh sign-in leaves the states of its first sync to the first scan.
    if (status == CaseStatus::open && client_.prevBatch()) {
        if (const int level = levelOf(state.content()); level > 0) {
            runDetached(loadEscalatedCase(room, caseEventId, level));
        }
    }
}

void CaseService::onEvent(const Event &event) {
    if (disposed_ || !client_.prevBatch() || !client_.userID()) {
        return;
    }
    const QString roomId = event.room ? event.room->id() : event.roomId.value_or(QString());
    const std::shared_ptr<Room> room = client_.getRoomById(roomId);
    if (!room || !isDevelopersRoom(*room)) {
        return;
    }
    const std::optional<QString> bot = caseBotUserId(*room);
    const QString &userId = *client_.userID();
    const QJsonValue escalate = event.content.value(escalateKey);
    if (event.type == eventType::roomMessage &&
        event.content.value(QStringLiteral("msgtype")).toString() == msgType::notice &&
        escalate.isObject()) {
        if (event.sender != bot || !mentionsUser(event.content, userId, false)) {
            return;
        }
        const QJsonObject details = escalate.toObject();
        const std::optional<QString> caseEventId =
            tryGetValue<QString>(details, QStringLiteral("case"));
        const std::optional<qint64> level = tryGetValue<qint64>(details, QStringLiteral("level"));
        if (caseEventId && level) {
            runDetached(loadEscalatedCase(room, *caseEventId, int(*level), event.originServerTs));
        }
        return;
    }
    const std::optional<RtcNotification> notification = RtcNotification::of(event);
    if (!notification || !notification->ring || event.sender != bot ||
        !mentionsUser(event.content, userId, true) ||
        client_.clock().now() > notification->ringEnd(event)) {
        return;
    }
    for (const auto &[caseEventId, content] : botCaseStates(*room)) {
        if (!isDoneStatus(caseStatusOf(content)) && levelOf(content) == 2) {
            runDetached(loadEscalatedCase(room, caseEventId, 2));
        }
    }
}

QCoro::Task<void> CaseService::loadEscalatedCase(std::shared_ptr<Room> room, QString caseEventId,
                                                 int level, std::optional<QDateTime> start) {
    if (disposed_ || !room || !client_.userID() || !isDeveloper()) {
        co_return;
    }
    const QString key = keyOf(room->id(), caseEventId);
    if (loading_.contains(key)) {
        co_return;
    }
    loading_.insert(key);
    const QPointer<CaseService> self(this);
    try {
        std::optional<Event> caseEvent;
        if (const auto cached = caseEvents_.constFind(key); cached != caseEvents_.cend()) {
            caseEvent = *cached;
        } else {
            caseEvent = co_await room->getEventById(caseEventId);
        }
        if (self && !self->disposed_ && caseEvent) {
            self->upsertLoaded(*room, *caseEvent, caseEventId, level, start);
        }
    } catch (...) {
        Logger::instance().warning(QStringLiteral("Unable to load escalated case"),
                                   std::current_exception());
    }
    if (self) {
        self->loading_.remove(key);
        self->presentAlerts();
    }
}

void CaseService::upsertLoaded(const Room &room, const Event &caseEvent, const QString &caseEventId,
                               int level, std::optional<QDateTime> start) {
    const bool caseMessage =
        caseEvent.content.value(QStringLiteral("msgtype")).toString() == msgType::companyCase;
    if (!caseMessage && caseEvent.type != eventType::roomEncrypted) {
        return;
    }
    const RoomEvent *state = room.stateEvent(msgType::companyCase, caseEventId);
    if (!state || state->sender() != caseBotUserId(room)) {
        return;
    }
    const CaseStatus status = caseStatusOf(state->content());
    const bool developer = isDeveloper();
    const bool ownReport = caseEvent.sender == client_.userID();
    const int stateLevel = levelOf(state->content());
    const QString key = keyOf(room.id(), caseEventId);
    if (status == CaseStatus::open && developer && !ownReport) {
        caseEvents_.insert(key, caseEvent);
    }
    const std::optional<QDateTime> stateTime =
        state->full() ? std::optional<QDateTime>(state->full()->originServerTs) : std::nullopt;
    if (level < stateLevel || (!start && stateLevel == 2)) {
        start = stateTime;
    }
    scheduler_.upsert(room.id(), caseEventId, CaseInfo::fromEvent(caseEvent).createdAt, developer,
                      ownReport, std::max(level, stateLevel), start, status);
}

bool CaseService::shouldDeferRing(const CaseAlert &alert) const {
    const std::optional<QString> &userId = client_.userID();
    if (!userId) {
        return false;
    }
    const auto cached = caseEvents_.constFind(alert.key());
    const std::optional<QString> reporter =
        cached != caseEvents_.cend() ? std::optional<QString>(cached->sender) : std::nullopt;
    QSet<QString> busy;
    for (const std::shared_ptr<Room> &room : client_.rooms) {
        if (!isDevelopersRoom(*room)) {
            continue;
        }
        for (const auto &[caseEventId, content] : botCaseStates(*room)) {
            if (content.value(QStringLiteral("priority")).toString() !=
                    QStringLiteral("critical") ||
                content.value(QStringLiteral("status")).toString() != QStringLiteral("claimed")) {
                continue;
            }
            if (const std::optional<QString> claimer =
                    tryGetValue<QString>(content, QStringLiteral("claimed_by"))) {
                busy.insert(*claimer);
            }
        }
    }
    if (!busy.contains(*userId)) {
        return false;
    }
    const QSet<QString> developers = CompanyRoles::ofClient(client_).developers;
    return std::any_of(developers.cbegin(), developers.cend(), [&](const QString &developer) {
        return developer != reporter && !busy.contains(developer);
    });
}

void CaseService::presentAlerts(const std::optional<CaseAlert> &reShow) {
    if (disposed_ || !loading_.isEmpty()) {
        return;
    }
    const std::optional<CaseAlert> top = scheduler_.topAlert();
    const int effective = top ? scheduler_.effectiveLevel(*top) : 0;
    ++changeCount_;
    const bool same = current_.has_value() == top.has_value() &&
                      (!top || (current_->key() == top->key() && current_->level == top->level)) &&
                      currentEffectiveLevel_ == effective;
    if (same) {
        if (top && reShow && reShow->key() == top->key()) {
            showAlert(*top);
        }
    } else {
        stopAlert();
        current_ = top;
        currentEffectiveLevel_ = effective;
        if (top) {
            showAlert(*top);
        }
    }
    emit changed();
}

void CaseService::showAlert(const CaseAlert &alert) {
    if (disposed_ || !scheduler_.isPending(alert) || claiming_.contains(alert.key())) {
        return;
    }
    if (scheduler_.effectiveLevel(alert) == 2) {
        showRingDialog(alert);
        return;
    }
    vibrationTimer_.reset();
    vibrate(vibrationCount);
    emit soundRequested(attentionSound, false);
    if (!mounted_) {
        return;
    }
    const auto cached = caseEvents_.constFind(alert.key());
    const QString text =
        cached != caseEvents_.cend() ? caseObjectText(*cached).value_or(QString()) : QString();
    bannerShown_ = true;
    bannerAlert_ = alert;
    bannerText_ =
        qtTrId("caseAlertUnclaimed") + (text.isEmpty() ? QString() : QStringLiteral("\n") + text);
    emit changed();
}

void CaseService::vibrate(int remaining) {
    emit vibrationRequested();
    if (remaining <= 1) {
        vibrationTimer_.reset();
        return;
    }
    vibrationTimer_ = startTimer(vibrationInterval, [this, remaining] { vibrate(remaining - 1); });
}

void CaseService::showRingDialog(const CaseAlert &alert) {
    const std::shared_ptr<Room> room = client_.getRoomById(alert.roomId);
    if (!room || hasOwnCallMembership(*room)) {
        return;
    }
    const auto cached = caseEvents_.constFind(alert.key());
    if (cached == caseEvents_.cend() || !mounted_ || ring_) {
        return;
    }
    ring_ = alert;
    ringTitle_ = caseRingTitle(CaseInfo::fromEvent(*cached));
    ringReporter_ = qtTrId("caseCardReportedBy").arg(caseDisplayNameOf(*room, cached->sender));
    ringText_ = caseTextOf(*cached);
    emit soundRequested(ringSound, true);
    emit changed();
}

QString CaseService::ringWaiting() const {
    const qsizetype waiting = scheduler_.pending().size() - 1;
    return waiting > 0 ? qtTrId("caseRingMoreWaiting").arg(waiting) : QString();
}

void CaseService::stopAlert() {
    vibrationTimer_.reset();
    const bool sounding = bannerShown_ || ring_;
    bannerShown_ = false;
    bannerAlert_.reset();
    bannerText_.clear();
    ring_.reset();
    ringTitle_.clear();
    ringReporter_.clear();
    ringText_.clear();
    if (sounding) {
        emit soundStopped();
    }
}

void CaseService::answerRing(bool claim) {
    if (!ring_) {
        return;
    }
    const CaseAlert alert = *ring_;
    ring_.reset();
    emit soundStopped();
    emit changed();
    if (claim) {
        if (!disposed_ && scheduler_.isPending(alert)) {
            runDetached(claimFromRing(alert));
        }
    } else {
        scheduler_.snooze(alert);
    }
}

void CaseService::openBannerCase() {
    if (bannerAlert_) {
        openCase(*bannerAlert_);
    }
}

QCoro::Task<void> CaseService::claimFromRing(CaseAlert alert) {
    const QString key = alert.key();
    if (disposed_ || !scheduler_.isPending(alert) || claiming_.contains(key)) {
        co_return;
    }
    claiming_.insert(key);
    if (current_ && current_->key() == key) {
        stopAlert();
        emit changed();
    }
    const QPointer<CaseService> self(this);
    bool claimed = false;
    try {
        const auto cached = caseEvents_.constFind(key);
        const std::shared_ptr<Room> room = client_.getRoomById(alert.roomId);
        const std::optional<QString> userId = client_.userID();
        if (cached == caseEvents_.cend() || !room || !userId || cached->sender == *userId) {
            throw Exception(QStringLiteral("The case cannot be claimed by this user"));
        }
        const RoomEvent *state = room->stateEvent(msgType::companyCase, alert.caseEventId);
        if (!state || state->sender() != caseBotUserId(*room) ||
            CaseInfo::fromEvent(*cached).status != CaseStatus::open || !isDeveloper() ||
            !room->hasPowerFor(caseEventType::claim)) {
            throw Exception(QStringLiteral("The case is not open for a claim"));
        }
        co_await client_.setRoomStateWithKey(alert.roomId, caseEventType::claim, alert.caseEventId,
                                             QJsonObject());
        claimed = true;
    } catch (...) {
        Logger::instance().warning(QStringLiteral("Unable to claim ringing case"),
                                   std::current_exception());
    }
    if (!self) {
        co_return;
    }
    if (!claimed) {
        self->claiming_.remove(key);
    }
    if (!self->disposed_) {
        self->openCase(alert);
    }
}

void CaseService::openCase(const CaseAlert &alert) {
    emit openRequested(client_.clientName(),
                       caseLocation(client_.clientName(), alert.roomId, alert.caseEventId));
}

void CaseService::setMounted(bool mounted) {
    mounted_ = mounted;
}

void CaseService::dispose() {
    if (disposed_) {
        return;
    }
    subscriptions_.clear();
    scheduler_.clear();
    stopAlert();
    disposed_ = true;
    caseEvents_.clear();
    claiming_.clear();
    emit changed();
    deleteLater();
}

} // namespace zv
