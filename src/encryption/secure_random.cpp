/*
 * Fills a byte array from OpenSSL's random generator, throwing when that fails; a count of zero
 * skips the generator.
 */
#include "encryption/secure_random.h"

#include "encryption/olm_error.h"

#include <openssl/rand.h>

namespace zv {

QByteArray secureRandomBytes(qsizetype count) {
    QByteArray bytes(count, Qt::Uninitialized);
    if (count > 0 &&
        RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), static_cast<int>(count)) != 1) {
        throw OlmError(QStringLiteral("No random bytes available"));
    }
    return bytes;
}

} // namespace zv
