#include "encryption/olm_session.h"

#include "encryption/olm_error.h"
#include "encryption/secure_random.h"

#include <olm/olm.h>

namespace zv {

OlmSessionHandle::OlmSessionHandle()
    : memory_(new char[olm_session_size()])
    , session_(olm_session(memory_.get())) {}

OlmSessionHandle::~OlmSessionHandle() {
    if (session_) {
        olm_clear_session(session_);
    }
}

OlmSessionHandle::OlmSessionHandle(OlmSessionHandle &&other) noexcept
    : memory_(std::move(other.memory_))
    , session_(std::exchange(other.session_, nullptr)) {}

OlmSessionHandle &OlmSessionHandle::operator=(OlmSessionHandle &&other) noexcept {
    if (this != &other) {
        if (session_) {
            olm_clear_session(session_);
        }
        memory_ = std::move(other.memory_);
        session_ = std::exchange(other.session_, nullptr);
    }
    return *this;
}

void OlmSessionHandle::fail() const {
    throw OlmError(QString::fromLatin1(olm_session_last_error(session_)));
}

OlmSessionHandle OlmSessionHandle::unpickle(const QByteArray &key, const QString &pickle) {
    OlmSessionHandle session;
    // The library decodes the pickle in place.
    QByteArray buffer = pickle.toUtf8();
    if (olm_unpickle_session(session.session_, key.constData(), key.size(), buffer.data(),
                             buffer.size()) == olm_error()) {
        session.fail();
    }
    return session;
}

QString OlmSessionHandle::pickle(const QByteArray &key) const {
    QByteArray buffer(olm_pickle_session_length(session_), Qt::Uninitialized);
    const size_t length =
        olm_pickle_session(session_, key.constData(), key.size(), buffer.data(), buffer.size());
    if (length == olm_error()) {
        fail();
    }
    return QString::fromLatin1(buffer.constData(), static_cast<qsizetype>(length));
}

QString OlmSessionHandle::sessionId() const {
    QByteArray buffer(olm_session_id_length(session_), Qt::Uninitialized);
    const size_t length = olm_session_id(session_, buffer.data(), buffer.size());
    if (length == olm_error()) {
        fail();
    }
    return QString::fromLatin1(buffer.constData(), static_cast<qsizetype>(length));
}

OlmMessage OlmSessionHandle::encrypt(const QByteArray &plaintext) {
    const int type = static_cast<int>(olm_encrypt_message_type(session_));
    QByteArray random =
        secureRandomBytes(static_cast<qsizetype>(olm_encrypt_random_length(session_)));
    QByteArray message(olm_encrypt_message_length(session_, plaintext.size()), Qt::Uninitialized);
    const size_t length = olm_encrypt(session_, plaintext.constData(), plaintext.size(),
                                      random.data(), random.size(), message.data(), message.size());
    random.fill('\0');
    if (length == olm_error()) {
        fail();
    }
    return {type, QString::fromLatin1(message.constData(), static_cast<qsizetype>(length))};
}

QByteArray OlmSessionHandle::decrypt(const OlmMessage &message) {
    // Both calls decode their buffer in place, so each gets its own copy.
    QByteArray probe = message.body.toUtf8();
    const size_t max =
        olm_decrypt_max_plaintext_length(session_, message.type, probe.data(), probe.size());
    if (max == olm_error()) {
        fail();
    }
    QByteArray buffer = message.body.toUtf8();
    QByteArray plaintext(static_cast<qsizetype>(max), Qt::Uninitialized);
    const size_t length = olm_decrypt(session_, message.type, buffer.data(), buffer.size(),
                                      plaintext.data(), plaintext.size());
    if (length == olm_error()) {
        fail();
    }
    plaintext.truncate(static_cast<qsizetype>(length));
    return plaintext;
}

bool OlmSessionHandle::matchesInboundSessionFrom(const QString &identityKey,
                                                 const QString &body) const {
    const QByteArray key = identityKey.toUtf8();
    QByteArray buffer = body.toUtf8();
    return olm_matches_inbound_session_from(session_, key.constData(), key.size(), buffer.data(),
                                            buffer.size()) == 1;
}

} // namespace zv
