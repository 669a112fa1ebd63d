/*
 * Gives each name declared in the header its text. The texts are compared letter for letter with
 * what servers and other clients send, so changing one changes what is sent and recognised, while
 * the C++ name can change freely. Names starting with "m." belong to the Matrix namespace, and
 * those starting with a reversed domain are custom names or names of proposals. All share one
 * start-up priority and are built in the order written, so none may be computed from one further
 * down.
 */
#include "api/matrix_names.h"

// The names are defined here, once, rather than inline in the header: inline, every file that
// includes the header carried start-up code for each of them (two megabytes of code run at every
// start). Each is made before any static object of the app's own, so a table built from them at
// start sees them.

namespace zv {

// A lower priority number is constructed earlier, and 101 is the first one open to programs, as
// those up to 100 are reserved. A new name without the attribute would have no fixed order against
// static objects in other files, and a table there could copy it before it has its text.
const QString algorithm::olm [[gnu::init_priority(101)]] =
    QStringLiteral("m.olm.v1.curve25519-aes-sha2");
const QString algorithm::megolm [[gnu::init_priority(101)]] =
    QStringLiteral("m.megolm.v1.aes-sha2");
const QString algorithm::megolmBackup [[gnu::init_priority(101)]] =
    QStringLiteral("m.megolm_backup.v1.curve25519-aes-sha2");
// This and the next two are bare words because they form the first half of a key's name:
// keyId(ed25519, "ABC") gives "ed25519:ABC".
const QString algorithm::ed25519 [[gnu::init_priority(101)]] = QStringLiteral("ed25519");
const QString algorithm::curve25519 [[gnu::init_priority(101)]] = QStringLiteral("curve25519");
const QString algorithm::signedCurve25519 [[gnu::init_priority(101)]] =
    QStringLiteral("signed_curve25519");
const QString algorithm::pbkdf2 [[gnu::init_priority(101)]] = QStringLiteral("m.pbkdf2");
// Not interchangeable with algorithm::megolmBackup, whose text is this one followed by
// ".curve25519-aes-sha2".
const QString secretName::megolmBackup [[gnu::init_priority(101)]] =
    QStringLiteral("m.megolm_backup.v1");
const QString eventType::roomCreate [[gnu::init_priority(101)]] = QStringLiteral("m.room.create");
const QString eventType::roomMember [[gnu::init_priority(101)]] = QStringLiteral("m.room.member");
const QString eventType::roomPowerLevels [[gnu::init_priority(101)]] =
    QStringLiteral("m.room.power_levels");
const QString eventType::roomJoinRules [[gnu::init_priority(101)]] =
    QStringLiteral("m.room.join_rules");
const QString eventType::roomHistoryVisibility [[gnu::init_priority(101)]] =
    QStringLiteral("m.room.history_visibility");
const QString eventType::roomName [[gnu::init_priority(101)]] = QStringLiteral("m.room.name");
const QString eventType::roomTopic [[gnu::init_priority(101)]] = QStringLiteral("m.room.topic");
const QString eventType::roomAvatar [[gnu::init_priority(101)]] = QStringLiteral("m.room.avatar");
const QString eventType::roomCanonicalAlias [[gnu::init_priority(101)]] =
    QStringLiteral("m.room.canonical_alias");
const QString eventType::roomAliases [[gnu::init_priority(101)]] = QStringLiteral("m.room.aliases");
// The state event that turns encryption on in a room. roomEncrypted, a few letters away, is the
// type of an encrypted event itself.
const QString eventType::roomEncryption [[gnu::init_priority(101)]] =
    QStringLiteral("m.room.encryption");
const QString eventType::roomPinnedEvents [[gnu::init_priority(101)]] =
    QStringLiteral("m.room.pinned_events");
const QString eventType::roomTombstone [[gnu::init_priority(101)]] =
    QStringLiteral("m.room.tombstone");
// Room state too, but without "room." in its text, so a test for the prefix "m.room." does not
// find all room state.
const QString eventType::bridge [[gnu::init_priority(101)]] = QStringLiteral("m.bridge");
// The outer type only: which kind of message it is stands in the content's "msgtype", one of the
// msgType names.
const QString eventType::roomMessage [[gnu::init_priority(101)]] = QStringLiteral("m.room.message");
const QString eventType::roomEncrypted [[gnu::init_priority(101)]] =
    QStringLiteral("m.room.encrypted");
const QString eventType::roomRedaction [[gnu::init_priority(101)]] =
    QStringLiteral("m.room.redaction");
// An event type of its own and not a msgtype, so code that looks only for roomMessage passes
// stickers by.
const QString eventType::sticker [[gnu::init_priority(101)]] = QStringLiteral("m.sticker");
const QString eventType::reaction [[gnu::init_priority(101)]] = QStringLiteral("m.reaction");
// The proposal's name, which does not equal "m.poll.start".
const QString eventType::pollStart [[gnu::init_priority(101)]] =
    QStringLiteral("org.matrix.msc3381.poll.start");
const QString eventType::callInvite [[gnu::init_priority(101)]] = QStringLiteral("m.call.invite");
const QString eventType::callAnswer [[gnu::init_priority(101)]] = QStringLiteral("m.call.answer");
const QString eventType::callHangup [[gnu::init_priority(101)]] = QStringLiteral("m.call.hangup");
const QString eventType::callReject [[gnu::init_priority(101)]] = QStringLiteral("m.call.reject");
const QString eventType::callMember [[gnu::init_priority(101)]] =
    QStringLiteral("org.matrix.msc3401.call.member");
const QString eventType::rtcNotification [[gnu::init_priority(101)]] =
    QStringLiteral("org.matrix.msc4075.rtc.notification");
// Compare this one whole: roomKeyRequest starts with the same text, so a prefix test would take
// requests for keys.
const QString eventType::roomKey [[gnu::init_priority(101)]] = QStringLiteral("m.room_key");
const QString eventType::forwardedRoomKey [[gnu::init_priority(101)]] =
    QStringLiteral("m.forwarded_room_key");
const QString eventType::roomKeyRequest [[gnu::init_priority(101)]] =
    QStringLiteral("m.room_key_request");
const QString eventType::dummy [[gnu::init_priority(101)]] = QStringLiteral("m.dummy");
// The final dot belongs to it. Test with startsWith(), not equality: "m.key.verification.start" is
// a match.
const QString eventType::keyVerificationPrefix [[gnu::init_priority(101)]] =
    QStringLiteral("m.key.verification.");
const QString eventType::typing [[gnu::init_priority(101)]] = QStringLiteral("m.typing");
const QString eventType::receipt [[gnu::init_priority(101)]] = QStringLiteral("m.receipt");
const QString eventType::fullyRead [[gnu::init_priority(101)]] = QStringLiteral("m.fully_read");
const QString eventType::direct [[gnu::init_priority(101)]] = QStringLiteral("m.direct");
const QString eventType::pushRules [[gnu::init_priority(101)]] = QStringLiteral("m.push_rules");
const QString eventType::tag [[gnu::init_priority(101)]] = QStringLiteral("m.tag");
const QString eventType::markedUnread [[gnu::init_priority(101)]] =
    QStringLiteral("m.marked_unread");
const QString eventType::companyServiceRoom [[gnu::init_priority(101)]] =
    QStringLiteral("com.zavivari.service_room");
const QString eventType::companyHistoryCleared [[gnu::init_priority(101)]] =
    QStringLiteral("com.zavivari.history_cleared");
const QString eventType::companyCallSummary [[gnu::init_priority(101)]] =
    QStringLiteral("com.zavivari.call.summary");
const QString eventType::companyRoles [[gnu::init_priority(101)]] =
    QStringLiteral("com.zavivari.roles");
// The domain here differs from that of the four names above, so no single prefix finds all the
// company's events. The text also differs from callMember's, and a check for one does not cover
// the other.
const QString eventType::companyCallMember [[gnu::init_priority(101)]] =
    QStringLiteral("com.tamrisk.call.member");
const QString eventType::roomEmotes [[gnu::init_priority(101)]] =
    QStringLiteral("im.ponies.room_emotes");
const QString eventType::refreshingLastEvent [[gnu::init_priority(101)]] =
    QStringLiteral("com.tamrisk.refreshing_last_event");
const QString msgType::text [[gnu::init_priority(101)]] = QStringLiteral("m.text");
const QString msgType::emote [[gnu::init_priority(101)]] = QStringLiteral("m.emote");
const QString msgType::notice [[gnu::init_priority(101)]] = QStringLiteral("m.notice");
const QString msgType::image [[gnu::init_priority(101)]] = QStringLiteral("m.image");
const QString msgType::file [[gnu::init_priority(101)]] = QStringLiteral("m.file");
const QString msgType::audio [[gnu::init_priority(101)]] = QStringLiteral("m.audio");
const QString msgType::video [[gnu::init_priority(101)]] = QStringLiteral("m.video");
// Starts with eventType::keyVerificationPrefix, but here it is the msgtype of a room message.
const QString msgType::keyVerificationRequest [[gnu::init_priority(101)]] =
    QStringLiteral("m.key.verification.request");
const QString msgType::badEncrypted [[gnu::init_priority(101)]] = QStringLiteral("m.bad.encrypted");
const QString msgType::companyCase [[gnu::init_priority(101)]] =
    QStringLiteral("com.zavivari.case");
const QString contentKey::relatesTo [[gnu::init_priority(101)]] = QStringLiteral("m.relates_to");
// Sits inside the relatesTo object and holds the "event_id" replied to. A plain reply has no
// "rel_type", so relType has no name for it.
const QString contentKey::inReplyTo [[gnu::init_priority(101)]] = QStringLiteral("m.in_reply_to");
// In an edit (relType::replace) this holds the new content; the fields outside it are a fallback
// for clients that do not know edits.
const QString contentKey::newContent [[gnu::init_priority(101)]] = QStringLiteral("m.new_content");
const QString contentKey::mentions [[gnu::init_priority(101)]] = QStringLiteral("m.mentions");
const QString relType::replace [[gnu::init_priority(101)]] = QStringLiteral("m.replace");
const QString relType::thread [[gnu::init_priority(101)]] = QStringLiteral("m.thread");
// The relation a reaction event uses, with the emoji in "key" beside it.
const QString relType::annotation [[gnu::init_priority(101)]] = QStringLiteral("m.annotation");
const QString relType::reference [[gnu::init_priority(101)]] = QStringLiteral("m.reference");
const QString relType::checkboxes [[gnu::init_priority(101)]] =
    QStringLiteral("im.zavivari.checkboxes");
// The value of "format" that goes with "formatted_body". Despite its prefix it is the name in the
// Matrix specification.
const QString messageFormat::customHtml [[gnu::init_priority(101)]] =
    QStringLiteral("org.matrix.custom.html");
const QString receiptType::read [[gnu::init_priority(101)]] = QStringLiteral("m.read");
// Begins with the text of receiptType::read, so the two must be told apart by equality.
const QString receiptType::readPrivate [[gnu::init_priority(101)]] =
    QStringLiteral("m.read.private");
// Tag names are keys in the content of an eventType::tag event. The spelling counts: "favourite"
// with a "u", and "lowpriority" as one word.
const QString roomTag::favourite [[gnu::init_priority(101)]] = QStringLiteral("m.favourite");
const QString roomTag::lowPriority [[gnu::init_priority(101)]] = QStringLiteral("m.lowpriority");
const QString roomTag::savedMessages [[gnu::init_priority(101)]] =
    QStringLiteral("com.zavivari.saved_messages");
const QString roomTag::archived [[gnu::init_priority(101)]] =
    QStringLiteral("com.zavivari.archived");
// The "type" in the content of a room's create event; an ordinary room has none.
const QString roomType::space [[gnu::init_priority(101)]] = QStringLiteral("m.space");
const QString loginType::password [[gnu::init_priority(101)]] = QStringLiteral("m.login.password");
const QString loginType::jwt [[gnu::init_priority(101)]] = QStringLiteral("org.matrix.login.jwt");

} // namespace zv
