#include "encryption/key_verification_manager.h"

#include "api/logger.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "encryption/encryption.h"
#include "room/room.h"

namespace zv {

KeyVerificationManager::KeyVerificationManager(Encryption &encryption)
    : encryption_(encryption) {}

void KeyVerificationManager::addRequest(const std::shared_ptr<KeyVerification> &request) {
    if (request->transactionId) {
        requests_.insert(*request->transactionId, request);
    }
}

namespace {
// Steps of a verification come from its user and, once it is known, its device only: anyone
// else knowing the transaction id could otherwise cancel it or inject steps.
bool acceptsStep(const KeyVerification &request, const QString &sender,
                 const std::optional<QString> &senderDevice) {
    if (request.acceptsStepFrom(sender, senderDevice)) {
        return true;
    }
    Logger::instance().warning(
        QStringLiteral("[Key Verification] Ignoring a step from another sender"));
    return false;
}
} // namespace

void KeyVerificationManager::takeIncoming(const std::shared_ptr<KeyVerification> &request) {
    if (request->state == KeyVerificationState::askAccept && request->transactionId &&
        !requests_.contains(*request->transactionId)) {
        addRequest(request);
        if (onIncomingRequest) {
            onIncomingRequest(request);
        }
    } else {
        request->dispose();
    }
}

QCoro::Task<void> KeyVerificationManager::handleToDeviceEvent(ToDeviceEvent event) {
    if (!event.type.startsWith(eventType::keyVerificationPrefix) ||
        encryption_.client().options().verificationMethods.isEmpty()) {
        co_return;
    }
    QString transactionId = event.content.value(QStringLiteral("transaction_id")).toString();
    if (transactionId.isEmpty()) {
        transactionId = event.content.value(QStringLiteral("m.relates_to"))
                            .toObject()
                            .value(QStringLiteral("event_id"))
                            .toString();
    }
    if (transactionId.isEmpty()) {
        co_return;
    }
    // The device that sent the step: known for certain when it came Olm-encrypted, else the
    // device the content names.
    std::optional<QString> senderDevice;
    if (event.encryptedContent) {
        const auto device = encryption_.deviceOf(
            event.sender, event.encryptedContent->value(QStringLiteral("sender_key")).toString());
        if (device) {
            senderDevice = device->deviceId;
        }
    } else if (event.content.value(QStringLiteral("from_device")).isString()) {
        senderDevice = event.content.value(QStringLiteral("from_device")).toString();
    }
    const std::weak_ptr<int> alive = encryption_.lifetime();
    const auto existing = requests_.constFind(transactionId);
    if (existing != requests_.constEnd()) {
        if (event.type == QLatin1String("m.key.verification.request")) {
            co_return;
        }
        const std::shared_ptr<KeyVerification> request = *existing;
        // A verification in a room takes its steps from the room only.
        if (request->room) {
            co_return;
        }
        if (!acceptsStep(*request, event.sender, senderDevice)) {
            co_return;
        }
        co_await request->handlePayload(event.type, event.content);
        co_return;
    }
    if (event.type != QLatin1String("m.key.verification.request") &&
        event.type != QLatin1String("m.key.verification.start")) {
        co_return;
    }
    const auto request = std::make_shared<KeyVerification>(encryption_, event.sender);
    co_await request->handlePayload(event.type, event.content);
    if (alive.expired()) {
        co_return;
    }
    takeIncoming(request);
}

QCoro::Task<void> KeyVerificationManager::handleEventUpdate(Event event) {
    QString type = event.type;
    if (!type.startsWith(eventType::keyVerificationPrefix)) {
        const QJsonValue msgtype = event.content.value(QStringLiteral("msgtype"));
        type = msgtype.isString() ? msgtype.toString() : QString();
    }
    if (!type.startsWith(eventType::keyVerificationPrefix) ||
        encryption_.client().options().verificationMethods.isEmpty()) {
        co_return;
    }
    const bool isRequest = type == QLatin1String("m.key.verification.request");
    QJsonObject content = event.content;
    if (isRequest) {
        content.insert(QStringLiteral("timestamp"), event.originServerTs.toMSecsSinceEpoch());
    }
    const QString transactionId = KeyVerification::transactionIdOf(content).value_or(event.eventId);
    if (transactionId.isEmpty()) {
        co_return;
    }
    const QString ownUser = encryption_.ownUserId();
    const QJsonValue fromDevice = content.value(QStringLiteral("from_device"));
    const std::weak_ptr<int> alive = encryption_.lifetime();
    const auto existing = requests_.constFind(transactionId);
    if (existing != requests_.constEnd()) {
        const std::shared_ptr<KeyVerification> request = *existing;
        if (!request->room) {
            co_return;
        }
        if (event.sender == ownUser) {
            // Another device of ours answered: this one has nothing more to do.
            if (fromDevice.isString() && fromDevice.toString() != request->ownDeviceId()) {
                request->otherDeviceAccepted();
                request->dispose();
                requests_.remove(transactionId);
            }
            co_return;
        }
        std::optional<QString> senderDevice;
        if (fromDevice.isString()) {
            senderDevice = fromDevice.toString();
        }
        // Every member of the room can write into it.
        if (!acceptsStep(*request, event.sender, senderDevice)) {
            co_return;
        }
        co_await request->handlePayload(type, content, event.eventId);
        co_return;
    }
    if ((!isRequest && type != QLatin1String("m.key.verification.start")) ||
        event.sender == ownUser) {
        co_return;
    }
    // A request names the user it is for; the other members of the room leave it alone.
    if (isRequest && content.value(QStringLiteral("to")).toString() != ownUser) {
        co_return;
    }
    const QString roomId = event.roomId.value_or(event.room ? event.room->id() : QString());
    const std::shared_ptr<Room> room = encryption_.client().getRoomById(roomId);
    if (!room) {
        Logger::instance().warning(
            QStringLiteral("[Key Verification] A verification in an unknown room"), roomId);
        co_return;
    }
    const auto request =
        std::make_shared<KeyVerification>(encryption_, event.sender, std::nullopt, room);
    co_await request->handlePayload(type, content, event.eventId);
    if (alive.expired()) {
        co_return;
    }
    takeIncoming(request);
}

QCoro::Task<void> KeyVerificationManager::cleanup() {
    const std::weak_ptr<int> alive = encryption_.lifetime();
    QStringList finished;
    const QMap<QString, std::shared_ptr<KeyVerification>> requests = requests_;
    for (auto it = requests.constBegin(); it != requests.constEnd(); ++it) {
        bool over = it.value()->isDone();
        // Only the steps renew the activity: a check that renewed it here would keep an
        // abandoned verification open for as long as the client syncs.
        if (!over && it.value()->isIdle()) {
            co_await it.value()->cancel(QStringLiteral("m.timeout"));
            over = true;
            if (alive.expired()) {
                co_return;
            }
        }
        if (over) {
            it.value()->dispose();
            finished.append(it.key());
        }
    }
    for (const QString &id : finished) {
        requests_.remove(id);
    }
}

void KeyVerificationManager::dispose() {
    for (const std::shared_ptr<KeyVerification> &request : std::as_const(requests_)) {
        request->dispose();
    }
    requests_.clear();
}

} // namespace zv
