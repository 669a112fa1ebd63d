#include "fake_ringing_colleague.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace zv::testing {

FakeRingingColleague::FakeRingingColleague(FakeHomeserver &homeserver, QString roomId,
                                           QString caller, QString callee, QString liveKitService,
                                           Timing timing, QObject *parent)
    : QObject(parent)
    , homeserver_(homeserver)
    , roomId_(std::move(roomId))
    , caller_(std::move(caller))
    , callee_(std::move(callee))
    , liveKitService_(std::move(liveKitService))
    , timing_(timing) {
    stateKey_ = QLatin1Char('_') + caller_ + QLatin1Char('_') + device + QStringLiteral("_m.call");
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &FakeRingingColleague::step);
    timer_.start(timing_.firstRing);
}

qint64 FakeRingingColleague::now() const {
    return now_ ? now_() : QDateTime::currentMSecsSinceEpoch();
}

bool FakeRingingColleague::declined() const {
    for (const QJsonObject &event : homeserver_.roomEvents(roomId_)) {
        if (event.value("type").toString() == "com.zavivari.call.decline" &&
            event.value("sender").toString() == callee_ &&
            event.value("content")
                    .toObject()
                    .value("m.relates_to")
                    .toObject()
                    .value("event_id")
                    .toString() == ring_) {
            return true;
        }
    }
    return false;
}

std::optional<FakeRingingColleague::Answer> FakeRingingColleague::answer() const {
    std::optional<Answer> answer;
    bool afterRing = false;
    for (const QJsonObject &event : homeserver_.roomEvents(roomId_)) {
        if (!afterRing) {
            afterRing = event.value("event_id").toString() == ring_;
            continue;
        }
        if (event.value("type").toString() != "org.matrix.msc3401.call.member" ||
            event.value("sender").toString() != callee_) {
            continue;
        }
        const qint64 at = event.value("origin_server_ts").toInteger();
        const bool inCall =
            event.value("content").toObject().value("com.zavivari.call.session_id").toString() ==
            session_;
        if (inCall && (!answer || answer->leftAt)) {
            if (!answer) {
                answer = Answer{at, std::nullopt};
            } else {
                // Back in the call after leaving it: still the same conversation.
                answer->leftAt.reset();
            }
        } else if (!inCall && answer && !answer->leftAt) {
            answer->leftAt = at;
        }
    }
    return answer;
}

void FakeRingingColleague::hangUp(const QString &outcome, bool answered, qint64 durationMs) {
    homeserver_.appendEvent(roomId_, caller_, QStringLiteral("org.matrix.msc3401.call.member"),
                            QJsonObject(), stateKey_, now());
    homeserver_.appendEvent(roomId_, caller_, QStringLiteral("com.zavivari.call.summary"),
                            QJsonObject{{"duration_ms", durationMs},
                                        {"answered", answered},
                                        {"video", false},
                                        {"group", false},
                                        {"outcome", outcome},
                                        {"m.relates_to", QJsonObject{{"rel_type", "m.reference"},
                                                                     {"event_id", ring_}}}},
                            std::nullopt, now());
    const QString ended = std::exchange(ring_, QString());
    session_.clear();
    timer_.start(timing_.betweenRings);
    emit ringEnded(ended, outcome);
}

void FakeRingingColleague::step() {
    const qint64 now = this->now();
    if (!ring_.isEmpty()) {
        // While the call lasts he keeps looking how it goes, and hangs up once it is over.
        if (const std::optional<Answer> answered = answer()) {
            if (answered->leftAt) {
                hangUp(QStringLiteral("ended"), true,
                       std::max<qint64>(0, *answered->leftAt - answered->joinedAt));
            } else {
                timer_.start(timing_.look);
            }
            return;
        }
        if (!ringEnds_.hasExpired()) {
            timer_.start(std::min(timing_.look, std::chrono::milliseconds(std::max<qint64>(
                                                    0, ringEnds_.remainingTime()))));
            return;
        }
        hangUp(declined() ? QStringLiteral("declined") : QStringLiteral("noAnswer"), false, 0);
        return;
    }
    if (homeserver_.heldSyncCount(callee_) == 0) {
        // Nobody there to ring yet.
        timer_.start(timing_.firstRing);
        return;
    }
    session_ = QStringLiteral("dev-call-%1").arg(now);
    const QString &session = session_;
    const qint64 ringMs = timing_.ring.count();
    homeserver_.appendEvent(
        roomId_, caller_, QStringLiteral("org.matrix.msc3401.call.member"),
        QJsonObject{
            {"application", "m.call"},
            {"call_id", ""},
            {"scope", "m.room"},
            {"device_id", device},
            {"expires", ringMs + 60000},
            {"created_at", now},
            {"focus_active",
             QJsonObject{{"type", "livekit"}, {"focus_selection", "oldest_membership"}}},
            {"foci_preferred", QJsonArray{QJsonObject{{"type", "livekit"},
                                                      {"livekit_service_url", liveKitService_},
                                                      {"livekit_alias", roomId_}}}},
            {"m.call.intent", "voice"},
            {"membershipID", QString(caller_ + QLatin1Char(':') + device)},
            {"com.zavivari.call.session_id", session}},
        stateKey_, now);
    ring_ = homeserver_.appendEvent(
        roomId_, caller_, QStringLiteral("org.matrix.msc4075.rtc.notification"),
        QJsonObject{{"sender_ts", now},
                    {"lifetime", ringMs},
                    {"notification_type", "ring"},
                    {"m.mentions", QJsonObject{{"user_ids", QJsonArray{callee_}}}},
                    {"m.call.intent", "voice"},
                    {"video", false},
                    {"group", false},
                    {"com.zavivari.call.session_id", session}},
        std::nullopt, now);
    ++rings_;
    ringEnds_ = QDeadlineTimer(timing_.ring);
    timer_.start(std::min(timing_.look, timing_.ring));
    emit ringStarted(ring_);
}

} // namespace zv::testing
