/*
 * Serves the encryption endpoints of the client API: key upload, query and claim, and to-device
 * messages. deviceKeyStates_ and toDeviceInbox_ are keyed by user and device together,
 * crossSigningKeys_ by the user alone. The setters and the upload route write the same state,
 * which query reads and claim uses up. sendToDevice fills the inboxes and wakes the receiver;
 * addToDeviceMessages and addKeyCounts then add the waiting events and the key counts to an
 * answer, for the device that the access token belongs to.
 */
#include "event_json.h"
#include "fake_homeserver.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zv::testing {

namespace {

const QString keysPrefix = QStringLiteral("/_matrix/client/v3");

// Key of the per-device maps. The query route splits it again at the first '|', so a user id must
// not contain one, while a device id may: "@a:hs|D|1" splits into "@a:hs" and "D|1".
QString deviceKey(const QString &userId, const QString &deviceId) {
    return userId + u'|' + deviceId;
}

// The handlers send this for a body that doesn't parse and also for valid JSON that isn't an
// object, such as an array, because isObject() is false for both.
ScriptedResponse notJson() {
    return ScriptedResponse::json(
        QJsonObject{{QStringLiteral("errcode"), QStringLiteral("M_NOT_JSON")},
                    {QStringLiteral("error"), QStringLiteral("Content not JSON.")}},
        400);
}

// "signed_curve25519:AAAB" gives "signed_curve25519". An id without a colon comes back whole.
QString algorithmOf(const QString &keyId) {
    return keyId.section(u':', 0, 0);
}

} // namespace

// value() gives a default state for an unknown device, so the result is then empty and no entry is
// created by asking.
std::optional<QJsonObject> FakeHomeserver::deviceKeys(const QString &userId,
                                                      const QString &deviceId) const {
    return deviceKeyStates_.value(deviceKey(userId, deviceId)).deviceKeys;
}

void FakeHomeserver::setDeviceKeys(const QString &userId, const QString &deviceId,
                                   const QJsonObject &keys) {
    // An empty object means "no device keys": the optional is reset, so the query route leaves the
    // device out. The entry itself exists afterwards, so addKeyCounts still reports counts for the
    // device.
    if (keys.isEmpty()) {
        deviceKeyStates_[deviceKey(userId, deviceId)].deviceKeys.reset();
        return;
    }
    deviceKeyStates_[deviceKey(userId, deviceId)].deviceKeys = keys;
}

QMap<QString, QJsonObject> FakeHomeserver::oneTimeKeys(const QString &userId,
                                                       const QString &deviceId) const {
    return deviceKeyStates_.value(deviceKey(userId, deviceId)).oneTimeKeys;
}

// Replaces the whole set, unlike an upload, which adds to it. An empty map leaves the device
// without one-time keys, and the next claim falls back to its fallback key.
void FakeHomeserver::setOneTimeKeys(const QString &userId, const QString &deviceId,
                                    const QMap<QString, QJsonObject> &keys) {
    deviceKeyStates_[deviceKey(userId, deviceId)].oneTimeKeys = keys;
}

// Includes keys that were already claimed: a claim marks the fallback as used but doesn't remove
// it.
QMap<QString, QJsonObject> FakeHomeserver::fallbackKeys(const QString &userId,
                                                        const QString &deviceId) const {
    return deviceKeyStates_.value(deviceKey(userId, deviceId)).fallbackKeys;
}

// Replaces the user's three keys together. A key passed as an empty object is stored, but the
// query route skips it, so a user can be given a master key alone.
void FakeHomeserver::setCrossSigningKeys(const QString &userId, const QJsonObject &master,
                                         const QJsonObject &selfSigning,
                                         const QJsonObject &userSigning) {
    crossSigningKeys_.insert(userId, QJsonObject{{QStringLiteral("master"), master},
                                                 {QStringLiteral("self_signing"), selfSigning},
                                                 {QStringLiteral("user_signing"), userSigning}});
}

// Queues one event for a device, or for the user's devices when deviceId is "*". The event waits
// in the inbox until takeToDevice or addToDeviceMessages takes it out.
void FakeHomeserver::sendToDevice(const QString &sender, const QString &userId,
                                  const QString &deviceId, const QString &type,
                                  const QJsonObject &content) {
    QStringList devices;
    // "*" is resolved now, from the sessions that exist at this moment: a device that signs in
    // later doesn't get the event. A device named by its id gets an inbox entry even if it has no
    // session.
    if (deviceId == QStringLiteral("*")) {
        for (const FakeSession &session : sessions_) {
            // Two sessions may share one device, so the id is checked first; otherwise that device
            // would receive the event twice.
            if (session.userId == userId && !devices.contains(session.deviceId)) {
                devices.append(session.deviceId);
            }
        }
    } else {
        devices.append(deviceId);
    }
    const QJsonObject event = basicEventJson(type, content, sender);
    for (const QString &device : devices) {
        toDeviceInbox_[deviceKey(userId, device)].append(event);
    }
    // Comes after the queueing, so that a sync woken by it finds the events in the inbox.
    wake(userId);
}

// Leaves the inbox as it is, in contrast to takeToDevice, which empties it.
QList<QJsonObject> FakeHomeserver::pendingToDevice(const QString &userId,
                                                   const QString &deviceId) const {
    return toDeviceInbox_.value(deviceKey(userId, deviceId));
}

QList<QJsonObject> FakeHomeserver::takeToDevice(const QString &userId, const QString &deviceId) {
    return toDeviceInbox_.take(deviceKey(userId, deviceId));
}

// Moves the waiting events of the token's device into the answer. take() empties the inbox, so a
// second call doesn't give them again; call it just for an answer that is really sent. With an
// unknown token or an empty inbox the answer stays as it was, without a "to_device" key.
void FakeHomeserver::addToDeviceMessages(QJsonObject &answer, const QString &accessToken) {
    const auto session = sessions_.constFind(accessToken);
    if (session == sessions_.constEnd()) {
        return;
    }
    const QList<QJsonObject> events =
        toDeviceInbox_.take(deviceKey(session->userId, session->deviceId));
    if (events.isEmpty()) {
        return;
    }
    QJsonArray list;
    for (const QJsonObject &event : events) {
        list.append(event);
    }
    answer.insert(QStringLiteral("to_device"), QJsonObject{{QStringLiteral("events"), list}});
}

// Tells the token's device how many one-time keys it has left and whether its fallback key is
// unused. A device with no entry in deviceKeyStates_ gets neither field; an upload, even one with
// an empty object, or one of the setters creates the entry.
void FakeHomeserver::addKeyCounts(QJsonObject &answer, const QString &accessToken) const {
    const auto session = sessions_.constFind(accessToken);
    if (session == sessions_.constEnd()) {
        return;
    }
    const auto state = deviceKeyStates_.constFind(deviceKey(session->userId, session->deviceId));
    if (state == deviceKeyStates_.constEnd()) {
        return;
    }
    QJsonObject counts;
    for (auto it = state->oneTimeKeys.constBegin(); it != state->oneTimeKeys.constEnd(); ++it) {
        const QString algorithm = algorithmOf(it.key());
        // toInt() of a missing entry is 0, so the first key of an algorithm sets 1 and each
        // further one adds 1.
        counts.insert(algorithm, counts.value(algorithm).toInt() + 1);
    }
    // The zero is written out, so that a device whose keys were all claimed reads 0 rather than
    // finding no entry.
    if (!counts.contains(QStringLiteral("signed_curve25519"))) {
        counts.insert(QStringLiteral("signed_curve25519"), 0);
    }
    // Stays empty both when no fallback key is stored and when the stored one was claimed; a new
    // upload of fallback keys clears the used mark.
    QJsonArray unusedFallback;
    if (!state->fallbackKeys.isEmpty() && !state->fallbackUsed) {
        unusedFallback.append(QStringLiteral("signed_curve25519"));
    }
    // Values that the caller has already put in the answer win over the computed ones, here and
    // for the fallback types.
    if (!answer.contains(QStringLiteral("device_one_time_keys_count"))) {
        answer.insert(QStringLiteral("device_one_time_keys_count"), counts);
    }
    if (!answer.contains(QStringLiteral("device_unused_fallback_key_types"))) {
        answer.insert(QStringLiteral("device_unused_fallback_key_types"), unusedFallback);
    }
}

void FakeHomeserver::installKeysRoutes() {
    routeAuthed(
        "POST", keysPrefix + QStringLiteral("/keys/upload"),
        [this](const RecordedRequest &request, const FakeSession &session) {
            const QJsonDocument document = QJsonDocument::fromJson(request.body);
            if (!document.isObject()) {
                return notJson();
            }
            const QJsonObject body = document.object();
            // operator[] creates the entry on a device's first upload. The reference stays good
            // for the whole handler because nothing else is added to the map in it.
            DeviceKeysState &state = deviceKeyStates_[deviceKey(session.userId, session.deviceId)];
            // A body without "device_keys" leaves the stored ones alone, so a client can upload
            // one-time keys by themselves.
            if (body.value(QStringLiteral("device_keys")).isObject()) {
                state.deviceKeys = body.value(QStringLiteral("device_keys")).toObject();
            }
            // New one-time keys join the stored ones; a key id sent again overwrites its earlier
            // value and so isn't counted twice.
            const QJsonObject oneTime = body.value(QStringLiteral("one_time_keys")).toObject();
            for (auto it = oneTime.constBegin(); it != oneTime.constEnd(); ++it) {
                state.oneTimeKeys.insert(it.key(), it->toObject());
            }
            const QJsonObject fallback = body.value(QStringLiteral("fallback_keys")).toObject();
            // Fallback keys are replaced as a set and count as unused again. Without this check an
            // upload of one-time keys alone would drop the stored fallback and reset its mark.
            if (!fallback.isEmpty()) {
                state.fallbackKeys.clear();
                for (auto it = fallback.constBegin(); it != fallback.constEnd(); ++it) {
                    state.fallbackKeys.insert(it.key(), it->toObject());
                }
                state.fallbackUsed = false;
            }
            // Counts what is stored now, not what this request brought: 5 stored keys and 3 new
            // ids of one algorithm give 8.
            QJsonObject counts;
            for (auto it = state.oneTimeKeys.constBegin(); it != state.oneTimeKeys.constEnd();
                 ++it) {
                const QString algorithm = algorithmOf(it.key());
                counts.insert(algorithm, counts.value(algorithm).toInt() + 1);
            }
            return ScriptedResponse::json(
                QJsonObject{{QStringLiteral("one_time_key_counts"), counts}});
        });

    routeAuthed("POST", keysPrefix + QStringLiteral("/keys/query"),
                [this](const RecordedRequest &request, const FakeSession &) {
                    const QJsonDocument document = QJsonDocument::fromJson(request.body);
                    if (!document.isObject()) {
                        return notJson();
                    }
                    const QJsonObject asked =
                        document.object().value(QStringLiteral("device_keys")).toObject();
                    QJsonObject devices;
                    QJsonObject master;
                    QJsonObject selfSigning;
                    QJsonObject userSigning;
                    for (auto user = asked.constBegin(); user != asked.constEnd(); ++user) {
                        // An empty list of device ids asks for all of the user's devices, which is
                        // why wanted.isEmpty() passes below.
                        QStringList wanted;
                        for (const QJsonValue &id : user->toArray()) {
                            wanted.append(id.toString());
                        }
                        QJsonObject ofUser;
                        // The map is keyed by user and device together, so the devices of one user
                        // are found by going through all entries and comparing the user part.
                        // Entries without device keys, for example from an upload of one-time keys
                        // alone, are left out.
                        for (auto it = deviceKeyStates_.constBegin();
                             it != deviceKeyStates_.constEnd(); ++it) {
                            const QString userId = it.key().section(u'|', 0, 0);
                            const QString deviceId = it.key().section(u'|', 1);
                            if (userId == user.key() && it->deviceKeys &&
                                (wanted.isEmpty() || wanted.contains(deviceId))) {
                                ofUser.insert(deviceId, *it->deviceKeys);
                            }
                        }
                        // Done even when nothing was found: an asked user without devices appears
                        // with an empty object.
                        devices.insert(user.key(), ofUser);
                        const QJsonObject crossSigning = crossSigningKeys_.value(user.key());
                        // Adds the user's key of one kind to the map for that kind. Kinds the user
                        // lacks are skipped, so the maps hold real keys or nothing, and the checks
                        // before the answer can drop an empty map.
                        const auto add = [&](QJsonObject &target, const QString &kind) {
                            const QJsonObject key = crossSigning.value(kind).toObject();
                            if (!key.isEmpty()) {
                                target.insert(user.key(), key);
                            }
                        };
                        add(master, QStringLiteral("master"));
                        add(selfSigning, QStringLiteral("self_signing"));
                        add(userSigning, QStringLiteral("user_signing"));
                    }
                    // "failures" is empty in every answer, also when an asked user is unknown.
                    QJsonObject answer{{QStringLiteral("device_keys"), devices},
                                       {QStringLiteral("failures"), QJsonObject()}};
                    if (!master.isEmpty()) {
                        answer.insert(QStringLiteral("master_keys"), master);
                    }
                    if (!selfSigning.isEmpty()) {
                        answer.insert(QStringLiteral("self_signing_keys"), selfSigning);
                    }
                    if (!userSigning.isEmpty()) {
                        answer.insert(QStringLiteral("user_signing_keys"), userSigning);
                    }
                    return ScriptedResponse::json(answer);
                });

    routeAuthed(
        "POST", keysPrefix + QStringLiteral("/keys/claim"),
        [this](const RecordedRequest &request, const FakeSession &) {
            const QJsonDocument document = QJsonDocument::fromJson(request.body);
            if (!document.isObject()) {
                return notJson();
            }
            const QJsonObject asked =
                document.object().value(QStringLiteral("one_time_keys")).toObject();
            QJsonObject claimed;
            for (auto user = asked.constBegin(); user != asked.constEnd(); ++user) {
                QJsonObject ofUser;
                const QJsonObject byDevice = user->toObject();
                for (auto device = byDevice.constBegin(); device != byDevice.constEnd(); ++device) {
                    // Uses the non-const find() because the claim changes the state. An unknown
                    // device is passed over and doesn't show up in the answer.
                    const auto state = deviceKeyStates_.find(deviceKey(user.key(), device.key()));
                    if (state == deviceKeyStates_.end()) {
                        continue;
                    }
                    const QString algorithm = device->toString();
                    QJsonObject key;
                    // Hands out one key and removes it, so no two claims get the same one-time
                    // key. The map is sorted by key id, so the lowest id of the algorithm goes
                    // first. The key is copied before erase(), which ends the iterator's life, and
                    // the break keeps the loop from stepping on with it.
                    for (auto it = state->oneTimeKeys.begin(); it != state->oneTimeKeys.end();
                         ++it) {
                        if (algorithmOf(it.key()) == algorithm) {
                            key.insert(it.key(), *it);
                            state->oneTimeKeys.erase(it);
                            break;
                        }
                    }
                    // Reached when no one-time key of that algorithm is left. The fallback key
                    // stays stored and can be handed out again and again; the mark makes
                    // addKeyCounts stop listing it as unused.
                    if (key.isEmpty()) {
                        for (auto it = state->fallbackKeys.constBegin();
                             it != state->fallbackKeys.constEnd(); ++it) {
                            if (algorithmOf(it.key()) == algorithm) {
                                key.insert(it.key(), *it);
                                state->fallbackUsed = true;
                                break;
                            }
                        }
                    }
                    // Devices that gave no key, and below them users without such a device, are
                    // missing from the answer instead of appearing empty.
                    if (!key.isEmpty()) {
                        ofUser.insert(device.key(), key);
                    }
                }
                if (!ofUser.isEmpty()) {
                    claimed.insert(user.key(), ofUser);
                }
            }
            return ScriptedResponse::json(QJsonObject{{QStringLiteral("one_time_keys"), claimed},
                                                      {QStringLiteral("failures"), QJsonObject()}});
        });

    routeAuthed("PUT", keysPrefix + QStringLiteral("/sendToDevice/{eventType}/{txnId}"),
                [this](const RecordedRequest &request, const FakeSession &session) {
                    const QJsonDocument document = QJsonDocument::fromJson(request.body);
                    if (!document.isObject()) {
                        return notJson();
                    }
                    // Retries of one transaction are delivered once.
                    const QString transactionKey = session.accessToken + u'\n' + request.path;
                    if (!transactions_.contains(transactionKey)) {
                        // Marked before the delivery. sendEvent keeps its event ids in the same
                        // map; here the value is empty, so contains() makes the test and not the
                        // value.
                        transactions_.insert(transactionKey, QString());
                        const QJsonObject messages =
                            document.object().value(QStringLiteral("messages")).toObject();
                        for (auto user = messages.constBegin(); user != messages.constEnd();
                             ++user) {
                            const QJsonObject byDevice = user->toObject();
                            for (auto device = byDevice.constBegin(); device != byDevice.constEnd();
                                 ++device) {
                                // The device key may be "*", which sendToDevice spreads over the
                                // user's devices.
                                sendToDevice(session.userId, user.key(), device.key(),
                                             request.params.value(QStringLiteral("eventType")),
                                             device->toObject());
                            }
                        }
                    }
                    return ScriptedResponse::json(QJsonObject());
                });
}

} // namespace zv::testing
