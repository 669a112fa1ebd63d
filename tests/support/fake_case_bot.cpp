#include "fake_case_bot.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace zv::testing {
namespace {

const QString caseType = QStringLiteral("com.zavivari.case");

} // namespace

FakeCaseBot::FakeCaseBot(FakeHomeserver &homeserver, QString userId, QStringList developers,
                         Timing timing, QObject *parent)
    : QObject(parent)
    , homeserver_(homeserver)
    , userId_(std::move(userId))
    , developers_(std::move(developers))
    , timing_(timing) {
    ringAgain_.setInterval(timing_.ringAgain);
    connect(&ringAgain_, &QTimer::timeout, this, &FakeCaseBot::ringRoomsAtRingLevel);
    for (const QString &requestType :
         {QStringLiteral("com.zavivari.case.report"), QStringLiteral("com.zavivari.case.claim"),
          QStringLiteral("com.zavivari.case.close")}) {
        homeserver_.routeAuthed(
            "PUT",
            QStringLiteral("/_matrix/client/v3/rooms/{roomId}/state/") + requestType +
                QStringLiteral("/{stateKey}"),
            [this, requestType](const RecordedRequest &request, const FakeSession &session) {
                const QString roomId = request.params.value(QStringLiteral("roomId"));
                const QString caseId = request.params.value(QStringLiteral("stateKey"));
                const QJsonObject content = QJsonDocument::fromJson(request.body).object();
                const QString eventId =
                    homeserver_.appendEvent(roomId, session.userId, requestType, content, caseId);
                if (requestType.endsWith(QLatin1String(".report"))) {
                    caseReported(roomId, caseId,
                                 content.value(QStringLiteral("priority")).toString());
                } else {
                    QJsonObject state = caseState(roomId, caseId);
                    if (requestType.endsWith(QLatin1String(".claim"))) {
                        state.insert(QStringLiteral("status"), QStringLiteral("claimed"));
                        state.insert(QStringLiteral("claimed_by"), session.userId);
                        state.insert(QStringLiteral("claimed_at"), double(now()));
                        state.remove(QStringLiteral("level"));
                    } else {
                        state.insert(QStringLiteral("status"), QStringLiteral("closed"));
                        state.insert(QStringLiteral("closed_by"), session.userId);
                        state.remove(QStringLiteral("level"));
                    }
                    homeserver_.appendEvent(roomId, userId_, caseType, state, caseId, now());
                }
                return ScriptedResponse::json(QJsonObject{{"event_id", eventId}});
            });
    }
}

qint64 FakeCaseBot::now() const {
    return now_ ? now_() : QDateTime::currentMSecsSinceEpoch();
}

void FakeCaseBot::watch(const QString &roomId) {
    if (!rooms_.contains(roomId)) {
        rooms_.append(roomId);
    }
    if (!ringAgain_.isActive()) {
        ringAgain_.start();
    }
}

QJsonObject FakeCaseBot::caseState(const QString &roomId, const QString &caseEventId) const {
    const std::optional<QJsonObject> state = homeserver_.stateEvent(roomId, caseType, caseEventId);
    if (!state || state->value(QStringLiteral("sender")).toString() != userId_) {
        return {};
    }
    return state->value(QStringLiteral("content")).toObject();
}

bool FakeCaseBot::isOpen(const QString &roomId, const QString &caseEventId) const {
    const QJsonObject state = caseState(roomId, caseEventId);
    const QString status = state.value(QStringLiteral("status")).toString();
    return !state.isEmpty() && status != QLatin1String("claimed") &&
           status != QLatin1String("closed");
}

void FakeCaseBot::caseReported(const QString &roomId, const QString &caseEventId,
                               const QString &priority) {
    watch(roomId);
    const bool critical = priority == QLatin1String("critical");
    homeserver_.appendEvent(roomId, userId_, caseType,
                            QJsonObject{{"number", nextNumber_++},
                                        {"priority", critical ? "critical" : "normal"},
                                        {"created_at", double(now())}},
                            caseEventId, now());
    if (critical) {
        escalate(roomId, caseEventId, 2);
        return;
    }
    QTimer::singleShot(timing_.notifyAfter, this, [this, roomId, caseEventId] {
        if (isOpen(roomId, caseEventId)) {
            escalate(roomId, caseEventId, 1);
        }
    });
    QTimer::singleShot(timing_.ringAfter, this, [this, roomId, caseEventId] {
        if (isOpen(roomId, caseEventId)) {
            escalate(roomId, caseEventId, 2);
        }
    });
}

void FakeCaseBot::escalate(const QString &roomId, const QString &caseEventId, int level) {
    QJsonObject state = caseState(roomId, caseEventId);
    state.insert(QStringLiteral("level"), level);
    homeserver_.appendEvent(roomId, userId_, caseType, state, caseEventId, now());
    if (level == 2) {
        ring(roomId);
        return;
    }
    const QString number = state.contains(QStringLiteral("number"))
                               ? QStringLiteral(" #%1").arg(state.value("number").toInteger())
                               : QString();
    homeserver_.appendEvent(
        roomId, userId_, QStringLiteral("m.room.message"),
        QJsonObject{
            {"msgtype", "m.notice"},
            {"body", QStringLiteral("Case%1 is still unclaimed").arg(number)},
            {"m.mentions", QJsonObject{{"user_ids", QJsonArray::fromStringList(developers_)}}},
            {"com.zavivari.case.escalate", QJsonObject{{"case", caseEventId}, {"level", level}}}},
        std::nullopt, now());
}

QString FakeCaseBot::ring(const QString &roomId) {
    const qint64 sent = now();
    const QString eventId = homeserver_.appendEvent(
        roomId, userId_, QStringLiteral("org.matrix.msc4075.rtc.notification"),
        QJsonObject{
            {"notification_type", "ring"},
            {"sender_ts", double(sent)},
            {"lifetime", double(ringLifetimeMs)},
            {"m.mentions", QJsonObject{{"user_ids", QJsonArray::fromStringList(developers_)}}}},
        std::nullopt, sent);
    ++rings_;
    emit rang(roomId, eventId);
    return eventId;
}

void FakeCaseBot::ringRoomsAtRingLevel() {
    for (const QString &roomId : std::as_const(rooms_)) {
        QSet<QString> cases;
        for (const QJsonObject &event : homeserver_.roomEvents(roomId)) {
            if (event.value(QStringLiteral("type")).toString() == caseType &&
                event.contains(QStringLiteral("state_key"))) {
                cases.insert(event.value(QStringLiteral("state_key")).toString());
            }
        }
        const bool ringing = std::any_of(cases.cbegin(), cases.cend(), [&](const QString &id) {
            return isOpen(roomId, id) &&
                   caseState(roomId, id).value(QStringLiteral("level")).toInteger() == 2;
        });
        if (ringing) {
            ring(roomId);
        }
    }
}

} // namespace zv::testing
