// Writes the fuzzers' seed corpora into one folder per target:
//   zv_fuzz_seeds OUT_DIR
// from the Matrix specification's examples (../shared/fixtures; without them only the
// decryption target's seeds are written) and valid messages of the sessions in
// olm_fuzz_sessions.h.
//   zv_fuzz_seeds --new-sessions
// prints a new olm_fuzz_sessions.h, for when the library's pickle format changes.

#include "api/json_text.h"
#include "encryption/inbound_group_session.h"
#include "encryption/olm_account.h"
#include "encryption/olm_session.h"
#include "encryption/outbound_group_session.h"
#include "olm_fuzz_sessions.h"
#include "support/matrix_spec_fixtures.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <functional>

using namespace zv;

namespace {

QString outDir;
int written = 0;

void write(const QString &target, const QByteArray &bytes) {
    QDir().mkpath(outDir + QLatin1Char('/') + target);
    // Named by content, as libFuzzer names its own finds: a seed written twice is one file.
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    QFile file(outDir + QLatin1Char('/') + target + QLatin1Char('/') + name);
    if (!file.exists() && file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        ++written;
    }
}

void write(const QString &target, const QJsonValue &json) {
    write(target, encodeJson(json));
}

// Every string under one of the keys, anywhere in the value.
void collectStrings(const QJsonValue &value, const QStringList &keys, QStringList &found) {
    if (value.isArray()) {
        for (const QJsonValue &element : value.toArray()) {
            collectStrings(element, keys, found);
        }
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.value().isString() && keys.contains(it.key())) {
                found.append(it.value().toString());
            } else {
                collectStrings(it.value(), keys, found);
            }
        }
    }
}

QJsonObject syncWithRoom(const QString &section, const QJsonObject &room) {
    return QJsonObject{
        {QStringLiteral("next_batch"), QStringLiteral("s1")},
        {QStringLiteral("rooms"),
         QJsonObject{{section, QJsonObject{{QStringLiteral("!fuzz:example.org"), room}}}}}};
}

void writeEventSeeds(const QJsonObject &event, const QJsonObject &pushRules) {
    write(QStringLiteral("push_rules"), event);
    write(QStringLiteral("push_rules"),
          QJsonObject{{QStringLiteral("global"), pushRules},
                      {QStringLiteral("event"), event},
                      {QStringLiteral("member_count"), 2},
                      {QStringLiteral("display_name"), QStringLiteral("Example")}});
    write(QStringLiteral("company_answer"), QByteArray("\x00\x00", 2) + encodeJson(event));
    const QJsonArray events{event};
    const QJsonObject list{{QStringLiteral("events"), events}};
    for (const QString &target :
         {QStringLiteral("sync_answer"), QStringLiteral("sync_processing")}) {
        write(target,
              syncWithRoom(QStringLiteral("join"), QJsonObject{{QStringLiteral("timeline"), list},
                                                               {QStringLiteral("state"), list}}));
        write(target, syncWithRoom(QStringLiteral("invite"),
                                   QJsonObject{{QStringLiteral("invite_state"), list}}));
        write(target, QJsonObject{{QStringLiteral("next_batch"), QStringLiteral("s1")},
                                  {QStringLiteral("to_device"), list},
                                  {QStringLiteral("account_data"), list}});
    }
    if (event.value(QStringLiteral("type")).toString() == QLatin1String("m.room.encrypted")) {
        write(QStringLiteral("olm_decrypt"),
              QByteArray(1, 3) + encodeJson(event.value(QStringLiteral("content"))));
    }
}

void writeTextSeeds(const QJsonValue &example) {
    QStringList html;
    collectStrings(example, {QStringLiteral("formatted_body")}, html);
    for (const QString &text : html) {
        write(QStringLiteral("html"), text.toUtf8());
    }
    QStringList bodies;
    collectStrings(example, {QStringLiteral("body")}, bodies);
    for (const QString &text : bodies) {
        write(QStringLiteral("markdown"), QByteArray(1, 1) + text.toUtf8());
        write(QStringLiteral("identifiers"), text.toUtf8());
    }
    QStringList identifiers;
    collectStrings(example,
                   {QStringLiteral("sender"), QStringLiteral("room_id"), QStringLiteral("event_id"),
                    QStringLiteral("state_key"), QStringLiteral("url"),
                    QStringLiteral("avatar_url"), QStringLiteral("user_id"),
                    QStringLiteral("alias"), QStringLiteral("via")},
                   identifiers);
    for (const QString &text : identifiers) {
        write(QStringLiteral("identifiers"), text.toUtf8());
    }
}

void writeSpecSeeds() {
    const QString data = zv::testing::specDataDir();
    QJsonObject pushRules;
    try {
        pushRules = zv::testing::loadSpecJson(
                        data + QStringLiteral("event-schemas/examples/m.push_rules.yaml"))
                        .toObject()
                        .value(QStringLiteral("content"))
                        .toObject()
                        .value(QStringLiteral("global"))
                        .toObject();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    const QDir events(data + QStringLiteral("event-schemas/examples"));
    for (const QString &file :
         events.entryList({QStringLiteral("*.yaml"), QStringLiteral("*.json")}, QDir::Files)) {
        try {
            const QJsonValue example = zv::testing::loadSpecJson(events.filePath(file));
            writeEventSeeds(example.toObject(), pushRules);
            writeTextSeeds(example);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "skipped: %s\n", e.what());
        }
    }
    const QDir api(data + QStringLiteral("api/client-server"));
    for (const QString &file : api.entryList({QStringLiteral("*.yaml")}, QDir::Files)) {
        QList<QJsonValue> examples;
        try {
            examples = zv::testing::specYamlExamples(api.filePath(file));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "skipped: %s\n", e.what());
        }
        for (const QJsonValue &example : examples) {
            writeTextSeeds(example);
            if (example.isObject() && example.toObject().contains(QStringLiteral("next_batch"))) {
                write(QStringLiteral("sync_answer"), example);
                write(QStringLiteral("sync_processing"), example);
            }
            if (example.isObject() && file == QLatin1String("pushrules.yaml")) {
                write(QStringLiteral("push_rules"), example);
            }
        }
    }
}

void writeOlmSeeds() {
    const QByteArray key = fuzz::sessionPickleKey();
    const QByteArray plaintext =
        R"({"type":"m.room_key","content":{"algorithm":"m.megolm.v1.aes-sha2"},"sender":"@alice:example.org"})";
    MegolmOutboundSession group =
        MegolmOutboundSession::unpickle(key, fuzz::megolmOutboundPickle());
    OlmSessionHandle sender = OlmSessionHandle::unpickle(key, fuzz::senderSessionPickle());
    OlmSessionHandle receiver = OlmSessionHandle::unpickle(key, fuzz::receiverSessionPickle());
    for (int i = 0; i < 3; ++i) {
        write(QStringLiteral("olm_decrypt"),
              QByteArray(1, 0) + group.encrypt(plaintext.left(20 + 30 * i)).toLatin1());
        const OlmMessage preKey = sender.encrypt(plaintext.left(10 + 40 * i));
        write(QStringLiteral("olm_decrypt"), QByteArray(1, 1) + preKey.body.toLatin1());
        const OlmMessage message = receiver.encrypt(plaintext.left(15 + 35 * i));
        write(QStringLiteral("olm_decrypt"), QByteArray(1, 2) + message.body.toLatin1());
        const QJsonObject olmContent{
            {QStringLiteral("algorithm"), QStringLiteral("m.olm.v1.curve25519-aes-sha2")},
            {QStringLiteral("sender_key"), fuzz::senderIdentityKey()},
            {QStringLiteral("ciphertext"),
             QJsonObject{{QStringLiteral("receiver"),
                          QJsonObject{{QStringLiteral("type"), preKey.type},
                                      {QStringLiteral("body"), preKey.body}}}}}};
        write(QStringLiteral("olm_decrypt"), QByteArray(1, 3) + encodeJson(olmContent));
    }
    const QByteArray file = "the attachment's bytes";
    const QByteArray fileKey(32, 'k');
    const QByteArray iv(16, '\0');
    write(QStringLiteral("olm_decrypt"),
          QByteArray(1, 4) +
              encodeJson(QJsonObject{
                  {QStringLiteral("file"),
                   QJsonObject{
                       {QStringLiteral("v"), QStringLiteral("v2")},
                       {QStringLiteral("url"), QStringLiteral("mxc://example.org/file")},
                       {QStringLiteral("key"),
                        QJsonObject{
                            {QStringLiteral("kty"), QStringLiteral("oct")},
                            {QStringLiteral("alg"), QStringLiteral("A256CTR")},
                            {QStringLiteral("ext"), true},
                            {QStringLiteral("key_ops"),
                             QJsonArray{QStringLiteral("encrypt"), QStringLiteral("decrypt")}},
                            {QStringLiteral("k"), QString::fromLatin1(fileKey.toBase64(
                                                      QByteArray::Base64UrlEncoding |
                                                      QByteArray::OmitTrailingEquals))}}},
                       {QStringLiteral("iv"), QString::fromLatin1(iv.toBase64())},
                       {QStringLiteral("hashes"),
                        QJsonObject{{QStringLiteral("sha256"),
                                     QString::fromLatin1(
                                         QCryptographicHash::hash(file, QCryptographicHash::Sha256)
                                             .toBase64())}}}}},
                  {QStringLiteral("data"), QString::fromLatin1(file.toBase64())}}));
}

// Sender and receiver devices with one Olm session between them that has carried a message
// each way... as far as the sender's first message: the receiver's session came from it, so
// it sends normal messages, while the sender's still sends pre-key ones.
void printNewSessions() {
    const QByteArray key = QByteArrayLiteral("zavivari fuzzing sessions, 32 b");
    zv::OlmAccount sender = zv::OlmAccount::create();
    zv::OlmAccount receiver = zv::OlmAccount::create();
    receiver.generateOneTimeKeys(1);
    const QString oneTimeKey = receiver.oneTimeKeys().first();
    OlmSessionHandle outbound = sender.createOutboundSession(receiver.curve25519Key(), oneTimeKey);
    const OlmMessage first = outbound.encrypt("hello");
    OlmSessionHandle inbound =
        receiver.createInboundSessionFrom(sender.curve25519Key(), first.body);
    inbound.decrypt(first);
    MegolmOutboundSession group = MegolmOutboundSession::create();
    const InboundGroupSession groupInbound = InboundGroupSession::create(group.sessionKey());
    const auto line = [](const char *name, const QString &value) {
        std::printf("inline QString %s() {\n    return QStringLiteral(\"%s\");\n}\n", name,
                    qPrintable(value));
    };
    std::printf("#pragma once\n\n// Made by zv_fuzz_seeds --new-sessions.\n\n"
                "#include <QByteArray>\n#include <QString>\n\nnamespace zv::fuzz {\n\n");
    std::printf(
        "inline QByteArray sessionPickleKey() {\n    return QByteArrayLiteral(\"%s\");\n}\n",
        key.constData());
    line("senderIdentityKey", sender.curve25519Key());
    line("megolmOutboundPickle", group.pickle(key));
    line("megolmInboundPickle", groupInbound.pickle(key));
    line("receiverAccountPickle", receiver.pickle(key));
    line("senderSessionPickle", outbound.pickle(key));
    line("receiverSessionPickle", inbound.pickle(key));
    std::printf("\n} // namespace zv::fuzz\n");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR | --new-sessions\n", argv[0]);
        return 2;
    }
    if (QString::fromLocal8Bit(argv[1]) == QLatin1String("--new-sessions")) {
        printNewSessions();
        return 0;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    if (const QString missing = zv::testing::missingSpecFixtures(); !missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(missing));
    } else {
        writeSpecSeeds();
    }
    try {
        writeOlmSeeds();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "the sessions of olm_fuzz_sessions.h do not open: %s\n", e.what());
        return 1;
    }
    std::printf("%d seed files written to %s\n", written, qPrintable(outDir));
    return 0;
}
