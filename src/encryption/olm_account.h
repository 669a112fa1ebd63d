#pragma once

#include "encryption/olm_session.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <memory>

struct OlmAccount;

namespace zv {

// The device's Olm account, owning the library's account object.
class OlmAccount {
public:
    OlmAccount();
    ~OlmAccount();
    OlmAccount(OlmAccount &&) noexcept;
    OlmAccount &operator=(OlmAccount &&) noexcept;

    static OlmAccount create();
    // Fails with an OlmError when the key does not fit or the text is no pickle.
    static OlmAccount unpickle(const QByteArray &key, const QString &pickle);
    QString pickle(const QByteArray &key) const;

    QString curve25519Key() const;
    QString ed25519Key() const;
    // Key id -> curve25519 key of the keys not yet marked published.
    QMap<QString, QString> oneTimeKeys() const;
    QMap<QString, QString> unpublishedFallbackKey() const;
    void generateOneTimeKeys(int count);
    void generateFallbackKey();
    void markKeysAsPublished();
    int maxNumberOfOneTimeKeys() const;
    // The base64 ed25519 signature of the message.
    QString sign(const QByteArray &message) const;

    OlmSessionHandle createOutboundSession(const QString &identityKey, const QString &oneTimeKey);
    // Starts the session of a pre-key message; the one-time key it used stays in the
    // account until removeOneTimeKeys.
    OlmSessionHandle createInboundSessionFrom(const QString &identityKey, const QString &body);
    void removeOneTimeKeys(const OlmSessionHandle &session);

private:
    [[noreturn]] void fail() const;
    QJsonObject identityKeys() const;
    QMap<QString, QString> curve25519Map(const QByteArray &json) const;

    std::unique_ptr<char[]> memory_;
    ::OlmAccount *account_ = nullptr;
};

} // namespace zv
