#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <olm/olm.h>
#include <stdexcept>

namespace zv::testing {

// The receiving half of a Megolm session made straight on libolm's C API, so that reading
// what the client sent does not go through the client's own classes.
class LibolmGroupReceiver {
public:
    // From the "session_key" of an m.room_key, or, with exported set, from a forwarded key.
    explicit LibolmGroupReceiver(const QString &key, bool exported = false)
        : memory_(new char[olm_inbound_group_session_size()])
        , session_(olm_inbound_group_session(memory_.get())) {
        const QByteArray bytes = key.toLatin1();
        const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
        check(exported ? olm_import_inbound_group_session(session_, data, bytes.size())
                       : olm_init_inbound_group_session(session_, data, bytes.size()));
    }
    ~LibolmGroupReceiver() { olm_clear_inbound_group_session(session_); }
    LibolmGroupReceiver(const LibolmGroupReceiver &) = delete;
    LibolmGroupReceiver &operator=(const LibolmGroupReceiver &) = delete;

    QString sessionId() const {
        QByteArray id(static_cast<qsizetype>(olm_inbound_group_session_id_length(session_)), '\0');
        check(olm_inbound_group_session_id(session_, reinterpret_cast<uint8_t *>(id.data()),
                                           id.size()));
        return QString::fromLatin1(id);
    }

    std::uint32_t firstKnownIndex() const {
        return olm_inbound_group_session_first_known_index(session_);
    }

    // The payload ({type, content, room_id}) of a Megolm ciphertext and its message index.
    QJsonObject decrypt(const QString &ciphertext, std::uint32_t *index = nullptr) {
        QByteArray probe = ciphertext.toLatin1();
        const size_t max = olm_group_decrypt_max_plaintext_length(
            session_, reinterpret_cast<uint8_t *>(probe.data()), probe.size());
        check(max);
        QByteArray message = ciphertext.toLatin1();
        QByteArray plaintext(static_cast<qsizetype>(max), '\0');
        std::uint32_t messageIndex = 0;
        const size_t length = olm_group_decrypt(
            session_, reinterpret_cast<uint8_t *>(message.data()), message.size(),
            reinterpret_cast<uint8_t *>(plaintext.data()), plaintext.size(), &messageIndex);
        check(length);
        plaintext.truncate(static_cast<qsizetype>(length));
        if (index) {
            *index = messageIndex;
        }
        return QJsonDocument::fromJson(plaintext).object();
    }

private:
    void check(size_t result) const {
        if (result == olm_error()) {
            throw std::runtime_error(olm_inbound_group_session_last_error(session_));
        }
    }

    std::unique_ptr<char[]> memory_;
    OlmInboundGroupSession *session_;
};

} // namespace zv::testing
