#include "app/ring_manager.h"

#include "api/logger.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "room/call_summary.h"
#include "room/room.h"

#include <QJsonArray>

namespace zv {

namespace {

const QString sessionIdKey = QStringLiteral("com.zavivari.call.session_id");
const QString callSummaryType = QStringLiteral("com.zavivari.call.summary");
const QString callDeclineType = QStringLiteral("com.zavivari.call.decline");

std::optional<QString> ownUserOf(const Event &event) {
    const Client *client = event.room ? Client::of(*event.room) : nullptr;
    return client ? client->userID() : std::nullopt;
}

bool mentionsOwnUser(const Event &event, const QString &ownUserId) {
    const QJsonObject mentions = event.content.value(QStringLiteral("m.mentions")).toObject();
    return mentions.value(QStringLiteral("room")).toBool() ||
           mentions.value(QStringLiteral("user_ids")).toArray().contains(ownUserId);
}

std::optional<QString> sessionOf(const Event &event) {
    const QJsonValue value = event.content.value(sessionIdKey);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

} // namespace

bool isActiveIncomingRing(const Event &event, const QDateTime &now) {
    const std::optional<RtcNotification> notification = RtcNotification::of(event);
    const std::optional<QString> own = ownUserOf(event);
    if (!notification || !notification->ring || event.isRedacted() || !own ||
        event.sender == *own || !mentionsOwnUser(event, *own) ||
        now >= notification->ringEnd(event)) {
        return false;
    }
    const QSet<QString> members = callMembersOf(*event.room, sessionOf(event), now);
    return !members.contains(*own) && members.contains(event.sender);
}

bool ringCallIsLive(const Event &ring, const QDateTime &now) {
    return ring.room && !callMembersOf(*ring.room, sessionOf(ring), now).isEmpty();
}

RingManager::RingManager(std::shared_ptr<Clock> clock, RingManagerCallbacks callbacks,
                         QObject *parent)
    : QObject(parent)
    , clock_(std::move(clock))
    , callbacks_(std::move(callbacks)) {}

RingManager::~RingManager() = default;

QString RingManager::keyOf(const Client &client, const QString &eventId) {
    return client.clientName() + QLatin1Char('/') + eventId;
}

bool RingManager::addRing(Client &client, const Event &event) {
    const QString key = keyOf(client, event.eventId);
    if (summaries_.value(key).contains(event.sender) || declined_.contains(key) ||
        !isActiveIncomingRing(event, clock_->now()) || seen_.contains(key)) {
        return false;
    }
    seen_.insert(key);
    const std::optional<QString> session = sessionOf(event);
    for (const LiveRing &ring : std::as_const(live_)) {
        if (ring.event.room == event.room && (!session || sessionOf(ring.event) == session)) {
            return false;
        }
    }
    const std::optional<RtcNotification> notification = RtcNotification::of(event);
    const qint64 remaining =
        std::max<qint64>(0, clock_->now().msecsTo(notification->ringEnd(event)));
    LiveRing ring{&client, event, nullptr};
    const QString eventId = event.eventId;
    ring.timer = clock_->callAfter(std::chrono::milliseconds(remaining), [this, &client, eventId] {
        end(client, eventId, RingEndReason::missed);
    });
    live_.insert(key, std::move(ring));
    order_.append(key);
    emit changed();
    return true;
}

QList<Event> RingManager::activeRingEvents() const {
    QList<Event> events;
    for (const QString &key : order_) {
        events.append(live_.value(key).event);
    }
    return events;
}

bool RingManager::isRinging(const Client &client, const Event &event) const {
    return live_.contains(keyOf(client, event.eventId));
}

Client *RingManager::clientOf(const QString &clientName, const QString &eventId) const {
    const auto it = live_.find(clientName + QLatin1Char('/') + eventId);
    return it == live_.end() ? nullptr : it->client;
}

void RingManager::end(const Client &client, const QString &eventId, RingEndReason reason) {
    const QString key = keyOf(client, eventId);
    const auto it = live_.find(key);
    if (it == live_.end()) {
        return;
    }
    LiveRing ring = std::move(*it);
    live_.erase(it);
    order_.removeAll(key);
    ring.timer.reset();
    if (!ring.client->userID()) {
        if (callbacks_.takeDown) {
            runDetached(callbacks_.takeDown(*ring.client, ring.event));
        }
    } else {
        if (reason == RingEndReason::missed && ring.event.room &&
            !ring.event.room->directChatPartnerId() && ringCallIsLive(ring.event, clock_->now())) {
            reason = RingEndReason::stillActive;
        }
        if (callbacks_.onRingEnded) {
            callbacks_.onRingEnded(*ring.client, ring.event, reason);
        }
    }
    emit changed();
}

QCoro::Task<void> RingManager::declineIncoming(Client &client, Event event) {
    end(client, event.eventId, RingEndReason::declined);
    if (callbacks_.sendCallDecline) {
        co_await callbacks_.sendCallDecline(std::move(event));
    }
}

void RingManager::onCallEvent(Client &client, const Event &event) {
    if (event.isRedacted()) {
        return;
    }
    const std::optional<QString> related = event.relatesToEventId();
    if (!related) {
        return;
    }
    const QString key = keyOf(client, *related);
    const bool own = client.userID() == event.sender;
    if (event.type == callSummaryType) {
        summaries_[key].insert(event.sender);
    } else if (event.type == callDeclineType && own) {
        declined_.insert(key);
    }
    const auto it = live_.find(key);
    if (it == live_.end() || it->event.room != event.room) {
        return;
    }
    if (event.type == callDeclineType && own) {
        end(client, *related, RingEndReason::declined);
    } else if (event.type == callSummaryType && event.sender == it->event.sender) {
        const bool answered = event.content.value(QStringLiteral("answered")).toBool();
        const bool direct = event.room && event.room->directChatPartnerId();
        end(client, *related,
            direct && answered ? RingEndReason::answeredElsewhere : RingEndReason::missed);
    }
}

void RingManager::reviewRings(Client &client) {
    const QDateTime now = clock_->now();
    const QList<QString> keys = order_;
    for (const QString &key : keys) {
        const auto it = live_.find(key);
        if (it == live_.end() || it->client != &client) {
            continue;
        }
        const Event ring = it->event;
        const std::optional<QString> own = client.userID();
        const std::optional<QString> session = sessionOf(ring);
        bool joined = false;
        if (own && ring.room) {
            const auto memberships = ring.room->states().value(eventType::callMember);
            for (auto m = memberships.cbegin(); m != memberships.cend(); ++m) {
                if (m->sender() == *own && !m->content().isEmpty() &&
                    (!session || m->content().value(sessionIdKey).toString() == *session)) {
                    joined = true;
                }
            }
        }
        if (joined) {
            end(client, ring.eventId, RingEndReason::answeredElsewhere);
        } else if (!isActiveIncomingRing(ring, now)) {
            end(client, ring.eventId, RingEndReason::missed);
        }
    }
}

void RingManager::removeClient(Client &client) {
    bool removed = false;
    const QList<QString> keys = order_;
    for (const QString &key : keys) {
        const auto it = live_.find(key);
        if (it == live_.end() || it->client != &client) {
            continue;
        }
        LiveRing ring = std::move(*it);
        live_.erase(it);
        order_.removeAll(key);
        ring.timer.reset();
        removed = true;
        if (callbacks_.takeDown) {
            runDetached(callbacks_.takeDown(client, ring.event));
        }
    }
    if (removed) {
        emit changed();
    }
}

QCoro::Task<void> declineRingLogged(std::shared_ptr<Client> client, RingManager *rings,
                                    Event ring) {
    if (!client || !rings) {
        co_return;
    }
    try {
        co_await rings->declineIncoming(*client, std::move(ring));
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to decline call"), e);
    }
}

} // namespace zv
