// 10,000 Megolm room events of one session decrypted by the client (Encryption::decryptRoomEvent
// with the session in memory: content reading, decryption, replay check, payload checks, the
// resulting Event), against a loop over libolm's raw group decrypt of the same ciphertexts.

#include "api/network_http_client.h"
#include "bench_accounts.h"
#include "bench_support.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "encryption/encryption.h"
#include "encryption/encryption_factory.h"
#include "support/fake_homeserver.h"
#include "support/stored_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <qcorotask.h>

#include <cstdio>
#include <memory>
#include <olm/olm.h>
#include <openssl/rand.h>

using namespace zv;
using bench::peakMegabytes;

namespace {

int eventCount = 10'000;
const QString roomId = QStringLiteral("!bench:localhost");
const QString sender = QStringLiteral("@bob:localhost");
const QString senderKey = QStringLiteral("benchSenderCurve25519Key");

struct Sender {
    std::unique_ptr<char[]> memory{new char[olm_outbound_group_session_size()]};
    OlmOutboundGroupSession *session = olm_outbound_group_session(memory.get());
    QString sessionId;
    QString sessionKey;

    Sender() {
        QByteArray random(
            static_cast<qsizetype>(olm_init_outbound_group_session_random_length(session)), '\0');
        RAND_bytes(reinterpret_cast<unsigned char *>(random.data()),
                   static_cast<int>(random.size()));
        olm_init_outbound_group_session(session, reinterpret_cast<uint8_t *>(random.data()),
                                        random.size());
        QByteArray id(static_cast<qsizetype>(olm_outbound_group_session_id_length(session)), '\0');
        olm_outbound_group_session_id(session, reinterpret_cast<uint8_t *>(id.data()), id.size());
        sessionId = QString::fromLatin1(id);
        QByteArray key(static_cast<qsizetype>(olm_outbound_group_session_key_length(session)),
                       '\0');
        key.truncate(static_cast<qsizetype>(olm_outbound_group_session_key(
            session, reinterpret_cast<uint8_t *>(key.data()), key.size())));
        sessionKey = QString::fromLatin1(key);
    }
    ~Sender() { olm_clear_outbound_group_session(session); }

    QByteArray encrypt(const QByteArray &plaintext) {
        QByteArray out(
            static_cast<qsizetype>(olm_group_encrypt_message_length(session, plaintext.size())),
            '\0');
        out.truncate(static_cast<qsizetype>(olm_group_encrypt(
            session, reinterpret_cast<const uint8_t *>(plaintext.constData()), plaintext.size(),
            reinterpret_cast<uint8_t *>(out.data()), out.size())));
        return out;
    }
};

// The raw loop: one libolm inbound session, every ciphertext copied (libolm destroys its
// input) and decrypted into a reused buffer.
double rawLoop(const QString &sessionKey, const QList<QByteArray> &ciphertexts, int &decrypted) {
    std::unique_ptr<char[]> memory(new char[olm_inbound_group_session_size()]);
    OlmInboundGroupSession *inbound = olm_inbound_group_session(memory.get());
    const QByteArray key = sessionKey.toLatin1();
    olm_init_inbound_group_session(inbound, reinterpret_cast<const uint8_t *>(key.constData()),
                                   key.size());
    QByteArray scratch;
    QByteArray plaintext;
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &ciphertext : ciphertexts) {
        scratch = ciphertext;
        scratch.detach();
        const size_t max = olm_group_decrypt_max_plaintext_length(
            inbound, reinterpret_cast<uint8_t *>(scratch.data()), scratch.size());
        scratch = ciphertext;
        scratch.detach();
        plaintext.resize(static_cast<qsizetype>(max));
        uint32_t index = 0;
        const size_t length = olm_group_decrypt(
            inbound, reinterpret_cast<uint8_t *>(scratch.data()), scratch.size(),
            reinterpret_cast<uint8_t *>(plaintext.data()), plaintext.size(), &index);
        if (length != olm_error()) {
            ++decrypted;
        }
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    olm_clear_inbound_group_session(inbound);
    return ms;
}

QCoro::Task<void> run(QTemporaryDir &dir) {
    testing::FakeHomeserver homeserver;
    std::unique_ptr<Client> client = co_await bench::benchClientOf(homeserver, dir, true);
    co_await client->init();
    auto *encryption = dynamic_cast<Encryption *>(client->encryption());
    if (!encryption || !client->encryptionEnabled()) {
        throw Exception(QStringLiteral("The benchmark client has no encryption"));
    }

    Sender megolm;
    QList<QByteArray> ciphertexts;
    QList<Event> events;
    ciphertexts.reserve(eventCount);
    events.reserve(eventCount);
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    for (int i = 0; i < eventCount; ++i) {
        const QJsonObject payload{
            {QStringLiteral("type"), QStringLiteral("m.room.message")},
            {QStringLiteral("room_id"), roomId},
            {QStringLiteral("content"),
             QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                         {QStringLiteral("body"),
                          QStringLiteral("Message number %1 of the benchmark room").arg(i)}}}};
        const QByteArray ciphertext =
            megolm.encrypt(QJsonDocument(payload).toJson(QJsonDocument::Compact));
        ciphertexts.append(ciphertext);
        const QJsonObject content{
            {QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")},
            {QStringLiteral("sender_key"), senderKey},
            {QStringLiteral("device_id"), QStringLiteral("BOBDEV")},
            {QStringLiteral("session_id"), megolm.sessionId},
            {QStringLiteral("ciphertext"), QString::fromLatin1(ciphertext)}};
        Event event(content, QStringLiteral("m.room.encrypted"), QStringLiteral("$event%1").arg(i),
                    sender, start.addMSecs(qint64(i) * 1000), nullptr);
        event.roomId = roomId;
        events.append(std::move(event));
    }

    InboundGroupSessionOptions keyOptions;
    keyOptions.senderUserId = sender;
    QJsonObject roomKey;
    roomKey.insert(QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2"));
    roomKey.insert(QStringLiteral("room_id"), roomId);
    roomKey.insert(QStringLiteral("session_id"), megolm.sessionId);
    roomKey.insert(QStringLiteral("session_key"), megolm.sessionKey);
    co_await encryption->keyManager().setInboundGroupSession(roomId, megolm.sessionId, senderKey,
                                                             roomKey, keyOptions);

    int rawDecrypted = 0;
    const double rawMs = rawLoop(megolm.sessionKey, ciphertexts, rawDecrypted);

    int clientDecrypted = 0;
    QElapsedTimer timer;
    timer.start();
    for (const Event &event : std::as_const(events)) {
        const Event result = co_await encryption->decryptRoomEvent(event);
        if (result.type == QLatin1String("m.room.message")) {
            ++clientDecrypted;
        }
    }
    const double clientMs = double(timer.nsecsElapsed()) / 1e6;
    co_await encryption->keyManager().flushIndexes();

    std::printf("megolm decrypt, %d events of one session\n", eventCount);
    std::printf("  raw libolm group decrypt loop: %8.1f ms (%d decrypted, %.1f us/event)\n", rawMs,
                rawDecrypted, rawMs * 1000.0 / eventCount);
    std::printf("  Encryption::decryptRoomEvent:  %8.1f ms (%d decrypted, %.1f us/event)\n",
                clientMs, clientDecrypted, clientMs * 1000.0 / eventCount);
    std::printf("  ratio client / raw:            %8.2fx\n", clientMs / rawMs);
    std::printf("  peak memory:                   %8.1f MB\n", peakMegabytes());
    if (rawDecrypted != eventCount || clientDecrypted != eventCount) {
        throw Exception(QStringLiteral("Not every event decrypted"));
    }
    co_await client->dispose();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1) {
        eventCount = QString::fromLocal8Bit(argv[1]).toInt();
    }
    return bench::runBenchmark(app, run);
}
