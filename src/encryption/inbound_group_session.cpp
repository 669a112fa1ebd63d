#include "encryption/inbound_group_session.h"

#include "encryption/olm_error.h"

#include <cstring>
#include <olm/olm.h>
#include <utility>

namespace zv {

InboundGroupSession::InboundGroupSession()
    : memory_(new char[olm_inbound_group_session_size()])
    , session_(olm_inbound_group_session(memory_.get())) {}

InboundGroupSession::~InboundGroupSession() {
    if (session_) {
        olm_clear_inbound_group_session(session_);
    }
}

InboundGroupSession::InboundGroupSession(InboundGroupSession &&other) noexcept
    : memory_(std::move(other.memory_))
    , session_(std::exchange(other.session_, nullptr))
    , scratch_(std::move(other.scratch_)) {}

InboundGroupSession &InboundGroupSession::operator=(InboundGroupSession &&other) noexcept {
    if (this != &other) {
        if (session_) {
            olm_clear_inbound_group_session(session_);
        }
        memory_ = std::move(other.memory_);
        session_ = std::exchange(other.session_, nullptr);
        scratch_ = std::move(other.scratch_);
    }
    return *this;
}

void InboundGroupSession::fail() const {
    throw OlmError(QString::fromLatin1(olm_inbound_group_session_last_error(session_)));
}

InboundGroupSession InboundGroupSession::create(const QString &sessionKey) {
    InboundGroupSession session;
    const QByteArray key = sessionKey.toLatin1();
    if (olm_init_inbound_group_session(session.session_,
                                       reinterpret_cast<const uint8_t *>(key.constData()),
                                       static_cast<size_t>(key.size())) == olm_error()) {
        session.fail();
    }
    return session;
}

InboundGroupSession InboundGroupSession::import(const QString &exportedKey) {
    InboundGroupSession session;
    // Decoded in place by the library.
    QByteArray key = exportedKey.toLatin1();
    if (olm_import_inbound_group_session(session.session_,
                                         reinterpret_cast<const uint8_t *>(key.data()),
                                         static_cast<size_t>(key.size())) == olm_error()) {
        session.fail();
    }
    return session;
}

InboundGroupSession InboundGroupSession::unpickle(const QByteArray &key, const QString &pickle) {
    InboundGroupSession session;
    QByteArray buffer = pickle.toUtf8();
    if (olm_unpickle_inbound_group_session(session.session_, key.constData(),
                                           static_cast<size_t>(key.size()), buffer.data(),
                                           static_cast<size_t>(buffer.size())) == olm_error()) {
        session.fail();
    }
    return session;
}

QString InboundGroupSession::pickle(const QByteArray &key) const {
    QByteArray buffer(static_cast<qsizetype>(olm_pickle_inbound_group_session_length(session_)),
                      Qt::Uninitialized);
    const size_t length =
        olm_pickle_inbound_group_session(session_, key.constData(), static_cast<size_t>(key.size()),
                                         buffer.data(), static_cast<size_t>(buffer.size()));
    if (length == olm_error()) {
        fail();
    }
    return QString::fromLatin1(buffer.constData(), static_cast<qsizetype>(length));
}

QString InboundGroupSession::sessionId() const {
    QByteArray buffer(static_cast<qsizetype>(olm_inbound_group_session_id_length(session_)),
                      Qt::Uninitialized);
    const size_t length = olm_inbound_group_session_id(
        session_, reinterpret_cast<uint8_t *>(buffer.data()), static_cast<size_t>(buffer.size()));
    if (length == olm_error()) {
        fail();
    }
    return QString::fromLatin1(buffer.constData(), static_cast<qsizetype>(length));
}

std::uint32_t InboundGroupSession::firstKnownIndex() const {
    return olm_inbound_group_session_first_known_index(session_);
}

QString InboundGroupSession::exportAt(std::uint32_t messageIndex) const {
    QByteArray buffer(static_cast<qsizetype>(olm_export_inbound_group_session_length(session_)),
                      Qt::Uninitialized);
    const size_t length =
        olm_export_inbound_group_session(session_, reinterpret_cast<uint8_t *>(buffer.data()),
                                         static_cast<size_t>(buffer.size()), messageIndex);
    if (length == olm_error()) {
        fail();
    }
    return QString::fromLatin1(buffer.constData(), static_cast<qsizetype>(length));
}

GroupDecryptResult InboundGroupSession::decrypt(const QByteArray &ciphertext) {
    // The base64 text is longer than the message it decodes to, so its length bounds the
    // plaintext: one copy for the library to decode in place, no separate length pass.
    scratch_.resize(ciphertext.size());
    std::memcpy(scratch_.data(), ciphertext.constData(), static_cast<size_t>(ciphertext.size()));
    GroupDecryptResult result;
    result.plaintext.resize(ciphertext.size());
    const size_t length = olm_group_decrypt(
        session_, reinterpret_cast<uint8_t *>(scratch_.data()),
        static_cast<size_t>(scratch_.size()), reinterpret_cast<uint8_t *>(result.plaintext.data()),
        static_cast<size_t>(result.plaintext.size()), &result.messageIndex);
    if (length == olm_error()) {
        fail();
    }
    result.plaintext.truncate(static_cast<qsizetype>(length));
    return result;
}

} // namespace zv
