#include "fake_ringing_colleague.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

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

void FakeRingingColleague::step() {
    const qint64 now = this->now();
    if (!ring_.isEmpty()) {
        // The ring is over: he leaves, and says how it went.
        homeserver_.appendEvent(roomId_, caller_, QStringLiteral("org.matrix.msc3401.call.member"),
                                QJsonObject(), stateKey_, now);
        bool declined = false;
        for (const QJsonObject &event : homeserver_.roomEvents(roomId_)) {
            declined = declined || (event.value("type").toString() == "com.zavivari.call.decline" &&
                                    event.value("content")
                                            .toObject()
                                            .value("m.relates_to")
                                            .toObject()
                                            .value("event_id")
                                            .toString() == ring_);
        }
        const QString outcome = declined ? QStringLiteral("declined") : QStringLiteral("noAnswer");
        homeserver_.appendEvent(
            roomId_, caller_, QStringLiteral("com.zavivari.call.summary"),
            QJsonObject{
                {"answered", false},
                {"duration_ms", 0},
                {"video", false},
                {"group", false},
                {"outcome", outcome},
                {"m.relates_to", QJsonObject{{"rel_type", "m.reference"}, {"event_id", ring_}}}},
            std::nullopt, now);
        const QString ended = std::exchange(ring_, QString());
        timer_.start(timing_.betweenRings);
        emit ringEnded(ended, outcome);
        return;
    }
    if (homeserver_.heldSyncCount(callee_) == 0) {
        // Nobody there to ring yet.
        timer_.start(timing_.firstRing);
        return;
    }
    const QString session = QStringLiteral("dev-call-%1").arg(now);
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
    timer_.start(timing_.ring);
    emit ringStarted(ring_);
}

} // namespace zv::testing
