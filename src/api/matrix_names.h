#pragma once

#include <QString>

// The names the protocol puts on the wire, each spelled once: algorithms, event types,
// message types, relation types and the content keys and tags that several layers read.
// Each is a QString over static text, so a copy allocates nothing; their texts are in
// matrix_names.cpp.

namespace zv {

namespace algorithm {
// End-to-end encryption of to-device messages and of room messages.
extern const QString olm;
extern const QString megolm;
// The server-side backup of room keys.
extern const QString megolmBackup;
// Keys of a device: signing, identity, and the signed one-time and fallback keys.
extern const QString ed25519;
extern const QString curve25519;
extern const QString signedCurve25519;
// The key of a secret derived from a passphrase.
extern const QString pbkdf2;
} // namespace algorithm

// A key's name in a map of keys: "<algorithm>:<device or key id>".
inline QString keyId(const QString &algorithm, const QString &id) {
    return algorithm + QLatin1Char(':') + id;
}

namespace secretName {
// The secret-storage entry of the key-backup key.
extern const QString megolmBackup;
} // namespace secretName

namespace eventType {
// Room state.
extern const QString roomCreate;
extern const QString roomMember;
extern const QString roomPowerLevels;
extern const QString roomJoinRules;
extern const QString roomHistoryVisibility;
extern const QString roomName;
extern const QString roomTopic;
extern const QString roomAvatar;
extern const QString roomCanonicalAlias;
extern const QString roomAliases;
extern const QString roomEncryption;
extern const QString roomPinnedEvents;
extern const QString roomTombstone;
extern const QString bridge;
// Room messages and what refers to them.
extern const QString roomMessage;
extern const QString roomEncrypted;
extern const QString roomRedaction;
extern const QString sticker;
extern const QString reaction;
extern const QString pollStart;
// Calls.
extern const QString callInvite;
extern const QString callAnswer;
extern const QString callHangup;
extern const QString callReject;
extern const QString callMember;
extern const QString rtcNotification;
// To-device messages.
extern const QString roomKey;
extern const QString forwardedRoomKey;
extern const QString roomKeyRequest;
extern const QString dummy;
// What starts every type of the key verification messages.
extern const QString keyVerificationPrefix;
// Ephemeral events and account data.
extern const QString typing;
extern const QString receipt;
extern const QString fullyRead;
extern const QString direct;
extern const QString pushRules;
extern const QString tag;
extern const QString markedUnread;
// The company server's own room events.
extern const QString companyServiceRoom;
extern const QString companyHistoryCleared;
extern const QString companyCallSummary;
// The developer and case-reporter sets of the announcements room.
extern const QString companyRoles;
extern const QString companyCallMember;
// A room's emote and sticker pack.
extern const QString roomEmotes;
// Not on the wire: the stand-in last event of a room whose last event is being fetched.
extern const QString refreshingLastEvent;
} // namespace eventType

namespace msgType {
extern const QString text;
extern const QString emote;
extern const QString notice;
extern const QString image;
extern const QString file;
extern const QString audio;
extern const QString video;
extern const QString keyVerificationRequest;
// What a room message that could not be decrypted shows instead.
extern const QString badEncrypted;
// A case the company server opens in a service room.
extern const QString companyCase;
} // namespace msgType

namespace contentKey {
extern const QString relatesTo;
extern const QString inReplyTo;
extern const QString newContent;
extern const QString mentions;
} // namespace contentKey

namespace relType {
extern const QString replace;
extern const QString thread;
extern const QString annotation;
extern const QString reference;
// A tick of one checkbox of a message's task list.
extern const QString checkboxes;
} // namespace relType

namespace messageFormat {
extern const QString customHtml;
} // namespace messageFormat

namespace receiptType {
extern const QString read;
extern const QString readPrivate;
} // namespace receiptType

namespace roomTag {
extern const QString favourite;
extern const QString lowPriority;
extern const QString savedMessages;
// An archived chat. Its content remembers the last event when the chat was archived
// ("last_event_id", "last_event_ts" in ms), so that only newer messages bring it back.
extern const QString archived;
} // namespace roomTag

namespace roomType {
extern const QString space;
} // namespace roomType

namespace loginType {
extern const QString password;
extern const QString jwt;
} // namespace loginType

} // namespace zv
