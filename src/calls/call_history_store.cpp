#include "calls/call_history_store.h"

#include "api/logger.h"
#include "api/matrix_names.h"
#include "app/ring_manager.h"
#include "client/client.h"
#include "company/event_checks.h"
#include "company/privacy/privacy_history.h"
#include "company/privacy/privacy_rules.h"
#include "room/call_summary.h"
#include "room/room.h"
#include "services/settings_store.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace zv {

namespace {

const std::pair<CallDirection, const char *> directionNames[] = {
    {CallDirection::incoming, "incoming"},
    {CallDirection::outgoing, "outgoing"},
    {CallDirection::missed, "missed"},
    {CallDirection::declined, "declined"},
};

std::optional<qint64> integerOf(const QJsonValue &value) {
    if (!value.isDouble() || value.toDouble() != double(qint64(value.toDouble()))) {
        return std::nullopt;
    }
    return qint64(value.toDouble());
}

const QString sessionIdKey = QStringLiteral("com.zavivari.call.session_id");
const QString callSummaryType = QStringLiteral("com.zavivari.call.summary");
const QString callDeclineType = QStringLiteral("com.zavivari.call.decline");
// A ring that is never settled is taken to have ended this long after it started.
constexpr qint64 unsettledCallSeconds = 2 * 60 * 60;
constexpr int recoveryDays = 7;

std::optional<QString> sessionOf(const Event &event) {
    const QJsonValue value = event.content.value(sessionIdKey);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

bool mentionsUser(const Event &event, const QString &userId) {
    const QJsonObject mentions = event.content.value(QStringLiteral("m.mentions")).toObject();
    return mentions.value(QStringLiteral("room")).toBool() ||
           mentions.value(QStringLiteral("user_ids")).toArray().contains(userId);
}

bool isVideoRing(const Event &ring) {
    return ring.content.value(QStringLiteral("video")).toBool() ||
           ring.content.value(QStringLiteral("m.call.intent")).toString() == QLatin1String("video");
}

void sortNewestFirst(QList<CallHistoryEntry> &rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CallHistoryEntry &a, const CallHistoryEntry &b) {
                         return a.startedAt > b.startedAt;
                     });
}

} // namespace

QString callDirectionName(CallDirection direction) {
    for (const auto &[value, name] : directionNames) {
        if (value == direction) {
            return QString::fromLatin1(name);
        }
    }
    return {};
}

QString CallHistoryEntry::key() const {
    return roomId + u'/' + QString::number(startedAt.toMSecsSinceEpoch());
}

QJsonObject CallHistoryEntry::toJson() const {
    return QJsonObject{{QStringLiteral("roomId"), roomId},
                       {QStringLiteral("direction"), callDirectionName(direction)},
                       {QStringLiteral("video"), video},
                       {QStringLiteral("startedAt"), startedAt.toMSecsSinceEpoch()},
                       {QStringLiteral("duration"), qint64(duration.count())}};
}

std::optional<CallHistoryEntry> CallHistoryEntry::fromJson(const QJsonObject &json) {
    const QJsonValue roomId = json.value(QStringLiteral("roomId"));
    const QJsonValue direction = json.value(QStringLiteral("direction"));
    const QJsonValue video = json.value(QStringLiteral("video"));
    const std::optional<qint64> startedAt = integerOf(json.value(QStringLiteral("startedAt")));
    const std::optional<qint64> duration = integerOf(json.value(QStringLiteral("duration")));
    if (!roomId.isString() || !direction.isString() || !video.isBool() || !startedAt || !duration) {
        return std::nullopt;
    }
    CallHistoryEntry entry;
    bool known = false;
    for (const auto &[value, name] : directionNames) {
        if (direction.toString() == QLatin1String(name)) {
            entry.direction = value;
            known = true;
        }
    }
    if (!known) {
        return std::nullopt;
    }
    entry.roomId = roomId.toString();
    entry.video = video.toBool();
    entry.startedAt = QDateTime::fromMSecsSinceEpoch(*startedAt, Qt::UTC);
    entry.duration = std::chrono::seconds(*duration);
    return entry;
}

CallHistoryStore::CallHistoryStore(SettingsStore &store, QString userId, QObject *parent)
    : QObject(parent)
    , store_(store)
    , userId_(std::move(userId)) {
    QStringList texts;
    try {
        texts = store_.getStringList(storageKey()).value_or(QStringList());
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to read the call history"), e);
    }
    for (const QString &text : std::as_const(texts)) {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        const std::optional<CallHistoryEntry> entry =
            document.isObject() ? CallHistoryEntry::fromJson(document.object()) : std::nullopt;
        if (!entry) {
            // One bad row loses nothing else.
            Logger::instance().warning(QStringLiteral("Skipped an unreadable call history row"));
            continue;
        }
        rows_.append(*entry);
    }
    sortNewestFirst(rows_);
    if (rows_.size() > maxRows) {
        rows_.resize(maxRows);
    }
}

QString CallHistoryStore::storageKey() const {
    return QStringLiteral("zavivari.call_history.") + userId_;
}

void CallHistoryStore::insert(CallHistoryEntry entry) {
    const QString key = entry.key();
    rows_.removeIf([&](const CallHistoryEntry &row) { return row.key() == key; });
    rows_.append(std::move(entry));
    sortNewestFirst(rows_);
    if (rows_.size() > maxRows) {
        rows_.resize(maxRows);
    }
}

QCoro::Task<void> CallHistoryStore::add(CallHistoryEntry entry) {
    insert(std::move(entry));
    emit changed();
    co_await write();
}

QCoro::Task<void> CallHistoryStore::recoverFromEvents(QList<Event> events, QDateTime now) {
    const QDateTime cutOff = now.addDays(-recoveryDays);
    // The settlements once: what refers to which ring, the summaries of each group session
    // and the sessions the own user joined.
    QHash<QString, QList<const Event *>> byRing;
    QHash<QString, QList<const Event *>> summariesBySession;
    QSet<QString> joinedSessions;
    for (const Event &event : std::as_const(events)) {
        if (event.isRedacted()) {
            continue;
        }
        if (const std::optional<QString> ring = event.relatesToEventId()) {
            byRing[*ring].append(&event);
        }
        const std::optional<QString> session = sessionOf(event);
        if (!session) {
            continue;
        }
        if (event.type == callSummaryType) {
            summariesBySession[*session].append(&event);
        } else if (event.type == eventType::callMember && event.sender == userId_) {
            joinedSessions.insert(*session);
        }
    }

    bool changedRows = false;
    for (const Event &ring : std::as_const(events)) {
        if (ring.type != eventType::rtcNotification || !ring.room) {
            continue;
        }
        Room &room = *ring.room;
        const bool group = !room.directChatPartnerId();
        const std::optional<QString> session = sessionOf(ring);
        // A group call is logged once it is over.
        if (group && !callMembersOf(room, session, now).isEmpty()) {
            continue;
        }
        if (Client *client = Client::of(room)) {
            if (isCallFromBlockedSender(*client, ring) ||
                (!group && directChatPersonOf(room) &&
                 PrivacyHistory::of(*client).isBlockedCall(ring))) {
                continue;
            }
        }
        if (ring.isRedacted() || ring.sender == userId_ || ring.originServerTs < cutOff) {
            continue;
        }
        const std::optional<RtcNotification> notification = RtcNotification::of(ring);
        if (!notification || !notification->ring || !mentionsUser(ring, userId_)) {
            continue;
        }
        const QList<const Event *> references = byRing.value(ring.eventId);
        const auto settles = [&](const Event *event) {
            return (event->type == callSummaryType && event->sender == ring.sender) ||
                   (event->type == callDeclineType && event->sender == userId_);
        };
        if (isActiveIncomingRing(ring, now) &&
            std::none_of(references.begin(), references.end(), settles)) {
            continue;
        }

        QList<const Event *> related = references;
        if (group && session) {
            for (const Event *summary : summariesBySession.value(*session)) {
                if (!related.contains(summary)) {
                    related.append(summary);
                }
            }
        }
        const bool declined = std::any_of(related.begin(), related.end(), [&](const Event *e) {
            return e->type == callDeclineType && e->sender == userId_;
        });
        const Event *summary = nullptr;
        for (const Event *event : std::as_const(related)) {
            if (event->type != callSummaryType) {
                continue;
            }
            const bool ofThisCall =
                event->sender == ring.sender ||
                (group && event->content.value(QStringLiteral("group")).toBool() && session &&
                 sessionOf(*event) == session);
            if (ofThisCall && (!summary || event->originServerTs > summary->originServerTs)) {
                summary = event;
            }
        }
        const bool answered = summary &&
                              summary->content.value(QStringLiteral("answered")).toBool() &&
                              (!group || (session && joinedSessions.contains(*session)));

        CallHistoryEntry row;
        row.roomId = room.id();
        row.startedAt = ring.originServerTs;
        const QString key = row.key();
        const auto existing = std::find_if(rows_.cbegin(), rows_.cend(),
                                           [&](const auto &r) { return r.key() == key; });
        if (existing != rows_.cend() &&
            (existing->direction != CallDirection::missed || (!declined && !answered))) {
            continue;
        }
        const QDateTime end =
            summary ? summary->originServerTs : ring.originServerTs.addSecs(unsettledCallSeconds);
        // The user took part in the group call: it is logged already.
        if (group && existing == rows_.cend() &&
            std::any_of(rows_.cbegin(), rows_.cend(), [&](const CallHistoryEntry &r) {
                return r.roomId == row.roomId && r.startedAt >= ring.originServerTs &&
                       r.startedAt <= end;
            })) {
            continue;
        }
        row.direction = declined   ? CallDirection::declined
                        : answered ? CallDirection::incoming
                                   : CallDirection::missed;
        row.video = isVideoRing(ring);
        if (answered && row.direction == CallDirection::incoming) {
            const QJsonValue duration = summary->content.value(QStringLiteral("duration_ms"));
            const std::optional<qint64> ms = integerOf(duration);
            row.duration = std::chrono::duration_cast<std::chrono::seconds>(
                std::chrono::milliseconds(std::max<qint64>(0, ms.value_or(0))));
        }
        insert(std::move(row));
        changedRows = true;
    }
    if (changedRows) {
        emit changed();
        co_await write();
    }
}

QCoro::Task<void> CallHistoryStore::clear() {
    rows_.clear();
    emit changed();
    co_await write();
}

QCoro::Task<void> CallHistoryStore::write() {
    QStringList texts;
    for (const CallHistoryEntry &row : std::as_const(rows_)) {
        texts.append(QString::fromUtf8(QJsonDocument(row.toJson()).toJson(QJsonDocument::Compact)));
    }
    // The store changes its memory at once, in the order of the calls: writes keep the order
    // of the changes.
    co_await store_.setStringList(storageKey(), texts);
}

} // namespace zv
