#include "encryption/ed25519.h"

#include "encryption/olm_error.h"

#include <memory>
#include <olm/olm.h>

namespace zv {

void verifyEd25519(const QString &publicKey, const QByteArray &message, const QString &signature) {
    std::unique_ptr<char[]> memory(new char[olm_utility_size()]);
    OlmUtility *utility = olm_utility(memory.get());
    const QByteArray key = publicKey.toUtf8();
    // The library decodes the signature in place.
    QByteArray signatureBuffer = signature.toUtf8();
    const size_t result =
        olm_ed25519_verify(utility, key.constData(), key.size(), message.constData(),
                           message.size(), signatureBuffer.data(), signatureBuffer.size());
    const QString failure = QString::fromLatin1(olm_utility_last_error(utility));
    olm_clear_utility(utility);
    if (result == olm_error()) {
        throw OlmError(failure);
    }
}

} // namespace zv
