/*
 * Creates an outbound Megolm session with libolm and wraps its output in the JSON that Matrix
 * events carry. A test hands the session over with roomKey or exportedKey and then sends events
 * made by encryptedContent. The order matters, because each encryption moves the session forward
 * and a key taken later does not open earlier messages. Failures that libolm reports through check
 * become std::runtime_error.
 */
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <olm/olm.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace zv::testing {

// A sending Megolm session made straight on libolm's C API, so that what the client decrypts
// was not made by its own classes.
class LibolmGroupSender {
public:
    // libolm builds the session inside memory supplied by the caller and says itself how much
    // random input it needs. The session id stays the same for the session's whole life, so it is
    // read once here.
    LibolmGroupSender()
        : memory_(new char[olm_outbound_group_session_size()])
        , session_(olm_outbound_group_session(memory_.get())) {
        QByteArray random(
            static_cast<qsizetype>(olm_init_outbound_group_session_random_length(session_)), '\0');
        RAND_bytes(reinterpret_cast<unsigned char *>(random.data()),
                   static_cast<int>(random.size()));
        check(olm_init_outbound_group_session(session_, reinterpret_cast<uint8_t *>(random.data()),
                                              random.size()));
        QByteArray id(static_cast<qsizetype>(olm_outbound_group_session_id_length(session_)), '\0');
        check(olm_outbound_group_session_id(session_, reinterpret_cast<uint8_t *>(id.data()),
                                            id.size()));
        sessionId = QString::fromLatin1(id);
    }
    // Wipes the session while its memory still exists; memory_ is freed after this body has run.
    ~LibolmGroupSender() { olm_clear_outbound_group_session(session_); }
    // session_ points into memory_, so a copy would need a session of its own.
    LibolmGroupSender(const LibolmGroupSender &) = delete;
    LibolmGroupSender &operator=(const LibolmGroupSender &) = delete;

    // The session key at the current message index, as an m.room_key carries it.
    QString sessionKey() const {
        // The key opens messages from the current index on. Taken after two encryptions, it starts
        // at index 2 and cannot open messages 0 and 1.
        QByteArray key(static_cast<qsizetype>(olm_outbound_group_session_key_length(session_)),
                       '\0');
        const size_t length = olm_outbound_group_session_key(
            session_, reinterpret_cast<uint8_t *>(key.data()), key.size());
        check(length);
        key.truncate(static_cast<qsizetype>(length));
        return QString::fromLatin1(key);
    }

    // The index that the next encrypted message will get: 0 for a new session, 1 after one call to
    // encrypt.
    std::uint32_t messageIndex() const {
        return olm_outbound_group_session_message_index(session_);
    }

    // Because it holds the key at the current index, take it before encrypting whatever the
    // receiver should be able to read.
    QJsonObject roomKey(const QString &roomId) const {
        return {{QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")},
                {QStringLiteral("room_id"), roomId},
                {QStringLiteral("session_id"), sessionId},
                {QStringLiteral("session_key"), sessionKey()}};
    }

    // The session exported from its current index on, as forwarded keys carry it.
    QString exportedKey() const {
        // libolm exports from inbound sessions only, so a temporary one is made from our own
        // session key. Its first known index is our current index, and the export starts there.
        const QByteArray key = sessionKey().toLatin1();
        std::unique_ptr<char[]> memory(new char[olm_inbound_group_session_size()]);
        OlmInboundGroupSession *inbound = olm_inbound_group_session(memory.get());
        olm_init_inbound_group_session(inbound, reinterpret_cast<const uint8_t *>(key.constData()),
                                       key.size());
        QByteArray exported(
            static_cast<qsizetype>(olm_export_inbound_group_session_length(inbound)), '\0');
        const size_t length = olm_export_inbound_group_session(
            inbound, reinterpret_cast<uint8_t *>(exported.data()), exported.size(),
            olm_inbound_group_session_first_known_index(inbound));
        // The temporary session is wiped before its memory goes out of scope; the exported text
        // has its own buffer.
        olm_clear_inbound_group_session(inbound);
        check(length);
        exported.truncate(static_cast<qsizetype>(length));
        return QString::fromLatin1(exported);
    }

    // The Megolm ciphertext of an event payload.
    QString encrypt(const QByteArray &plaintext) {
        // Moves the ratchet on by one, so encrypting the same plaintext twice gives two different
        // ciphertexts.
        QByteArray out(
            static_cast<qsizetype>(olm_group_encrypt_message_length(session_, plaintext.size())),
            '\0');
        const size_t length = olm_group_encrypt(
            session_, reinterpret_cast<const uint8_t *>(plaintext.constData()), plaintext.size(),
            reinterpret_cast<uint8_t *>(out.data()), out.size());
        check(length);
        out.truncate(static_cast<qsizetype>(length));
        return QString::fromLatin1(out);
    }

    // An m.room.encrypted event content as a device with this sender key sends it.
    QJsonObject encryptedContent(const QString &roomId, const QString &type,
                                 const QJsonObject &content, const QString &senderKey,
                                 const QString &deviceId, const QString &payloadRoomId = {}) {
        // The room id is part of the encrypted payload and does not appear in the outer content.
        // payloadRoomId lets a test name a different room there; left empty, roomId is used.
        const QJsonObject payload{
            {QStringLiteral("type"), type},
            {QStringLiteral("content"), content},
            {QStringLiteral("room_id"), payloadRoomId.isEmpty() ? roomId : payloadRoomId}};
        return {{QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")},
                {QStringLiteral("sender_key"), senderKey},
                {QStringLiteral("device_id"), deviceId},
                {QStringLiteral("session_id"), sessionId},
                {QStringLiteral("ciphertext"),
                 encrypt(QJsonDocument(payload).toJson(QJsonDocument::Compact))}};
    }

    // Still owned by this object and valid as long as it lives. Encrypting through it also moves
    // the index seen by the methods here.
    OlmOutboundGroupSession *raw() const { return session_; }

    QString sessionId;

private:
    // libolm signals failure with the special value olm_error() and keeps the reason in the
    // session.
    void check(size_t result) const {
        if (result == olm_error()) {
            throw std::runtime_error(olm_outbound_group_session_last_error(session_));
        }
    }

    // Must stay declared before session_, because members are initialized in this order and
    // session_ is created inside this memory.
    std::unique_ptr<char[]> memory_;
    OlmOutboundGroupSession *session_;
};

} // namespace zv::testing
