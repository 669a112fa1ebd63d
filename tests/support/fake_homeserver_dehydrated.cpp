/*
 * Keeps at most one dehydrated device per user and serves its upload, its lookup and the paged
 * fetch of its waiting messages. The id and data lie in dehydratedDevices_, while the keys go to
 * deviceKeyStates_ and the messages come from the to-device queue, so replacing a device has to
 * touch all three. Each route answers M_UNRECOGNIZED while dehydratedSupported_ is off.
 */
#include "fake_homeserver.h"
#include "fake_homeserver_detail.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zv::testing {

using namespace fake_homeserver_detail;

namespace {

const QString dehydratedPrefix =
    QStringLiteral("/_matrix/client/unstable/org.matrix.msc3814.v1/dehydrated_device");

// A value that is not an object is kept as an empty one, so no key id is dropped. A missing field
// arrives here as an empty object and gives an empty map.
QMap<QString, QJsonObject> keyMap(const QJsonObject &object) {
    QMap<QString, QJsonObject> keys;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        keys.insert(it.key(), it->toObject());
    }
    return keys;
}

} // namespace

std::optional<FakeHomeserver::DehydratedDevice>
FakeHomeserver::dehydratedDevice(const QString &userId) const {
    const auto found = dehydratedDevices_.constFind(userId);
    if (found == dehydratedDevices_.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

// Replaces the entry but leaves the keys and messages of the earlier device alone. The PUT route
// clears those itself before it calls this.
void FakeHomeserver::setDehydratedDevice(const QString &userId, DehydratedDevice device) {
    dehydratedDevices_.insert(userId, std::move(device));
}

void FakeHomeserver::installDehydratedDeviceRoutes() {
    routeAuthed("GET", dehydratedPrefix,
                [this](const RecordedRequest &, const FakeSession &session) {
                    if (!dehydratedSupported_) {
                        return error(400, "M_UNRECOGNIZED", "Unrecognized request");
                    }
                    const auto device = dehydratedDevice(session.userId);
                    if (!device) {
                        return error(404, "M_NOT_FOUND", "No dehydrated device");
                    }
                    return ScriptedResponse::json(
                        QJsonObject{{QStringLiteral("device_id"), device->deviceId},
                                    {QStringLiteral("device_data"), device->deviceData}});
                });
    routeAuthed(
        "PUT", dehydratedPrefix,
        [this](const RecordedRequest &request, const FakeSession &session) {
            if (!dehydratedSupported_) {
                return error(400, "M_UNRECOGNIZED", "Unrecognized request");
            }
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            const QString deviceId = body.value(QStringLiteral("device_id")).toString();
            // Tested before any state changes, so a refused upload leaves the current device in
            // place. A device_id that is missing or not a string reads as empty and is refused
            // too.
            if (deviceId.isEmpty() || !body.value(QStringLiteral("device_data")).isObject()) {
                return error(400, "M_BAD_JSON", "device_id and device_data are required");
            }
            // The device it replaces is gone with its keys and its waiting messages.
            if (const auto old = dehydratedDevice(session.userId)) {
                // Has to come before the new device is stored. If the upload reuses the old device
                // id, clearing afterwards would wipe the keys it has just brought.
                setDeviceKeys(session.userId, old->deviceId, QJsonObject());
                takeToDevice(session.userId, old->deviceId);
            }
            setDehydratedDevice(session.userId,
                                {deviceId, body.value(QStringLiteral("device_data")).toObject()});
            if (body.value(QStringLiteral("device_keys")).isObject()) {
                setDeviceKeys(session.userId, deviceId,
                              body.value(QStringLiteral("device_keys")).toObject());
            }
            // operator[] adds the state if the body had no device_keys. Both maps are assigned,
            // not merged, so one-time and fallback keys left under a reused id do not survive.
            DeviceKeysState &state = deviceKeyStates_[session.userId + u'|' + deviceId];
            state.oneTimeKeys = keyMap(body.value(QStringLiteral("one_time_keys")).toObject());
            state.fallbackKeys = keyMap(body.value(QStringLiteral("fallback_keys")).toObject());
            return ScriptedResponse::json(QJsonObject{{QStringLiteral("device_id"), deviceId}});
        });
    routeAuthed(
        "POST", dehydratedPrefix + QStringLiteral("/{deviceId}/events"),
        [this](const RecordedRequest &request, const FakeSession &session) {
            if (!dehydratedSupported_) {
                return error(400, "M_UNRECOGNIZED", "Unrecognized request");
            }
            const QString deviceId = request.params.value(QStringLiteral("deviceId"));
            const auto device = dehydratedDevice(session.userId);
            // The id of a device that has since been replaced gets the same 404 as an unknown one.
            if (!device || device->deviceId != deviceId) {
                return error(404, "M_NOT_FOUND", "No such dehydrated device");
            }
            // toInt() gives 0 for a missing or unreadable limit, and 0 or less means no limit.
            // With 5 messages waiting, a limit of 2 returns 2, while a limit of 10 or none returns
            // 5.
            const int limit = request.query.queryItemValue(QStringLiteral("limit")).toInt();
            // This takes the whole queue, so whatever does not fit the page has to be put back
            // below or it would be lost.
            QList<QJsonObject> waiting = takeToDevice(session.userId, deviceId);
            const int count =
                limit > 0 ? int(std::min<qsizetype>(limit, waiting.size())) : int(waiting.size());
            QJsonArray events;
            for (int i = 0; i < count; ++i) {
                events.append(waiting.takeFirst());
            }
            // What the page left waits for the next one.
            for (const QJsonObject &rest : std::as_const(waiting)) {
                // The page was cut from the front, so the rest goes back in its order: with a, b,
                // c waiting and a limit of 2, the page holds a and b, and c is queued again.
                sendToDevice(rest.value(QStringLiteral("sender")).toString(), session.userId,
                             deviceId, rest.value(QStringLiteral("type")).toString(),
                             rest.value(QStringLiteral("content")).toObject());
            }
            const QString batch = request.json().value(QStringLiteral("next_batch")).toString();
            // The token is a plain page counter: none gives "1", and "1" gives "2". It does not
            // select messages. Progress comes from taking them off the queue, so repeating a token
            // does not repeat a page, and an empty queue still answers with a token beside empty
            // events.
            const int page = batch.isEmpty() ? 1 : batch.toInt() + 1;
            return ScriptedResponse::json(
                QJsonObject{{QStringLiteral("events"), events},
                            {QStringLiteral("next_batch"), QString::number(page)}});
        });
}

} // namespace zv::testing
