/*
 * Runs costly computations by name, with three ways of choosing the thread. The functions sit in a
 * NativeComputations table, and runComputation calls one or fails when its entry is empty. The
 * base class calls it on the caller's thread after a debug note, the in-place class does the same
 * without the note, and the worker class sends it to a thread pool through inWorker and brings the
 * result or exception back to the awaiting caller. The built-in table holds only the passphrase
 * derivation, so the other operations need their entries supplied first.
 */
#include "client/native_implementations.h"

#include "api/exception.h"
#include "api/logger.h"
#include "api/matrix_names.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QThreadPool>
#include <QtConcurrent>
#include <qcorofuture.h>

#include <exception>
#include <utility>

namespace zv {

namespace {

template <typename Result, typename Arg>
Result runComputation(const std::function<Result(const Arg &)> &computation, const Arg &arg,
                      const char *operation) {
    // Calling an empty std::function would throw std::bad_function_call, which does not say what
    // was missing. This message names the operation.
    if (!computation) {
        throw Exception(QStringLiteral("No implementation of ") + QLatin1String(operation) +
                        QStringLiteral(" is available"));
    }
    return computation(arg);
}

} // namespace

QByteArray deriveKeyFromPassphrase(const KeyFromPassphraseArgs &args) {
    if (args.info.algorithm != algorithm::pbkdf2) {
        throw Exception(QStringLiteral("Unknown passphrase algorithm: ") + args.info.algorithm);
    }
    // QPasswordDigestor answers a count below 1 with an empty array rather than an error, and that
    // must not go on as a key.
    if (args.info.iterations <= 0) {
        throw Exception(QStringLiteral("Passphrase iterations must be positive"));
    }
    // The default applies only when bits are absent; an explicit 0 is refused. 256 bits give 32
    // bytes and 512 give 64, while 100 is refused because it is no whole number of bytes.
    const int bits = args.info.bits.value_or(256);
    if (bits <= 0 || bits % 8 != 0) {
        throw Exception(QStringLiteral("Passphrase key bits must be a positive multiple of 8"));
    }
    // Passphrase and salt go in as the UTF-8 bytes of their text. The salt is not decoded first,
    // even if it looks like Base64.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha512, args.passphrase.toUtf8(),
                                              args.info.salt.toUtf8(), args.info.iterations,
                                              quint64(bits / 8));
}

// Further entries have to be added to the returned table before a NativeImplementations is made
// from it: that object keeps its own table and gives out only const access.
NativeComputations NativeComputations::builtIn() {
    NativeComputations computations;
    computations.keyFromPassphrase = deriveKeyFromPassphrase;
    return computations;
}

NativeImplementations::NativeImplementations(NativeComputations computations)
    : computations_(std::move(computations)) {}

// The callers note this before they run the computation, so the note is logged even when the entry
// is empty and the call then throws.
void NativeImplementations::noteFallback(const char *operation) {
    Logger::instance().debug(
        QStringLiteral("Missing implementations of Client.nativeImplementations.") +
        QLatin1String(operation) +
        QStringLiteral(". You should consider implementing it. Fallback from "
                       "NativeImplementations.dummy used."));
}

// The argument is taken by value, so the coroutine's frame owns it for as long as the computation
// uses it. A missing entry or a failing computation reaches the caller through the awaited task.
QCoro::Task<QJsonObject> NativeImplementations::generateUploadKeys(GenerateUploadKeysArgs args) {
    noteFallback("generateUploadKeys");
    co_return runComputation(computations_.generateUploadKeys, args, "generateUploadKeys");
}

QCoro::Task<QByteArray> NativeImplementations::keyFromPassphrase(KeyFromPassphraseArgs args) {
    noteFallback("keyFromPassphrase");
    co_return runComputation(computations_.keyFromPassphrase, args, "keyFromPassphrase");
}

QCoro::Task<bool> NativeImplementations::checkSecretStorageKey(CheckSecretStorageKeyArgs args) {
    noteFallback("checkSecretStorageKey");
    co_return runComputation(computations_.checkSecretStorageKey, args, "checkSecretStorageKey");
}

QCoro::Task<std::optional<QByteArray>> NativeImplementations::decryptFile(EncryptedFileBlob args) {
    noteFallback("decryptFile");
    co_return runComputation(computations_.decryptFile, args, "decryptFile");
}

QCoro::Task<QByteArray> NativeImplementations::shrinkImage(ShrinkImageArgs args) {
    noteFallback("shrinkImage");
    co_return runComputation(computations_.shrinkImage, args, "shrinkImage");
}

QCoro::Task<std::optional<ImageMetadata>>
NativeImplementations::calcImageMetadata(QByteArray bytes) {
    noteFallback("calcImageMetadata");
    co_return runComputation(computations_.calcImageMetadata, bytes, "calcImageMetadata");
}

QCoro::Task<EncryptedFileBlob> NativeImplementations::encryptFile(QByteArray bytes) {
    noteFallback("encryptFile");
    co_return runComputation(computations_.encryptFile, bytes, "encryptFile");
}

// Nothing is awaited inside, so the calling thread is busy until the computation ends. The same
// holds for the other operations of this class.
QCoro::Task<QJsonObject>
NativeImplementationsInPlace::generateUploadKeys(GenerateUploadKeysArgs args) {
    co_return runComputation(computations().generateUploadKeys, args, "generateUploadKeys");
}

QCoro::Task<QByteArray>
NativeImplementationsInPlace::keyFromPassphrase(KeyFromPassphraseArgs args) {
    co_return runComputation(computations().keyFromPassphrase, args, "keyFromPassphrase");
}

QCoro::Task<bool>
NativeImplementationsInPlace::checkSecretStorageKey(CheckSecretStorageKeyArgs args) {
    co_return runComputation(computations().checkSecretStorageKey, args, "checkSecretStorageKey");
}

QCoro::Task<std::optional<QByteArray>>
NativeImplementationsInPlace::decryptFile(EncryptedFileBlob args) {
    co_return runComputation(computations().decryptFile, args, "decryptFile");
}

QCoro::Task<QByteArray> NativeImplementationsInPlace::shrinkImage(ShrinkImageArgs args) {
    co_return runComputation(computations().shrinkImage, args, "shrinkImage");
}

QCoro::Task<std::optional<ImageMetadata>>
NativeImplementationsInPlace::calcImageMetadata(QByteArray bytes) {
    co_return runComputation(computations().calcImageMetadata, bytes, "calcImageMetadata");
}

QCoro::Task<EncryptedFileBlob> NativeImplementationsInPlace::encryptFile(QByteArray bytes) {
    co_return runComputation(computations().encryptFile, bytes, "encryptFile");
}

// A null pool means the application's global one. The pool is borrowed, not owned, and must live
// as long as operations are started on it.
NativeImplementationsInWorker::NativeImplementationsInWorker(NativeComputations computations,
                                                             std::function<void()> startHook,
                                                             QThreadPool *pool)
    : NativeImplementations(std::move(computations))
    , startHook_(std::move(startHook))
    , pool_(pool ? pool : QThreadPool::globalInstance()) {}

// Shared path of the worker operations. The function and its argument come in by value, since the
// coroutine can outlive the statement that called it, and the hook is copied into the lambda. Once
// the work is started, nothing here reads a member of this object again.
template <typename Result, typename Arg>
QCoro::Task<Result>
NativeImplementationsInWorker::inWorker(std::function<Result(const Arg &)> computation, Arg arg,
                                        const char *operation) {
    // The worker gets its own copies of everything it touches; a failure there comes back
    // as it is, not as QtConcurrent's QUnhandledException.
    using Outcome = std::pair<std::optional<Result>, std::exception_ptr>;
    // The outcome holds either a value and a null exception pointer, or no value and the
    // exception.
    QFuture<Outcome> future =
        QtConcurrent::run(pool_,
                          [computation = std::move(computation), arg = std::move(arg),
                           hook = startHook_, operation]() -> Outcome {
                              try {
                                  // Inside the try, so a failing hook skips the computation and
                                  // reaches the caller the same way a failing computation does.
                                  if (hook) {
                                      hook();
                                  }
                                  return {runComputation(computation, arg, operation), nullptr};
                              } catch (...) {
                                  return {std::nullopt, std::current_exception()};
                              }
                          });
    Outcome outcome = co_await future;
    // Tested before the value is used: with an exception set the optional is empty, and reading it
    // would be undefined behaviour.
    if (outcome.second) {
        std::rethrow_exception(outcome.second);
    }
    co_return std::move(*outcome.first);
}

// Not a coroutine itself: it passes on the task of inWorker. The table entry is copied while the
// argument is moved, and both must agree on the argument type for the template to resolve.
QCoro::Task<QJsonObject>
NativeImplementationsInWorker::generateUploadKeys(GenerateUploadKeysArgs args) {
    return inWorker(computations().generateUploadKeys, std::move(args), "generateUploadKeys");
}

QCoro::Task<QByteArray>
NativeImplementationsInWorker::keyFromPassphrase(KeyFromPassphraseArgs args) {
    return inWorker(computations().keyFromPassphrase, std::move(args), "keyFromPassphrase");
}

QCoro::Task<bool>
NativeImplementationsInWorker::checkSecretStorageKey(CheckSecretStorageKeyArgs args) {
    return inWorker(computations().checkSecretStorageKey, std::move(args), "checkSecretStorageKey");
}

// The result is itself optional. A computation that answers none still fills the outcome, so "no
// bytes" stays apart from a failure, which arrives as an exception.
QCoro::Task<std::optional<QByteArray>>
NativeImplementationsInWorker::decryptFile(EncryptedFileBlob args) {
    return inWorker(computations().decryptFile, std::move(args), "decryptFile");
}

QCoro::Task<QByteArray> NativeImplementationsInWorker::shrinkImage(ShrinkImageArgs args) {
    return inWorker(computations().shrinkImage, std::move(args), "shrinkImage");
}

QCoro::Task<std::optional<ImageMetadata>>
NativeImplementationsInWorker::calcImageMetadata(QByteArray bytes) {
    return inWorker(computations().calcImageMetadata, std::move(bytes), "calcImageMetadata");
}

QCoro::Task<EncryptedFileBlob> NativeImplementationsInWorker::encryptFile(QByteArray bytes) {
    return inWorker(computations().encryptFile, std::move(bytes), "encryptFile");
}

} // namespace zv
