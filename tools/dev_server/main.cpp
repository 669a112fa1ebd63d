// The local development servers: a homeserver and a company server on loopback, seeded
// with demo users and chats, so the app built with the development profile can sign in.

#include "api/canonical_json.h"
#include "api/matrix_names.h"
#include "demo_contact_requests.h"
#include "demo_group_calls.h"
#include "demo_verifying_device.h"
#include "encryption/pk_encryption.h"
#include "encryption/secret_storage.h"
#include "encryption/secret_storage_keys.h"
#include "support/encoded_media.h"
#include "support/fake_case_bot.h"
#include "support/fake_company_bot.h"
#include "support/fake_company_dev_commands.h"
#include "support/fake_company_server.h"
#include "support/fake_homeserver.h"
#include "support/fake_media_server.h"
#include "support/fake_ringing_colleague.h"
#include "support/fake_telegram_bridge.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <tuple>

namespace {

using zv::testing::FakeCompanyDevCommands;
using zv::testing::FakeCompanyServer;
using zv::testing::FakeHomeserver;
using zv::testing::FakeTelegramBridge;

struct DemoUser {
    const char *userId;
    const char *displayName;
    const char *phone;
    // The two colours of the user's profile picture, top left to bottom right.
    QRgb from;
    QRgb to;
};

const DemoUser demoUsers[] = {
    {"@somchai:localhost", "สมชาย ใจดี", "0812345678", 0xFF3F7FD9, 0xFF1B3F8F},
    {"@alice:localhost", "Alice Walker", "0898765432", 0xFFE8738A, 0xFF9C2F5C},
    {"@malee:localhost", "มาลี ศรีสุข", "0861234567", 0xFF5BC49A, 0xFF1F7A5A},
    {"@bob:localhost", "Bob Turner", "0923456789", 0xFFF2A93B, 0xFFB0562A},
};

QByteArray pngOf(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A person's silhouette (head and shoulders) on a diagonal gradient of the two colours.
QByteArray profilePicture(QRgb from, QRgb to) {
    const int side = 256;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, side, side);
    background.setColorAt(0, QColor::fromRgba(from));
    background.setColorAt(1, QColor::fromRgba(to));
    painter.fillRect(image.rect(), background);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 215));
    painter.drawEllipse(QPointF(side / 2.0, side * 0.39), side * 0.17, side * 0.17);
    QPainterPath shoulders;
    shoulders.addEllipse(QPointF(side / 2.0, side * 0.98), side * 0.36, side * 0.33);
    painter.drawPath(shoulders);
    return pngOf(image);
}

// A group's picture: three overlapping discs on a gradient of the two colours.
QByteArray roomPicture(QRgb from, QRgb to) {
    const int side = 256;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, side, side, 0);
    background.setColorAt(0, QColor::fromRgba(from));
    background.setColorAt(1, QColor::fromRgba(to));
    painter.fillRect(image.rect(), background);
    painter.setPen(Qt::NoPen);
    const QPointF centres[] = {
        {side * 0.36, side * 0.42}, {side * 0.64, side * 0.42}, {side * 0.5, side * 0.66}};
    for (const QPointF &centre : centres) {
        painter.setBrush(QColor(255, 255, 255, 120));
        painter.drawEllipse(centre, side * 0.2, side * 0.2);
    }
    return pngOf(image);
}

// Gives the room a picture of its own in its "m.room.avatar" state.
void setRoomPicture(FakeHomeserver &homeserver, const QString &roomId, const QString &sender,
                    QRgb from, QRgb to) {
    const QString uri = homeserver.addMedia(roomPicture(from, to));
    homeserver.appendEvent(roomId, sender, QStringLiteral("m.room.avatar"),
                           QJsonObject{{"url", uri}}, QString());
}

// The chat wallpaper of the demo accounts: soft light circles on a pale diagonal gradient.
QByteArray wallpaperPicture() {
    const QSize size(1280, 800);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, size.width(), size.height());
    background.setColorAt(0, QColor(0xCF, 0xE8, 0xF7));
    background.setColorAt(1, QColor(0xE9, 0xDD, 0xF6));
    painter.fillRect(image.rect(), background);
    painter.setPen(Qt::NoPen);
    const struct {
        QPointF centre;
        qreal radius;
        QColor colour;
    } circles[] = {
        {{180, 160}, 140, QColor(255, 255, 255, 110)},
        {{980, 220}, 220, QColor(255, 255, 255, 80)},
        {{620, 620}, 180, QColor(170, 205, 240, 90)},
        {{1150, 690}, 120, QColor(210, 180, 240, 90)},
        {{320, 680}, 90, QColor(255, 255, 255, 120)},
    };
    for (const auto &circle : circles) {
        painter.setBrush(circle.colour);
        painter.drawEllipse(circle.centre, circle.radius, circle.radius);
    }
    painter.end();
    return pngOf(image);
}

// A colleague typing in a chat, as a real one would: the notice comes for a few seconds,
// goes, and comes again. Sent only to members whose app is waiting on a sync, so nothing
// piles up for accounts that are not signed in.
void startTypingColleague(FakeHomeserver &homeserver, const QString &roomId, const QString &typist,
                          const QStringList &watchers, QObject *owner) {
    constexpr int typingMs = 6000;
    constexpr int pauseMs = 3000;
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    auto typing = std::make_shared<bool>(false);
    QObject::connect(
        timer, &QTimer::timeout, owner, [&homeserver, roomId, typist, watchers, timer, typing] {
            *typing = !*typing;
            const QJsonObject answer{
                {"rooms",
                 QJsonObject{
                     {"join",
                      QJsonObject{
                          {roomId,
                           QJsonObject{
                               {"ephemeral",
                                QJsonObject{
                                    {"events",
                                     QJsonArray{QJsonObject{
                                         {"type", "m.typing"},
                                         {"content",
                                          QJsonObject{
                                              {"user_ids", *typing ? QJsonArray{typist}
                                                                   : QJsonArray()}}}}}}}}}}}}}}};
            for (const QString &watcher : watchers) {
                if (homeserver.heldSyncCount(watcher) > 0) {
                    homeserver.pushSync(answer, watcher);
                }
            }
            timer->start(*typing ? typingMs : pauseMs);
        });
    timer->start(pauseMs);
}

QString seededRingRoom;

const QString demoPassword = QStringLiteral("password");
// An administrator-issued login ID and code for the sign-in by ID.
const QString demoLoginId = QStringLiteral("qz-7k4q2m");
const QString demoLoginIdCode = QStringLiteral("abcd-efgh-jkmn");
const char *demoLoginIdUser = "@alice:localhost";
// A second one, for adding another account after the first sign-in.
const QString secondLoginId = QStringLiteral("qz-8m3p5r");
const QString secondLoginIdCode = QStringLiteral("pqrs-tuvw-xyzk");
const char *secondLoginIdUser = "@somchai:localhost";
// A third one for a user the server still names by the login ID's user: the app asks for the
// name coworkers will see right after the sign-in.
const QString unnamedLoginId = QStringLiteral("qz-3n9w6t");
const QString unnamedLoginIdCode = QStringLiteral("hjkm-npqr-stuv");
const char *unnamedLoginIdUser = "@kanya:localhost";
// Code requests for this number wait for an approval, granted by the command "approve".
const char *approvalPhone = "0923456789";
// The picture of the demo image message (a 240 x 160 PNG).
const char *demoPictureBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAPAAAACgCAIAAAC9uXYyAAAEVklEQVR42u3S53JVVRjG8ffCzkXsz2JFsaJYUawo"
    "VhQrJoQUQgohhZAiUkSKSJGP3sZzEZYJo2fOIB5y9ll7rWf/Z34fMpNJZq/n/ccDIwJsBBPAKugdIwJsxI5RATbi"
    "wVEBNuKhIwJsEDS8gn54TICNeGRMgA2ChlfQjx4VYIOg4RX0Y+MCbMTOcQE2YueEABvx+IQAG/HEpAAbBA2voHdN"
    "CrARu6YE2IgnpwTYiKeOCbBB0PAK+ulpATbimWkBNggaXkE/e1yADYKGV9DPzQiwEbtnhJb44/eqH0W/MXbPCt76"
    "7PguZRf42Hh+VnC17ZS7lfXkeGFOsFRLzVsKejVBU7NV07FnTnBSe8rd8n9+7JkXbAy15jtN571AvDgv2EgQdOYL"
    "xEsnBA8Jat6S8wgETc1WTcfLC0LpEte8Jc8p4pUFoXSNBJ3nFARNzVZNx6snhaI1GHSGaxA0QXsF/dqiUK4Ga96S"
    "2yCxd1EoV+NB5zZI7F0SytV80JkNEq8vCeVqPOjcBok3loVyNR50boMQNEF7Bb1vWShX40HnNkjsWxHK1XzQmQ0S"
    "b64I5Wo86NwGibdOCeVqPOjcBiFogvYK+u1VoVyNB53bIPHOqlCuxoPObRCCpmmfmv8O+t3TQtEaDDrDNQiaoL2C"
    "fm9NKF0jNec5RexfE0rXSNB5ThH71wUDqWvOdYd4f13wkKzmnEeIDzYEGwlqznwBgiZor6APbAhOhlpz/s+PA5uC"
    "n/pTLuTh8eGmYKnGmgt6dXz0g+CqlprLejJBk7VJyneC/viM0BJ9dlz0G+OTMwJsEDS8gv70RwE2CBpeQX92VoCN"
    "OHhWgI04eE6Ajfj8nAAb8cV5ATYIGl5BHzovwEYcuiDARnx5QYCN+OonATYIGl5Bf31RgI345qIAGwQNr6C//VmA"
    "DYKGV9DfXRJgIw5fEmAjDl8WYCO+vyzARoxcEWCDoOEV9OgVATZi9KowoM5cNQgGrFEcuSpsQ2e+GgaGHVCM/SL0"
    "aUgR3xVrbw9B59UxZQ8a9NFrwn9pNuUenKMfMX5N6NE5UWWL69wbQReTMmX3FfTEr8JfCkq5G4frEXRsgI7/DXry"
    "utqps1CZae0pu8XUdbWNX8rdWnjQ7rPG1A21h3fKvWW38qzxz0/HbshYq1Lu1razRudk1W36psz0PLCd2nPWMH4/"
    "HbfwrHGP3x2/qULRbmvPGv///lsqBbHeR9amZ43OYtWnmVvKVv+vgPdZ437/YPY35YMc65LVWQe5bBQ6AQlalj34"
    "98fg/2LutpIhuGQKPWt0lqq6zN/WMNT4hbA/a+S5AhlZ9p3g84ILwQlBwyzo5QqwQdAgaICggSRBr1SADYIGQQME"
    "DSQJ+lQF2CBoEDRA0ECSoFcrwAZBg6ABggaSBH26AmwQNAgaIGggSdBrFWCDoEHQAEEDSYJerwAbBA2CBggaSBL0"
    "RgXYIGgQNEDQQJKgNyvABkGDoAGCBhL4E5a0Uw09oIrGAAAAAElFTkSuQmCC";

// The homeserver's default push rules, which a real server gives every new account: without
// them the app's rule evaluator notifies of nothing.
const char defaultPushRules[] = R"json(
{"global": {
 "override": [
  {"rule_id":".m.rule.master","default":true,"enabled":false,"conditions":[],"actions":[]},
  {"rule_id":".m.rule.suppress_notices","default":true,"enabled":true,"conditions":[{"kind":"event_match","key":"content.msgtype","pattern":"m.notice"}],"actions":[]},
  {"rule_id":".m.rule.invite_for_me","default":true,"enabled":true,"conditions":[{"kind":"event_match","key":"type","pattern":"m.room.member"},{"kind":"event_match","key":"content.membership","pattern":"invite"},{"kind":"event_match","key":"state_key","pattern":"@user:example.com"}],"actions":["notify",{"set_tweak":"sound","value":"default"}]},
  {"rule_id":".m.rule.member_event","default":true,"enabled":true,"conditions":[{"kind":"event_match","key":"type","pattern":"m.room.member"}],"actions":[]},
  {"rule_id":".m.rule.is_user_mention","default":true,"enabled":true,"conditions":[{"kind":"event_property_contains","key":"content.m\\.mentions.user_ids","value":"@user:example.com"}],"actions":["notify",{"set_tweak":"sound","value":"default"},{"set_tweak":"highlight"}]},
  {"rule_id":".m.rule.is_room_mention","default":true,"enabled":true,"conditions":[{"kind":"event_property_is","key":"content.m\\.mentions.room","value":true},{"kind":"sender_notification_permission","key":"room"}],"actions":["notify",{"set_tweak":"highlight"}]},
  {"rule_id":".m.rule.reaction","default":true,"enabled":true,"conditions":[{"kind":"event_match","key":"type","pattern":"m.reaction"}],"actions":[]},
  {"rule_id":".m.rule.suppress_edits","default":true,"enabled":true,"conditions":[{"kind":"event_property_is","key":"content.m\\.relates_to.rel_type","value":"m.replace"}],"actions":[]}
 ],
 "content": [],
 "underride": [
  {"rule_id":".m.rule.call","default":true,"enabled":true,"conditions":[{"kind":"event_match","key":"type","pattern":"m.call.invite"}],"actions":["notify",{"set_tweak":"sound","value":"ring"}]},
  {"rule_id":".m.rule.encrypted_room_one_to_one","default":true,"enabled":true,"conditions":[{"kind":"room_member_count","is":"2"},{"kind":"event_match","key":"type","pattern":"m.room.encrypted"}],"actions":["notify",{"set_tweak":"sound","value":"default"}]},
  {"rule_id":".m.rule.room_one_to_one","default":true,"enabled":true,"conditions":[{"kind":"room_member_count","is":"2"},{"kind":"event_match","key":"type","pattern":"m.room.message"}],"actions":["notify",{"set_tweak":"sound","value":"default"}]},
  {"rule_id":".m.rule.message","default":true,"enabled":true,"conditions":[{"kind":"event_match","key":"type","pattern":"m.room.message"}],"actions":["notify"]},
  {"rule_id":".m.rule.encrypted","default":true,"enabled":true,"conditions":[{"kind":"event_match","key":"type","pattern":"m.room.encrypted"}],"actions":["notify"]}
 ],
 "room": [],
 "sender": []
}}
)json";

// A busy project chat: three pinned messages, ten colleagues who have read the newest message
// (seven avatars and "+3" under it), and two members online in the line under its name.
void seedChatFurnitureDemo(FakeHomeserver &homeserver, qint64 startMs) {
    const QString somchai = QStringLiteral("@somchai:localhost");
    const QString alice = QStringLiteral("@alice:localhost");
    const QString malee = QStringLiteral("@malee:localhost");
    const QString bob = QStringLiteral("@bob:localhost");
    const char *const colleagueNames[] = {"Chai", "Dao",   "Ekkachai", "Fah",
                                          "Gade", "Hansa", "Isara",    "Jira"};
    QStringList colleagues;
    for (const char *name : colleagueNames) {
        const QString userId =
            QStringLiteral("@%1:localhost").arg(QString::fromUtf8(name).toLower());
        homeserver.addUser(userId, demoPassword, QString::fromUtf8(name));
        colleagues.append(userId);
    }
    const QStringList demoMembers{somchai, alice, malee, bob};
    const QString project = homeserver.createRoom(
        somchai, QStringList{alice, malee, bob} + colleagues, QStringLiteral("โครงการ · Project"));
    qint64 at = startMs;
    const auto say = [&](const QString &sender, const QString &text) {
        at += 60'000;
        return homeserver.sendTextMessage(project, sender, text, at);
    };
    const QString kickoff = say(somchai, QStringLiteral("Kick-off is Monday 9:00 in room 4B."));
    say(bob, QStringLiteral("I'll bring the laptop for the demo."));
    const QString budget = say(malee, QStringLiteral("งบประมาณอนุมัติแล้วค่ะ · Budget approved."));
    say(alice, QStringLiteral("Great news!"));
    const QString checklist =
        say(somchai, QStringLiteral("Release checklist: tests, notes, sign-off."));
    const QString newest = say(bob, QStringLiteral("Notes are done, please have a look."));
    homeserver.appendEvent(project, somchai, QStringLiteral("m.room.pinned_events"),
                           QJsonObject{{"pinned", QJsonArray{kickoff, budget, checklist}}},
                           QString());

    // Receipts and presence come with each demo user's first sync.
    QJsonObject readers;
    for (const QString &reader : QStringList{somchai, alice, malee} + colleagues) {
        readers.insert(reader, QJsonObject{{"ts", at}});
    }
    const QJsonObject receipt{{"type", "m.receipt"},
                              {"content", QJsonObject{{newest, QJsonObject{{"m.read", readers}}}}}};
    QJsonArray presence;
    for (const QString &online : {alice, malee}) {
        // A presence event carries the whole presence: a status message set before is in it,
        // or the client takes the status as cleared.
        QJsonObject content = homeserver.presenceOf(online).value_or(QJsonObject());
        content.insert(QStringLiteral("presence"), QStringLiteral("online"));
        content.insert(QStringLiteral("currently_active"), true);
        presence.append(
            QJsonObject{{"type", "m.presence"}, {"sender", online}, {"content", content}});
    }
    const QJsonObject answer{
        {"rooms",
         QJsonObject{
             {"join", QJsonObject{{project,
                                   QJsonObject{{"ephemeral",
                                                QJsonObject{{"events", QJsonArray{receipt}}}}}}}}}},
        {"presence", QJsonObject{{"events", presence}}}};
    for (const QString &member : demoMembers) {
        homeserver.pushSync(answer, member);
    }
}

// A chat that Somchai and Alice muted for an hour at the server's start: the chat list shows
// "Muted until" and the time, until the hour is over.
void seedMutedChatDemo(FakeHomeserver &homeserver, qint64 nowMs) {
    const QString somchai = QStringLiteral("@somchai:localhost");
    const QString alice = QStringLiteral("@alice:localhost");
    const QString quiet =
        homeserver.createRoom(somchai, QStringList{alice}, QStringLiteral("Quiet hour"));
    homeserver.sendTextMessage(quiet, somchai, QStringLiteral("Muted for an hour."), nowMs);
    for (const QString &user : {somchai, alice}) {
        QJsonObject rules = homeserver.accountData(user, QStringLiteral("m.push_rules"));
        QJsonObject global = rules.value(QStringLiteral("global")).toObject();
        QJsonArray room = global.value(QStringLiteral("room")).toArray();
        room.append(QJsonObject{
            {"rule_id", quiet}, {"default", false}, {"enabled", true}, {"actions", QJsonArray()}});
        global.insert(QStringLiteral("room"), room);
        rules.insert(QStringLiteral("global"), global);
        homeserver.setAccountData(user, QStringLiteral("m.push_rules"), rules);
        const QJsonObject muteEnd{{"type", "com.zavivari.mute_until"},
                                  {"content", QJsonObject{{"until", double(nowMs + 3'600'000)}}}};
        homeserver.pushSync(
            QJsonObject{
                {"rooms",
                 QJsonObject{
                     {"join",
                      QJsonObject{
                          {quiet, QJsonObject{{"account_data",
                                               QJsonObject{{"events", QJsonArray{muteEnd}}}}}}}}}}},
            user);
    }
}

// A voice message, a video and a file in the team chat, written at start-up: a 4 s tone with
// its waveform, a 4 s video of one colour with its thumbnail, and a small document; the video
// and the document with captions.
void seedMediaMessages(FakeHomeserver &homeserver, const QString &team, qint64 at) {
    const QTemporaryDir folder;
    const QString tone = folder.filePath(QStringLiteral("voice.wav"));
    const QString clip = folder.filePath(QStringLiteral("clip.mkv"));
    const auto bytesOf = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    if (zv::testing::writeToneAudio(tone, 4)) {
        const QByteArray voice = bytesOf(tone);
        QJsonArray waveform;
        for (int i = 0; i < 40; ++i) {
            waveform.append(200 + (i * 137) % 800);
        }
        homeserver.appendEvent(
            team, QStringLiteral("@malee:localhost"), QStringLiteral("m.room.message"),
            QJsonObject{{"msgtype", "m.audio"},
                        {"body", "Voice message.wav"},
                        {"filename", "Voice message.wav"},
                        {"url", homeserver.addMedia(voice, QStringLiteral("audio/wav"))},
                        {"info", QJsonObject{{"mimetype", "audio/wav"},
                                             {"size", voice.size()},
                                             {"duration", 4000}}},
                        {"org.matrix.msc1767.audio",
                         QJsonObject{{"duration", 4000}, {"waveform", waveform}}},
                        {"org.matrix.msc3245.voice", QJsonObject()}},
            std::nullopt, at);
    }
    if (zv::testing::writeColourVideo(clip, "teal", 640, 360, 4)) {
        const QByteArray video = bytesOf(clip);
        QImage still(640, 360, QImage::Format_RGB32);
        still.fill(QColor(0, 128, 128));
        const QByteArray thumbnail = pngOf(still);
        homeserver.appendEvent(
            team, QStringLiteral("@bob:localhost"), QStringLiteral("m.room.message"),
            QJsonObject{
                {"msgtype", "m.video"},
                {"body", "The demo, as promised"},
                {"filename", "Demo clip.mkv"},
                {"url", homeserver.addMedia(video, QStringLiteral("video/x-matroska"))},
                {"info", QJsonObject{{"mimetype", "video/x-matroska"},
                                     {"size", video.size()},
                                     {"duration", 4000},
                                     {"w", 640},
                                     {"h", 360},
                                     {"thumbnail_url", homeserver.addMedia(thumbnail)},
                                     {"thumbnail_info", QJsonObject{{"w", 640},
                                                                    {"h", 360},
                                                                    {"mimetype", "image/png"},
                                                                    {"size", thumbnail.size()}}}}}},
            std::nullopt, at + 1000);
    }
    const QByteArray document = QByteArrayLiteral("%PDF-1.4\n% ZaviVari demo report\n%%EOF\n");
    homeserver.appendEvent(
        team, QStringLiteral("@somchai:localhost"), QStringLiteral("m.room.message"),
        QJsonObject{
            {"msgtype", "m.file"},
            {"body", "The final report, figures at https://example.com/q4"},
            {"filename", "report.final.PDF"},
            {"url", homeserver.addMedia(document, QStringLiteral("application/pdf"))},
            {"info", QJsonObject{{"mimetype", "application/pdf"}, {"size", document.size()}}}},
        std::nullopt, at + 2000);
}

// A secret of secret storage encrypted under the one key.
QJsonObject storedSecret(const QString &secret, const QByteArray &storageKey, const QString &type,
                         const QString &keyId) {
    const zv::EncryptedSecret encrypted = zv::encryptSecret(secret, storageKey, type);
    return QJsonObject{
        {"encrypted", QJsonObject{{keyId, QJsonObject{{"iv", encrypted.iv},
                                                      {"ciphertext", encrypted.ciphertext},
                                                      {"mac", encrypted.mac}}}}}};
}

// A published cross-signing key of the user from its seed, signed by the master seed if given.
QJsonObject crossSigningKey(const QString &userId, const QByteArray &seed, const QString &usage,
                            const QByteArray &masterSeed = {}) {
    const QString publicKey = zv::pkSigningPublicKey(seed);
    QJsonObject key{{"user_id", userId},
                    {"usage", QJsonArray{usage}},
                    {"keys", QJsonObject{{"ed25519:" + publicKey, publicKey}}}};
    if (!masterSeed.isEmpty()) {
        key.insert(
            "signatures",
            QJsonObject{{userId, QJsonObject{{"ed25519:" + zv::pkSigningPublicKey(masterSeed),
                                              zv::pkSign(masterSeed, zv::canonicalJson(key))}}}});
    }
    return key;
}

// The account has a cross-signing identity and a key backup, their private keys in secret
// storage under a default key whose recovery key is the same on every run; gives that
// recovery key.
// A group Somchai owns for its details and settings pages: Alice is an admin, Malee and Bob
// are members, two colleagues are invited, and it holds pictures, files, links and a voice
// message. Its power levels keep changing them at 100, which the owner lowers on opening the
// settings.
void seedGroupDetailsDemo(FakeHomeserver &homeserver, qint64 startMs) {
    const QString somchai = QStringLiteral("@somchai:localhost");
    const QString alice = QStringLiteral("@alice:localhost");
    const QString malee = QStringLiteral("@malee:localhost");
    const QString bob = QStringLiteral("@bob:localhost");
    const QString nida = QStringLiteral("@nida:localhost");
    const QString tawan = QStringLiteral("@tawan:localhost");
    homeserver.addUser(nida, demoPassword, QStringLiteral("Nida"));
    homeserver.addUser(tawan, demoPassword, QStringLiteral("Tawan"));
    homeserver.setPrivateChatPowerLevels(true);
    const QString design = homeserver.createRoom(somchai, {alice, malee, bob},
                                                 QStringLiteral("ทีมออกแบบ · Design team"));
    homeserver.setPrivateChatPowerLevels(false);
    QJsonObject levels = homeserver.stateEvent(design, QStringLiteral("m.room.power_levels"))
                             ->value(QStringLiteral("content"))
                             .toObject();
    levels.insert(QStringLiteral("users"), QJsonObject{{somchai, 100}, {alice, 50}});
    homeserver.appendEvent(design, somchai, QStringLiteral("m.room.power_levels"), levels,
                           QString(), startMs);
    setRoomPicture(homeserver, design, somchai, 0xFFE86A5B, 0xFF9C2F3C);
    homeserver.invite(design, somchai, nida);
    homeserver.invite(design, alice, tawan);
    // Colleagues in Somchai's contact book for "Add members": Pim is not in the group yet,
    // Nida is invited already.
    const QString pim = QStringLiteral("@pim:localhost");
    homeserver.addUser(pim, demoPassword, QStringLiteral("Pim"));
    homeserver.setAccountData(somchai, QStringLiteral("com.zavivari.contacts"),
                              QJsonObject{{pim, QJsonObject{{"first_name", "Pim"}}},
                                          {nida, QJsonObject{{"first_name", "Nida"}}}});
    qint64 at = startMs;
    const auto post = [&](const QString &sender, const QJsonObject &content) {
        at += 60 * 1000;
        homeserver.appendEvent(design, sender, QStringLiteral("m.room.message"), content,
                               std::nullopt, at);
    };
    post(somchai, {{"msgtype", "m.text"}, {"body", "Welcome to the design team!"}});
    post(alice, {{"msgtype", "m.text"},
                 {"body", "Style guide: www.example.com/style and the board at "
                          "https://example.com/board"},
                 {"format", "org.matrix.custom.html"},
                 {"formatted_body",
                  "Style guide: <a href=\"https://www.example.com/style\">www.example.com/style"
                  "</a> and the board at <a href=\"https://example.com/board\">the board</a>"}});
    const QString sketch = homeserver.addMedia(roomPicture(0xFF5BC49A, 0xFF1F7A5A));
    post(malee, {{"msgtype", "m.image"},
                 {"body", "First sketch"},
                 {"url", sketch},
                 {"info", QJsonObject{{"w", 256}, {"h", 256}, {"mimetype", "image/png"}}}});
    const QString brief = homeserver.addMedia(QByteArrayLiteral("%PDF-1.4 demo brief"),
                                              QStringLiteral("application/pdf"));
    post(bob, {{"msgtype", "m.file"},
               {"body", "brief.pdf"},
               {"url", brief},
               {"info", QJsonObject{{"size", 19}, {"mimetype", "application/pdf"}}}});
    const QString note =
        homeserver.addMedia(QByteArrayLiteral("OggS demo voice"), QStringLiteral("audio/ogg"));
    post(alice, {{"msgtype", "m.audio"},
                 {"body", "Voice message"},
                 {"url", note},
                 {"info", QJsonObject{{"duration", 4000}, {"mimetype", "audio/ogg"}}},
                 {"org.matrix.msc3245.voice", QJsonObject()}});
}

QString seedKeyBackup(FakeHomeserver &homeserver, const QString &userId) {
    const QByteArray storageKey =
        QCryptographicHash::hash("zavivari demo recovery key", QCryptographicHash::Sha256);
    const QString backupKey = QString::fromLatin1(
        QCryptographicHash::hash("zavivari demo key backup", QCryptographicHash::Sha256)
            .toBase64());
    const QString keyId = QStringLiteral("demoRecoveryKey");
    const zv::SecretStorageKeyCheck check = zv::makeSecretStorageKeyCheck(storageKey);
    homeserver.setAccountData(userId, zv::secretStorageKeyType(keyId),
                              QJsonObject{{"algorithm", zv::secretStorageAlgorithm},
                                          {"iv", check.iv},
                                          {"mac", check.mac},
                                          {"name", "Recovery key"}});
    homeserver.setAccountData(userId, zv::secretStorageDefaultKeyType, QJsonObject{{"key", keyId}});
    const zv::EncryptedSecret secret =
        zv::encryptSecret(backupKey, storageKey, zv::secretName::megolmBackup);
    homeserver.setAccountData(
        userId, zv::secretName::megolmBackup,
        QJsonObject{{"encrypted", QJsonObject{{keyId, QJsonObject{{"iv", secret.iv},
                                                                  {"ciphertext", secret.ciphertext},
                                                                  {"mac", secret.mac}}}}}});
    const auto seedOf = [&userId](const char *purpose) {
        return QCryptographicHash::hash(QByteArray(userId.toUtf8() + purpose),
                                        QCryptographicHash::Sha256);
    };
    const QByteArray master = seedOf(" master");
    const QByteArray selfSigning = seedOf(" self_signing");
    const QByteArray userSigning = seedOf(" user_signing");
    homeserver.setCrossSigningKeys(userId, crossSigningKey(userId, master, "master"),
                                   crossSigningKey(userId, selfSigning, "self_signing", master),
                                   crossSigningKey(userId, userSigning, "user_signing", master));
    const std::pair<QString, QByteArray> secrets[] = {
        {zv::secretType::masterKey, master},
        {zv::secretType::selfSigningKey, selfSigning},
        {zv::secretType::userSigningKey, userSigning}};
    for (const auto &[type, seed] : secrets) {
        homeserver.setAccountData(
            userId, type,
            storedSecret(QString::fromLatin1(seed.toBase64()), storageKey, type, keyId));
    }
    homeserver.createKeyBackup(
        userId, zv::algorithm::megolmBackup,
        QJsonObject{{"public_key", zv::pkPublicKeyFromPrivateKey(backupKey)}});
    return zv::encodeRecoveryKey(storageKey);
}

// Fills the servers; gives the team chat, where a colleague types and colleagues write to
// a user who just signed in.
// A Telegram account's chats as the bridge makes them: a space of the bot holding a direct
// chat with a Telegram user and a Telegram group, both with the bridge's state, and when asked
// a Telegram channel only its admins post in. The space's id.
QString seedTelegramSpace(FakeHomeserver &homeserver, const QString &userId, const QString &tag,
                          bool withChannel = false) {
    const QString bot = QStringLiteral("@telegrambot:localhost");
    const QString friendId = QStringLiteral("@telegram_%1001:localhost").arg(tag);
    const QString other = QStringLiteral("@telegram_%1002:localhost").arg(tag);
    homeserver.addUser(
        zv::testing::FakeUser{bot, QString(), QStringLiteral("Telegram bridge"), {}});
    homeserver.addUser(
        zv::testing::FakeUser{friendId, QString(), QStringLiteral("Nattapong (Telegram)"), {}});
    homeserver.addUser(
        zv::testing::FakeUser{other, QString(), QStringLiteral("Ploy (Telegram)"), {}});
    const QString space = homeserver.createRoom(bot, {userId}, QStringLiteral("Telegram"));
    homeserver.appendEvent(space, bot, QStringLiteral("m.room.create"),
                           QJsonObject{{"creator", bot}, {"type", "m.space"}}, QString());
    const auto bridged = [&](const QString &room, const QString &channel) {
        homeserver.appendEvent(
            room, bot, QStringLiteral("m.bridge"),
            QJsonObject{{"protocol", QJsonObject{{"id", "telegram"}, {"displayname", "Telegram"}}},
                        {"channel", QJsonObject{{"id", channel}}}},
            QStringLiteral("telegram://") + channel);
        homeserver.appendEvent(space, bot, QStringLiteral("m.space.child"),
                               QJsonObject{{"via", QJsonArray{"localhost"}}}, room);
    };
    const QString direct =
        homeserver.createRoom(friendId, {userId, bot}, QStringLiteral("Nattapong (Telegram)"));
    bridged(direct, QStringLiteral("user:%1001").arg(tag));
    homeserver.sendTextMessage(direct, friendId, QStringLiteral("สวัสดีครับ เจอกันพรุ่งนี้นะ"));
    // A file the bridge no longer keeps: saving it finds nothing, and its tile says so.
    const QJsonObject goneInfo{{"mimetype", "application/pdf"}, {"size", 48213}};
    const QJsonObject gone{{"msgtype", "m.file"},
                           {"body", "trip-plan.pdf"},
                           {"url", QString(QStringLiteral("mxc://localhost/telegram-gone-") + tag)},
                           {"info", goneInfo}};
    homeserver.appendEvent(direct, friendId, QStringLiteral("m.room.message"), gone);
    const QString group = homeserver.createRoom(other, {userId, bot, friendId},
                                                QStringLiteral("Weekend trip (Telegram)"));
    bridged(group, QStringLiteral("chat:%1002").arg(tag));
    homeserver.sendTextMessage(group, other, QStringLiteral("Who brings the tent?"));
    if (withChannel) {
        const QString channel =
            homeserver.createRoom(other, {userId, bot}, QStringLiteral("Bangkok Deals"));
        homeserver.appendEvent(channel, other, QStringLiteral("m.room.power_levels"),
                               QJsonObject{{"users", QJsonObject{{other, 100}, {bot, 100}}},
                                           {"events_default", 50},
                                           {"users_default", 0}},
                               QString());
        bridged(channel, QStringLiteral("channel:%1003").arg(tag));
        homeserver.sendTextMessage(channel, other, QStringLiteral("Today: 30% off at the market"));
    }
    return space;
}

// Calls Somchai had while the app was not running, which the calls page rebuilds from the
// rooms: Alice's answered call and a ring he declined on another device, a missed ring from
// Malee, and a group ring in Bob's room that he never joined.
void seedCallHistoryDemo(FakeHomeserver &homeserver, const QString &withAlice,
                         const QString &withMalee, const QString &bobsRoom, qint64 nowMs) {
    const QString somchai = QStringLiteral("@somchai:localhost");
    const QString alice = QStringLiteral("@alice:localhost");
    const QString malee = QStringLiteral("@malee:localhost");
    const QString bob = QStringLiteral("@bob:localhost");
    const auto ring = [&](const QString &room, const QString &caller, qint64 at, bool video,
                          QJsonObject mentions) {
        return homeserver.appendEvent(room, caller, zv::eventType::rtcNotification,
                                      QJsonObject{{"notification_type", "ring"},
                                                  {"sender_ts", at},
                                                  {"lifetime", 30000},
                                                  {"m.mentions", mentions},
                                                  {"m.call.intent", video ? "video" : "audio"}},
                                      std::nullopt, at);
    };
    const auto reference = [](const QString &eventId) {
        return QJsonObject{{"rel_type", "m.reference"}, {"event_id", eventId}};
    };
    const QJsonObject toSomchai{{"user_ids", QJsonArray{somchai}}};
    const qint64 minute = 60 * 1000;

    const qint64 declinedAt = nowMs - 26 * 60 * minute;
    const QString declined = ring(withAlice, alice, declinedAt, false, toSomchai);
    homeserver.appendEvent(withAlice, somchai, QStringLiteral("com.zavivari.call.decline"),
                           QJsonObject{{"m.relates_to", reference(declined)}}, std::nullopt,
                           declinedAt + 4000);
    const qint64 answeredAt = nowMs - 90 * minute;
    const QString answered = ring(withAlice, alice, answeredAt, true, toSomchai);
    homeserver.appendEvent(withAlice, alice, QStringLiteral("com.zavivari.call.summary"),
                           QJsonObject{{"answered", true},
                                       {"duration_ms", 125000},
                                       {"video", true},
                                       {"group", false},
                                       {"outcome", "ended"},
                                       {"m.relates_to", reference(answered)}},
                           std::nullopt, answeredAt + 130000);
    ring(withMalee, malee, nowMs - 35 * minute, false, toSomchai);
    ring(bobsRoom, bob, nowMs - 58 * minute, false, QJsonObject{{"room", true}});
}

QString seed(FakeHomeserver &homeserver, FakeCompanyServer &company) {
    const QString whiteboard =
        homeserver.addMedia(QByteArray::fromBase64(demoPictureBase64), QStringLiteral("image/png"));
    const QString wallpaper = homeserver.addMedia(wallpaperPicture(), QStringLiteral("image/png"));
    for (const DemoUser &user : demoUsers) {
        const QString userId = QString::fromUtf8(user.userId);
        // Users carry their pictures from the start, so every membership names them.
        homeserver.addUser(
            zv::testing::FakeUser{userId, demoPassword, QString::fromUtf8(user.displayName),
                                  homeserver.addMedia(profilePicture(user.from, user.to))});
        company.addEmployee(QString::fromUtf8(user.phone), userId);
        // The account's wallpaper follows it to the app, behind every chat.
        homeserver.setAccountData(userId, QStringLiteral("im.zavivari.account_config"),
                                  QJsonObject{{"wallpaper_url", wallpaper},
                                              {"wallpaper_opacity", 0.6},
                                              {"wallpaper_blur", QJsonValue::Null}});
        // The rules name their user, as a server's do.
        const QByteArray rules =
            QByteArray(defaultPushRules).replace("@user:example.com", userId.toUtf8());
        homeserver.setAccountData(userId, QStringLiteral("m.push_rules"),
                                  QJsonDocument::fromJson(rules).object());
        // The phone the company registered, bound to the account as the settings card shows it.
        const qint64 bound = QDateTime::currentMSecsSinceEpoch();
        const QJsonObject phone{
            {QStringLiteral("medium"), QStringLiteral("msisdn")},
            {QStringLiteral("address"),
             QString(QStringLiteral("66") + QString::fromUtf8(user.phone).mid(1))},
            {QStringLiteral("added_at"), bound},
            {QStringLiteral("validated_at"), bound}};
        homeserver.setThreePids(userId, QJsonArray{phone});
    }
    // Alice's other sessions for the Active sessions page: a phone an hour ago, a laptop
    // yesterday, and one never seen.
    const QString aliceId = QString::fromUtf8(demoLoginIdUser);
    const qint64 seenNow = QDateTime::currentMSecsSinceEpoch();
    const struct {
        const char *deviceId;
        const char *name;
        qint64 agoMs;
    } aliceDevices[] = {
        {"ALICEPHONE", "Alice's Android", 60 * 60 * 1000},
        {"ALICEMAC", "MacBook Air", 26 * 60 * 60 * 1000},
        {"ALICEOLD", "", -1},
    };
    for (const auto &other : aliceDevices) {
        const QString deviceId = QString::fromLatin1(other.deviceId);
        homeserver.createSession(aliceId, deviceId);
        homeserver.nameDevice(aliceId, deviceId, QString::fromUtf8(other.name));
        if (other.agoMs >= 0) {
            homeserver.setDeviceLastSeen(deviceId, seenNow - other.agoMs);
        }
    }
    // The settings card's status line, and someone Alice has blocked.
    homeserver.setPresence(QString::fromUtf8(demoLoginIdUser), QStringLiteral("online"),
                           QStringLiteral("ทำงานที่บ้านวันนี้ · Working from home today"));
    const QString blocked = QStringLiteral("@promo:localhost");
    homeserver.addUser(blocked, demoPassword, QStringLiteral("Promo Bot"));
    homeserver.setAccountData(
        QString::fromUtf8(demoLoginIdUser), QStringLiteral("m.ignored_user_list"),
        QJsonObject{{"ignored_users", QJsonObject{{blocked, QJsonObject()}}}});
    company.addLoginId(demoLoginId, demoLoginIdCode, QString::fromUtf8(demoLoginIdUser));
    company.addLoginId(secondLoginId, secondLoginIdCode, QString::fromUtf8(secondLoginIdUser));
    homeserver.addUser(QString::fromUtf8(unnamedLoginIdUser), demoPassword,
                       QStringLiteral("kanya"));
    company.addLoginId(unnamedLoginId, unnamedLoginIdCode, QString::fromUtf8(unnamedLoginIdUser));
    company.setApprovalRequired(QString::fromUtf8(approvalPhone));

    const QString somchai = QStringLiteral("@somchai:localhost");
    const QString alice = QStringLiteral("@alice:localhost");
    const QString malee = QStringLiteral("@malee:localhost");
    const QString bob = QStringLiteral("@bob:localhost");
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const auto minutesAgo = [now](int minutes) { return now - qint64(minutes) * 60 * 1000; };

    const QString withAlice = homeserver.createDirectChat(somchai, alice);
    seededRingRoom = withAlice;
    homeserver.sendTextMessage(
        withAlice, alice, QStringLiteral("Hi Somchai, are we still on for lunch?"), minutesAgo(95));
    homeserver.sendTextMessage(withAlice, somchai, QStringLiteral("Yes! 12:30 at the usual place."),
                               minutesAgo(93));
    homeserver.sendTextMessage(withAlice, alice, QStringLiteral("Great, see you there 👍"),
                               minutesAgo(92));

    const QString withMalee = homeserver.createDirectChat(somchai, malee);
    homeserver.sendTextMessage(withMalee, malee, QStringLiteral("สวัสดีค่ะคุณสมชาย ส่งรายงานให้แล้วนะคะ"),
                               minutesAgo(40));
    homeserver.sendTextMessage(withMalee, somchai, QStringLiteral("ขอบคุณครับ เดี๋ยวตรวจดูแล้วจะแจ้งกลับ"),
                               minutesAgo(38));
    homeserver.sendTextMessage(withMalee, malee, QStringLiteral("ได้ค่ะ ไม่รีบนะคะ"), minutesAgo(37));

    // Bob's room with the levels a standard private chat gets: Somchai is at 0 and writes.
    homeserver.setPrivateChatPowerLevels(true);
    const QString bobsRoom =
        homeserver.createRoom(bob, {somchai, alice}, QStringLiteral("ห้องของบ็อบ · Bob's room"));
    homeserver.setPrivateChatPowerLevels(false);
    setRoomPicture(homeserver, bobsRoom, bob, 0xFF8E6CE0, 0xFF4A2F9C);
    homeserver.sendTextMessage(bobsRoom, bob, QStringLiteral("Anyone here can post, say hi!"),
                               minutesAgo(60));
    seedCallHistoryDemo(homeserver, withAlice, withMalee, bobsRoom, now);

    const QString team =
        homeserver.createRoom(somchai, {alice, malee, bob}, QStringLiteral("ทีมพัฒนา · Dev team"));
    // Its members call from it as from a group made in the app ("Video call" in its header).
    zv::dev::letMembersCall(homeserver, team, somchai);
    setRoomPicture(homeserver, team, somchai, 0xFF2EB8C9, 0xFF1A6F9E);
    const QString meeting = homeserver.sendTextMessage(
        team, somchai, QStringLiteral("ประชุมทีมพรุ่งนี้ 10 โมงนะครับ"), minutesAgo(20));
    const QString notes = homeserver.sendTextMessage(
        team, bob, QStringLiteral("Noted, I'll bring the release notes."), minutesAgo(15));
    // Reactions on the team's messages: a long press shows which are the user's own; the
    // later messages make the others readers ("3 seen").
    const auto react = [&](const QString &sender, const QString &eventId, const QString &key) {
        homeserver.appendEvent(
            team, sender, QStringLiteral("m.reaction"),
            {{"m.relates_to",
              QJsonObject{{"rel_type", "m.annotation"}, {"event_id", eventId}, {"key", key}}}},
            std::nullopt, minutesAgo(14));
    };
    react(bob, meeting, QStringLiteral("👍"));
    react(malee, meeting, QStringLiteral("👍"));
    react(alice, notes, QStringLiteral("🙏"));
    // A message the Telegram bridge forwarded: forwarding it on names its Telegram author.
    homeserver.appendEvent(
        team, bob, QStringLiteral("m.room.message"),
        {{"msgtype", "m.text"},
         {"body", "Forwarded message from Nok (Telegram)\n\n> The venue moved to room 4B."},
         {"format", "org.matrix.custom.html"},
         {"formatted_body", "Forwarded message from Nok (Telegram)<br><blockquote "
                            "data-telegram-forward>The venue moved to room 4B.</blockquote>"}},
        std::nullopt, minutesAgo(13));
    homeserver.sendTextMessage(team, alice,
                               QStringLiteral("Sounds good. Agenda is in the shared folder."),
                               minutesAgo(12));
    homeserver.sendTextMessage(team, malee, QStringLiteral("รับทราบค่ะ"), minutesAgo(5));
    // The team's own emotes: typing ":" and a few letters in its composer offers them.
    homeserver.appendEvent(
        team, somchai, QStringLiteral("im.ponies.room_emotes"),
        QJsonObject{
            {QStringLiteral("pack"),
             QJsonObject{{QStringLiteral("display_name"), QStringLiteral("Dev team")}}},
            {QStringLiteral("images"),
             QJsonObject{{QStringLiteral("ship_it"),
                          QJsonObject{{QStringLiteral("url"), homeserver.addMedia(profilePicture(
                                                                  0xFF2EB8C9, 0xFF1A6F9E))}}},
                         {QStringLiteral("smug_cat"),
                          QJsonObject{{QStringLiteral("url"), homeserver.addMedia(profilePicture(
                                                                  0xFFF2A65A, 0xFFB8562E))}}}}}},
        QString());
    // A poll others have voted in; the user can vote, change the vote and see the counts.
    const QJsonObject pollStart{
        {QStringLiteral("org.matrix.msc1767.text"),
         QStringLiteral("Team lunch on Friday?\n0. Thai\n1. Japanese\n2. Pizza")},
        {QStringLiteral("org.matrix.msc3381.poll.start"),
         QJsonObject{
             {QStringLiteral("kind"), QStringLiteral("org.matrix.msc3381.poll.disclosed")},
             {QStringLiteral("max_selections"), 1},
             {QStringLiteral("question"),
              QJsonObject{{QStringLiteral("org.matrix.msc1767.text"),
                           QStringLiteral("Team lunch on Friday?")},
                          {QStringLiteral("msgtype"), QStringLiteral("m.text")},
                          {QStringLiteral("body"), QStringLiteral("Team lunch on Friday?")}}},
             {QStringLiteral("answers"),
              QJsonArray{
                  QJsonObject{{QStringLiteral("id"), QStringLiteral("1")},
                              {QStringLiteral("org.matrix.msc1767.text"), QStringLiteral("Thai")}},
                  QJsonObject{
                      {QStringLiteral("id"), QStringLiteral("2")},
                      {QStringLiteral("org.matrix.msc1767.text"), QStringLiteral("Japanese")}},
                  QJsonObject{
                      {QStringLiteral("id"), QStringLiteral("3")},
                      {QStringLiteral("org.matrix.msc1767.text"), QStringLiteral("Pizza")}}}}}}};
    const QString teamPoll =
        homeserver.appendEvent(team, malee, QStringLiteral("org.matrix.msc3381.poll.start"),
                               pollStart, std::nullopt, minutesAgo(4));
    const auto pollVote = [&](const QString &voter, const QString &answer, int ago) {
        homeserver.appendEvent(
            team, voter, QStringLiteral("org.matrix.msc3381.poll.response"),
            QJsonObject{{QStringLiteral("m.relates_to"),
                         QJsonObject{{QStringLiteral("rel_type"), QStringLiteral("m.reference")},
                                     {QStringLiteral("event_id"), teamPoll}}},
                        {QStringLiteral("org.matrix.msc3381.poll.response"),
                         QJsonObject{{QStringLiteral("answers"), QJsonArray{answer}}}}},
            std::nullopt, minutesAgo(ago));
    };
    pollVote(malee, QStringLiteral("1"), 3);
    pollVote(bob, QStringLiteral("3"), 2);
    pollVote(alice, QStringLiteral("1"), 1);

    // The company's announcements room. Its roles state names the developers, who wear the
    // "Developer" badge by their names: Somchai in his chat's title, both in the team chat.
    // Every employee is in it, also the login ID user: an employee sees the owner's company
    // key there, and escrows the key of their own encryption identity with it.
    const QString announcements =
        homeserver.createRoom(somchai, {alice, malee, bob, QString::fromUtf8(unnamedLoginIdUser)},
                              QStringLiteral("ประกาศบริษัท · Announcements"));
    homeserver.appendEvent(announcements, somchai, QStringLiteral("m.room.canonical_alias"),
                           QJsonObject{{"alias", "#announcements:localhost"}}, QString());
    homeserver.appendEvent(
        announcements, somchai, QStringLiteral("com.zavivari.roles"),
        QJsonObject{{"developer", QJsonArray{somchai, bob}}, {"case_reporter", QJsonArray{malee}}},
        QString());
    homeserver.sendTextMessage(announcements, somchai,
                               QStringLiteral("ยินดีต้อนรับสู่ ZaviVari · Welcome to ZaviVari"),
                               minutesAgo(300));
    // The company's sticker and emote pack, offered in every chat.
    homeserver.appendEvent(
        announcements, somchai, QStringLiteral("im.ponies.room_emotes"),
        QJsonObject{{"pack", QJsonObject{{"display_name", "ZaviVari"},
                                         {"usage", QJsonArray{"sticker", "emoticon"}}}},
                    {"images",
                     QJsonObject{{"party", QJsonObject{{"url", homeserver.addMedia(profilePicture(
                                                                   0xFFE04F8E, 0xFF8E2A5C))},
                                                       {"body", "party"}}},
                                 {"thanks", QJsonObject{{"url", homeserver.addMedia(profilePicture(
                                                                    0xFF5AC18E, 0xFF2E7A55))},
                                                        {"body", "thanks"}}}}}},
        QString());

    seedChatFurnitureDemo(homeserver, minutesAgo(30));
    seedGroupDetailsDemo(homeserver, minutesAgo(50));
    seedMutedChatDemo(homeserver, now);

    // Somchai's pinned chats, an archived chat with history to search, and his Saved Messages.
    homeserver.setRoomTag(somchai, team, QStringLiteral("m.favourite"),
                          QJsonObject{{"order", 0.25}});
    homeserver.setRoomTag(somchai, withMalee, QStringLiteral("m.favourite"),
                          QJsonObject{{"order", 0.5}});
    // A folder of his own, whose chip offers "Edit folder".
    homeserver.setRoomTag(somchai, team, QStringLiteral("u.Work"), QJsonObject());
    const QString oldProject =
        homeserver.createRoom(somchai, {alice, bob}, QStringLiteral("โครงการเก่า · Old project"));
    homeserver.sendTextMessage(
        oldProject, bob, QStringLiteral("The old release checklist is done."), minutesAgo(600));
    homeserver.sendTextMessage(oldProject, alice,
                               QStringLiteral("รายงานการประชุมอยู่ในไฟล์แนบนะคะ (meeting notes)"),
                               minutesAgo(590));
    const QString oldLast = homeserver.sendTextMessage(
        oldProject, somchai, QStringLiteral("Thanks all, archiving this one."), minutesAgo(580));
    homeserver.setRoomTag(
        somchai, oldProject, QStringLiteral("com.zavivari.archived"),
        QJsonObject{{"last_event_id", oldLast}, {"last_event_ts", minutesAgo(580)}});
    // A long history: its older part comes from the server's history once a search has used
    // up what the app stored.
    homeserver.setServesHistory(true);
    const QString releaseLog =
        homeserver.createRoom(somchai, {alice, bob}, QStringLiteral("บันทึกการปล่อย · Release log"));
    for (int i = 0; i < 150; ++i) {
        homeserver.sendTextMessage(
            releaseLog, i % 2 == 0 ? bob : alice,
            i % 10 == 0 ? QStringLiteral("Deploy %1 of the checklist service is done").arg(i)
                        : QStringLiteral("รายการ %1 ตรวจแล้ว · item %1 checked").arg(i),
            minutesAgo(2000 - i));
    }
    const QString saved = homeserver.createRoom(somchai, {}, QStringLiteral("Saved Messages"));
    homeserver.sendTextMessage(saved, somchai, QStringLiteral("Release notes draft: meeting at 10"),
                               minutesAgo(120));
    homeserver.setRoomTag(somchai, saved, QStringLiteral("com.zavivari.saved_messages"),
                          QJsonObject());

    // The developers' chat, which its owner (Somchai made the announcements room) may clear
    // through the company server.
    const QString developers =
        homeserver.createRoom(somchai, {alice, bob}, QStringLiteral("Developers"));
    homeserver.appendEvent(developers, somchai, QStringLiteral("m.room.canonical_alias"),
                           QJsonObject{{"alias", "#developers:localhost"}}, QString());
    homeserver.sendTextMessage(developers, bob, QStringLiteral("Build is green again."),
                               minutesAgo(25));
    // Two cases Alice reported: one claimed by Bob, and an open critical one the case bot
    // escalated to ringing, which Somchai, a developer, may claim from its card.
    const QString caseBot = QStringLiteral("@casebot:localhost");
    const QString claimedCase = homeserver.appendEvent(
        developers, alice, QStringLiteral("m.room.message"),
        QJsonObject{{"msgtype", "com.zavivari.case"},
                    {"body", "🔴 ลืมรหัสผ่านอีเมล · Cannot reset my mail password"},
                    {"com.zavivari.case",
                     QJsonObject{{"priority", "normal"},
                                 {"text", "ลืมรหัสผ่านอีเมล · Cannot reset my mail password"}}}},
        std::nullopt, minutesAgo(22));
    homeserver.appendEvent(developers, caseBot, QStringLiteral("com.zavivari.case"),
                           QJsonObject{{"number", 6},
                                       {"priority", "normal"},
                                       {"status", "claimed"},
                                       {"created_at", double(minutesAgo(22))},
                                       {"claimed_by", bob},
                                       {"claimed_at", double(minutesAgo(19))}},
                           claimedCase, minutesAgo(19));
    const QString openCase = homeserver.appendEvent(
        developers, alice, QStringLiteral("m.room.message"),
        QJsonObject{{"msgtype", "com.zavivari.case"},
                    {"body", "🚨 ระบบสั่งซื้อล่ม · The ordering system is down"},
                    {"com.zavivari.case",
                     QJsonObject{{"priority", "critical"},
                                 {"text", "ระบบสั่งซื้อล่ม · The ordering system is down"}}}},
        std::nullopt, minutesAgo(12));
    homeserver.appendEvent(developers, alice, QStringLiteral("com.zavivari.case.report"),
                           QJsonObject{{"priority", "critical"}}, openCase, minutesAgo(12));
    homeserver.appendEvent(developers, caseBot, QStringLiteral("com.zavivari.case"),
                           QJsonObject{{"number", 7},
                                       {"priority", "critical"},
                                       {"created_at", double(minutesAgo(12))},
                                       {"level", 2}},
                           openCase, minutesAgo(10));
    // A case the bot escalated to notify level with a notice that mentions the developers: once
    // the ringing case is claimed, they see its banner.
    const QString slowCase = homeserver.appendEvent(
        developers, alice, QStringLiteral("m.room.message"),
        QJsonObject{
            {"msgtype", "com.zavivari.case"},
            {"body", "🔴 เครื่องพิมพ์ชั้น 3 ไม่ทำงาน · The 3rd floor printer is offline"},
            {"com.zavivari.case",
             QJsonObject{{"priority", "normal"},
                         {"text", "เครื่องพิมพ์ชั้น 3 ไม่ทำงาน · The 3rd floor printer is offline"}}}},
        std::nullopt, minutesAgo(8));
    homeserver.appendEvent(developers, caseBot, QStringLiteral("com.zavivari.case"),
                           QJsonObject{{"number", 8},
                                       {"priority", "normal"},
                                       {"created_at", double(minutesAgo(8))},
                                       {"level", 1}},
                           slowCase, minutesAgo(3));
    homeserver.appendEvent(
        developers, caseBot, QStringLiteral("m.room.message"),
        QJsonObject{{"msgtype", "m.notice"},
                    {"body", "เคส #8 ยังไม่มีคนรับเรื่อง · Case #8 is still unclaimed"},
                    {"m.mentions", QJsonObject{{"user_ids", QJsonArray{somchai, bob}}}},
                    {"com.zavivari.case.escalate", QJsonObject{{"case", slowCase}, {"level", 1}}}},
        std::nullopt, minutesAgo(3));
    // The case bot: it numbers a reported case, answers claims and closes with the case's
    // state, so the cards follow what people do, and escalates what nobody claims: a critical
    // case rings the developers at once, a normal one gets a notice after a minute and rings
    // after three. While a case is at ring level (case #7 from the start), it rings again
    // every two minutes.
    auto *caseBotPlayer =
        new zv::testing::FakeCaseBot(homeserver, caseBot, {somchai, bob}, {}, &homeserver);
    caseBotPlayer->setNextNumber(9);
    caseBotPlayer->watch(developers);
    company.route(QStringLiteral("admin/developers/clear"),
                  [](const zv::testing::RecordedRequest &) {
                      return zv::testing::ScriptedResponse::json(QJsonObject());
                  });

    // A chat that moved to a new room: the old one has the bar "Enter new chat" in place of
    // the composer, which joins the new one, opens it and leaves the old one.
    const QString salesNow =
        homeserver.createRoom(somchai, {alice, malee, bob}, QStringLiteral("ฝ่ายขาย · Sales"));
    homeserver.sendTextMessage(salesNow, somchai,
                               QStringLiteral("ย้ายมาห้องนี้แล้วครับ · We moved here."), minutesAgo(9));
    const QString salesBefore = homeserver.createRoom(somchai, {alice, malee, bob},
                                                      QStringLiteral("ฝ่ายขาย (เดิม) · Sales (old)"));
    homeserver.sendTextMessage(salesBefore, malee, QStringLiteral("ส่งใบเสนอราคาแล้วค่ะ"),
                               minutesAgo(55));
    homeserver.appendEvent(
        salesBefore, somchai, QStringLiteral("m.room.tombstone"),
        QJsonObject{{"body", "This room has been replaced"}, {"replacement_room", salesNow}},
        QString(), minutesAgo(10));

    // A long chat Somchai stopped reading early on: the page opens at his read marker, far
    // beyond the newest messages the first sync brings, and loads the messages around it.
    const QString reports = homeserver.createRoom(
        malee, {somchai, bob}, QStringLiteral("รายงานประจำสัปดาห์ · Weekly reports"));
    QString readUpTo;
    for (int i = 0; i < 80; ++i) {
        const QString id = homeserver.sendTextMessage(
            reports, i % 2 == 0 ? malee : bob,
            QStringLiteral("รายงานฉบับที่ %1 · Report no. %1").arg(i + 1), minutesAgo(200 - i));
        if (i == 9) {
            readUpTo = id;
        }
    }
    const QJsonObject fullyRead{{"type", "m.fully_read"},
                                {"content", QJsonObject{{"event_id", readUpTo}}}};
    homeserver.pushSync(
        QJsonObject{
            {"rooms",
             QJsonObject{
                 {"join",
                  QJsonObject{
                      {reports, QJsonObject{{"account_data",
                                             QJsonObject{{"events", QJsonArray{fullyRead}}}}}}}}}}},
        somchai);

    // A direct chat whose partner left: "Reopen chat" invites her back, "Leave" archives it.
    const QString pim = QStringLiteral("@pim:localhost");
    homeserver.addUser(pim, demoPassword, QStringLiteral("Pim"));
    const QString withPim = homeserver.createDirectChat(somchai, pim);
    homeserver.sendTextMessage(withPim, pim,
                               QStringLiteral("ขอบคุณสำหรับทุกอย่างนะคะ · Thanks for everything!"),
                               minutesAgo(70));
    homeserver.appendEvent(withPim, pim, QStringLiteral("m.room.member"),
                           QJsonObject{{"membership", "leave"}}, pim, minutesAgo(69));

    // A colleague starts a direct chat with the user of the login ID: the invitation is joined
    // by itself and becomes a chat.
    const QString fromBob = homeserver.createRoom(bob);
    homeserver.sendTextMessage(fromBob, bob, QStringLiteral("Hi Alice, do you have a minute?"),
                               minutesAgo(1));
    homeserver.invite(fromBob, bob, alice, true);

    // A partner of another company, on a server of its own, asks the user of the login ID for a
    // direct chat: an invitation from outside the company is never joined by itself, so it
    // waits in the chat list to be accepted.
    const QString partner = QStringLiteral("@nok:partner.example");
    homeserver.addUser(
        zv::testing::FakeUser{partner, demoPassword, QStringLiteral("Nok Saengdao (Partner Co.)"),
                              homeserver.addMedia(profilePicture(0xFF9B8CF2, 0xFF4B3FA6))});
    const QString fromPartner =
        homeserver.createRoom(partner, {}, {}, QStringLiteral("!partnerchat:partner.example"));
    homeserver.sendTextMessage(fromPartner, partner,
                               QStringLiteral("Hello Alice, this is Nok from Partner Co."),
                               minutesAgo(8));
    homeserver.invite(fromPartner, partner, alice, true);

    // Formatted text, a picture and reactions, so the chat shows each kind of tile.
    const QString agenda = homeserver.appendEvent(
        team, somchai, QStringLiteral("m.room.message"),
        QJsonObject{
            {"msgtype", "m.text"},
            {"body", "Agenda: 1. Release 2. Bugs - [ ] notes - [x] room"},
            {"format", "org.matrix.custom.html"},
            {"formatted_body",
             "<p><strong>Agenda</strong> for <a href=\"https://matrix.to/#/@bob:localhost\">"
             "Bob</a>:</p><ol><li>Release <code>v0.2</code></li><li><em>Bugs</em></li></ol>"
             "<ul><li class=\"task-list-item\"><input type=\"checkbox\"> notes</li>"
             "<li class=\"task-list-item\"><input type=\"checkbox\" checked=\"true\"> room"
             "</li></ul><span data-mx-color=\"#2B63E6\">see you</span>"}},
        std::nullopt, minutesAgo(4));
    // A shared location: its card shows the company's map tiles, and opens the full map.
    homeserver.appendEvent(
        team, malee, QStringLiteral("m.room.message"),
        QJsonObject{{"msgtype", "m.location"},
                    {"body", "Meeting point"},
                    {"geo_uri", "geo:13.7465,100.5348;u=15"},
                    {"m.location", QJsonObject{{"uri", "geo:13.7465,100.5348;u=15"},
                                               {"description", "Meeting point: Siam Paragon"}}}},
        std::nullopt, minutesAgo(3));
    // A code block as the composer sends one from a fenced block.
    homeserver.appendEvent(
        team, alice, QStringLiteral("m.room.message"),
        QJsonObject{
            {"msgtype", "m.text"},
            {"body", "```cpp\nint main() {\n    // the release build\n    return build(\"v0.2\", "
                     "42);\n}\n```"},
            {"format", "org.matrix.custom.html"},
            {"formatted_body",
             "<pre><code class=\"language-cpp\">int main() {\n    // the release build\n    "
             "return build(&quot;v0.2&quot;, 42);\n}\n</code></pre>"}},
        std::nullopt, minutesAgo(4));
    const QString photo = homeserver.appendEvent(
        team, bob, QStringLiteral("m.room.message"),
        QJsonObject{{"msgtype", "m.image"},
                    {"body", "Today's whiteboard, also at https://example.com/whiteboard"},
                    {"filename", "whiteboard.png"},
                    {"url", whiteboard},
                    {"info", QJsonObject{{"w", 240}, {"h", 160}, {"mimetype", "image/png"}}}},
        std::nullopt, minutesAgo(3));
    seedMediaMessages(homeserver, team, minutesAgo(3) + 10'000);
    for (const auto &[sender, target, key] :
         {std::tuple{alice, agenda, "👍"}, std::tuple{bob, agenda, "👍"},
          std::tuple{malee, agenda, "👍"}, std::tuple{alice, photo, "🎉"}}) {
        homeserver.appendEvent(
            team, sender, QStringLiteral("m.reaction"),
            QJsonObject{{"m.relates_to", QJsonObject{{"rel_type", "m.annotation"},
                                                     {"event_id", target},
                                                     {"key", QString::fromUtf8(key)}}}},
            std::nullopt, minutesAgo(2));
    }
    // The whiteboard is pinned: the pinned bar shows its picture with rounded corners.
    homeserver.appendEvent(team, somchai, QStringLiteral("m.room.pinned_events"),
                           QJsonObject{{"pinned", QJsonArray{photo}}}, QString(), minutesAgo(1));
    return team;
}

// How long after a user's first sync a colleague writes in the team chat, so that a desktop
// notification shows soon after signing in.
constexpr int colleagueMessageDelayMs = 20000;

// Watches for each team member's first sync and has a colleague write to them a little later.
void greetAfterFirstSync(FakeHomeserver &homeserver, const QString &team, QTextStream &out) {
    const QStringList members{QStringLiteral("@somchai:localhost"),
                              QStringLiteral("@alice:localhost"),
                              QStringLiteral("@malee:localhost"), QStringLiteral("@bob:localhost")};
    auto greeted = std::make_shared<QSet<QString>>();
    auto *watch = new QTimer(QCoreApplication::instance());
    QObject::connect(watch, &QTimer::timeout, [&homeserver, team, members, greeted, &out] {
        for (const QString &user : members) {
            if (greeted->contains(user) || homeserver.handedOutSyncs(user).isEmpty()) {
                continue;
            }
            greeted->insert(user);
            QTimer::singleShot(
                colleagueMessageDelayMs, QCoreApplication::instance(),
                [&homeserver, team, user, members, &out] {
                    const QString colleague = user == members[0] ? members[2] : members[0];
                    homeserver.sendTextMessage(team, colleague,
                                               QStringLiteral("ใครว่างช่วยรีวิวโค้ดหน่อยครับ · Anyone "
                                                              "free for a quick code review?"));
                    out << "Posted a colleague's message to " << user << " in the team chat\n";
                    out.flush();
                });
        }
    });
    watch->start(1000);
}

} // namespace

// The update feed of the running build, with a small stand-in installer as its download.
// Offered the same build, the app is up to date; a higher one is offered as an update.
void publishUpdateFeed(FakeCompanyServer &company, qint64 build, qint64 minBuild) {
    const QString version = build == QByteArray(ZV_APP_BUILD_NUMBER).toLongLong()
                                ? QStringLiteral(ZV_APP_VERSION)
                                : QStringLiteral(ZV_APP_VERSION ".") + QString::number(build);
    const QString fileName = QStringLiteral("ZaviVari-Setup-") + version + QStringLiteral(".txt");
    company.publishUpdateFile(fileName,
                              QStringLiteral("ZaviVari %1 (build %2): the development server's "
                                             "stand-in for the installer.\n")
                                  .arg(version)
                                  .arg(build)
                                  .toUtf8());
    company.setUpdateFeed(QJsonObject{
        {QStringLiteral("version"), version},
        {QStringLiteral("build"), double(build)},
        {QStringLiteral("min_build"), double(minBuild)},
        {QStringLiteral("notes"),
         QJsonObject{{QStringLiteral("en"), QStringLiteral("Faster chat list and bug fixes.")},
                     {QStringLiteral("th"), QStringLiteral("รายการแชทเร็วขึ้นและแก้ไขข้อผิดพลาด")}}},
        {QStringLiteral("windows"), company.updateDownloadEntry(fileName)}});
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zavivari-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local homeserver and company server with demo data."));
    parser.addHelpOption();
    const QCommandLineOption homeserverPort(QStringLiteral("homeserver-port"),
                                            QStringLiteral("Port of the homeserver."),
                                            QStringLiteral("port"), QStringLiteral("8008"));
    const QCommandLineOption companyPort(QStringLiteral("company-port"),
                                         QStringLiteral("Port of the company server."),
                                         QStringLiteral("port"), QStringLiteral("8009"));
    const QCommandLineOption updateBuild(
        QStringLiteral("update-build"),
        QStringLiteral("Build number the update feed offers; this build's own by default, so the "
                       "app is up to date. A higher one shows the update banner."),
        QStringLiteral("build"), QStringLiteral(ZV_APP_BUILD_NUMBER));
    const QCommandLineOption updateMinBuild(
        QStringLiteral("update-min-build"),
        QStringLiteral("Oldest build the update feed still allows; above the app's build the "
                       "required-update page takes over."),
        QStringLiteral("build"), QStringLiteral("0"));
    parser.addOption(homeserverPort);
    parser.addOption(companyPort);
    parser.addOption(updateBuild);
    parser.addOption(updateMinBuild);
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const auto readPort = [&](const QCommandLineOption &option) -> std::optional<quint16> {
        bool ok = false;
        const uint port = parser.value(option).toUInt(&ok);
        if (!ok || port == 0 || port > 65535) {
            err << "Invalid --" << option.names().first() << ": " << parser.value(option) << "\n";
            return std::nullopt;
        }
        return static_cast<quint16>(port);
    };
    const std::optional<quint16> hsPort = readPort(homeserverPort);
    const std::optional<quint16> csPort = readPort(companyPort);
    if (!hsPort || !csPort) {
        return 2;
    }

    FakeHomeserver homeserver(*hsPort);
    FakeCompanyServer company(*csPort);
    if (!homeserver.server().isListening() || !company.server().isListening()) {
        const auto &failed =
            homeserver.server().isListening() ? company.server() : homeserver.server();
        err << "Cannot listen on 127.0.0.1: " << failed.errorString() << "\n";
        return 1;
    }
    // Chats with messages the user has not read count as unread, as on a real server.
    homeserver.setCountsUnread(true);
    // The app compares its stored rooms with the server's joined rooms once a day.
    homeserver.setJoinedRoomsServed(true);
    // Calls: the homeserver announces the media-server authorisation, which the company server
    // serves under "/livekit"; delayed call leaves are sent when their delay runs out.
    const QString liveKitService =
        company.server().baseUrl().toString() + QStringLiteral("/livekit");
    homeserver.setRtcFoci(QJsonObject{{QStringLiteral("type"), QStringLiteral("livekit")},
                                      {QStringLiteral("livekit_service_url"), liveKitService}});
    zv::testing::FakeMediaServer mediaServer(homeserver, company.server(),
                                             QStringLiteral("/livekit"));
    QTimer delayedEvents;
    QObject::connect(&delayedEvents, &QTimer::timeout, &homeserver, [&homeserver] {
        homeserver.sendDueDelayedEvents(QDateTime::currentMSecsSinceEpoch());
    });
    delayedEvents.start(5000);
    const QString team = seed(homeserver, company);
    // Somchai rings Alice: the ring shows, and ends answered, declined or missed with its
    // history row.
    zv::testing::FakeRingingColleague ringingColleague(
        homeserver, seededRingRoom, QStringLiteral("@somchai:localhost"),
        QStringLiteral("@alice:localhost"), liveKitService);
    const QString recoveryKey = seedKeyBackup(homeserver, QStringLiteral("@alice:localhost"));
    // Bob keeps typing in the team chat.
    startTypingColleague(homeserver, team, QStringLiteral("@bob:localhost"),
                         {QStringLiteral("@somchai:localhost"), QStringLiteral("@alice:localhost"),
                          QStringLiteral("@malee:localhost")},
                         &app);
    // Alice approves sign-ins: the bot posts each request into her service room, where one
    // from Bob's new laptop waits for her (its card shows in her notice dialog).
    zv::testing::FakeCompanyBot bot(homeserver, company);
    const QString approver = QStringLiteral("@alice:localhost");
    // She is an administrator too: Settings offers her "Manage system".
    company.setCompanyRoles(approver, true, true);
    // Somchai owns the company (he made the announcements room, where he has power 100): his
    // app makes and publishes the company key, offers him to write his recovery key down, and
    // answers the unlock requests of colleagues' new devices while he is signed in.
    company.setCompanyOwner(QStringLiteral("@somchai:localhost"));
    // The owner is an administrator: Settings offers him "Manage system" with the owner's rules.
    company.setCompanyRoles(QStringLiteral("@somchai:localhost"), true, false);
    // The employees "Manage system" lists: the demo users (Alice an administrator, Somchai the
    // owner and a developer, Malee a case reporter and sign-in approver, Bob without roles) and
    // one deactivated account; and two reported messages of the team chat.
    for (const DemoUser &user : demoUsers) {
        const QString userId = QString::fromUtf8(user.userId);
        const bool owner = userId == QStringLiteral("@somchai:localhost");
        QJsonArray roles;
        if (userId == QStringLiteral("@somchai:localhost")) {
            roles.append(QStringLiteral("developer"));
        } else if (userId == QStringLiteral("@malee:localhost")) {
            roles.append(QStringLiteral("case_reporter"));
            roles.append(QStringLiteral("login_approver"));
        }
        // One phone each, shown on the employee's page; Bob is signed in nowhere.
        const bool bob = userId == QStringLiteral("@bob:localhost");
        QJsonArray devices;
        if (!bob) {
            devices.append(
                QJsonObject{{QStringLiteral("device_id"), QStringLiteral("PHONE")},
                            {QStringLiteral("display_name"),
                             QStringLiteral("%1's phone").arg(QString::fromUtf8(user.displayName))},
                            {QStringLiteral("last_seen_ts"),
                             QDateTime::currentMSecsSinceEpoch() - 5 * 60 * 1000},
                            {QStringLiteral("last_seen_ip"), QStringLiteral("203.0.113.7")}});
        }
        company.addAdminEmployee(QJsonObject{
            {QStringLiteral("user_id"), userId},
            {QStringLiteral("display_name"), QString::fromUtf8(user.displayName)},
            {QStringLiteral("phone"), QString::fromUtf8(user.phone)},
            {QStringLiteral("login_id"), userId.mid(1).section(QLatin1Char(':'), 0, 0)},
            {QStringLiteral("has_phone"), true},
            {QStringLiteral("has_id_code"), false},
            {QStringLiteral("admin"), owner || userId == approver},
            {QStringLiteral("owner"), owner},
            {QStringLiteral("deactivated"), false},
            {QStringLiteral("roles"), roles},
            {QStringLiteral("last_seen_ts"), QDateTime::currentMSecsSinceEpoch() - 5 * 60 * 1000},
            {QStringLiteral("devices"), bob ? 0 : 1},
            {QStringLiteral("device_list"), devices}});
    }
    company.addAdminEmployee(
        QJsonObject{{QStringLiteral("user_id"), QStringLiteral("@former:localhost")},
                    {QStringLiteral("display_name"), QStringLiteral("Former Employee")},
                    {QStringLiteral("login_id"), QStringLiteral("former")},
                    {QStringLiteral("has_phone"), false},
                    {QStringLiteral("has_id_code"), true},
                    {QStringLiteral("admin"), false},
                    {QStringLiteral("owner"), false},
                    {QStringLiteral("deactivated"), true},
                    {QStringLiteral("roles"), QJsonArray{}},
                    {QStringLiteral("devices"), 0}});
    for (qint64 id = 1; id <= 2; ++id) {
        company.addReport(QJsonObject{
            {QStringLiteral("report_id"), id},
            {QStringLiteral("received_ts"), QDateTime::currentSecsSinceEpoch() - id * 3600},
            {QStringLiteral("room_id"), team},
            {QStringLiteral("event_id"), QStringLiteral("$reported%1").arg(id)},
            {QStringLiteral("reporter_id"), QStringLiteral("@malee:localhost")},
            {QStringLiteral("reporter_name"), QStringLiteral("มาลี ศรีสุข")},
            {QStringLiteral("sender_id"), QStringLiteral("@bob:localhost")},
            {QStringLiteral("sender_name"), QStringLiteral("Bob Turner")},
            {QStringLiteral("reason"),
             QStringLiteral("Not for this chat\n> Anyone up for lunch?")}});
    }
    bot.addApprover(approver);
    {
        FakeCompanyServer::ApprovalRecord pending;
        pending.requestId = QStringLiteral("req-seeded");
        pending.userId = QStringLiteral("@bob:localhost");
        pending.displayName = QStringLiteral("Bob");
        pending.phoneMasked = QStringLiteral("081-xxx-0004");
        pending.deviceName = QStringLiteral("Bob's new laptop");
        pending.createdAtMs = QDateTime::currentMSecsSinceEpoch() - 2 * 60 * 1000;
        pending.expiresAtMs = QDateTime::currentMSecsSinceEpoch() + 60 * 60 * 1000;
        company.addApprovalRequest(pending);
    }
    // Map sessions and drawn tiles for the location cards and the share dialog.
    company.serveMaps();
    // Contacts: every colleague is found by username; Alice has Somchai in her book, a
    // pending add from Malee that her next pick-up takes in, and Bob's request to be added
    // back; Somchai has Malee's request. Bob takes calls from his contacts only.
    company.serveContacts();
    for (const DemoUser &user : demoUsers) {
        const QString userId = QString::fromUtf8(user.userId);
        company.addColleague(userId.mid(1).section(QLatin1Char(':'), 0, 0), userId,
                             QString::fromUtf8(user.displayName));
    }
    const QString newColleague = QStringLiteral("@qz-k3m9px:localhost");
    homeserver.addUser(
        zv::testing::FakeUser{newColleague, demoPassword, QStringLiteral("ปรีชา มั่นคง"), {}});
    company.addColleague(QStringLiteral("qz-k3m9px"), newColleague, QStringLiteral("ปรีชา มั่นคง"));
    const QString contactsOf = QStringLiteral("@alice:localhost");
    homeserver.setAccountData(
        contactsOf, QStringLiteral("com.zavivari.contacts"),
        QJsonObject{{QStringLiteral("@somchai:localhost"), QJsonObject{{"first_name", "Somchai"},
                                                                       {"last_name", "J."},
                                                                       {"phone", "081-234-5678"},
                                                                       {"note", "Team lead"}}}});
    company.addPendingContact(contactsOf, QStringLiteral("@malee:localhost"),
                              QStringLiteral("มาลี ศรีสุข"));
    company.setPrivacyAnswer(QStringLiteral("@bob:localhost"), true, false);
    // Company calls of signed-in accounts carry OpenID tokens of this homeserver.
    company.setOpenIdVerifier(
        [&homeserver](const QString &token) { return homeserver.openIdUserId(token); });
    // A new encryption identity of a demo user is allowed with the user's own password.
    for (const DemoUser &user : demoUsers) {
        company.allowIdentityReset(QString::fromUtf8(user.userId), demoPassword);
    }
    // The login ID user has no identity yet: the first sign-in makes one and escrows its key
    // with the owner's company key, so a second sign-in is unlocked by the owner's app.
    company.allowIdentityReset(QString::fromUtf8(unnamedLoginIdUser), demoPassword);
    company.setDeviceSignOut([&homeserver](const QString &userId, const QStringList &deviceIds) {
        for (const QString &deviceId : deviceIds) {
            homeserver.signOutDevice(userId, deviceId);
        }
    });

    // Alice's account is linked to two company systems; she has signed in to one of them.
    company.routeWithOpenId(QStringLiteral("ext/links"), [](const zv::testing::RecordedRequest &,
                                                            const QString &userId) {
        QJsonArray links;
        if (userId == QStringLiteral("@alice:localhost")) {
            const QDateTime now = QDateTime::currentDateTimeUtc();
            links =
                QJsonArray{QJsonObject{{"site", "hr"},
                                       {"site_name", "HR portal"},
                                       {"account", "alice.w"},
                                       {"linked_at", now.addDays(-1).toString(Qt::ISODate)},
                                       {"last_login_at", now.addSecs(-3600).toString(Qt::ISODate)}},
                           QJsonObject{{"site", "erp"},
                                       {"site_name", "ERP"},
                                       {"account", "AW0001"},
                                       {"linked_at", now.toString(Qt::ISODate)}}};
        }
        return zv::testing::ScriptedResponse::json(QJsonObject{{"links", links}});
    });

    // The Telegram bridge beside the company server: Alice has two Telegram accounts linked,
    // each with its space and chats; the QR dialog links another once the code was shown 8 s.
    FakeTelegramBridge telegram(company.server(), QStringLiteral("/telegram/v1"));
    telegram.setTokenCheck([&homeserver](const QString &token, const QString &userId) {
        const std::optional<zv::testing::FakeSession> session = homeserver.session(token);
        return session && session->userId == userId;
    });
    {
        FakeTelegramBridge::Login alice = FakeTelegramBridge::Login::make(
            QStringLiteral("tg-alice"), QStringLiteral("CONNECTED"),
            seedTelegramSpace(homeserver, approver, QStringLiteral("1")));
        alice.name = QStringLiteral("Alice");
        alice.phone = QStringLiteral("66812345678");
        alice.username = QStringLiteral("alice_tg");
        alice.profileName = QStringLiteral("Alice Telegram");
        telegram.addLogin(approver, alice);
        // A second account, so that the chat list shows one folder per account, one with a
        // channel.
        FakeTelegramBridge::Login work = FakeTelegramBridge::Login::make(
            QStringLiteral("tg-alice-work"), QStringLiteral("CONNECTED"),
            seedTelegramSpace(homeserver, approver, QStringLiteral("9"), true));
        work.name = QStringLiteral("Alice Work");
        work.phone = QStringLiteral("66819999999");
        work.username = QStringLiteral("alice_work");
        work.profileName = QStringLiteral("Alice (work)");
        telegram.addLogin(approver, work);
    }
    int linked = 1;
    telegram.onLinked = [&homeserver, &linked](const QString &userId,
                                               FakeTelegramBridge::Login login) {
        login.spaceRoom = seedTelegramSpace(homeserver, userId, QString::number(++linked));
        return login;
    };
    telegram.setAutoScanDelayMs(8000);
    // Telegram contacts for the new chat and new group pages; the chats they start are made
    // on the homeserver, so the app opens them.
    telegram.addContact(
        QJsonObject{{"id", "tg-101"},
                    {"name", "Ann Telegram"},
                    {"identifiers", QJsonArray{"telegram:ann_tg", "tel:+66811111111"}}});
    telegram.addContact(QJsonObject{
        {"id", "tg-102"}, {"name", "Korn Telegram"}, {"identifiers", QJsonArray{"telegram:korn"}}});
    telegram.addContact(QJsonObject{{"id", "tg-alice"}, {"name", "Alice Telegram"}});
    telegram.onCreateDm = [&homeserver](const QString &userId, const QString &identifier) {
        return homeserver.createRoom(userId, {}, QStringLiteral("Telegram ") + identifier);
    };
    telegram.onCreateGroup = [&homeserver](const QString &userId, const QString &name,
                                           const QStringList &) {
        return homeserver.createRoom(userId, {}, name);
    };
    // Alice's own folder, for the folder editor.
    homeserver.setRoomTag(QStringLiteral("@alice:localhost"), team, QStringLiteral("u.Work"),
                          QJsonObject{{"order", 0.5}});

    const qint64 feedBuild = parser.value(updateBuild).toLongLong();
    const qint64 feedMinBuild = std::min(parser.value(updateMinBuild).toLongLong(), feedBuild);
    publishUpdateFeed(company, feedBuild, feedMinBuild);

    out << "Homeserver:     " << homeserver.baseUrl().toString() << "\n";
    out << "Company server: " << company.baseUrl().toString() << "\n";
    out << "Telegram bridge: " << telegram.baseUrl().toString()
        << " (Alice has two accounts linked; a QR code links another after 8 s)\n";
    out << "Sign in with a phone number and the code " << company.loginCode() << ":\n";
    for (const DemoUser &user : demoUsers) {
        out << "  " << user.phone << "  " << QString::fromUtf8(user.userId) << "  "
            << QString::fromUtf8(user.displayName) << "\n";
    }
    out << "Password login: any user above with the password \"" << demoPassword << "\"\n";
    out << "Cross-signing identity and key backup of @alice:localhost: recovery key \""
        << recoveryKey << "\"\n";
    out << "Login ID sign-in: ID " << demoLoginId << ", code " << demoLoginIdCode << " ("
        << demoLoginIdUser << "); another account: ID " << secondLoginId << ", code "
        << secondLoginIdCode << " (" << secondLoginIdUser << ")\n";
    out << "Login ID sign-in that asks for a name: ID " << unnamedLoginId << ", code "
        << unnamedLoginIdCode << " (" << unnamedLoginIdUser << ", named by the login ID)\n";
    // Commands play the already signed-in phone: typed here, or sent with curl where this
    // server's standard input is not the terminal (scripts/run-dev.sh).
    FakeCompanyDevCommands commands(company);
    out << "Sign-in by " << approvalPhone << " waits for approval: run \"approve\" or \"deny\";"
        << " the code above also works.\n";
    out << "Sign in as " << approver << " to approve Bob's waiting sign-in from its card.\n";
    out << "QR sign-in: run \"qr <user id>\" to approve the newest QR code as that user.\n";
    out << "Type the commands here, or run them from any terminal:\n";
    for (const QString &curl : commands.curlCommands()) {
        out << "  " << curl << "\n";
    }
    out << "Update feed:    " << company.updateFeedUrl().toString() << " (build " << feedBuild
        << ", min_build " << feedMinBuild << "; this build is " << ZV_APP_BUILD_NUMBER << ")\n";
    out << "Maps: sessions and drawn tiles under " << company.server().baseUrl().toString()
        << "/otp/map/tiles; a shared location waits in the team chat.\n";
    out << "A colleague writes in the team chat " << colleagueMessageDelayMs / 1000
        << " s after a team member's first sync.\n";
    out << "Contact requests: Malee's to " << zv::dev::ownersContactRequest.userId
        << " and Bob's to " << contactsOf << " arrive "
        << zv::dev::contactRequestQuietTime.count() / 1000
        << " s after their app's contact pick-ups at sign-in.\n";
    out << "Running until stopped.\n";
    out.flush();
    greetAfterFirstSync(homeserver, team, out);
    // The requests arrive once the app's pick-ups at sign-in have passed, which would take them
    // in as contacts.
    zv::dev::sendContactRequestsAfterSignInPickUps(
        homeserver, company,
        {zv::dev::ownersContactRequest,
         zv::dev::DemoContactRequest{contactsOf, QStringLiteral("@bob:localhost")}},
        zv::Clock::system(), &out);
    zv::dev::DemoVerifyingDevice tablet(homeserver, approver, out);
    zv::runDetached(tablet.start(recoveryKey));

    QSocketNotifier input(fileno(stdin), QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        QTextStream in(stdin);
        const QString read = in.readLine();
        if (read.isNull()) {
            // Standard input has ended (a server started in the background reads /dev/null):
            // nothing more will come, and an end left watched would wake the loop for ever.
            input.setEnabled(false);
            return;
        }
        if (read.trimmed().isEmpty()) {
            return;
        }
        out << commands.run(read).message << "\n";
        out.flush();
    });
    return QCoreApplication::exec();
}
