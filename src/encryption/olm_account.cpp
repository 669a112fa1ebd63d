#include "encryption/olm_account.h"

#include "api/matrix_names.h"
#include "encryption/olm_error.h"
#include "encryption/secure_random.h"

#include <QJsonDocument>

#include <olm/olm.h>

namespace zv {

OlmAccount::OlmAccount()
    : memory_(new char[olm_account_size()])
    , account_(olm_account(memory_.get())) {}

OlmAccount::~OlmAccount() {
    if (account_) {
        olm_clear_account(account_);
    }
}

OlmAccount::OlmAccount(OlmAccount &&other) noexcept
    : memory_(std::move(other.memory_))
    , account_(std::exchange(other.account_, nullptr)) {}

OlmAccount &OlmAccount::operator=(OlmAccount &&other) noexcept {
    if (this != &other) {
        if (account_) {
            olm_clear_account(account_);
        }
        memory_ = std::move(other.memory_);
        account_ = std::exchange(other.account_, nullptr);
    }
    return *this;
}

void OlmAccount::fail() const {
    throw OlmError(QString::fromLatin1(olm_account_last_error(account_)));
}

OlmAccount OlmAccount::create() {
    OlmAccount account;
    QByteArray random = secureRandomBytes(
        static_cast<qsizetype>(olm_create_account_random_length(account.account_)));
    const size_t result = olm_create_account(account.account_, random.data(), random.size());
    random.fill('\0');
    if (result == olm_error()) {
        account.fail();
    }
    return account;
}

OlmAccount OlmAccount::unpickle(const QByteArray &key, const QString &pickle) {
    OlmAccount account;
    // The library decodes the pickle in place.
    QByteArray buffer = pickle.toUtf8();
    if (olm_unpickle_account(account.account_, key.constData(), key.size(), buffer.data(),
                             buffer.size()) == olm_error()) {
        account.fail();
    }
    return account;
}

QString OlmAccount::pickle(const QByteArray &key) const {
    QByteArray buffer(olm_pickle_account_length(account_), Qt::Uninitialized);
    const size_t length =
        olm_pickle_account(account_, key.constData(), key.size(), buffer.data(), buffer.size());
    if (length == olm_error()) {
        fail();
    }
    return QString::fromLatin1(buffer.constData(), static_cast<qsizetype>(length));
}

QJsonObject OlmAccount::identityKeys() const {
    QByteArray buffer(olm_account_identity_keys_length(account_), Qt::Uninitialized);
    const size_t length = olm_account_identity_keys(account_, buffer.data(), buffer.size());
    if (length == olm_error()) {
        fail();
    }
    buffer.truncate(static_cast<qsizetype>(length));
    return QJsonDocument::fromJson(buffer).object();
}

QString OlmAccount::curve25519Key() const {
    return identityKeys().value(algorithm::curve25519).toString();
}

QString OlmAccount::ed25519Key() const {
    return identityKeys().value(algorithm::ed25519).toString();
}

QMap<QString, QString> OlmAccount::curve25519Map(const QByteArray &json) const {
    QMap<QString, QString> keys;
    const QJsonObject byId =
        QJsonDocument::fromJson(json).object().value(algorithm::curve25519).toObject();
    for (auto it = byId.constBegin(); it != byId.constEnd(); ++it) {
        keys.insert(it.key(), it.value().toString());
    }
    return keys;
}

QMap<QString, QString> OlmAccount::oneTimeKeys() const {
    QByteArray buffer(olm_account_one_time_keys_length(account_), Qt::Uninitialized);
    const size_t length = olm_account_one_time_keys(account_, buffer.data(), buffer.size());
    if (length == olm_error()) {
        fail();
    }
    buffer.truncate(static_cast<qsizetype>(length));
    return curve25519Map(buffer);
}

QMap<QString, QString> OlmAccount::unpublishedFallbackKey() const {
    QByteArray buffer(olm_account_unpublished_fallback_key_length(account_), Qt::Uninitialized);
    const size_t length =
        olm_account_unpublished_fallback_key(account_, buffer.data(), buffer.size());
    if (length == olm_error()) {
        fail();
    }
    buffer.truncate(static_cast<qsizetype>(length));
    return curve25519Map(buffer);
}

void OlmAccount::generateOneTimeKeys(int count) {
    QByteArray random = secureRandomBytes(
        static_cast<qsizetype>(olm_account_generate_one_time_keys_random_length(account_, count)));
    const size_t result =
        olm_account_generate_one_time_keys(account_, count, random.data(), random.size());
    random.fill('\0');
    if (result == olm_error()) {
        fail();
    }
}

void OlmAccount::generateFallbackKey() {
    QByteArray random = secureRandomBytes(
        static_cast<qsizetype>(olm_account_generate_fallback_key_random_length(account_)));
    const size_t result = olm_account_generate_fallback_key(account_, random.data(), random.size());
    random.fill('\0');
    if (result == olm_error()) {
        fail();
    }
}

void OlmAccount::markKeysAsPublished() {
    olm_account_mark_keys_as_published(account_);
}

int OlmAccount::maxNumberOfOneTimeKeys() const {
    return static_cast<int>(olm_account_max_number_of_one_time_keys(account_));
}

QString OlmAccount::sign(const QByteArray &message) const {
    QByteArray buffer(olm_account_signature_length(account_), Qt::Uninitialized);
    const size_t length = olm_account_sign(account_, message.constData(), message.size(),
                                           buffer.data(), buffer.size());
    if (length == olm_error()) {
        fail();
    }
    return QString::fromLatin1(buffer.constData(), static_cast<qsizetype>(length));
}

OlmSessionHandle OlmAccount::createOutboundSession(const QString &identityKey,
                                                   const QString &oneTimeKey) {
    OlmSessionHandle session;
    const QByteArray identity = identityKey.toUtf8();
    const QByteArray oneTime = oneTimeKey.toUtf8();
    QByteArray random = secureRandomBytes(
        static_cast<qsizetype>(olm_create_outbound_session_random_length(session.raw())));
    const size_t result = olm_create_outbound_session(session.raw(), account_, identity.constData(),
                                                      identity.size(), oneTime.constData(),
                                                      oneTime.size(), random.data(), random.size());
    random.fill('\0');
    if (result == olm_error()) {
        session.fail();
    }
    return session;
}

OlmSessionHandle OlmAccount::createInboundSessionFrom(const QString &identityKey,
                                                      const QString &body) {
    OlmSessionHandle session;
    // The library's olm_create_inbound_session_from reads the sender's identity key of the
    // message through a null pointer when the message carries none (libolm 3.2.13). Every
    // pre-key message must carry it: the session is made from the message's own key, which
    // is then held against the sender's.
    QByteArray buffer = body.toUtf8(); // decoded in place
    if (olm_create_inbound_session(session.raw(), account_, buffer.data(), buffer.size()) ==
        olm_error()) {
        session.fail();
    }
    if (!session.matchesInboundSessionFrom(identityKey, body)) {
        throw OlmError(QStringLiteral("BAD_MESSAGE_KEY_ID"));
    }
    return session;
}

void OlmAccount::removeOneTimeKeys(const OlmSessionHandle &session) {
    if (olm_remove_one_time_keys(account_, session.raw()) == olm_error()) {
        fail();
    }
}

} // namespace zv
