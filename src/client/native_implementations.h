#pragma once

#include "room/matrix_file.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <optional>

class QThreadPool;

namespace zv {

struct PassphraseInfo {
    QString algorithm;
    QString salt;
    int iterations = 0;
    std::optional<int> bits;
};

struct KeyFromPassphraseArgs {
    QString passphrase;
    PassphraseInfo info;
};

struct CheckSecretStorageKeyArgs {
    QByteArray key;
    QString iv;
    QString mac;
};

struct GenerateUploadKeysArgs {
    QString backupPublicKey;
    // The inbound group sessions to back up: {"session": as stored, "is_verified"}.
    QJsonArray sessions;
    // What the stored sessions are unpickled with.
    QString userId;
    QByteArray pickleKey;
};

// The in-place implementations of the costly computations. They must be safe to run
// on any thread with arguments of their own: the worker variant runs them there.
// The encryption and media modules fill in the ones they own; one that is not filled
// in fails with an Exception naming it.
struct NativeComputations {
    std::function<QJsonObject(const GenerateUploadKeysArgs &)> generateUploadKeys;
    std::function<QByteArray(const KeyFromPassphraseArgs &)> keyFromPassphrase;
    std::function<bool(const CheckSecretStorageKeyArgs &)> checkSecretStorageKey;
    std::function<std::optional<QByteArray>(const EncryptedFileBlob &)> decryptFile;
    std::function<QByteArray(const ShrinkImageArgs &)> shrinkImage;
    std::function<std::optional<ImageMetadata>(const QByteArray &)> calcImageMetadata;
    std::function<EncryptedFileBlob(const QByteArray &)> encryptFile;

    // Those that need nothing beyond Qt Core and Network: the passphrase derivation.
    static NativeComputations builtIn();
};

// PBKDF2-HMAC-SHA-512 as the "m.pbkdf2" passphrase algorithm defines it; bits
// default to 256.
QByteArray deriveKeyFromPassphrase(const KeyFromPassphraseArgs &args);

// Where the client runs its costly computations. An operation that a variant does not
// provide falls back to the in-place implementation of that name, with a debug note.
class NativeImplementations {
public:
    explicit NativeImplementations(NativeComputations computations = NativeComputations::builtIn());
    virtual ~NativeImplementations() = default;

    virtual QCoro::Task<QJsonObject> generateUploadKeys(GenerateUploadKeysArgs args);
    virtual QCoro::Task<QByteArray> keyFromPassphrase(KeyFromPassphraseArgs args);
    virtual QCoro::Task<bool> checkSecretStorageKey(CheckSecretStorageKeyArgs args);
    virtual QCoro::Task<std::optional<QByteArray>> decryptFile(EncryptedFileBlob args);
    virtual QCoro::Task<QByteArray> shrinkImage(ShrinkImageArgs args);
    virtual QCoro::Task<std::optional<ImageMetadata>> calcImageMetadata(QByteArray bytes);
    virtual QCoro::Task<EncryptedFileBlob> encryptFile(QByteArray bytes);

    const NativeComputations &computations() const { return computations_; }

protected:
    static void noteFallback(const char *operation);

private:
    NativeComputations computations_;
};

// Every operation runs on the calling thread.
class NativeImplementationsInPlace : public NativeImplementations {
public:
    using NativeImplementations::NativeImplementations;

    QCoro::Task<QJsonObject> generateUploadKeys(GenerateUploadKeysArgs args) override;
    QCoro::Task<QByteArray> keyFromPassphrase(KeyFromPassphraseArgs args) override;
    QCoro::Task<bool> checkSecretStorageKey(CheckSecretStorageKeyArgs args) override;
    QCoro::Task<std::optional<QByteArray>> decryptFile(EncryptedFileBlob args) override;
    QCoro::Task<QByteArray> shrinkImage(ShrinkImageArgs args) override;
    QCoro::Task<std::optional<ImageMetadata>> calcImageMetadata(QByteArray bytes) override;
    QCoro::Task<EncryptedFileBlob> encryptFile(QByteArray bytes) override;
};

// Every operation runs on a pool thread with its own copy of the argument; the caller
// awaits the result without blocking its thread. The start hook runs on the worker
// before each computation (the crypto library must be set up on that thread).
class NativeImplementationsInWorker : public NativeImplementations {
public:
    explicit NativeImplementationsInWorker(
        NativeComputations computations = NativeComputations::builtIn(),
        std::function<void()> startHook = {}, QThreadPool *pool = nullptr);

    QCoro::Task<QJsonObject> generateUploadKeys(GenerateUploadKeysArgs args) override;
    QCoro::Task<QByteArray> keyFromPassphrase(KeyFromPassphraseArgs args) override;
    QCoro::Task<bool> checkSecretStorageKey(CheckSecretStorageKeyArgs args) override;
    QCoro::Task<std::optional<QByteArray>> decryptFile(EncryptedFileBlob args) override;
    QCoro::Task<QByteArray> shrinkImage(ShrinkImageArgs args) override;
    QCoro::Task<std::optional<ImageMetadata>> calcImageMetadata(QByteArray bytes) override;
    QCoro::Task<EncryptedFileBlob> encryptFile(QByteArray bytes) override;

private:
    template <typename Result, typename Arg>
    QCoro::Task<Result> inWorker(std::function<Result(const Arg &)> computation, Arg arg,
                                 const char *operation);

    std::function<void()> startHook_;
    QThreadPool *pool_;
};

} // namespace zv
