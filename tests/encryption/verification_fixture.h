/*
 * Prepares a running client whose user owns two more devices played by libolm peers, and gives
 * tests both directions of a verification. Incoming steps go straight to the verification manager
 * as plain events, while the client's answers are taken from the homeserver and decrypted by the
 * peer they were sent to. A test builds a request, delivers it, and finds the verification by its
 * transaction id.
 */
#pragma once

#include "encryption/key_verification.h"
#include "encryption/libolm_peer.h"
#include "encryption_fixture.h"

#include <QJsonArray>

namespace zv::testing {

// Alice's client with her second device ALICE2 (libolm) and a third, ALICE3, known to it.
class VerificationFixture : public EncryptionFixture {
protected:
    void SetUp() override {
        EncryptionFixture::SetUp();
        startClient();
        for (LibolmPeer *device : {&other, &third}) {
            homeserver.setDeviceKeys(aliceId, device->deviceId, device->deviceKeys());
            homeserver.setOneTimeKeys(aliceId, device->deviceId, device->oneTimeKeys(5));
        }
        // The peers' keys reach the homeserver after the client has started, so the list is marked
        // outdated before the update, which itself names no user.
        encryption().mutableUserDeviceKeys()[aliceId].outdated = true;
        await(encryption().updateUserDeviceKeys({}));
    }

    qint64 nowMs() const { return clock->now().toMSecsSinceEpoch(); }

    QJsonObject request(std::optional<qint64> timestamp,
                        QJsonArray methods = QJsonArray{"m.sas.v1"},
                        const QString &fromDevice = QStringLiteral("ALICE2")) {
        // The transaction id is fixed to the one that open() looks up by default. Without a
        // timestamp the field is left out altogether, not sent as null or zero.
        QJsonObject content{
            {"from_device", fromDevice}, {"methods", methods}, {"transaction_id", "txn1"}};
        if (timestamp) {
            content.insert("timestamp", *timestamp);
        }
        return content;
    }

    // Hands a plain to-device step to the verification manager.
    void deliver(const QString &type, const QJsonObject &content,
                 const QString &sender = QStringLiteral("@alice:localhost")) {
        ToDeviceEvent event{type, content, sender, std::nullopt};
        await(encryption().keyVerificationManager().handleToDeviceEvent(event));
    }

    // The verification steps that reached the device, decrypted.
    QList<QJsonObject> receivedBy(LibolmPeer &device) {
        QList<QJsonObject> plaintexts;
        for (const QJsonObject &event : homeserver.takeToDevice(aliceId, device.deviceId)) {
            const QJsonObject content = event.value("content").toObject();
            // An Olm ciphertext is keyed by the recipient's curve25519 key. An event with no entry
            // for this device yields an empty object, so decrypt gets type 0 and an empty body.
            const QJsonObject entry =
                content.value("ciphertext").toObject().value(device.curve25519).toObject();
            plaintexts.append(device.decrypt(content.value("sender_key").toString(),
                                             entry.value("type").toInt(),
                                             entry.value("body").toString()));
        }
        return plaintexts;
    }

    std::shared_ptr<KeyVerification> open(const QString &id = QStringLiteral("txn1")) {
        // An id without a request gives a null pointer, so tests can also check that no
        // verification exists.
        return encryption().keyVerificationManager().requests().value(id);
    }

    LibolmPeer other{"@alice:localhost", "ALICE2"};
    LibolmPeer third{"@alice:localhost", "ALICE3"};
};

} // namespace zv::testing
