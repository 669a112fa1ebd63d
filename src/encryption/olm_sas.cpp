/*
 * Runs one short-authentication-string key agreement on libolm, holding the native state in a
 * buffer the object owns. Construction makes a fresh key pair, and publicKey() gives the half to
 * send to the other side. setTheirKey() then completes the shared secret, which generateBytes()
 * and both MAC methods draw on, so they throw OlmError until it has succeeded.
 */
#include "encryption/olm_sas.h"

#include "encryption/olm_error.h"
#include "encryption/secure_random.h"

#include <olm/olm.h>
#include <olm/sas.h>

namespace zv {

OlmSas::OlmSas()
    : memory_(new char[olm_sas_size()])
    , sas_(olm_sas(memory_.get())) {
    // libolm draws no randomness itself, so the caller supplies as many bytes as it asks for; they
    // determine the private key and are wiped after use.
    QByteArray random = secureRandomBytes(static_cast<int>(olm_create_sas_random_length(sas_)));
    check(olm_create_sas(sas_, random.data(), static_cast<size_t>(random.size())));
    random.fill('\0');
}

OlmSas::~OlmSas() {
    olm_clear_sas(sas_);
}

// libolm reports failure through a reserved size_t value and keeps the reason in the SAS object.
void OlmSas::check(size_t result) const {
    if (result == olm_error()) {
        throw OlmError(QString::fromLatin1(olm_sas_last_error(sas_)));
    }
}

void OlmSas::requireEstablished() const {
    if (!established_) {
        throw OlmError(QStringLiteral("SAS object is disposed"));
    }
}

QString OlmSas::publicKey() const {
    // Sized for unpadded base64: a 32-byte key is 256 bits, at 6 per character 43 characters.
    QByteArray key(static_cast<qsizetype>(olm_sas_pubkey_length(sas_)), '\0');
    check(olm_sas_get_pubkey(sas_, key.data(), static_cast<size_t>(key.size())));
    return QString::fromLatin1(key);
}

void OlmSas::setTheirKey(const QString &theirKey) {
    if (used_) {
        throw OlmError(QStringLiteral("SAS object is disposed"));
    }
    // Set before the key is tried, so a rejected key also spends the object: established_ stays
    // false and a second call throws.
    used_ = true;
    // libolm overwrites the buffer it is given, hence a local copy.
    QByteArray key = theirKey.toLatin1();
    check(olm_sas_set_their_key(sas_, key.data(), static_cast<size_t>(key.size())));
    established_ = true;
}

QByteArray OlmSas::generateBytes(const QString &info, int count) const {
    // The same secret and info give the same bytes, so both sides must build info identically.
    requireEstablished();
    const QByteArray infoBytes = info.toUtf8();
    QByteArray out(count, '\0');
    check(olm_sas_generate_bytes(sas_, infoBytes.constData(), static_cast<size_t>(infoBytes.size()),
                                 out.data(), static_cast<size_t>(out.size())));
    return out;
}

QString OlmSas::calculateMac(const QString &input, const QString &info) const {
    requireEstablished();
    const QByteArray in = input.toUtf8();
    const QByteArray infoBytes = info.toUtf8();
    QByteArray mac(static_cast<qsizetype>(olm_sas_mac_length(sas_)), '\0');
    check(olm_sas_calculate_mac_fixed_base64(
        sas_, in.constData(), static_cast<size_t>(in.size()), infoBytes.constData(),
        static_cast<size_t>(infoBytes.size()), mac.data(), static_cast<size_t>(mac.size())));
    return QString::fromLatin1(mac);
}

// Differs from calculateMac() only in libolm's older base64 encoding, so the strings do not match;
// both sides must use the same variant.
QString OlmSas::calculateMacOldBase64(const QString &input, const QString &info) const {
    requireEstablished();
    const QByteArray in = input.toUtf8();
    const QByteArray infoBytes = info.toUtf8();
    QByteArray mac(static_cast<qsizetype>(olm_sas_mac_length(sas_)), '\0');
    check(olm_sas_calculate_mac(sas_, in.constData(), static_cast<size_t>(in.size()),
                                infoBytes.constData(), static_cast<size_t>(infoBytes.size()),
                                mac.data(), static_cast<size_t>(mac.size())));
    return QString::fromLatin1(mac);
}

} // namespace zv
