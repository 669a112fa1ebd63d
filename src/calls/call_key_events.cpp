#include "calls/call_key_events.h"

#include "api/logger.h"
#include "client/client.h"
#include "encryption/device_keys.h"
#include "encryption/encryption.h"
#include "encryption/to_device_event.h"

namespace zv {

CallKeyOrigin callKeyOriginOf(const Encryption &encryption, const ToDeviceEvent &event) {
    CallKeyOrigin origin{event.sender, std::nullopt};
    if (!event.encryptedContent) {
        return origin;
    }
    const QString senderKey =
        event.encryptedContent->value(QStringLiteral("sender_key")).toString();
    if (senderKey.isEmpty()) {
        return origin;
    }
    if (const std::shared_ptr<DeviceKeys> device = encryption.deviceOf(event.sender, senderKey)) {
        origin.olmDeviceId = device->deviceId;
    }
    return origin;
}

Subscription listenToCallKeys(Client &client, QObject *context,
                              std::function<void(const ReceivedCallKey &)> onKey) {
    auto *encryption = dynamic_cast<Encryption *>(client.encryption());
    if (!encryption) {
        return {};
    }
    const std::weak_ptr<int> alive = encryption->lifetime();
    return encryption->onHandledToDeviceEvent.listen(
        context, [encryption, alive, onKey = std::move(onKey)](const ToDeviceEvent &event) {
            // Delivered later: the encryption may have gone meanwhile.
            if (event.type != callEncryptionKeysType || alive.expired()) {
                return;
            }
            ReceivedCallKey key;
            try {
                key.content = CallEncryptionKeysContent::fromJson(event.content);
            } catch (const std::exception &e) {
                Logger::instance().warning(QStringLiteral("Unable to apply call key"), e);
                return;
            }
            key.origin = callKeyOriginOf(*encryption, event);
            onKey(key);
        });
}

} // namespace zv
