// Malformed ciphertext at the Olm and Megolm decryption entry points, over sessions made
// once (olm_fuzz_sessions.h), so that the seeds' valid messages reach past the checks of
// the format into the MAC and the ratchets. The first byte picks the entry point:
//   0  a Megolm message of the group session
//   1  an Olm pre-key message: a new inbound session of the receiver, then its decryption
//   2  an Olm message of the established session
//   3  the content of an "m.room.encrypted" event and its Olm ciphertext map
//   4  an encrypted attachment: a JSON object with the "file" object and base64 "data"

#include "api/json_text.h"
#include "encryption/attachment_cipher.h"
#include "encryption/inbound_group_session.h"
#include "encryption/olm_account.h"
#include "encryption/olm_session.h"
#include "encryption/room_encrypted_content.h"
#include "fuzz_support.h"
#include "olm_fuzz_sessions.h"

using namespace zv;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) {
        return -1;
    }
    const QByteArray payload = fuzz::inputBytes(data + 1, size - 1);
    const QByteArray key = fuzz::sessionPickleKey();
    // Each input starts from the stored sessions: a decryption that succeeds moves them on.
    try {
        switch (data[0] % 5) {
        case 0: {
            InboundGroupSession session =
                InboundGroupSession::unpickle(key, fuzz::megolmInboundPickle());
            session.decrypt(payload);
            break;
        }
        case 1: {
            zv::OlmAccount receiver = zv::OlmAccount::unpickle(key, fuzz::receiverAccountPickle());
            const QString body = QString::fromLatin1(payload);
            OlmSessionHandle session =
                receiver.createInboundSessionFrom(fuzz::senderIdentityKey(), body);
            session.matchesInboundSessionFrom(fuzz::senderIdentityKey(), body);
            session.decrypt(OlmMessage{0, body});
            break;
        }
        case 2: {
            OlmSessionHandle session = OlmSessionHandle::unpickle(key, fuzz::senderSessionPickle());
            session.decrypt(OlmMessage{1, QString::fromLatin1(payload)});
            break;
        }
        case 3: {
            const QJsonObject content = decodeJsonObject(decodeUtf8Strict(payload));
            const RoomEncryptedContent encrypted = RoomEncryptedContent::fromJson(content);
            if (encrypted.ciphertextOlm) {
                for (const OlmCiphertext &ciphertext : *encrypted.ciphertextOlm) {
                    zv::OlmAccount receiver =
                        zv::OlmAccount::unpickle(key, fuzz::receiverAccountPickle());
                    receiver.createInboundSessionFrom(fuzz::senderIdentityKey(), ciphertext.body);
                }
            }
            RoomEncryptionContent::fromJson(content);
            break;
        }
        default: {
            const QJsonObject object = decodeJsonObject(decodeUtf8Strict(payload));
            if (const std::optional<AttachmentKey> attachment =
                    AttachmentKey::fromFileJson(object.value(QStringLiteral("file")).toObject())) {
                decryptAttachment(QByteArray::fromBase64(
                                      object.value(QStringLiteral("data")).toString().toLatin1()),
                                  *attachment);
            }
            break;
        }
        }
    } catch (const std::exception &) {
        // OlmError, FormatException: the answers to bad ciphertext.
    }
    return 0;
}
