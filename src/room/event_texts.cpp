#include "room/event_texts.h"

#include "api/exception.h"
#include "api/json_reads.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "room/html_to_plain_text.h"
#include "room/room.h"
#include "room/room_host.h"

namespace zv {

namespace {

QString textOf(const QJsonObject &object, const char *key) {
    return tryGetValue<QString>(object, QString::fromLatin1(key)).value_or(QString());
}

std::optional<QString> ownUserId(const Event &event) {
    if (event.room && event.room->host()) {
        return event.room->host()->userID();
    }
    return std::nullopt;
}

RoomMember memberOf(const Event &event, const QString &userId) {
    if (event.room) {
        return event.room->memberOrPlaceholder(userId);
    }
    return RoomMember::fromProfile(userId, nullptr);
}

QString senderName(const Event &event, const EventLocalizations &l) {
    return displayName(memberOf(event, event.sender), l);
}

QString targetName(const Event &event, const EventLocalizations &l) {
    if (!event.stateKey) {
        return {};
    }
    return displayName(memberOf(event, *event.stateKey), l);
}

// Formatters whose text is the sender's name between two fixed parts.
EventTextFormatter aroundSender(QString thaiBefore, QString thaiAfter, QString englishBefore,
                                QString englishAfter) {
    return [=](const Event &event, const EventLocalizations &l, const QString &) {
        const QString sender = senderName(event, l);
        return l.isThai() ? thaiBefore + sender + thaiAfter : englishBefore + sender + englishAfter;
    };
}

EventTextFormatter afterSender(QString thai, QString english) {
    return aroundSender({}, std::move(thai), {}, std::move(english));
}

struct RuleDescription {
    const char *wire;
    QString thai;
    QString english;
};

EventTextFormatter roomRule(const char *key, QString thaiShort, QString englishShort,
                            QList<RuleDescription> descriptions) {
    return [=](const Event &event, const EventLocalizations &l, const QString &) {
        const QString sender = senderName(event, l);
        const QString value = textOf(event.content, key);
        for (const RuleDescription &d : descriptions) {
            if (value == QLatin1String(d.wire)) {
                return sender +
                       l.pick(thaiShort + QStringLiteral("เป็น: "),
                              englishShort + QStringLiteral(" to: ")) +
                       l.pick(d.thai, d.english);
            }
        }
        return sender + l.pick(thaiShort, englishShort);
    };
}

QString memberText(const Event &event, const EventLocalizations &l) {
    const QString sender = senderName(event, l);
    const QString target = targetName(event, l);
    const std::optional<QString> own = ownUserId(event);
    const bool targetIsOwn = own && event.stateKey == own;
    const bool senderIsOwn = own && event.sender == *own;
    switch (roomMemberChangeType(event)) {
    case MemberChangeType::avatar:
        return target +
               l.pick(QStringLiteral(" เปลี่ยนรูปโปรไฟล์"), QStringLiteral(" changed their avatar"));
    case MemberChangeType::displayname: {
        const QString oldName = textOf(event.prevContent().value_or(QJsonObject()), "displayname");
        const QString newName = textOf(event.content, "displayname");
        return oldName +
               l.pick(QStringLiteral(" เปลี่ยนชื่อที่แสดงเป็น '"),
                      QStringLiteral(" changed their displayname to: '")) +
               newName + QLatin1Char('\'');
    }
    case MemberChangeType::join:
    case MemberChangeType::other:
        if (targetIsOwn) {
            return l.pick(QStringLiteral("คุณเข้าร่วมแชท"), QStringLiteral("You joined the chat"));
        }
        return QStringLiteral("👋 ") + target +
               l.pick(QStringLiteral(" เข้าร่วมแชท"), QStringLiteral(" joined the chat"));
    case MemberChangeType::acceptInvite:
        if (targetIsOwn) {
            return l.pick(QStringLiteral("คุณเข้าร่วมแชท"), QStringLiteral("You joined the chat"));
        }
        return QStringLiteral("👍 ") + target +
               l.pick(QStringLiteral(" ตอบรับคำเชิญ"), QStringLiteral(" accepted the invitation"));
    case MemberChangeType::rejectInvite:
        if (targetIsOwn) {
            return l.pick(QStringLiteral("คุณปฏิเสธคำเชิญ"),
                          QStringLiteral("You rejected the invitation"));
        }
        return target +
               l.pick(QStringLiteral(" ปฏิเสธคำเชิญ"), QStringLiteral(" rejected the invitation"));
    case MemberChangeType::withdrawInvitation:
        if (senderIsOwn) {
            return l.pick(QStringLiteral("คุณยกเลิกคำเชิญของ "),
                          QStringLiteral("You have withdrawn the invitation for ")) +
                   target;
        }
        return sender +
               l.pick(QStringLiteral(" ยกเลิกคำเชิญของ "),
                      QStringLiteral(" has withdrawn the invitation for ")) +
               target;
    case MemberChangeType::leave:
        return QStringLiteral("🚪 ") + target +
               l.pick(QStringLiteral(" ออกจากแชท"), QStringLiteral(" left the chat"));
    case MemberChangeType::kick:
        if (senderIsOwn) {
            return l.isThai() ? QStringLiteral("👞 คุณนำ ") + target + QStringLiteral(" ออกจากแชท")
                              : QStringLiteral("👞 You kicked ") + target;
        }
        return l.isThai() ? QStringLiteral("👞 ") + sender + QStringLiteral(" นำ ") + target +
                                QStringLiteral(" ออกจากแชท")
                          : QStringLiteral("👞 ") + sender + QStringLiteral(" kicked ") + target;
    case MemberChangeType::invite:
        if (senderIsOwn) {
            return l.pick(QStringLiteral("📩 คุณเชิญ "), QStringLiteral("📩 You invited ")) + target;
        }
        if (targetIsOwn) {
            return l.isThai() ? QStringLiteral("📩 ") + sender + QStringLiteral(" เชิญคุณ")
                              : QStringLiteral("📩 You have been invited by ") + sender;
        }
        return QStringLiteral("📩 ") + sender +
               l.pick(QStringLiteral(" เชิญ "), QStringLiteral(" invited ")) + target;
    case MemberChangeType::ban:
        if (senderIsOwn) {
            return l.pick(QStringLiteral("คุณแบน "), QStringLiteral("You banned ")) + target;
        }
        return sender + l.pick(QStringLiteral(" แบน "), QStringLiteral(" banned ")) + target;
    case MemberChangeType::unban:
        if (senderIsOwn) {
            return l.pick(QStringLiteral("คุณยกเลิกการแบน "), QStringLiteral("You unbanned ")) +
                   target;
        }
        return sender + l.pick(QStringLiteral(" ยกเลิกการแบน "), QStringLiteral(" unbanned ")) +
               target;
    case MemberChangeType::knock:
        return QStringLiteral("🚪 ") + target +
               l.pick(QStringLiteral(" ขอเข้าร่วม"), QStringLiteral(" has knocked"));
    }
    return {};
}

QString twoDigits(qint64 value) {
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

QString decryptionFailureReason(const Event &event, const EventLocalizations &l) {
    struct Reason {
        const char *message;
        QString thai;
        QString english;
    };
    static const QList<Reason> reasons = {
        {"The secure channel with the sender was corrupted.", QStringLiteral("การเข้ารหัสเสียหาย."),
         QStringLiteral("The encryption has been corrupted.")},
        {"Encryption is not enabled in your client.", QStringLiteral("ยังไม่ได้เปิดการเข้ารหัส."),
         QStringLiteral("Encryption is not enabled.")},
        {"Unknown encryption algorithm.", QStringLiteral("อัลกอริทึมการเข้ารหัสที่ไม่รู้จัก."),
         QStringLiteral("Unknown encryption algorithm.")},
        {"The sender has not sent us the session key.", QStringLiteral("ยังอ่านข้อความนี้ไม่ได้."),
         QStringLiteral("This message is not readable yet.")},
    };
    const QString text = body(event);
    for (const Reason &reason : reasons) {
        if (text == QLatin1String(reason.message)) {
            return l.pick(reason.thai, reason.english);
        }
    }
    return text;
}

QString messageText(const Event &event, const EventLocalizations &l, const QString &bodyText) {
    static const QStringList verificationTypes = {
        msgType::keyVerificationRequest,
        QStringLiteral("m.key.verification.cancel"),
        QStringLiteral("m.key.verification.done"),
        QStringLiteral("m.key.verification.ready"),
        QStringLiteral("m.key.verification.accept"),
        QStringLiteral("m.key.verification.start"),
    };
    const QString type = event.messageType();
    const auto around = [&](const char *emoji, const QString &thai, const QString &english) {
        return QString::fromUtf8(emoji) + senderName(event, l) + l.pick(thai, english);
    };
    if (type == msgType::image) {
        return around("🖼️ ", QStringLiteral(" ส่งรูปภาพ"), QStringLiteral(" sent a picture"));
    }
    if (type == msgType::file) {
        return around("📁 ", QStringLiteral(" ส่งไฟล์"), QStringLiteral(" sent a file"));
    }
    if (type == msgType::audio) {
        if (!tryGetValue<QJsonObject>(event.content, QStringLiteral("org.matrix.msc3245.voice"))) {
            return around("🎤 ", QStringLiteral(" ส่งข้อความเสียง"), QStringLiteral(" sent an audio"));
        }
        QString duration;
        const auto info = tryGetValue<QJsonObject>(event.content, QStringLiteral("info"));
        if (const auto ms =
                info ? tryGetValue<qint64>(*info, QStringLiteral("duration")) : std::nullopt) {
            const qint64 seconds = *ms / 1000;
            duration = twoDigits(seconds / 60) + QLatin1Char(':') + twoDigits(seconds % 60);
        }
        return QStringLiteral("🎙️ ") + duration +
               l.pick(QStringLiteral(" - ข้อความเสียงจาก "),
                      QStringLiteral(" - Voice message from ")) +
               senderName(event, l);
    }
    if (type == msgType::video) {
        return around("🎥 ", QStringLiteral(" ส่งวิดีโอ"), QStringLiteral(" sent a video"));
    }
    if (type == QLatin1String("m.location")) {
        return around("", QStringLiteral(" แชร์ตำแหน่ง"), QStringLiteral(" shared their location"));
    }
    if (type == eventType::sticker) {
        return around("😊 ", QStringLiteral(" ส่งสติกเกอร์"), QStringLiteral(" sent a sticker"));
    }
    if (type == msgType::emote) {
        return QStringLiteral("* ") + bodyText;
    }
    if (verificationTypes.contains(type)) {
        return l.pick(QStringLiteral("อัปเดตแชทแล้ว"), QStringLiteral("Chat updated"));
    }
    if (type == eventType::rtcNotification) {
        return l.pick(QStringLiteral("สายเรียกเข้าจาก "), QStringLiteral("Incoming call from ")) +
               senderName(event, l);
    }
    if (type == msgType::badEncrypted) {
        return l.pick(QStringLiteral("ไม่สามารถถอดรหัสข้อความ: "),
                      QStringLiteral("Could not decrypt message: ")) +
               decryptionFailureReason(event, l);
    }
    return bodyText;
}

QMap<QString, EventTextFormatter> buildFormatters() {
    QMap<QString, EventTextFormatter> f;
    f.insert(eventType::sticker,
             aroundSender(QStringLiteral("😊 "), QStringLiteral(" ส่งสติกเกอร์"), QStringLiteral("😊 "),
                          QStringLiteral(" sent a sticker")));
    f.insert(eventType::roomRedaction, [](const Event &event, const EventLocalizations &l,
                                          const QString &) {
        const std::optional<Event> redaction = event.redactedBecause();
        const QString redactor = redaction ? displayName(memberOf(event, redaction->sender))
                                           : l.pick(QStringLiteral("ผู้ใช้"), QStringLiteral("User"));
        return redactor + l.pick(QStringLiteral(" ลบข้อความ"), QStringLiteral(" redacted an event"));
    });
    f.insert(eventType::roomAliases, afterSender(QStringLiteral(" เปลี่ยนชื่อแทนของห้อง"),
                                                 QStringLiteral(" changed the room aliases")));
    f.insert(eventType::roomCanonicalAlias,
             afterSender(QStringLiteral(" เปลี่ยนลิงก์คำเชิญ"),
                         QStringLiteral(" changed the invitation link")));
    f.insert(eventType::roomCreate,
             aroundSender(QStringLiteral("💬 "), QStringLiteral(" สร้างแชท"), QStringLiteral("💬 "),
                          QStringLiteral(" created the chat")));
    f.insert(
        eventType::roomTombstone, [](const Event &, const EventLocalizations &l, const QString &) {
            return l.pick(QStringLiteral("อัปเกรดห้องแล้ว"), QStringLiteral("Room has been upgraded"));
        });
    f.insert(
        eventType::roomJoinRules,
        roomRule(
            "join_rule", QStringLiteral(" เปลี่ยนกฎการเข้าร่วม"),
            QStringLiteral(" changed the join rules"),
            {
                {"public", QStringLiteral("ทุกคนเข้าร่วมได้"), QStringLiteral("Anyone can join")},
                {"invite", QStringLiteral("เฉพาะผู้ที่ได้รับเชิญ"), QStringLiteral("Invited users only")},
                {"knock", QStringLiteral("knock"), QStringLiteral("knock")},
                {"private", QStringLiteral("private"), QStringLiteral("private")},
                {"restricted", QStringLiteral("restricted"), QStringLiteral("restricted")},
                {"knock_restricted", QStringLiteral("knockRestricted"),
                 QStringLiteral("knockRestricted")},
            }));
    f.insert(eventType::roomMember, [](const Event &event, const EventLocalizations &l,
                                       const QString &) { return memberText(event, l); });
    f.insert(eventType::roomPowerLevels,
             afterSender(QStringLiteral(" เปลี่ยนสิทธิ์ของแชท"),
                         QStringLiteral(" changed the chat permissions")));
    f.insert(eventType::roomName,
             afterSender(QStringLiteral(" เปลี่ยนชื่อแชท"), QStringLiteral(" changed the chat name")));
    f.insert(eventType::roomTopic, afterSender(QStringLiteral(" เปลี่ยนคำอธิบายแชท"),
                                               QStringLiteral(" changed the chat description")));
    f.insert(eventType::roomAvatar, afterSender(QStringLiteral(" เปลี่ยนรูปแชท"),
                                                QStringLiteral(" changed the chat avatar")));
    f.insert(QStringLiteral("m.room.guest_access"),
             roomRule("guest_access", QStringLiteral(" เปลี่ยนกฎการเข้าถึงของผู้เยี่ยมชม"),
                      QStringLiteral(" changed the guest access rules"),
                      {
                          {"can_join", QStringLiteral("ผู้เยี่ยมชมเข้าร่วมได้"),
                           QStringLiteral("Guests can join")},
                          {"forbidden", QStringLiteral("ไม่อนุญาตผู้เยี่ยมชม"),
                           QStringLiteral("Guests are forbidden")},
                      }));
    f.insert(eventType::roomHistoryVisibility,
             roomRule("history_visibility", QStringLiteral(" เปลี่ยนการมองเห็นประวัติแชท"),
                      QStringLiteral(" changed the history visibility"),
                      {
                          {"invited", QStringLiteral("ตั้งแต่ได้รับคำเชิญ"),
                           QStringLiteral("From the invitation")},
                          {"joined", QStringLiteral("ตั้งแต่เข้าร่วม"), QStringLiteral("From joining")},
                          {"shared", QStringLiteral("ผู้เข้าร่วมทุกคนมองเห็น"),
                           QStringLiteral("Visible for all participants")},
                          {"world_readable", QStringLiteral("ทุกคนมองเห็น"),
                           QStringLiteral("Visible for everyone")},
                      }));
    f.insert(eventType::roomEncryption,
             aroundSender(QStringLiteral("🔐 "), QStringLiteral(" เปิดการเข้ารหัสแบบ end-to-end"),
                          QStringLiteral("🔐 "),
                          QStringLiteral(" activated end to end encryption")));
    f.insert(eventType::callAnswer,
             afterSender(QStringLiteral(" รับสายแล้ว"), QStringLiteral(" answered the call")));
    f.insert(eventType::callHangup,
             afterSender(QStringLiteral(" วางสายแล้ว"), QStringLiteral(" ended the call")));
    f.insert(eventType::callInvite,
             afterSender(QStringLiteral(" เริ่มการโทร"), QStringLiteral(" started a call")));
    f.insert(
        QStringLiteral("m.call.candidates"),
        afterSender(QStringLiteral(" ส่งข้อมูลการโทร"), QStringLiteral(" sent call information")));
    f.insert(eventType::roomEncrypted, &messageText);
    f.insert(eventType::roomMessage, &messageText);
    f.insert(eventType::reaction, [](const Event &event, const EventLocalizations &l,
                                     const QString &bodyText) {
        const auto relation = tryGetValue<QJsonObject>(event.content, contentKey::relatesTo);
        const std::optional<QString> key =
            relation ? tryGetValue<QString>(*relation, QStringLiteral("key")) : std::nullopt;
        return senderName(event, l) +
               l.pick(QStringLiteral(" รีแอค "), QStringLiteral(" reacted with ")) +
               key.value_or(bodyText);
    });
    f.insert(eventType::refreshingLastEvent,
             [](const Event &, const EventLocalizations &l, const QString &) {
                 return l.pick(QStringLiteral("กำลังโหลด…"), QStringLiteral("Loading…"));
             });
    f.insert(eventType::pollStart,
             afterSender(QStringLiteral(" started a poll"), QStringLiteral(" started a poll")));
    f.insert(QStringLiteral("org.matrix.msc3381.poll.end"),
             [](const Event &, const EventLocalizations &l, const QString &) {
                 return l.pick(QStringLiteral("โพลปิดแล้ว"), QStringLiteral("Poll has been ended"));
             });
    return f;
}

} // namespace

QString rawBody(const Event &event) {
    return textOf(event.content, "body");
}

QString body(const Event &event) {
    if (event.isRedacted()) {
        return QStringLiteral("Redacted");
    }
    const QString text = rawBody(event);
    if (text.isEmpty()) {
        return QStringLiteral("Unknown message format of type \"") + event.type + QLatin1Char('"');
    }
    return text;
}

QString formattedBody(const Event &event) {
    return textOf(event.content, "formatted_body");
}

QString plainTextBody(const Event &event) {
    const QString html = formattedBody(event);
    if (!html.isEmpty() && textOf(event.content, "format") == messageFormat::customHtml) {
        return htmlToPlainText(html);
    }
    return body(event);
}

RoomMember senderMember(const Event &event) {
    return memberOf(event, event.sender);
}

MemberChangeType roomMemberChangeType(const Event &event) {
    if (event.type != eventType::roomMember) {
        throw Exception(
            QStringLiteral("Tried to call `roomMemberChangeType` but the Event has a type of `") +
            event.type + QLatin1Char('`'));
    }
    const QJsonObject previous = event.prevContent().value_or(QJsonObject());
    const QString now = textOf(event.content, "membership");
    const QString before = textOf(previous, "membership");
    if (now == before) {
        if (now == QLatin1String("join") &&
            textOf(event.content, "avatar_url") != textOf(previous, "avatar_url")) {
            return MemberChangeType::avatar;
        }
        if (event.stateKey &&
            textOf(event.content, "displayname") != textOf(previous, "displayname")) {
            return MemberChangeType::displayname;
        }
        return MemberChangeType::other;
    }
    const bool bySelf = event.stateKey == event.sender;
    if (before == QLatin1String("invite") && now == QLatin1String("join")) {
        return MemberChangeType::acceptInvite;
    }
    if (before == QLatin1String("invite") && now == QLatin1String("leave")) {
        return bySelf ? MemberChangeType::rejectInvite : MemberChangeType::withdrawInvitation;
    }
    if ((before == QLatin1String("leave") || before.isEmpty()) && now == QLatin1String("join")) {
        return MemberChangeType::join;
    }
    if (before == QLatin1String("join") && now == QLatin1String("leave")) {
        return bySelf ? MemberChangeType::leave : MemberChangeType::kick;
    }
    if (now == QLatin1String("ban")) {
        return MemberChangeType::ban;
    }
    if (before == QLatin1String("ban") && now == QLatin1String("leave")) {
        return MemberChangeType::unban;
    }
    if (now == QLatin1String("invite")) {
        return MemberChangeType::invite;
    }
    if (now == QLatin1String("knock")) {
        return MemberChangeType::knock;
    }
    return MemberChangeType::other;
}

QString displayName(const RoomMember &member, const EventLocalizations &localizations) {
    if (const auto raw = member.rawDisplayName(); raw && !raw->isEmpty()) {
        return *raw;
    }
    const QString userId = member.userId();
    if (userId.isEmpty()) {
        return localizations.unknownUser();
    }
    const QString localpart = matrixIdLocalpart(userId).value_or(QString());
    QStringList words;
    for (QString word :
         localpart.split(QLatin1Char('_')).join(QLatin1Char(' ')).split(QLatin1Char(' '))) {
        if (!word.isEmpty()) {
            word[0] = word[0].toUpper();
            words.append(word);
        }
    }
    return words.join(QLatin1Char(' ')).trimmed();
}

const QMap<QString, EventTextFormatter> &eventTypeTextFormatters() {
    static const QMap<QString, EventTextFormatter> formatters = buildFormatters();
    return formatters;
}

bool isKnownEventType(const Event &event) {
    return eventTypeTextFormatters().contains(event.type);
}

} // namespace zv
