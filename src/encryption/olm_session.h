#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct OlmSession;

namespace zv {

class OlmAccount;

// One encrypted message of an Olm session: 0 for a pre-key message, 1 for a normal one.
struct OlmMessage {
    int type = 0;
    QString body;
};

// An Olm session with one peer device, owning the library's session object.
class OlmSessionHandle {
public:
    OlmSessionHandle();
    ~OlmSessionHandle();
    OlmSessionHandle(OlmSessionHandle &&) noexcept;
    OlmSessionHandle &operator=(OlmSessionHandle &&) noexcept;

    static OlmSessionHandle unpickle(const QByteArray &key, const QString &pickle);
    QString pickle(const QByteArray &key) const;

    QString sessionId() const;
    OlmMessage encrypt(const QByteArray &plaintext);
    // Fails with an OlmError when the message was not made for this session.
    QByteArray decrypt(const OlmMessage &message);
    // Whether a pre-key message starts this very session.
    bool matchesInboundSessionFrom(const QString &identityKey, const QString &body) const;

    ::OlmSession *raw() const { return session_; }

private:
    friend class OlmAccount;
    [[noreturn]] void fail() const;

    std::unique_ptr<char[]> memory_;
    ::OlmSession *session_ = nullptr;
};

} // namespace zv
