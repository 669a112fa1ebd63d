#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

struct OlmInboundGroupSession;

namespace zv {

// The plaintext of one Megolm message and the ratchet index it was encrypted at.
struct GroupDecryptResult {
    QByteArray plaintext;
    std::uint32_t messageIndex = 0;
};

// The receiving half of a Megolm session, owning the library's session object.
class InboundGroupSession {
public:
    InboundGroupSession();
    ~InboundGroupSession();
    InboundGroupSession(InboundGroupSession &&) noexcept;
    InboundGroupSession &operator=(InboundGroupSession &&) noexcept;

    // From the "session_key" of an m.room_key (signed by the sender).
    static InboundGroupSession create(const QString &sessionKey);
    // From an exported key, as forwarded keys and the key backup carry it.
    static InboundGroupSession import(const QString &exportedKey);
    // Fails with an OlmError when the key does not fit or the text is no pickle.
    static InboundGroupSession unpickle(const QByteArray &key, const QString &pickle);
    QString pickle(const QByteArray &key) const;

    QString sessionId() const;
    std::uint32_t firstKnownIndex() const;
    // The session exported from the index on; fails for an index before the first known one.
    QString exportAt(std::uint32_t messageIndex) const;
    // Fails with an OlmError for a message of another session or an unknown index.
    GroupDecryptResult decrypt(const QByteArray &ciphertext);

    ::OlmInboundGroupSession *raw() const { return session_; }

private:
    [[noreturn]] void fail() const;

    std::unique_ptr<char[]> memory_;
    ::OlmInboundGroupSession *session_ = nullptr;
    // Reused between decryptions: the library destroys its input.
    QByteArray scratch_;
};

} // namespace zv
