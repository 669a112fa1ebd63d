/*
 * Turns room events into the plain sentences and message texts that users read. toDisplayText
 * answers redacted events at once, then has bodyText prepare the message body and passes it to the
 * formatter stored for the event's type. Formatters look up their sentence at each call and take
 * names from memberOf and displayName, which work with or without a room. Membership events are
 * first classified by roomMemberChangeType from the current and previous content, and memberText
 * picks the sentence for the result. The formatter map is built once, on first use, and also
 * decides which types count as known.
 */
#include "room/event_texts.h"

#include "api/exception.h"
#include "api/json_reads.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "room/call_summary.h"
#include "room/gumbo_tree.h"
#include "room/html_to_plain_text.h"
#include "room/markdown_to_matrix_html.h"
#include "room/reply_fallback.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/timeline_display.h"

#include <QTextBoundaryFinder>

namespace zv {

// Counts grapheme clusters instead of UTF-16 units, so an emoji or a letter with combining marks
// is not split. With limit 3 and kept 2, "abc" comes back whole and "abcd" becomes "ab…". When the
// text is cut, ends holds limit + 1 entries, so kept must not exceed that.
QString cutGraphemes(const QString &text, qsizetype limit, qsizetype kept) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    QList<qsizetype> ends;
    // Collecting stops one boundary past the limit, which is enough to know that the text is too
    // long without scanning the rest of it.
    while (finder.toNextBoundary() >= 0 && ends.size() <= limit) {
        ends.append(finder.position());
    }
    if (ends.size() <= limit) {
        return text;
    }
    // ends[kept - 1] is the offset just after the last kept cluster; with kept at 0 only the
    // ellipsis remains.
    return text.left(kept > 0 ? ends[kept - 1] : 0) + QStringLiteral("…");
}

namespace {

// An absent value comes back as an empty string, so callers cannot tell it from an empty text and
// test with isEmpty or compare directly.
QString textOf(const QJsonObject &object, const char *key) {
    return tryGetValue<QString>(object, QString::fromLatin1(key)).value_or(QString());
}

// Without a room or a host there is no own user. Callers then treat everyone as somebody else and
// use the sentences in the third person.
std::optional<QString> ownUserId(const Event &event) {
    if (event.room && event.room->host()) {
        return event.room->host()->userID();
    }
    return std::nullopt;
}

// An event without a room still gets a member, built from the user id with no profile, so the
// formatters need no check for a missing room.
RoomMember memberOf(const Event &event, const QString &userId) {
    if (event.room) {
        return event.room->memberOrPlaceholder(userId);
    }
    return RoomMember::fromProfile(userId, nullptr);
}

QString senderName(const Event &event, const EventLocalizations &l) {
    return displayName(memberOf(event, event.sender), l);
}

// For a membership event the state key holds the user the change is about, while the sender is the
// one who made it. Without a state key the name is empty and leaves a gap in the sentence.
QString targetName(const Event &event, const EventLocalizations &l) {
    if (!event.stateKey) {
        return {};
    }
    return displayName(memberOf(event, *event.stateKey), l);
}

// The helpers below take text ids and look them up when the text is asked for, in the
// language of that moment; the ids handed to them are marked with QT_TRID_NOOP, so the
// catalogues' tools find them.

// Formatters whose text is the sender's name put into the text of an id.
EventTextFormatter aroundSender(const char *id) {
    // Only the pointer is captured, so id must outlive the formatter; string literals do.
    return [id](const Event &event, const EventLocalizations &l, const QString &) {
        return qtTrId(id).arg(senderName(event, l));
    };
}

EventTextFormatter fixedText(const char *id) {
    return [id](const Event &, const EventLocalizations &, const QString &) { return qtTrId(id); };
}

struct RuleDescription {
    const char *wire;
    // The description's id; none where the wire value's name is shown in both languages.
    const char *id;
    // Read only when id is null, so an entry needs at least one of the two.
    const char *name;
};

// shortId names the sender only; longId also the description of a known value.
EventTextFormatter roomRule(const char *key, const char *shortId, const char *longId,
                            QList<RuleDescription> descriptions) {
    // Captures by value, because the formatter lives on in the map long after roomRule has
    // returned and its parameters are gone.
    return [=](const Event &event, const EventLocalizations &l, const QString &) {
        const QString sender = senderName(event, l);
        const QString value = textOf(event.content, key);
        for (const RuleDescription &d : descriptions) {
            if (value == QLatin1String(d.wire)) {
                // For a join_rule of "invite" this fills the long sentence with the sender and the
                // text of joinRuleInvite. Both values go in through one arg call, so a "%2" inside
                // a sender's name is not taken for a placeholder; two chained calls would replace
                // it.
                return qtTrId(longId).arg(sender,
                                          d.id ? qtTrId(d.id) : QString::fromLatin1(d.name));
            }
        }
        // A missing value or one not in the list ends here, so raw text from the event is not put
        // into the sentence.
        return qtTrId(shortId).arg(sender);
    };
}

// Compares the own user with both sides of the change to choose a sentence. The variants that
// speak to the own user take one name fewer than the others or none, so the arguments must match
// the placeholders of the id in each branch.
QString memberText(const Event &event, const EventLocalizations &l) {
    const QString sender = senderName(event, l);
    const QString target = targetName(event, l);
    const std::optional<QString> own = ownUserId(event);
    // The test of own comes first because two empty optionals compare equal: without it, an event
    // with no state key would count as the own user's when the own id is unknown.
    const bool targetIsOwn = own && event.stateKey == own;
    const bool senderIsOwn = own && event.sender == *own;
    switch (roomMemberChangeType(event)) {
    case MemberChangeType::avatar:
        return qtTrId("memberChangedAvatar").arg(target);
    case MemberChangeType::displayname: {
        // Both names come from the event's own contents, as the member's present name may have
        // changed again since. Without previous content the old name is empty.
        const QString oldName = textOf(event.prevContent().value_or(QJsonObject()), "displayname");
        const QString newName = textOf(event.content, "displayname");
        return qtTrId("memberChangedDisplayName").arg(oldName, newName);
    }
    case MemberChangeType::join:
    case MemberChangeType::other:
        return targetIsOwn ? qtTrId("memberYouJoined") : qtTrId("memberJoined").arg(target);
    case MemberChangeType::acceptInvite:
        return targetIsOwn ? qtTrId("memberYouJoined")
                           : qtTrId("memberAcceptedInvitation").arg(target);
    case MemberChangeType::rejectInvite:
        return targetIsOwn ? qtTrId("memberYouRejectedInvitation")
                           : qtTrId("memberRejectedInvitation").arg(target);
    case MemberChangeType::withdrawInvitation:
        return senderIsOwn ? qtTrId("memberYouWithdrewInvitation").arg(target)
                           : qtTrId("memberWithdrewInvitation").arg(sender, target);
    case MemberChangeType::leave:
        return qtTrId("memberLeft").arg(target);
    case MemberChangeType::kick:
        return senderIsOwn ? qtTrId("memberYouKicked").arg(target)
                           : qtTrId("memberKicked").arg(sender, target);
    case MemberChangeType::invite:
        // The sender is tested before the target, so an invitation sent by the own user takes this
        // sentence whoever was invited.
        if (senderIsOwn) {
            return qtTrId("memberYouInvited").arg(target);
        }
        return targetIsOwn ? qtTrId("memberInvitedYou").arg(sender)
                           : qtTrId("memberInvited").arg(sender, target);
    case MemberChangeType::ban:
        return senderIsOwn ? qtTrId("memberYouBanned").arg(target)
                           : qtTrId("memberBanned").arg(sender, target);
    case MemberChangeType::unban:
        return senderIsOwn ? qtTrId("memberYouUnbanned").arg(target)
                           : qtTrId("memberUnbanned").arg(sender, target);
    case MemberChangeType::knock:
        return qtTrId("memberKnocked").arg(target);
    }
    // Every enumerator returns above. The switch has no default, which lets the compiler warn when
    // a new enumerator is left out.
    return {};
}

// Pads but does not shorten: 7 gives "07" and 125 stays "125".
QString twoDigits(qint64 value) {
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

// Recognises a failure by its exact English message in the body and replaces it with a translated
// text. The messages in the table are therefore keys: changing a letter here makes that reason
// fall through and appear in English, as any unlisted message does.
QString decryptionFailureReason(const Event &event) {
    struct Reason {
        const char *message;
        const char *id;
    };
    static const Reason reasons[] = {
        {"The secure channel with the sender was corrupted.",
         QT_TRID_NOOP("decryptionChannelCorrupted")},
        {"Encryption is not enabled in your client.", QT_TRID_NOOP("decryptionNotEnabled")},
        {"Unknown encryption algorithm.", QT_TRID_NOOP("decryptionUnknownAlgorithm")},
        {"The sender has not sent us the session key.", QT_TRID_NOOP("decryptionNoSessionKey")},
    };
    const QString text = body(event);
    for (const Reason &reason : reasons) {
        if (text == QLatin1String(reason.message)) {
            return qtTrId(reason.id);
        }
    }
    return text;
}

// Serves both plain and encrypted message events and chooses by message type. Media types get a
// sentence about the sender in place of their body; types without a branch, such as ordinary text,
// return the body that bodyText prepared.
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
    const auto bySender = [&](const char *id) { return qtTrId(id).arg(senderName(event, l)); };
    if (type == msgType::image) {
        return bySender(QT_TRID_NOOP("messageSentPicture"));
    }
    if (type == msgType::file) {
        return bySender(QT_TRID_NOOP("messageSentFile"));
    }
    if (type == msgType::audio) {
        // The presence of this object alone marks a voice message; its contents are not read.
        if (!tryGetValue<QJsonObject>(event.content, QStringLiteral("org.matrix.msc3245.voice"))) {
            return bySender(QT_TRID_NOOP("messageSentAudio"));
        }
        // Stays empty when the info object or its duration is missing, and the sentence is then
        // built without a length.
        QString duration;
        const auto info = tryGetValue<QJsonObject>(event.content, QStringLiteral("info"));
        if (const auto ms =
                info ? tryGetValue<qint64>(*info, QStringLiteral("duration")) : std::nullopt) {
            // Whole seconds, rounded down: 83500 ms gives 83 s and "01:23". There is no hours
            // part, so 3725000 ms gives "62:05".
            const qint64 seconds = *ms / 1000;
            duration = twoDigits(seconds / 60) + QLatin1Char(':') + twoDigits(seconds % 60);
        }
        return qtTrId("messageVoiceFrom").arg(duration, senderName(event, l));
    }
    if (type == msgType::video) {
        return bySender(QT_TRID_NOOP("messageSentVideo"));
    }
    if (type == QLatin1String("m.location")) {
        return bySender(QT_TRID_NOOP("messageSharedLocation"));
    }
    if (type == eventType::sticker) {
        return bySender(QT_TRID_NOOP("eventSentSticker"));
    }
    if (type == msgType::emote) {
        return QStringLiteral("* ") + bodyText;
    }
    // The steps of a verification carry no text for the reader, so they share one neutral
    // sentence.
    if (verificationTypes.contains(type)) {
        return qtTrId("chatListChatUpdated");
    }
    if (type == eventType::rtcNotification) {
        return bySender(QT_TRID_NOOP("messageIncomingCall"));
    }
    if (type == msgType::badEncrypted) {
        return qtTrId("messageCouldNotDecrypt").arg(decryptionFailureReason(event));
    }
    return bodyText;
}

// The keys are event types, not message types. Adding an entry also makes isKnownEventType accept
// the type and ends its unknown-type sentence in toDisplayText. A second insert for the same key
// would silently replace the first.
QMap<QString, EventTextFormatter> buildFormatters() {
    QMap<QString, EventTextFormatter> f;
    f.insert(eventType::sticker, aroundSender(QT_TRID_NOOP("eventSentSticker")));
    f.insert(eventType::roomRedaction, [](const Event &event, const EventLocalizations &,
                                          const QString &) {
        const std::optional<Event> redaction = event.redactedBecause();
        const QString redactor =
            redaction ? displayName(memberOf(event, redaction->sender)) : qtTrId("chatUnknownUser");
        return qtTrId("eventRedacted").arg(redactor);
    });
    f.insert(eventType::roomAliases, aroundSender(QT_TRID_NOOP("eventChangedRoomAliases")));
    f.insert(eventType::roomCanonicalAlias,
             aroundSender(QT_TRID_NOOP("eventChangedInvitationLink")));
    f.insert(eventType::roomCreate, aroundSender(QT_TRID_NOOP("eventCreatedChat")));
    f.insert(eventType::roomTombstone, fixedText(QT_TRID_NOOP("eventRoomUpgraded")));
    f.insert(eventType::roomJoinRules,
             roomRule("join_rule", QT_TRID_NOOP("eventChangedJoinRules"),
                      QT_TRID_NOOP("eventChangedJoinRulesTo"),
                      {
                          {"public", QT_TRID_NOOP("joinRulePublic"), nullptr},
                          {"invite", QT_TRID_NOOP("joinRuleInvite"), nullptr},
                          {"knock", nullptr, "knock"},
                          {"private", nullptr, "private"},
                          {"restricted", nullptr, "restricted"},
                          {"knock_restricted", nullptr, "knockRestricted"},
                      }));
    f.insert(eventType::roomMember, [](const Event &event, const EventLocalizations &l,
                                       const QString &) { return memberText(event, l); });
    f.insert(eventType::roomPowerLevels, aroundSender(QT_TRID_NOOP("eventChangedChatPermissions")));
    f.insert(eventType::roomName, aroundSender(QT_TRID_NOOP("eventChangedChatName")));
    f.insert(eventType::roomTopic, aroundSender(QT_TRID_NOOP("eventChangedChatDescription")));
    f.insert(eventType::roomAvatar, aroundSender(QT_TRID_NOOP("eventChangedChatAvatar")));
    f.insert(QStringLiteral("m.room.guest_access"),
             roomRule("guest_access", QT_TRID_NOOP("eventChangedGuestAccess"),
                      QT_TRID_NOOP("eventChangedGuestAccessTo"),
                      {
                          {"can_join", QT_TRID_NOOP("guestAccessCanJoin"), nullptr},
                          {"forbidden", QT_TRID_NOOP("guestAccessForbidden"), nullptr},
                      }));
    f.insert(
        eventType::roomHistoryVisibility,
        roomRule("history_visibility", QT_TRID_NOOP("eventChangedHistoryVisibility"),
                 QT_TRID_NOOP("eventChangedHistoryVisibilityTo"),
                 {
                     {"invited", QT_TRID_NOOP("historyVisibilityInvited"), nullptr},
                     {"joined", QT_TRID_NOOP("historyVisibilityJoined"), nullptr},
                     {"shared", QT_TRID_NOOP("historyVisibilityShared"), nullptr},
                     {"world_readable", QT_TRID_NOOP("historyVisibilityWorldReadable"), nullptr},
                 }));
    f.insert(eventType::roomEncryption, aroundSender(QT_TRID_NOOP("eventActivatedEncryption")));
    f.insert(eventType::callAnswer, aroundSender(QT_TRID_NOOP("eventAnsweredCall")));
    f.insert(eventType::callHangup, aroundSender(QT_TRID_NOOP("eventEndedCall")));
    f.insert(eventType::callInvite, aroundSender(QT_TRID_NOOP("eventStartedCall")));
    f.insert(QStringLiteral("m.call.candidates"),
             aroundSender(QT_TRID_NOOP("eventSentCallInformation")));
    // Encrypted events share the message formatter, which turns the message type for failed
    // decryption into a sentence with the reason.
    f.insert(eventType::roomEncrypted, &messageText);
    f.insert(eventType::roomMessage, &messageText);
    // The reaction's key sits inside the relation object. If either is missing, the prepared body
    // takes its place.
    f.insert(eventType::reaction, [](const Event &event, const EventLocalizations &l,
                                     const QString &bodyText) {
        const auto relation = tryGetValue<QJsonObject>(event.content, contentKey::relatesTo);
        const std::optional<QString> key =
            relation ? tryGetValue<QString>(*relation, QStringLiteral("key")) : std::nullopt;
        return qtTrId("eventReacted").arg(senderName(event, l), key.value_or(bodyText));
    });
    f.insert(eventType::refreshingLastEvent, fixedText(QT_TRID_NOOP("loading")));
    // A call event without a summary gives an empty line, which callers of the formatter must
    // expect.
    const EventTextFormatter callText = [](const Event &event, const EventLocalizations &,
                                           const QString &) {
        return callSummaryText(event).value_or(QString());
    };
    f.insert(eventType::rtcNotification, callText);
    f.insert(eventType::companyCallSummary, callText);
    f.insert(eventType::pollStart, aroundSender(QT_TRID_NOOP("eventStartedPoll")));
    f.insert(QStringLiteral("org.matrix.msc3381.poll.end"),
             fixedText(QT_TRID_NOOP("eventPollEnded")));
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

// HTML counts only when the format field names it too; a formatted body in an undeclared or
// different format is ignored in favour of the plain one.
QString plainTextBody(const Event &event) {
    const QString html = formattedBody(event);
    if (!html.isEmpty() && textOf(event.content, "format") == messageFormat::customHtml) {
        return htmlToPlainText(html);
    }
    return body(event);
}

// The order of steps matters. An edit's text must be in place before the reply quote is removed,
// and the quote must go before the markdown conversion, which would turn its "> " lines into
// ordinary text.
QString bodyText(const Event &event, const BodyTextOptions &options) {
    if (const std::optional<Event> redaction = event.redactedBecause()) {
        const RoomMember redactor = memberOf(event, redaction->sender);
        // Unlike displayName, this falls back to the full user id and not to a name made from its
        // localpart.
        const std::optional<QString> name = redactor.rawDisplayName();
        return qtTrId("eventRemovedBy").arg(name ? *name : redaction->sender);
    }
    QString text = options.plaintextBody ? plainTextBody(event) : body(event);
    // The HTML conversion already leaves the quoted reply out.
    bool removeReply =
        !(options.plaintextBody && textOf(event.content, "format") == messageFormat::customHtml &&
          !formattedBody(event).isEmpty());
    const QJsonValue newContent = event.content.value(contentKey::newContent);
    // All three must hold: the option, the replace relation and an object with the new content.
    // Otherwise an edit shows its own body.
    if (options.hideEdit && event.relationType() == relType::replace && newContent.isObject()) {
        const QJsonObject edited = newContent.toObject();
        const QString editedHtml = textOf(edited, "formatted_body");
        if (options.plaintextBody && textOf(edited, "format") == messageFormat::customHtml &&
            !editedHtml.isEmpty()) {
            text = htmlToPlainText(editedHtml);
            removeReply = false;
        } else {
            // New content without a text body leaves the text chosen above in place.
            if (const QJsonValue editedBody = edited.value(QStringLiteral("body"));
                editedBody.isString()) {
                text = editedBody.toString();
            }
            // Undoes the choice made from the event's own HTML, since a text taken from the edit's
            // body is plain and may start with a quote.
            removeReply = true;
        }
    }
    if (options.hideReply && removeReply) {
        text = withoutReplyFallback(event, text);
    }
    if (options.removeMarkdown) {
        // Markers are removed by rendering the markdown to HTML and reading back only its text, so
        // "**hi**" becomes "hi". If the parse gives no html root, the text stays as it was.
        const GumboDocument document(markdownToMatrixHtml(text, false));
        if (document.root() && gumbo::tagName(document.root()) == QLatin1String("html")) {
            text = gumbo::textContent(document.root()).trimmed();
        }
    }
    return text;
}

QString toDisplayText(const Event &event, const EventLocalizations &localizations,
                      const BodyTextOptions &options) {
    // Returning here keeps redacted events away from the formatters, so a deleted message is not
    // described as a picture or a file.
    if (const std::optional<Event> redaction = event.redactedBecause()) {
        if (event.status != EventStatus::synced) {
            // The local echo of a send that was cancelled.
            return qtTrId("eventSendingCanceled");
        }
        return qtTrId("eventRedactedBy").arg(displayName(memberOf(event, redaction->sender)));
    }
    const QString text = bodyText(event, options);
    const auto &formatters = eventTypeTextFormatters();
    const auto formatter = formatters.constFind(event.type);
    // A type without a formatter is named as it stands in the event, and its prepared body is not
    // shown.
    if (formatter == formatters.constEnd()) {
        return qtTrId("eventOfUnknownType").arg(event.type);
    }
    const QString line = (*formatter)(event, localizations, text);
    // Only lines made of the message's own words get the prefix. Sentences for pictures, files and
    // the like already contain the sender's name and would show it twice.
    static const QStringList prefixedTypes{msgType::text, msgType::notice, msgType::emote,
                                           QStringLiteral("m.none")};
    if (!options.withSenderNamePrefix || event.type != eventType::roomMessage ||
        !prefixedTypes.contains(event.messageType())) {
        return line;
    }
    const std::optional<QString> own = ownUserId(event);
    const QString name =
        own && event.sender == *own ? qtTrId("eventOwnUser") : senderName(event, localizations);
    // A text "hi" from Test gives "Test: hi", and an emote "waves" gives "Test: * waves", as
    // messageText has already added the star.
    return name + QStringLiteral(": ") + line;
}

std::optional<QString> historyClearedText(const Event &event,
                                          const EventLocalizations &localizations) {
    // Validity is judged against the room, so an event without one gets no text.
    if (!event.room || !isValidHistoryClear(*event.room, event)) {
        return std::nullopt;
    }
    const QJsonValue by = event.content.value(QStringLiteral("by"));
    const QString userId = by.isString() ? by.toString() : event.sender;
    return qtTrId("historyCleared").arg(displayName(memberOf(event, userId), localizations));
}

RoomMember senderMember(const Event &event) {
    return memberOf(event, event.sender);
}

// Derives the change from the pair of previous and current membership; the first matching test
// wins. A missing previous content counts as an empty membership, so a first join goes from "" to
// "join".
MemberChangeType roomMemberChangeType(const Event &event) {
    if (event.type != eventType::roomMember) {
        throw Exception(
            QStringLiteral("Tried to call `roomMemberChangeType` but the Event has a type of `") +
            event.type + QLatin1Char('`'));
    }
    const QJsonObject previous = event.prevContent().value_or(QJsonObject());
    const QString now = textOf(event.content, "membership");
    const QString before = textOf(previous, "membership");
    // With the membership unchanged, only the profile can differ. The avatar is compared first, so
    // an event that changes both avatar and name is reported as an avatar change.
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
    // A missing state key compares unequal to the sender, so such a change counts as made by
    // somebody else.
    const bool bySelf = event.stateKey == event.sender;
    if (before == QLatin1String("invite") && now == QLatin1String("join")) {
        return MemberChangeType::acceptInvite;
    }
    if (before == QLatin1String("invite") && now == QLatin1String("leave")) {
        // Both cases go from invite to leave; only who acted tells a refusal from a withdrawal.
        // Leave and kick are told apart the same way below.
        return bySelf ? MemberChangeType::rejectInvite : MemberChangeType::withdrawInvitation;
    }
    if ((before == QLatin1String("leave") || before.isEmpty()) && now == QLatin1String("join")) {
        return MemberChangeType::join;
    }
    if (before == QLatin1String("join") && now == QLatin1String("leave")) {
        return bySelf ? MemberChangeType::leave : MemberChangeType::kick;
    }
    // Applies whatever the membership was before, so banning a joined member is a ban and not a
    // kick.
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
    // Pairs without a test of their own end here, such as knock to join.
    return MemberChangeType::other;
}

// Tries the display name, then a name made from the user id's localpart. The localisations are
// used only when the member has no user id at all.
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
    // Underscores and spaces both separate words, and empty pieces are dropped: "_test__user"
    // gives "Test User". Only first letters are raised; the rest keep their case. The loop takes
    // each word by value because it changes it.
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
    // Initialised on the first call, which C++ makes safe across threads, and kept until the
    // program ends, so the returned reference stays valid. A change of language needs no rebuild,
    // as the map holds ids and not texts.
    static const QMap<QString, EventTextFormatter> formatters = buildFormatters();
    return formatters;
}

bool isKnownEventType(const Event &event) {
    return eventTypeTextFormatters().contains(event.type);
}

} // namespace zv
