/*
 * Acts as a complete Olm device: it has an account with identity keys, publishes signed device and
 * one-time keys, and exchanges encrypted messages with the client. A session begins in one of two
 * ways, by startSession with a claimed one-time key or by decrypt when a pre-key message fits no
 * known session. Both record it in sessions_ and in lastSessionId, which encrypt then uses, so a
 * reply goes out over the session last used. The key objects are signed with the account's own
 * Ed25519 key.
 */
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <map>
#include <memory>
#include <olm/olm.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <vector>

namespace zv::testing {

// A second device made straight on libolm's C API, without the client's Olm classes, so
// that what it accepts shows the client speaks the protocol and not merely to itself.
class LibolmPeer {
public:
    // The account must exist before its keys can be read. libolm returns both public keys as one
    // JSON object, which is split into the two fields here.
    LibolmPeer(QString userId, QString deviceId)
        : userId(std::move(userId))
        , deviceId(std::move(deviceId))
        , accountMemory_(new char[olm_account_size()])
        , account_(olm_account(accountMemory_.get())) {
        QByteArray random = randomBytes(olm_create_account_random_length(account_));
        check(olm_create_account(account_, random.data(), random.size()));
        const QJsonObject keys = QJsonDocument::fromJson(identityKeys()).object();
        curve25519 = keys.value(QStringLiteral("curve25519")).toString();
        ed25519 = keys.value(QStringLiteral("ed25519")).toString();
    }
    // Wipes sessions and account in place. Their memory belongs to the unique_ptr members, which
    // free it after this body.
    ~LibolmPeer() {
        for (auto &[id, session] : sessions_) {
            olm_clear_session(session.second);
        }
        olm_clear_account(account_);
    }
    // A copy would share raw pointers into memory it does not own.
    LibolmPeer(const LibolmPeer &) = delete;
    LibolmPeer &operator=(const LibolmPeer &) = delete;

    // Qt keeps object keys sorted and this JSON is ASCII, so the compact form is canonical.
    static QByteArray canonical(QJsonObject object) {
        // Matrix signatures leave out these two fields. The object is taken by value, so the
        // caller's copy keeps them.
        object.remove(QStringLiteral("signatures"));
        object.remove(QStringLiteral("unsigned"));
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }

    // Signs the bytes exactly as given; callers with a JSON object must bring it into canonical
    // form first.
    QString sign(const QByteArray &message) const {
        QByteArray signature(olm_account_signature_length(account_), '\0');
        check(olm_account_sign(account_, message.constData(), message.size(), signature.data(),
                               signature.size()));
        return QString::fromLatin1(signature);
    }

    // Any earlier signatures are replaced by this one. signerDevice changes just the name under
    // which the signature is filed: with "OTHER" the entry is "ed25519:OTHER", still made with
    // this account's key.
    QJsonObject signedObject(QJsonObject object, const QString &signerDevice = {}) const {
        const QString signature = sign(canonical(object));
        object.insert(QStringLiteral("signatures"),
                      QJsonObject{{userId, QJsonObject{{QStringLiteral("ed25519:") +
                                                            (signerDevice.isEmpty() ? deviceId
                                                                                    : signerDevice),
                                                        signature}}}});
        return object;
    }

    // asUser and asDevice let a test claim another identity inside the object while the keys stay
    // the same. The signature remains filed under this peer's own userId, even when asUser is set.
    QJsonObject deviceKeys(const QString &asUser = {}, const QString &asDevice = {}) const {
        const QString device = asDevice.isEmpty() ? deviceId : asDevice;
        QJsonObject keys{{QStringLiteral("user_id"), asUser.isEmpty() ? userId : asUser},
                         {QStringLiteral("device_id"), device},
                         {QStringLiteral("algorithms"),
                          QJsonArray{QStringLiteral("m.olm.v1.curve25519-aes-sha2"),
                                     QStringLiteral("m.megolm.v1.aes-sha2")}},
                         {QStringLiteral("keys"),
                          QJsonObject{{QStringLiteral("curve25519:") + device, curve25519},
                                      {QStringLiteral("ed25519:") + device, ed25519}}}};
        return signedObject(keys, device);
    }

    // Key id -> signed one-time key object, marked published.
    QMap<QString, QJsonObject> oneTimeKeys(int count) {
        // libolm states how much random input the wanted number of keys takes.
        QByteArray random =
            randomBytes(olm_account_generate_one_time_keys_random_length(account_, count));
        check(olm_account_generate_one_time_keys(account_, count, random.data(), random.size()));
        QByteArray buffer(olm_account_one_time_keys_length(account_), '\0');
        check(olm_account_one_time_keys(account_, buffer.data(), buffer.size()));
        // The listing holds the keys not yet published, as key id to public key under
        // "curve25519".
        const QJsonObject keys =
            QJsonDocument::fromJson(buffer).object().value(QStringLiteral("curve25519")).toObject();
        QMap<QString, QJsonObject> result;
        for (auto it = keys.constBegin(); it != keys.constEnd(); ++it) {
            // For a key with id "AAAAAQ" the entry is "signed_curve25519:AAAAAQ", the form in
            // which Matrix clients upload and claim such keys.
            result.insert(QStringLiteral("signed_curve25519:") + it.key(),
                          signedObject(QJsonObject{{QStringLiteral("key"), it->toString()}}));
        }
        // Must follow the listing, since published keys are no longer listed. It also keeps a
        // second call from handing out the same keys again.
        olm_account_mark_keys_as_published(account_);
        return result;
    }

    // Decrypts a message for this device; a pre-key message without a session starts one.
    QJsonObject decrypt(const QString &senderKey, int type, const QString &body) {
        ::OlmSession *session = nullptr;
        // Type 1 is a normal message, which does not say how its session was set up, so the
        // sender's key is what is compared. A pre-key message is matched against the session
        // itself.
        for (auto &[id, entry] : sessions_) {
            // libolm decodes the message inside the buffer it is given and so destroys it. That is
            // why every call here and below gets its own copy of the body.
            QByteArray probe = body.toUtf8();
            if (entry.first == senderKey &&
                (type == 1 || olm_matches_inbound_session_from(
                                  entry.second, senderKey.toUtf8().constData(),
                                  senderKey.toUtf8().size(), probe.data(), probe.size()) == 1)) {
                session = entry.second;
            }
        }
        // Creating the session uses up the one-time key that the message names. Removing it from
        // the account means another message cannot start a session with it.
        if (!session) {
            session = newSession();
            QByteArray message = body.toUtf8();
            const QByteArray key = senderKey.toUtf8();
            check(olm_create_inbound_session_from(session, account_, key.constData(), key.size(),
                                                  message.data(), message.size()));
            olm_remove_one_time_keys(account_, session);
            sessions_[sessionId(session)] = {senderKey, session};
            // Lets a test tell whether the client opened a new session or kept using the old one.
            ++inboundSessionsCreated;
        }
        // Set for received messages too, so a following encrypt answers over the same session.
        lastSessionId = sessionId(session);
        QByteArray probe = body.toUtf8();
        // An upper bound for the buffer; the true length comes from the decryption and the rest is
        // cut off.
        const size_t max =
            olm_decrypt_max_plaintext_length(session, type, probe.data(), probe.size());
        // Session errors are kept in the session, while check reads the account's, so they are
        // thrown directly here.
        if (max == olm_error()) {
            throw std::runtime_error(olm_session_last_error(session));
        }
        QByteArray message = body.toUtf8();
        QByteArray plaintext(static_cast<qsizetype>(max), '\0');
        const size_t length = olm_decrypt(session, type, message.data(), message.size(),
                                          plaintext.data(), plaintext.size());
        if (length == olm_error()) {
            throw std::runtime_error(olm_session_last_error(session));
        }
        // Without the cut, the spare zero bytes would follow the JSON and spoil the parsing.
        plaintext.truncate(static_cast<qsizetype>(length));
        return QJsonDocument::fromJson(plaintext).object();
    }

    // Whether a pre-key message belongs to a session this device already has.
    bool holdsSessionOf(const QString &senderKey, const QString &body) {
        // Leaves the sessions, the counter and lastSessionId as they are, so a test can ask before
        // it decrypts.
        for (auto &[id, entry] : sessions_) {
            QByteArray probe = body.toUtf8();
            const QByteArray key = senderKey.toUtf8();
            if (entry.first == senderKey &&
                olm_matches_inbound_session_from(entry.second, key.constData(), key.size(),
                                                 probe.data(), probe.size()) == 1) {
                return true;
            }
        }
        return false;
    }

    // Starts an outbound session with a claimed one-time key; later encrypts use it.
    void startSession(const QString &identityKey, const QString &oneTimeKey) {
        ::OlmSession *session = newSession();
        // The identity key says who the device is, and the one-time key makes this session differ
        // from others with the same device.
        const QByteArray identity = identityKey.toUtf8();
        const QByteArray oneTime = oneTimeKey.toUtf8();
        QByteArray random = randomBytes(olm_create_outbound_session_random_length(session));
        if (olm_create_outbound_session(session, account_, identity.constData(), identity.size(),
                                        oneTime.constData(), oneTime.size(), random.data(),
                                        random.size()) == olm_error()) {
            throw std::runtime_error(olm_session_last_error(session));
        }
        // The session is recorded after it has been created, because its id follows from the keys
        // that went into it.
        lastSessionId = sessionId(session);
        sessions_[lastSessionId] = {identityKey, session};
    }

    // Encrypts for the device with the identity key, over the session it last used.
    QJsonObject encrypt(const QString &recipientKey, const QJsonObject &plaintext) {
        ::OlmSession *session = sessions_.at(lastSessionId).second;
        // The session is the one named by lastSessionId; at throws std::out_of_range if none was
        // started or received. recipientKey does not choose it and serves as the name of the entry
        // in "ciphertext".
        const QByteArray text = QJsonDocument(plaintext).toJson(QJsonDocument::Compact);
        // Asked before encrypting, as it describes the next message: 0, a pre-key message, until
        // the session has received something, then 1.
        const int type = static_cast<int>(olm_encrypt_message_type(session));
        QByteArray random = randomBytes(olm_encrypt_random_length(session));
        QByteArray message(olm_encrypt_message_length(session, text.size()), '\0');
        check(olm_encrypt(session, text.constData(), text.size(), random.data(), random.size(),
                          message.data(), message.size()));
        // The receiver finds its part of the ciphertext by its own Curve25519 key and the session
        // by sender_key.
        return {{QStringLiteral("algorithm"), QStringLiteral("m.olm.v1.curve25519-aes-sha2")},
                {QStringLiteral("sender_key"), curve25519},
                {QStringLiteral("ciphertext"),
                 QJsonObject{{recipientKey, QJsonObject{{QStringLiteral("type"), type},
                                                        {QStringLiteral("body"),
                                                         QString::fromLatin1(message)}}}}}};
    }

    QString userId;
    QString deviceId;
    QString curve25519;
    QString ed25519;
    QString lastSessionId;
    int inboundSessionsCreated = 0;

private:
    // libolm may ask for no random bytes at all, for example when a message needs no new ratchet
    // key; the result is then empty.
    static QByteArray randomBytes(size_t count) {
        QByteArray bytes(static_cast<qsizetype>(count), '\0');
        if (count > 0) {
            RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), static_cast<int>(count));
        }
        return bytes;
    }
    // Reads the account's last error, so it fits calls whose failure is recorded in the account.
    void check(size_t result) const {
        if (result == olm_error()) {
            throw std::runtime_error(olm_account_last_error(account_));
        }
    }
    QByteArray identityKeys() const {
        QByteArray buffer(olm_account_identity_keys_length(account_), '\0');
        check(olm_account_identity_keys(account_, buffer.data(), buffer.size()));
        return buffer;
    }
    ::OlmSession *newSession() {
        // Every session has its own heap block. The vector may move its pointers as it grows, but
        // the blocks stay put, so the addresses held in sessions_ remain valid.
        sessionMemory_.emplace_back(new char[olm_session_size()]);
        return olm_session(sessionMemory_.back().get());
    }
    // Both ends of a session compute the same id, so a test can compare it with the client's.
    static QString sessionId(::OlmSession *session) {
        QByteArray id(olm_session_id_length(session), '\0');
        olm_session_id(session, id.data(), id.size());
        return QString::fromLatin1(id);
    }

    // Declared before account_, which is built inside it during construction.
    std::unique_ptr<char[]> accountMemory_;
    ::OlmAccount *account_;
    std::vector<std::unique_ptr<char[]>> sessionMemory_;
    // Session id to the other device's Curve25519 key and the session. The session pointers refer
    // to blocks owned by sessionMemory_.
    std::map<QString, std::pair<QString, ::OlmSession *>> sessions_;
};

} // namespace zv::testing
