#pragma once

#include <QString>

// The names the protocol puts on the wire, each spelled once: algorithms, event types,
// message types, relation types and the content keys and tags that several layers read.
// Each is a QString over static text, so a copy allocates nothing.

namespace zv {

namespace algorithm {
// End-to-end encryption of to-device messages and of room messages.
inline const QString olm = QStringLiteral("m.olm.v1.curve25519-aes-sha2");
inline const QString megolm = QStringLiteral("m.megolm.v1.aes-sha2");
// The server-side backup of room keys.
inline const QString megolmBackup = QStringLiteral("m.megolm_backup.v1.curve25519-aes-sha2");
// Keys of a device: signing, identity, and the signed one-time and fallback keys.
inline const QString ed25519 = QStringLiteral("ed25519");
inline const QString curve25519 = QStringLiteral("curve25519");
inline const QString signedCurve25519 = QStringLiteral("signed_curve25519");
// The key of a secret derived from a passphrase.
inline const QString pbkdf2 = QStringLiteral("m.pbkdf2");
} // namespace algorithm

// A key's name in a map of keys: "<algorithm>:<device or key id>".
inline QString keyId(const QString &algorithm, const QString &id) {
    return algorithm + QLatin1Char(':') + id;
}

namespace secretName {
// The secret-storage entry of the key-backup key.
inline const QString megolmBackup = QStringLiteral("m.megolm_backup.v1");
} // namespace secretName

namespace eventType {
// Room state.
inline const QString roomCreate = QStringLiteral("m.room.create");
inline const QString roomMember = QStringLiteral("m.room.member");
inline const QString roomPowerLevels = QStringLiteral("m.room.power_levels");
inline const QString roomJoinRules = QStringLiteral("m.room.join_rules");
inline const QString roomHistoryVisibility = QStringLiteral("m.room.history_visibility");
inline const QString roomName = QStringLiteral("m.room.name");
inline const QString roomTopic = QStringLiteral("m.room.topic");
inline const QString roomAvatar = QStringLiteral("m.room.avatar");
inline const QString roomCanonicalAlias = QStringLiteral("m.room.canonical_alias");
inline const QString roomAliases = QStringLiteral("m.room.aliases");
inline const QString roomEncryption = QStringLiteral("m.room.encryption");
inline const QString roomPinnedEvents = QStringLiteral("m.room.pinned_events");
inline const QString roomTombstone = QStringLiteral("m.room.tombstone");
inline const QString bridge = QStringLiteral("m.bridge");
// Room messages and what refers to them.
inline const QString roomMessage = QStringLiteral("m.room.message");
inline const QString roomEncrypted = QStringLiteral("m.room.encrypted");
inline const QString roomRedaction = QStringLiteral("m.room.redaction");
inline const QString sticker = QStringLiteral("m.sticker");
inline const QString reaction = QStringLiteral("m.reaction");
inline const QString pollStart = QStringLiteral("org.matrix.msc3381.poll.start");
// Calls.
inline const QString callInvite = QStringLiteral("m.call.invite");
inline const QString callAnswer = QStringLiteral("m.call.answer");
inline const QString callHangup = QStringLiteral("m.call.hangup");
inline const QString callReject = QStringLiteral("m.call.reject");
inline const QString callMember = QStringLiteral("org.matrix.msc3401.call.member");
inline const QString rtcNotification = QStringLiteral("org.matrix.msc4075.rtc.notification");
// To-device messages.
inline const QString roomKey = QStringLiteral("m.room_key");
inline const QString forwardedRoomKey = QStringLiteral("m.forwarded_room_key");
inline const QString roomKeyRequest = QStringLiteral("m.room_key_request");
inline const QString dummy = QStringLiteral("m.dummy");
// What starts every type of the key verification messages.
inline const QString keyVerificationPrefix = QStringLiteral("m.key.verification.");
// Ephemeral events and account data.
inline const QString typing = QStringLiteral("m.typing");
inline const QString receipt = QStringLiteral("m.receipt");
inline const QString fullyRead = QStringLiteral("m.fully_read");
inline const QString direct = QStringLiteral("m.direct");
inline const QString pushRules = QStringLiteral("m.push_rules");
inline const QString tag = QStringLiteral("m.tag");
inline const QString markedUnread = QStringLiteral("m.marked_unread");
// The company server's own room events.
inline const QString companyServiceRoom = QStringLiteral("com.zavivari.service_room");
inline const QString companyHistoryCleared = QStringLiteral("com.zavivari.history_cleared");
inline const QString companyCallSummary = QStringLiteral("com.zavivari.call.summary");
// The developer and case-reporter sets of the announcements room.
inline const QString companyRoles = QStringLiteral("com.zavivari.roles");
inline const QString companyCallMember = QStringLiteral("com.tamrisk.call.member");
// A room's emote and sticker pack.
inline const QString roomEmotes = QStringLiteral("im.ponies.room_emotes");
// Not on the wire: the stand-in last event of a room whose last event is being fetched.
inline const QString refreshingLastEvent = QStringLiteral("com.tamrisk.refreshing_last_event");
} // namespace eventType

namespace msgType {
inline const QString text = QStringLiteral("m.text");
inline const QString emote = QStringLiteral("m.emote");
inline const QString notice = QStringLiteral("m.notice");
inline const QString image = QStringLiteral("m.image");
inline const QString file = QStringLiteral("m.file");
inline const QString audio = QStringLiteral("m.audio");
inline const QString video = QStringLiteral("m.video");
inline const QString keyVerificationRequest = QStringLiteral("m.key.verification.request");
// What a room message that could not be decrypted shows instead.
inline const QString badEncrypted = QStringLiteral("m.bad.encrypted");
// A case the company server opens in a service room.
inline const QString companyCase = QStringLiteral("com.zavivari.case");
} // namespace msgType

namespace contentKey {
inline const QString relatesTo = QStringLiteral("m.relates_to");
inline const QString inReplyTo = QStringLiteral("m.in_reply_to");
inline const QString newContent = QStringLiteral("m.new_content");
inline const QString mentions = QStringLiteral("m.mentions");
} // namespace contentKey

namespace relType {
inline const QString replace = QStringLiteral("m.replace");
inline const QString thread = QStringLiteral("m.thread");
inline const QString annotation = QStringLiteral("m.annotation");
inline const QString reference = QStringLiteral("m.reference");
// A tick of one checkbox of a message's task list.
inline const QString checkboxes = QStringLiteral("im.zavivari.checkboxes");
} // namespace relType

namespace messageFormat {
inline const QString customHtml = QStringLiteral("org.matrix.custom.html");
} // namespace messageFormat

namespace receiptType {
inline const QString read = QStringLiteral("m.read");
inline const QString readPrivate = QStringLiteral("m.read.private");
} // namespace receiptType

namespace roomTag {
inline const QString favourite = QStringLiteral("m.favourite");
inline const QString lowPriority = QStringLiteral("m.lowpriority");
inline const QString savedMessages = QStringLiteral("com.zavivari.saved_messages");
// An archived chat. Its content remembers the last event when the chat was archived
// ("last_event_id", "last_event_ts" in ms), so that only newer messages bring it back.
inline const QString archived = QStringLiteral("com.zavivari.archived");
} // namespace roomTag

namespace roomType {
inline const QString space = QStringLiteral("m.space");
} // namespace roomType

namespace loginType {
inline const QString password = QStringLiteral("m.login.password");
inline const QString jwt = QStringLiteral("org.matrix.login.jwt");
} // namespace loginType

} // namespace zv
