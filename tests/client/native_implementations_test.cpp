#include "api/exception.h"
#include "api/logger.h"
#include "client/native_implementations.h"
#include "support/coro.h"

#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace zv {
namespace {

using testing::await;

// Computations that record the thread they ran on and give results that depend only
// on their arguments.
struct RecordingComputations {
    // Shared because the functions returned by make() are copied and may outlive this object, and
    // atomic because a worker writes it while the test's thread reads it.
    std::shared_ptr<std::atomic<QThread *>> lastThread = std::make_shared<std::atomic<QThread *>>();

    NativeComputations make() const {
        // Starts from the real computations and replaces all that runAll uses except the key
        // derivation. That one stays real, can be checked against a known result, and does not
        // record its thread.
        NativeComputations c = NativeComputations::builtIn();
        auto thread = lastThread;
        c.generateUploadKeys = [thread](const GenerateUploadKeysArgs &a) {
            *thread = QThread::currentThread();
            return QJsonObject{{QStringLiteral("key"), a.backupPublicKey},
                               {QStringLiteral("count"), a.sessions.size()}};
        };
        c.checkSecretStorageKey = [thread](const CheckSecretStorageKeyArgs &a) {
            *thread = QThread::currentThread();
            // Accepts a mac made of the key in hex followed by the iv: the bytes 01 02 with "iv"
            // match "0102iv", while 01 03 gives "0103iv" and fails.
            return a.mac == QString::fromLatin1(a.key.toHex()) + a.iv;
        };
        c.decryptFile = [thread](const EncryptedFileBlob &b) -> std::optional<QByteArray> {
            *thread = QThread::currentThread();
            // An empty key plays the part of a file that cannot be decrypted, which is reported by
            // an empty result and not by an exception.
            if (b.k.isEmpty()) {
                return std::nullopt;
            }
            QByteArray plain = b.data;
            std::reverse(plain.begin(), plain.end());
            return plain;
        };
        c.shrinkImage = [thread](const ShrinkImageArgs &a) {
            *thread = QThread::currentThread();
            return a.bytes.left(a.maxDimension);
        };
        c.calcImageMetadata = [thread](const QByteArray &bytes) -> std::optional<ImageMetadata> {
            *thread = QThread::currentThread();
            if (!bytes.startsWith("IMG")) {
                return std::nullopt;
            }
            // The byte count is part of the result, 7 for "IMGDATA", so the metadata depends on
            // the argument and a mixed-up call would show.
            return ImageMetadata{bytes, int(bytes.size()), 2, QStringLiteral("hash")};
        };
        return c;
    }
};

struct Results {
    QJsonObject uploadKeys;
    QByteArray key;
    // These two start with the opposite of the expected answers, so a result that was never
    // assigned fails the test.
    bool keyChecks = false;
    bool wrongKeyChecks = true;
    std::optional<QByteArray> decrypted;
    std::optional<QByteArray> notDecrypted;
    QByteArray shrunk;
    std::optional<ImageMetadata> metadata;
    std::optional<ImageMetadata> noMetadata;
};

// Makes nine calls, one at a time, through the base class. The count of hook runs in the test
// below must change together with the calls here.
Results runAll(NativeImplementations &impl) {
    Results r;
    r.uploadKeys = await(impl.generateUploadKeys(
        {QStringLiteral("pub"), QJsonArray{QJsonObject{}, QJsonObject{}}, {}, {}}));
    // One iteration keeps this fast. The length is given in bits, so 512 yields the 64 bytes of
    // knownKey.
    r.key = await(
        impl.keyFromPassphrase({QStringLiteral("password"),
                                {QStringLiteral("m.pbkdf2"), QStringLiteral("salt"), 1, 512}}));
    r.keyChecks = await(
        impl.checkSecretStorageKey({"\x01\x02", QStringLiteral("iv"), QStringLiteral("0102iv")}));
    r.wrongKeyChecks = await(
        impl.checkSecretStorageKey({"\x01\x03", QStringLiteral("iv"), QStringLiteral("0102iv")}));
    r.decrypted = await(impl.decryptFile({"abc", QStringLiteral("k"), {}, {}}));
    r.notDecrypted = await(impl.decryptFile({"abc", {}, {}, {}}));
    r.shrunk = await(impl.shrinkImage({"123456", 3, {}}));
    r.metadata = await(impl.calcImageMetadata("IMGDATA"));
    r.noMetadata = await(impl.calcImageMetadata("text"));
    return r;
}

// PBKDF2-HMAC-SHA-512 of "password" with salt "salt", one iteration, 64 bytes.
const QByteArray knownKey =
    QByteArray::fromHex("867f70cf1ade02cff3752599a3a53dc4af34c7a669815ae5d513554e1c8cf252"
                        "c02d470a285a0501bad999bfe943c08f050235d7d68b1da55e63f73b60a57fce");

TEST(NativeImplementationsTest, WorkerGivesTheSameResultsAsInPlaceOffTheCallingThread) {
    RecordingComputations recording;
    NativeImplementationsInPlace inPlace(recording.make());
    const Results expected = runAll(inPlace);
    // Each recorded computation overwrites the thread, so this is the thread of the last one and
    // has to be read before the worker runs.
    EXPECT_EQ(*recording.lastThread, QThread::currentThread());

    // Atomic because the hook may run on the worker's thread, and declared before the worker so
    // that it outlives it.
    std::atomic<int> hookRuns = 0;
    NativeImplementationsInWorker worker(recording.make(), [&] { ++hookRuns; });
    const Results got = runAll(worker);
    EXPECT_NE(*recording.lastThread, QThread::currentThread());
    // The start hook runs before every computation.
    EXPECT_EQ(hookRuns, 9);

    // The in-place result is held against the known key and the worker's against the in-place one,
    // so both are tied to a fixed value.
    EXPECT_EQ(expected.key, knownKey);
    EXPECT_EQ(got.uploadKeys, expected.uploadKeys);
    EXPECT_EQ(got.key, expected.key);
    EXPECT_TRUE(got.keyChecks);
    EXPECT_FALSE(got.wrongKeyChecks);
    EXPECT_EQ(got.keyChecks, expected.keyChecks);
    EXPECT_EQ(got.wrongKeyChecks, expected.wrongKeyChecks);
    EXPECT_EQ(got.decrypted, expected.decrypted);
    EXPECT_EQ(got.decrypted, QByteArray("cba"));
    EXPECT_EQ(got.notDecrypted, std::nullopt);
    EXPECT_EQ(expected.notDecrypted, std::nullopt);
    EXPECT_EQ(got.shrunk, expected.shrunk);
    EXPECT_EQ(got.metadata, expected.metadata);
    EXPECT_EQ(got.noMetadata, std::nullopt);
    EXPECT_EQ(expected.noMetadata, std::nullopt);
}

TEST(NativeImplementationsTest, CallerKeepsRunningItsEventLoopWhileTheWorkerComputes) {
    // The computation waits for a release that only the caller's event loop gives.
    auto release = std::make_shared<QSemaphore>();
    NativeComputations computations;
    computations.shrinkImage = [release](const ShrinkImageArgs &a) {
        // Blocks the thread that computes. If that were the caller's thread, or if waiting for the
        // result stopped the caller's event loop, the timer below could never fire and the test
        // would hang.
        release->acquire();
        return a.bytes;
    };
    NativeImplementationsInWorker worker(computations);
    QTimer::singleShot(10, [release] { release->release(); });
    EXPECT_EQ(await(worker.shrinkImage({"image", 10, {}})), QByteArray("image"));
}

TEST(NativeImplementationsTest, WorkerFailureReachesTheCaller) {
    NativeComputations computations;
    // The real derivation is used because it throws for an algorithm it does not know, here
    // "m.scrypt".
    computations.keyFromPassphrase = deriveKeyFromPassphrase;
    NativeImplementationsInWorker worker(computations);
    const KeyFromPassphraseArgs unknown{QStringLiteral("pw"),
                                        {QStringLiteral("m.scrypt"), QStringLiteral("s"), 1, {}}};
    // The exception starts on the worker's thread and has to come out of the await on the caller's
    // thread.
    EXPECT_THROW(await(worker.keyFromPassphrase(unknown)), Exception);
    // An operation nobody implemented fails the same way, in the worker too.
    EXPECT_THROW(await(worker.decryptFile({})), Exception);
}

TEST(NativeImplementationsTest, MissingOperationFallsBackToInPlaceWithADebugNotePerCall) {
    // A variant that provides only the key check.
    class OnlyKeyCheck : public NativeImplementations {
    public:
        using NativeImplementations::NativeImplementations;
        QCoro::Task<bool> checkSecretStorageKey(CheckSecretStorageKeyArgs) override {
            co_return true;
        }
    };
    RecordingComputations recording;
    OnlyKeyCheck variant(recording.make());
    Logger &logger = Logger::instance();
    // The logger is shared by the whole process, so its level is kept here and put back before the
    // test ends.
    const LogLevel level = logger.level;
    logger.level = LogLevel::debug;
    logger.entries.clear();

    EXPECT_EQ(await(variant.shrinkImage({"123456", 2, {}})), QByteArray("12"));
    EXPECT_EQ(await(variant.shrinkImage({"123456", 4, {}})), QByteArray("1234"));
    EXPECT_TRUE(await(variant.checkSecretStorageKey({})));

    const QString note = QStringLiteral(
        "Missing implementations of Client.nativeImplementations.shrinkImage. You should "
        "consider implementing it. Fallback from NativeImplementations.dummy used.");
    // Two calls to shrinkImage must leave two notes, which shows that the note is written per call
    // and not just the first time.
    int notes = 0;
    for (const LogEvent &entry : logger.entries) {
        if (entry.level == LogLevel::debug && entry.message == note) {
            ++notes;
        }
    }
    logger.level = level;
    logger.entries.clear();
    EXPECT_EQ(notes, 2);
}

} // namespace
} // namespace zv
