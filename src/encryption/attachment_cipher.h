#pragma once

#include "client/native_implementations.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace zv {

// The key material of an encrypted attachment as the "file" object of a message carries it:
// an AES-256-CTR key, its counter block and the SHA-256 of the ciphertext.
struct AttachmentKey {
    // Raw 32 key bytes.
    QByteArray key;
    // Raw 16 bytes of the initial counter block.
    QByteArray iv;
    // Raw 32 bytes of the ciphertext's SHA-256.
    QByteArray sha256;

    // From a "file" object ("key"."k" base64url, "iv" and "hashes"."sha256" base64, padding
    // optional); none when any part is missing, of the wrong size or not an AES-256-CTR key.
    static std::optional<AttachmentKey> fromFileJson(const QJsonObject &file);
    // The "file" object for the given mxc url.
    QJsonObject toFileJson(const QString &url) const;
};

// AES-256-CTR with the 16-byte initial counter block; it is its own inverse. None when the
// key or counter block has the wrong size. Safe to call on any thread.
std::optional<QByteArray> aes256Ctr(const QByteArray &input, const QByteArray &key,
                                    const QByteArray &iv);

// The plaintext; none when the ciphertext's hash does not match (damaged or swapped file).
// Safe to call on any thread.
std::optional<QByteArray> decryptAttachment(const QByteArray &ciphertext, const AttachmentKey &key);
// The same for the client's file decryption: none also when the key material is unusable.
std::optional<QByteArray> decryptFileBlob(const EncryptedFileBlob &blob);

struct EncryptedAttachment {
    QByteArray ciphertext;
    AttachmentKey key;
};

// Encrypts with a fresh random key and counter block; fails with an Exception.
EncryptedAttachment encryptAttachment(const QByteArray &plaintext);
// The same as the client's file encryption hands it over: key, iv and hash as unpadded
// base64 (the key URL-safe).
EncryptedFileBlob encryptFileBlob(const QByteArray &plaintext);

} // namespace zv
