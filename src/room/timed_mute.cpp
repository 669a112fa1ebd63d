#include "room/timed_mute.h"

#include "api/clock.h"
#include "api/matrix_api.h"
#include "api/matrix_event.h"
#include "room/push_rule_state.h"
#include "room/room.h"
#include "room/room_host.h"

#include <QJsonObject>

#include <cmath>

namespace zv {

namespace {

const QString untilKey = QStringLiteral("until");

QCoro::Task<void> storeMuteContent(Room &room, QJsonObject content) {
    RoomHost *host = room.host();
    if (!host || !host->userID()) {
        throw Exception(QStringLiteral("The room has no account to store its mute in"));
    }
    const QString userId = *host->userID();
    const QString roomId = room.id();
    co_await host->api().setRoomAccountData(userId, roomId, muteUntilType, content);
    // Sync brings the same content later; until then the room already knows it.
    room.applyRoomAccountData(BasicEvent(muteUntilType, std::move(content)));
}

} // namespace

std::optional<qint64> muteUntil(const Room &room) {
    const auto found = room.roomAccountData().constFind(muteUntilType);
    if (found == room.roomAccountData().constEnd()) {
        return std::nullopt;
    }
    const QJsonValue until = found->content.value(untilKey);
    // The range of a date: 0 (1970) up to 8.64e15 ms, a fraction cut off.
    constexpr double latest = 8'640'000'000'000'000.0;
    const double value = until.toDouble();
    if (!until.isDouble() || !std::isfinite(value) || value < 0 || value > latest) {
        return std::nullopt;
    }
    return qint64(std::trunc(value));
}

QCoro::Task<void> setMuteUntil(Room &room, qint64 untilMs) {
    QJsonObject content;
    content.insert(untilKey, untilMs);
    co_await storeMuteContent(room, std::move(content));
}

QCoro::Task<void> clearMuteUntil(Room &room) {
    if (!muteUntil(room)) {
        co_return;
    }
    co_await storeMuteContent(room, QJsonObject());
}

QCoro::Task<void> muteRoomFor(Room &room, std::optional<std::chrono::milliseconds> duration) {
    co_await room.setPushRuleState(PushRuleState::mentionsOnly);
    if (!duration) {
        co_await clearMuteUntil(room);
        co_return;
    }
    RoomHost *host = room.host();
    if (!host) {
        throw Exception(QStringLiteral("The room has no account to store its mute in"));
    }
    // The clock's epoch milliseconds are UTC: the end is the same instant in every time zone.
    const qint64 until = host->clock().nowMs() + qint64(duration->count());
    co_await setMuteUntil(room, until);
}

QCoro::Task<void> unmuteRoom(Room &room) {
    co_await resetRoomPushRuleStateToNotify(room);
    co_await clearMuteUntil(room);
}

} // namespace zv
