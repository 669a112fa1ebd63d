#include "encryption/encryption.h"

#include "api/json_text.h"
#include "api/logger.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "encryption/pickle_key.h"
#include "room/room.h"

namespace zv {

namespace {

QString roomIdOf(const Event &event) {
    return event.room ? event.room->id() : event.roomId.value_or(QString());
}
} // namespace

Encryption::Encryption(Client &client, std::shared_ptr<CredentialStore> credentials)
    : client_(client)
    , credentials_(std::move(credentials))
    , ssss_(client)
    , keyManager_(*this)
    , olmManager_(*this)
    , keyVerificationManager_(*this)
    , crossSigning_(*this)
    , onlineKeyBackup_(*this)
    , dehydratedDevices_(*this)
    , outboundGroupSessions_(*this)
    , roomKeyRequests_(*this) {
    installGroupSessionHooks();
    keyVerificationManager_.onIncomingRequest = [this](std::shared_ptr<KeyVerification> request) {
        client_.onKeyVerificationRequest.add(request);
    };
}

void Encryption::installGroupSessionHooks() {
    KeyManagerHooks &hooks = keyManager_.hooks();
    hooks.handleRoomKeyRequest = [this](ToDeviceEvent event) {
        return roomKeyRequests_.handleRoomKeyRequest(std::move(event));
    };
    hooks.outgoingRequestDevices = [this](const QString &roomId, const QString &sessionId) {
        return roomKeyRequests_.outgoingRequestDevices(roomId, sessionId);
    };
    hooks.forwardedKeyAccepted = [this](QString roomId, QString sessionId,
                                        std::shared_ptr<DeviceKeys> answeredBy) {
        return roomKeyRequests_.forwardedKeyAccepted(std::move(roomId), std::move(sessionId),
                                                     std::move(answeredBy));
    };
    hooks.maybeAutoRequest = [this](const QString &roomId, const QString &sessionId,
                                    const QString &senderKey) {
        runDetached(roomKeyRequests_.maybeAutoRequest(roomId, sessionId, senderKey));
    };
    hooks.outboundSessionId = [this](const QString &roomId) -> std::optional<QString> {
        const auto record = outboundGroupSessions_.getOutboundGroupSession(roomId);
        if (!record || !record->session) {
            return std::nullopt;
        }
        return record->session->sessionId();
    };
    hooks.discardOutboundSession = [this](const QString &roomId) {
        outboundGroupSessions_.discardOutboundGroupSession(roomId);
    };
    hooks.clearAutoRequests = [this] { roomKeyRequests_.clearAutoRequests(); };
}

QCoro::Task<QJsonObject> Encryption::encryptGroupMessagePayload(QString roomId, QJsonObject content,
                                                                QString type) {
    co_return co_await outboundGroupSessions_.encryptGroupMessagePayload(
        std::move(roomId), std::move(content), std::move(type));
}

QCoro::Task<void> Encryption::prepareOutboundGroupSession(QString roomId) {
    co_await outboundGroupSessions_.prepareOutboundGroupSession(std::move(roomId));
}

std::optional<int> Encryption::knownDeviceCount(const QString &userId) const {
    const auto found = userDeviceKeys_.constFind(userId);
    if (found == userDeviceKeys_.constEnd()) {
        return std::nullopt;
    }
    return int(found->deviceKeys.size());
}

std::optional<ClientEncryption::KnownDevice>
Encryption::knownDevice(const QString &userId, const QString &deviceId) const {
    const auto list = userDeviceKeys_.constFind(userId);
    if (list == userDeviceKeys_.constEnd()) {
        return std::nullopt;
    }
    const std::shared_ptr<DeviceKeys> device = list->deviceKeys.value(deviceId);
    if (!device) {
        return std::nullopt;
    }
    KnownDevice known;
    if (device->key.unsignedData) {
        known.displayName =
            device->key.unsignedData->value(QStringLiteral("device_display_name")).toString();
    }
    known.verified = device->isVerified();
    return known;
}

QCoro::Task<void> Encryption::discardOutboundGroupSession(QString roomId) {
    co_await outboundGroupSessions_.reviewOutboundGroupSession(std::move(roomId), true);
}

void Encryption::forgetOutboundGroupSessions() {
    outboundGroupSessions_.forgetAll();
}

QCoro::Task<void> Encryption::requestSessionKey(QString roomId, QString sessionId,
                                                QString senderKey) {
    co_await roomKeyRequests_.requestSession(std::move(roomId), std::move(sessionId),
                                             std::move(senderKey));
}

Encryption::~Encryption() = default;

ClientDatabase *Encryption::olmDatabase() const {
    if (ourDeviceId_.isEmpty() || client_.deviceID() != ourDeviceId_) {
        return nullptr;
    }
    return &client_.database();
}

QString Encryption::ownUserId() const {
    return client_.userID().value_or(QString());
}

std::optional<QString> Encryption::pickledAccount() const {
    if (olmManager_.enabled()) {
        return olmManager_.pickledAccount();
    }
    return givenPickle_;
}

QCoro::Task<void> Encryption::init(std::optional<QString> pickledAccount) {
    givenPickle_ = pickledAccount;
    ourDeviceId_ = client_.deviceID().value_or(QString());
    const std::weak_ptr<int> alive = lifetime_;
    try {
        if (!credentials_) {
            throw CredentialStoreNotAvailableException(
                QStringLiteral("No credential store for the pickle key"));
        }
        pickleKey_ = co_await loadOrCreatePickleKey(*credentials_, client_.clientName());
        if (alive.expired()) {
            co_return;
        }
        co_await loadUserDeviceKeys();
        if (alive.expired()) {
            co_return;
        }
        co_await olmManager_.initAccount(ourDeviceId_, pickledAccount);
        if (alive.expired()) {
            co_return;
        }
        onlineKeyBackup_.startAutoUploadKeys();
    } catch (const std::exception &e) {
        // The client goes on without encryption; the stored account stays as it was.
        Logger::instance().error(QStringLiteral("Error initializing encryption ") +
                                 exceptionText(e));
    }
}

QCoro::Task<void> Encryption::loadUserDeviceKeys() {
    // A list that does not read becomes an empty, outdated one: the keys are fetched again.
    QStringList unreadable;
    const auto useEmptyList = [&unreadable](const QString &userId, const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to parse device keys list for ") + userId,
                                   e);
        unreadable.append(userId);
    };
    const auto entries = co_await client_.database().deviceKeysListBox().getAllValues(useEmptyList);
    userDeviceKeys_.clear();
    for (const auto &[userId, json] : entries) {
        try {
            DeviceKeysList list = DeviceKeysList::fromJson(json, this);
            list.userId = userId;
            userDeviceKeys_.insert(userId, std::move(list));
        } catch (const std::exception &e) {
            useEmptyList(userId, e);
        }
    }
    for (const QString &userId : std::as_const(unreadable)) {
        DeviceKeysList empty;
        empty.userId = userId;
        userDeviceKeys_.insert(userId, std::move(empty));
    }
}

QCoro::Task<void> Encryption::storeUserDeviceKeys(DeviceKeysList list, StoreTransaction *running) {
    co_await client_.database().deviceKeysListBox().put(list.userId, list.toJson(), running);
}

QDateTime Encryption::currentTime() const {
    return client_.clock().now();
}

bool Encryption::isOwnDeviceUnsigned() const {
    const auto list = userDeviceKeys_.constFind(ownUserId());
    if (list == userDeviceKeys_.constEnd()) {
        return true;
    }
    const std::shared_ptr<DeviceKeys> own =
        list->deviceKeys.value(client_.deviceID().value_or(QString()));
    return !own || !own->hasValidSignatureChain(false);
}

QCoro::Task<void> Encryption::waitForPendingWrites() {
    co_await keyManager_.waitForPendingWrites();
}

void Encryption::dispose() {
    outboundGroupSessions_.dispose();
    roomKeyRequests_.dispose();
    keyManager_.dispose();
    onlineKeyBackup_.dispose();
    olmManager_.dispose();
    keyVerificationManager_.dispose();
    lifetime_.reset();
    // A holder that finds the manager disposed gives nothing back: its waiters go now.
    for (const auto &held : std::exchange(sendLocks_, {})) {
        emit held->completed();
    }
}

std::shared_ptr<DeviceKeys> Encryption::deviceByCurve25519Key(const QString &identityKey) const {
    for (const DeviceKeysList &list : userDeviceKeys_) {
        for (const auto &device : list.deviceKeys) {
            if (device->curve25519Key() == identityKey) {
                return device;
            }
        }
    }
    return nullptr;
}

std::shared_ptr<DeviceKeys> Encryption::deviceOf(const QString &userId,
                                                 const QString &identityKey) const {
    const auto list = userDeviceKeys_.constFind(userId);
    if (list == userDeviceKeys_.constEnd()) {
        return nullptr;
    }
    for (const auto &device : list->deviceKeys) {
        if (device->curve25519Key() == identityKey) {
            return device;
        }
    }
    return nullptr;
}

QCoro::Task<void>
Encryption::handleDeviceOneTimeKeysCount(std::optional<QMap<QString, int>> counts,
                                         std::optional<QStringList> unusedFallbackKeyTypes) {
    runDetached(olmManager_.handleDeviceOneTimeKeysCount(std::move(counts),
                                                         std::move(unusedFallbackKeyTypes)));
    co_return;
}

QCoro::Task<ToDeviceEvent> Encryption::decryptToDeviceEvent(ToDeviceEvent event,
                                                            StoreTransaction *transaction) {
    std::exception_ptr failure;
    try {
        co_return co_await olmManager_.decryptToDeviceEvent(event, transaction);
    } catch (const std::exception &e) {
        // Type, sender and size only: the content carries keys and secrets.
        Logger::instance().warning(
            QStringLiteral("[Vodozemac] Could not decrypt to device event of type %1 from %2 "
                           "(%3 bytes of content)")
                .arg(event.type, event.sender, QString::number(encodeJson(event.content).size())),
            e);
        failure = std::current_exception();
    }
    client_.onEncryptionError.add(ClientErrorEvent{failure});
    co_return event;
}

QCoro::Task<QList<BasicEventWithSender>>
Encryption::handleToDeviceEvents(QList<BasicEventWithSender> events,
                                 StoreTransaction *transaction) {
    QList<BasicEventWithSender> result;
    const std::weak_ptr<int> alive = lifetime_;
    // Room id -> sessions whose key arrived in this batch.
    QMap<QString, QSet<QString>> keysArrived;
    for (const BasicEventWithSender &raw : events) {
        ToDeviceEvent event = ToDeviceEvent::fromBasicEvent(raw);
        // Only type and sender: the content of to-device messages carries keys and secrets.
        Logger::instance().verbose(QStringLiteral("Got to_device event of type ") + event.type +
                                   QStringLiteral(" from ") + event.sender);
        if (olmManager_.enabled()) {
            if (event.type == eventType::roomEncrypted) {
                event = co_await decryptToDeviceEvent(event, transaction);
                if (alive.expired()) {
                    co_return result;
                }
                Logger::instance().verbose(QStringLiteral("Decrypted to_device event of type ") +
                                           event.type + QStringLiteral(" from ") + event.sender);
                const QJsonValue roomId = event.content.value(QStringLiteral("room_id"));
                const QJsonValue sessionId = event.content.value(QStringLiteral("session_id"));
                if ((event.type == eventType::roomKey ||
                     event.type == eventType::forwardedRoomKey) &&
                    roomId.isString() && sessionId.isString()) {
                    keysArrived[roomId.toString()].insert(sessionId.toString());
                }
            }
            co_await handleToDeviceEvent(event);
            if (alive.expired()) {
                co_return result;
            }
        }
        onHandledToDeviceEvent.add(event);
        result.append(event.toBasicEvent());
    }
    co_await retryUndecryptedEvents(keysArrived, transaction);
    co_return result;
}

QCoro::Task<void> Encryption::retryUndecryptedEvents(QMap<QString, QSet<QString>> keysArrived,
                                                     StoreTransaction *transaction) {
    const std::weak_ptr<int> alive = lifetime_;
    // An event that waited longer is given up before its key is tried.
    dropExpiredUndecryptedEvents();
    for (auto room = keysArrived.constBegin(); room != keysArrived.constEnd(); ++room) {
        const std::shared_ptr<Room> target = client_.getRoomById(room.key());
        if (!target) {
            continue;
        }
        QList<Event> waiting;
        for (const auto &entry : std::as_const(client_.undecryptedEvents)) {
            if (roomIdOf(entry.event) == room.key() &&
                room->contains(
                    entry.event.content.value(QStringLiteral("session_id")).toString())) {
                waiting.append(entry.event);
            }
        }
        QList<RoomEvent> decrypted;
        QSet<QString> decryptedIds;
        for (const Event &event : std::as_const(waiting)) {
            Event result = co_await keyManager_.decryptRoomEvent(event);
            if (alive.expired()) {
                co_return;
            }
            if (result.type != eventType::roomEncrypted) {
                decryptedIds.insert(result.eventId);
                decrypted.append(std::move(result));
            }
        }
        if (decrypted.isEmpty()) {
            continue;
        }
        co_await client_.handleRoomEvents(*target, decrypted,
                                          EventUpdateType::decryptedTimelineQueue, transaction);
        if (alive.expired()) {
            co_return;
        }
        client_.undecryptedEvents.removeIf([&](const Client::QueuedUndecryptedEvent &entry) {
            return decryptedIds.contains(entry.event.eventId);
        });
    }
    dropExpiredUndecryptedEvents();
}

void Encryption::dropExpiredUndecryptedEvents() {
    const QDateTime oldest =
        client_.clock().now().addMSecs(-std::chrono::milliseconds(undecryptedLifetime).count());
    client_.undecryptedEvents.removeIf(
        [&](const Client::QueuedUndecryptedEvent &entry) { return entry.queuedAt < oldest; });
}

QCoro::Task<void> Encryption::handleToDeviceEvent(ToDeviceEvent event) {
    // Room keys are kept before the rest of the sync, so that its room events decrypt.
    if (event.type == eventType::roomKey) {
        co_await keyManager_.handleToDeviceEvent(event);
    }
    if (event.type == eventType::roomKeyRequest || event.type == eventType::forwardedRoomKey) {
        runDetached(keyManager_.handleToDeviceEvent(event));
    }
    if (event.type == eventType::dummy) {
        runDetached(olmManager_.replayLastSentMessage(event));
    }
    if (event.type.startsWith(eventType::keyVerificationPrefix)) {
        runDetached(keyVerificationManager_.handleToDeviceEvent(event));
    }
    if (event.type.startsWith(QLatin1String("m.secret."))) {
        runDetached(ssss_.handleToDeviceEvent(event));
    }
    if (event.sender == ownUserId()) {
        runDetached(ssss_.periodicallyRequestMissingCache());
    }
}

QCoro::Task<void> Encryption::handleEventUpdate(Event event, EventUpdateType type) {
    if (type == EventUpdateType::history) {
        co_return;
    }
    const QJsonValue msgtype = event.content.value(QStringLiteral("msgtype"));
    if (event.type.startsWith(eventType::keyVerificationPrefix) ||
        (event.type == eventType::roomMessage && msgtype.isString() &&
         msgtype.toString().startsWith(eventType::keyVerificationPrefix))) {
        runDetached(keyVerificationManager_.handleEventUpdate(event));
    }
    if (event.sender == ownUserId() && event.status == EventStatus::synced) {
        runDetached(ssss_.periodicallyRequestMissingCache());
    }
}

QCoro::Task<Event> Encryption::decryptRoomEvent(Event event) {
    co_return co_await keyManager_.decryptRoomEvent(std::move(event));
}

QCoro::Task<void> Encryption::handleDeviceListsUpdate(DeviceListsUpdate update,
                                                      StoreTransaction *) {
    const std::weak_ptr<int> alive = lifetime_;
    for (const QString &userId : update.changed) {
        const auto list = userDeviceKeys_.find(userId);
        if (list != userDeviceKeys_.end()) {
            list->outdated = true;
            co_await storeUserDeviceKeys(*list);
            if (alive.expired()) {
                co_return;
            }
        } else if (client_.trackedUsersCache) {
            client_.trackedUsersCache->insert(userId);
        }
    }
    for (const QString &userId : update.left) {
        if (userDeviceKeys_.remove(userId) > 0 && client_.trackedUsersCache) {
            client_.trackedUsersCache->remove(userId);
        }
    }
}

QSet<QString> Encryption::userIdsInEncryptedRooms() const {
    QSet<QString> users;
    for (const auto &room : client_.rooms) {
        if (room->membership() != Membership::join || !room->encryptionAlgorithm()) {
            continue;
        }
        for (const RoomMember &member : room->members({Membership::join, Membership::invite})) {
            users.insert(member.userId());
        }
    }
    return users;
}

QCoro::Task<void> Encryption::updateUserDeviceKeys(QStringList additionalUsers,
                                                   StoreTransaction *running) {
    const std::weak_ptr<int> alive = lifetime_;
    try {
        if (!client_.isLogged()) {
            co_return;
        }
        QList<std::function<QCoro::Task<void>(StoreTransaction &)>> actions;
        if (!client_.trackedUsersCache) {
            client_.trackedUsersCache = userIdsInEncryptedRooms();
        }
        QSet<QString> &tracked = *client_.trackedUsersCache;
        tracked.insert(ownUserId());
        for (const QString &user : additionalUsers) {
            tracked.insert(user);
        }
        for (auto it = userDeviceKeys_.begin(); it != userDeviceKeys_.end();) {
            it = tracked.contains(it.key()) ? std::next(it) : userDeviceKeys_.erase(it);
        }
        QMap<QString, QStringList> query;
        for (const QString &user : additionalUsers) {
            query.insert(user, {});
        }
        const QDateTime now = client_.clock().now();
        for (const QString &user : tracked) {
            auto list = userDeviceKeys_.find(user);
            if (list == userDeviceKeys_.end()) {
                DeviceKeysList fresh;
                fresh.userId = user;
                list = userDeviceKeys_.insert(user, fresh);
            }
            if (!list->outdated) {
                continue;
            }
            const auto failure =
                keyQueryFailures_.constFind(matrixIdServer(user).value_or(QString()));
            const bool recentFailure =
                failure != keyQueryFailures_.constEnd() &&
                !(now.addMSecs(-std::chrono::milliseconds(keyQueryFailureBackoff).count()) >
                  *failure);
            if (!recentFailure) {
                query.insert(user, {});
            }
        }

        if (!query.isEmpty()) {
            const KeysQueryResponse answer =
                co_await client_.queryKeys(query, std::chrono::milliseconds(10000));
            if (alive.expired() || !client_.isLogged()) {
                co_return;
            }
            QSet<QString> updated;
            const QString ownDeviceId = client_.deviceID().value_or(QString());
            const QString ownFingerprint = fingerprintKey().value_or(QString());
            // A user asked for whose list is gone by now left meanwhile (a device-list update
            // ran while this one waited): the answer no longer concerns them.
            const auto leftMeanwhile = [&](const QString &userId) {
                return query.contains(userId) && !userDeviceKeys_.contains(userId);
            };
            for (auto user = answer.deviceKeys ? answer.deviceKeys->constBegin()
                                               : decltype(answer.deviceKeys->constBegin())();
                 answer.deviceKeys && user != answer.deviceKeys->constEnd(); ++user) {
                const QString userId = user.key();
                // The new map is built apart and put in only after the last read of the store:
                // nothing here may point into the lists across a wait.
                const QMap<QString, std::shared_ptr<DeviceKeys>> oldDevices =
                    userDeviceKeys_.value(userId).deviceKeys;
                QMap<QString, std::shared_ptr<DeviceKeys>> devices;
                QList<std::function<QCoro::Task<void>(StoreTransaction &)>> userActions;
                for (auto entry = user->constBegin(); entry != user->constEnd(); ++entry) {
                    const QString deviceId = entry.key();
                    const std::shared_ptr<DeviceKeys> old = oldDevices.value(deviceId);
                    auto device = DeviceKeys::fromMatrixDeviceKeys(
                        *entry, this,
                        old ? std::optional<QDateTime>(old->lastActive) : std::nullopt, now);
                    // A record listed under another user or device is someone else's claim.
                    if (!device->isValid() || device->deviceId != deviceId ||
                        device->userId() != userId) {
                        Logger::instance().warning(QStringLiteral("Invalid device ") + userId +
                                                   u':' + deviceId);
                        continue;
                    }
                    const QString curve = *device->curve25519Key();
                    const QString ed = *device->ed25519Key();
                    if (!old) {
                        ClientDatabase &database = client_.database();
                        const std::optional<QString> seenKeys =
                            co_await database.seenDeviceIdsBox().get(userId + u'|' + deviceId);
                        const std::optional<QString> seenEd =
                            co_await database.seenDeviceKeysBox().get(ed);
                        const std::optional<QString> seenCurve =
                            co_await database.seenDeviceKeysBox().get(curve);
                        if (alive.expired()) {
                            co_return;
                        }
                        if (seenKeys && *seenKeys != curve + ed) {
                            Logger::instance().warning(QStringLiteral(
                                "Already seen Device ID has been added again. This might be an "
                                "attack!"));
                            continue;
                        }
                        if (seenEd && *seenEd != deviceId) {
                            Logger::instance().warning(QStringLiteral(
                                "Already seen ED25519 has been added again. This might be an "
                                "attack!"));
                            continue;
                        }
                        if (seenCurve && *seenCurve != deviceId) {
                            Logger::instance().warning(QStringLiteral(
                                "Already seen Curve25519 has been added again. This might be an "
                                "attack!"));
                            continue;
                        }
                        userActions.append([&database, userId, deviceId, curve,
                                            ed](StoreTransaction &t) -> QCoro::Task<void> {
                            co_await database.addSeenDeviceId(userId, deviceId, curve + ed, &t);
                            co_await database.addSeenPublicKey(ed, deviceId, &t);
                            co_await database.addSeenPublicKey(curve, deviceId, &t);
                        });
                    } else if (old->ed25519Key() != ed || old->curve25519Key() != curve) {
                        devices.insert(deviceId, old);
                        continue;
                    } else {
                        device->verified = old->verified.value_or(false);
                        device->blocked = old->isBlocked();
                        device->validSignatures = old->validSignatures;
                    }
                    if (deviceId == ownDeviceId && userId == ownUserId() && ed == ownFingerprint) {
                        device->verified = true;
                    }
                    devices.insert(deviceId, device);
                }
                if (leftMeanwhile(userId)) {
                    continue;
                }
                for (auto old = oldDevices.constBegin(); old != oldDevices.constEnd(); ++old) {
                    if (!devices.contains(old.key())) {
                        ClientDatabase &database = client_.database();
                        const QString deviceId = old.key();
                        userActions.append([&database, userId,
                                            deviceId](StoreTransaction &t) -> QCoro::Task<void> {
                            co_await database.deleteLastSentOlmMessage(userId, deviceId, &t);
                        });
                    }
                }
                actions.append(userActions);
                DeviceKeysList &list = userDeviceKeys_[userId];
                list.userId = userId;
                list.deviceKeys = devices;
                list.outdated = false;
                updated.insert(userId);
            }

            const std::pair<const std::optional<QMap<QString, CrossSigningKeyRecord>> *, QString>
                kinds[] = {{&answer.masterKeys, QStringLiteral("master")},
                           {&answer.selfSigningKeys, QStringLiteral("self_signing")},
                           {&answer.userSigningKeys, QStringLiteral("user_signing")}};
            for (const auto &[records, usage] : kinds) {
                if (!*records) {
                    continue;
                }
                for (auto entry = (*records)->constBegin(); entry != (*records)->constEnd();
                     ++entry) {
                    const QString userId = entry.key();
                    if (leftMeanwhile(userId)) {
                        continue;
                    }
                    DeviceKeysList &list = userDeviceKeys_[userId];
                    list.userId = userId;
                    const auto oldKeys = list.crossSigningKeys;
                    list.crossSigningKeys.clear();
                    for (auto old = oldKeys.constBegin(); old != oldKeys.constEnd(); ++old) {
                        if (!(*old)->usage.contains(usage)) {
                            list.crossSigningKeys.insert(old.key(), *old);
                        }
                    }
                    auto key = CrossSigningKey::fromMatrixCrossSigningKey(*entry, this);
                    // Keys under another user's name, or without this kind's usage, are dropped.
                    if (key->isValid() && key->userId() == userId && key->usage.contains(usage)) {
                        const auto old = oldKeys.value(*key->publicKey);
                        if (old && old->ed25519Key() != key->ed25519Key()) {
                            list.crossSigningKeys.insert(*key->publicKey, old);
                        } else {
                            if (old) {
                                key->verified = old->verified.value_or(false);
                                if (old->tofu) {
                                    key->tofu = old->tofu;
                                }
                                key->blocked = old->blocked.value_or(false);
                                key->validSignatures = old->validSignatures;
                            }
                            list.crossSigningKeys.insert(*key->publicKey, key);
                        }
                    } else if (key->userId() != userId) {
                        Logger::instance().warning(QStringLiteral("Invalid cross-signing key of ") +
                                                   userId);
                    }
                    list.outdated = false;
                    updated.insert(userId);
                }
            }
            for (const QString &userId : updated) {
                if (leftMeanwhile(userId)) {
                    continue;
                }
                // As merged now: the list may be gone by the time the transaction runs.
                const DeviceKeysList list = userDeviceKeys_.value(userId);
                // Not a coroutine itself: the stored list is the call's own copy, whatever
                // becomes of this function object while the write waits.
                actions.append(
                    [this, alive = lifetime(), list](StoreTransaction &t) -> QCoro::Task<void> {
                        // The transaction may run after the account's encryption was disposed.
                        if (alive.expired()) {
                            return []() -> QCoro::Task<void> { co_return; }();
                        }
                        return storeUserDeviceKeys(list, &t);
                    });
            }
            if (answer.failures) {
                for (auto it = answer.failures->constBegin(); it != answer.failures->constEnd();
                     ++it) {
                    keyQueryFailures_.insert(it.key(), now);
                }
            }
        }
        if (!actions.isEmpty()) {
            if (!client_.isLogged()) {
                co_return;
            }
            Logger::instance().info(
                QStringLiteral("Updating user device keys in database... (%1 operations)")
                    .arg(actions.size()));
            // All or nothing: a failure part-way must not leave some lists stored and others
            // not, or seen keys recorded for devices whose list was never written.
            auto runAll = [&actions](StoreTransaction &t) -> QCoro::Task<void> {
                for (const auto &action : actions) {
                    co_await action(t);
                }
            };
            co_await client_.database().transaction(runAll, running);
        }
    } catch (const std::exception &e) {
        Logger::instance().error(QStringLiteral("[Vodozemac] Unable to update user device keys"),
                                 e);
    }
}

QCoro::Task<void> Encryption::takeSendLock(QList<const DeviceKeys *> devices) {
    const std::weak_ptr<int> alive = lifetime_;
    while (true) {
        bool anyHeld = false;
        for (const DeviceKeys *device : devices) {
            const auto held = sendLocks_.value(device);
            if (!held) {
                continue;
            }
            anyHeld = true;
            co_await qCoro(held.get(), &detail::CompletionSignal::completed);
            if (alive.expired()) {
                co_return;
            }
        }
        if (!anyHeld) {
            break;
        }
    }
    for (const DeviceKeys *device : devices) {
        sendLocks_.insert(device, std::make_shared<detail::CompletionSignal>());
    }
}

void Encryption::releaseSendLock(const QList<const DeviceKeys *> &devices) {
    for (const DeviceKeys *device : devices) {
        if (const auto held = sendLocks_.take(device)) {
            emit held->completed();
        }
    }
}

QCoro::Task<void> Encryption::sendToDeviceEncrypted(QList<std::shared_ptr<DeviceKeys>> devices,
                                                    QString type, QJsonObject payload,
                                                    bool onlyVerified) {
    if (!olmManager_.enabled()) {
        co_return;
    }
    if (!devices.isEmpty()) {
        QStringList refused;
        QList<std::shared_ptr<DeviceKeys>> kept;
        for (const auto &device : devices) {
            const bool isOwn = device->userId() == ownUserId() && device->deviceId == ourDeviceId_;
            const bool refuse = device->blocked.value_or(false) ||
                                !device->hasValidSelfSignature() ||
                                (onlyVerified && !device->isVerified());
            if (refuse) {
                refused.append(device->userId() + u':' + device->deviceId);
            }
            if (!refuse && !isOwn) {
                kept.append(device);
            }
        }
        if (!refused.isEmpty()) {
            Logger::instance().warning(QStringLiteral("Not sending ") + type +
                                       QStringLiteral(" to [") +
                                       refused.join(QStringLiteral(", ")) +
                                       QStringLiteral("], they are blocked or unverified"));
        }
        devices = kept;
        if (devices.isEmpty()) {
            Logger::instance().warning(QStringLiteral("Not sending ") + type +
                                       QStringLiteral(", no devices are left to send it to"));
            co_return;
        }
    }
    QList<const DeviceKeys *> lock;
    for (const auto &device : devices) {
        lock.append(device.get());
    }
    const std::weak_ptr<int> alive = lifetime_;
    co_await takeSendLock(lock);
    if (alive.expired()) {
        co_return;
    }
    std::exception_ptr failure;
    try {
        const EncryptedToDeviceMessages messages =
            co_await olmManager_.encryptToDeviceMessage(devices, type, payload);
        if (!alive.expired()) {
            co_await client_.sendToDevice(eventType::roomEncrypted,
                                          client_.generateUniqueTransactionId(), messages);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive.expired()) {
        releaseSendLock(lock);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace zv
