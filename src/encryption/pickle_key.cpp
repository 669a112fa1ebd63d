/*
 * Provides the 32-byte keys that Olm and Megolm sessions are pickled with, either derived from a
 * text or random and kept in the credential store.
 */
#include "encryption/pickle_key.h"

#include "encryption/secure_random.h"

namespace zv {

namespace {
constexpr qsizetype pickleKeyLength = 32;
}

QByteArray pickleKeyFromUserId(const QString &text) {
    QByteArray key(pickleKeyLength, '\0');
    for (qsizetype i = 0; i < text.size() && i < pickleKeyLength; ++i) {
        // Keeps the low byte of each UTF-16 unit: U+0141 becomes 0x41. Shorter text leaves zero
        // bytes at the end, longer text is cut.
        key[i] = static_cast<char>(text.at(i).unicode() & 0xff);
    }
    return key;
}

QString pickleKeyEntryName(const QString &clientName) {
    return QStringLiteral("com.zavivari.olm_pickle_key.") + clientName;
}

QCoro::Task<QByteArray> loadOrCreatePickleKey(CredentialStore &store, QString clientName) {
    const QString entry = pickleKeyEntryName(clientName);
    const std::optional<QString> stored = co_await store.read(entry);
    if (stored) {
        const auto decoded = QByteArray::fromBase64Encoding(
            stored->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Fails instead of making a new key, which would leave existing pickles unreadable.
        if (!decoded || (*decoded).size() != pickleKeyLength) {
            throw CredentialStoreException(QStringLiteral("The stored pickle key of ") +
                                           clientName + QStringLiteral(" is unreadable"));
        }
        co_return *decoded;
    }
    const QByteArray key = secureRandomBytes(pickleKeyLength);
    co_await store.write(entry, QString::fromLatin1(key.toBase64()));
    co_return key;
}

} // namespace zv
