// Sending events into a room: content shaping, local echo, the per-room queue and retries.

#include "api/async.h"
#include "api/encryption_unavailable_exception.h"
#include "api/logger.h"
#include "api/matrix_exception.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "api/matrix_permalink.h"
#include "room/event_texts.h"
#include "room/html_escape.h"
#include "room/markdown_to_matrix_html.h"
#include "room/matrix_id_scanner.h"
#include "room/reply_fallback.h"
#include "room/room.h"
#include "room/room_echo.h"
#include "room/room_host.h"
#include "room/room_store.h"

#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>

namespace zv {

// One send's place in a room's sending queue. The completed signal comes from the base class;
// sendEvent() calls finish() after it has taken the entry out of sendingQueue_, to wake the sends
// waiting behind it.
class SendQueueEntry : public detail::CompletionSignal {
public:
    void finish() { emit completed(); }
};

namespace {

const QString bodyKey = QStringLiteral("body");
const QString formattedBodyKey = QStringLiteral("formatted_body");

std::optional<QString> stringOf(const QJsonObject &content, const QString &key) {
    const QJsonValue value = content.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

QString upToWhiteSpace(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isSpace()) {
            return text.left(i);
        }
    }
    return text;
}

// The mention candidates of a text: "@" with what follows up to white space, or "@[...]".
QStringList mentionCandidates(const QString &text) {
    // The first piece is the text before the first "@", empty when the text starts with one, so
    // there is a piece to remove even without mentions. "Hi @bob:example.org, ask @[Bob Lee] too"
    // gives "@bob:example.org," and "@[Bob Lee]"; a "[" that is not closed falls back to the white
    // space rule.
    QStringList pieces = text.split(QLatin1Char('@'));
    pieces.removeFirst();
    QStringList candidates;
    for (const QString &piece : std::as_const(pieces)) {
        const qsizetype close =
            piece.startsWith(QLatin1Char('[')) ? piece.indexOf(QLatin1Char(']')) : -1;
        candidates.append(close >= 0 ? QLatin1Char('@') + piece.left(close + 1)
                                     : QLatin1Char('@') + upToWhiteSpace(piece));
    }
    return candidates;
}

// A server name ends in a letter or digit, or in "]" after a bracketed IPv6 address;
// what follows is the sentence's punctuation ("@bob:example.org, hi").
QString withoutTrailingPunctuation(const QString &userId) {
    const qsizetype colon = userId.indexOf(QLatin1Char(':'));
    const bool bracketed = colon >= 0 && userId.mid(colon + 1).startsWith(QLatin1Char('['));
    qsizetype end = userId.size();
    // Walks back from the end: "@bob:example.org)." stops at the "g", while "@bob:[::1]," keeps
    // its "]". The result can be empty, so the caller has to validate it again.
    while (end > 0) {
        const QChar c = userId.at(end - 1);
        if ((c.unicode() < 128 && c.isLetterOrNumber()) || (bracketed && c == QLatin1Char(']'))) {
            break;
        }
        --end;
    }
    return userId.left(end);
}

QString escapedHtmlOfBody(const QString &text) {
    // Escaping comes first; after the replacement it would turn the inserted line break tags into
    // visible text.
    return htmlTextEscape(text).replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// Puts the quoted message in front of the own text, in body and formatted_body alike, for clients
// that do not show replies themselves. Answering "ok" to the two lines "hi" and "there" of
// @bob:example.org gives a body of four lines: "> <@bob:example.org> hi", "> there", an empty one
// and "ok".
void addReplyFallback(QJsonObject &content, const Event &replied, const QString &fallbackRoomId) {
    const QString repliedBody = body(replied);
    QStringList quotedLines = QString(QLatin1Char('<') + replied.sender + QStringLiteral("> ") +
                                      withoutReplyFallback(replied, repliedBody))
                                  .split(QLatin1Char('\n'));
    for (QString &line : quotedLines) {
        line.prepend(QStringLiteral("> "));
    }
    // The zero width space breaks up "@room" in the quote, so that a reply does not match the push
    // rule that looks for it in the body and notify the whole room again.
    const QString quoted = quotedLines.join(QLatin1Char('\n'))
                               .replace(QStringLiteral("@room"), QStringLiteral("@\u200Broom"));

    const std::optional<QString> repliedHtml = stringOf(replied.content, formattedBodyKey);
    const QString quotedHtml = repliedHtml && !repliedHtml->isEmpty()
                                   ? withoutReplyFallbackHtml(replied, *repliedHtml)
                                   : escapedHtmlOfBody(repliedBody);

    const QString ownBody = stringOf(content, bodyKey).value_or(QString());
    const std::optional<QString> ownFormatted = stringOf(content, formattedBodyKey);
    // The formatted_body covers the whole message, so own text without HTML must be escaped before
    // it can follow the quote.
    const QString ownHtml = ownFormatted ? *ownFormatted : escapedHtmlOfBody(ownBody);

    const QString prefix = matrixPermalinkPrefix();
    const QString roomId = replied.roomId.value_or(fallbackRoomId);
    // The ids come from another user's event: escaped like any other text.
    const QString html = QStringLiteral("<mx-reply><blockquote><a href=\"") +
                         htmlAttributeEscape(prefix + roomId + QLatin1Char('/') + replied.eventId) +
                         QStringLiteral("\">In reply to</a> <a href=\"") +
                         htmlAttributeEscape(prefix + replied.sender) + QStringLiteral("\">") +
                         htmlTextEscape(replied.sender) + QStringLiteral("</a><br>") + quotedHtml +
                         QStringLiteral("</blockquote></mx-reply>") + ownHtml;

    content.insert(QStringLiteral("format"), messageFormat::customHtml);
    content.insert(formattedBodyKey, html);
    content.insert(bodyKey, QString(quoted + QStringLiteral("\n\n") + ownBody));
    content.insert(contentKey::relatesTo,
                   QJsonObject{{contentKey::inReplyTo,
                                QJsonObject{{QStringLiteral("event_id"), replied.eventId}}}});
}

// Runs once per send, before the echo is built, so that the echo and the request carry the same
// content. The edit step comes last because it copies what the steps before it have made.
void shapeContent(QJsonObject &content, const SendEventOptions &options, const QString &roomId) {
    if (options.inReplyTo) {
        addReplyFallback(content, *options.inReplyTo, roomId);
    }
    if (options.threadRootEventId) {
        content.insert(contentKey::relatesTo,
                       QJsonObject{{QStringLiteral("event_id"), *options.threadRootEventId},
                                   {QStringLiteral("rel_type"), relType::thread},
                                   {QStringLiteral("is_falling_back"), true}});
    }
    if (options.editEventId) {
        // The copy is taken before the "* " prefix goes on: an edit to "hello" carries "hello" as
        // the new content and "* hello" as the body, which is the fallback for clients that do not
        // know edits.
        const QJsonObject newContent = content;
        content.insert(contentKey::newContent, newContent);
        content.insert(contentKey::relatesTo,
                       QJsonObject{{QStringLiteral("event_id"), *options.editEventId},
                                   {QStringLiteral("rel_type"), relType::replace}});
        for (const QString &key : {bodyKey, formattedBodyKey}) {
            if (const auto text = stringOf(content, key)) {
                content.insert(key, QString(QStringLiteral("* ") + *text));
            }
        }
    }
}

// Reactions and other pure relations stay readable to the server by design.
bool holdsOnlyRelation(const QJsonObject &content) {
    return content.size() == 1 && content.contains(contentKey::relatesTo);
}

// Picks the failures that sendEvent() throws instead of returning nullopt. Rethrowing is the way
// to learn the type behind an exception_ptr. The pointer must not be null; sendEvent() puts an
// exception in place when it has none.
bool raisedToCaller(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EventTooLargeException &) {
        return true;
    } catch (const EncryptionUnavailableException &) {
        return true;
    } catch (const MatrixException &e) {
        return e.error() == MatrixError::M_FORBIDDEN;
    } catch (...) {
    }
    return false;
}

} // namespace

// The mention is compared whole, "@" included. When several members share a fragment, the first
// one in members() wins.
std::optional<QString> Room::resolveMention(const QString &mention) const {
    for (const RoomMember &member : members()) {
        if (member.mentionFragments().contains(mention)) {
            return member.userId();
        }
    }
    return std::nullopt;
}

QJsonObject Room::textMessageContent(const QString &text, const SendTextMessageOptions &options,
                                     const MentionResolver &resolveFirst) {
    // The caller's resolver goes first; the room's members are asked when there is none or it
    // finds nobody. The mention list and the markdown share this resolver, so that links and
    // mentioned users agree.
    const MentionResolver resolver = [this, &resolveFirst](const QString &mention) {
        std::optional<QString> userId = resolveFirst ? resolveFirst(mention) : std::nullopt;
        return userId ? userId : resolveMention(mention);
    };
    QJsonObject content{{QStringLiteral("msgtype"), options.msgtype}, {bodyKey, text}};

    QStringList candidates = mentionCandidates(text);
    const bool roomMentioned = candidates.removeOne(QStringLiteral("@room"));
    QStringList userIds;
    for (const QString &candidate : std::as_const(candidates)) {
        std::optional<QString> userId;
        // A full user id is taken as it is, without asking the resolver, so it may name someone
        // who is not in the room.
        if (isValidMatrixId(candidate)) {
            const QString trimmed = withoutTrailingPunctuation(candidate);
            if (isValidMatrixId(trimmed)) {
                userId = trimmed;
            }
        }
        if (!userId) {
            userId = resolver(candidate);
        }
        if (!userId) {
            // "@Bob, look": the markdown links the mention without the punctuation after it,
            // and so must the list of mentioned users.
            const std::optional<qsizetype> end = MatrixIdScanner(candidate).mentionEnd(0);
            if (end && *end < candidate.size()) {
                userId = resolver(candidate.left(*end));
            }
        }
        if (userId && !userIds.contains(*userId)) {
            userIds.append(*userId);
        }
    }
    if (host_ && host_->userID()) {
        userIds.removeAll(*host_->userID());
    }
    if (options.inReplyTo && !userIds.contains(options.inReplyTo->sender)) {
        userIds.append(options.inReplyTo->sender);
    }
    if (roomMentioned || !userIds.isEmpty()) {
        QJsonObject mentions;
        if (roomMentioned) {
            mentions.insert(QStringLiteral("room"), true);
        }
        if (!userIds.isEmpty()) {
            mentions.insert(QStringLiteral("user_ids"), QJsonArray::fromStringList(userIds));
        }
        content.insert(contentKey::mentions, mentions);
    }

    if (options.parseMarkdown) {
        const EmotePacksProvider emotePacks = [this] { return emoticons(); };
        const QString html = markdownToHtml(text, true, resolver, emotePacks);
        static const QRegularExpression lineBreak(QStringLiteral("<br />\n?"));
        // Turns the HTML back into plain text to see whether the markdown changed anything. For "a
        // < b" the entity decodes to the same text and only the body is sent; "**hi**" comes back
        // with tags, differs, and gets a formatted_body.
        const QString asPlain =
            decodeHtmlEntities(QString(html).replace(lineBreak, QStringLiteral("\n")));
        if (asPlain != text) {
            content.insert(QStringLiteral("format"), messageFormat::customHtml);
            content.insert(formattedBodyKey, html);
        }
    }
    return content;
}

QCoro::Task<std::optional<QString>> Room::sendTextMessage(QString text,
                                                          SendTextMessageOptions options) {
    if (options.parseCommands) {
        if (!host_) {
            throw Exception(QStringLiteral("A room without a client cannot send"));
        }
        // Unlike weak_from_this().lock() in sendEvent(), this throws std::bad_weak_ptr when no
        // shared_ptr owns the room.
        std::shared_ptr<Room> self = shared_from_this();
        co_return co_await host_->parseAndRunCommand(std::move(self), std::move(text),
                                                     std::move(options.editEventId),
                                                     std::move(options.inReplyTo));
    }
    SendEventOptions sendOptions;
    sendOptions.inReplyTo = options.inReplyTo;
    sendOptions.editEventId = options.editEventId;
    QJsonObject content = textMessageContent(text, options);
    co_return co_await sendEvent(std::move(content), std::move(sendOptions));
}

// The relation has to stay the only key of the content: holdsOnlyRelation() tests for that, and
// encryptAndTransmit() accepts an unencrypted payload in an encrypted room on that ground alone.
QCoro::Task<std::optional<QString>> Room::sendReaction(QString eventId, QString key) {
    QJsonObject content{
        {contentKey::relatesTo, QJsonObject{{QStringLiteral("rel_type"), relType::annotation},
                                            {QStringLiteral("event_id"), eventId},
                                            {QStringLiteral("key"), key}}}};
    SendEventOptions options;
    options.type = eventType::reaction;
    co_return co_await sendEvent(std::move(content), std::move(options));
}

// Shows the event as a local echo, waits for its turn in the room's queue, sends it with retries
// and records the outcome on the echo. Returns the server's event id, or nullopt for a failure
// that only the echo's error status tells; the failures picked by raisedToCaller() are thrown at
// the very end, after the queue has moved on.
QCoro::Task<std::optional<QString>> Room::sendEvent(QJsonObject content, SendEventOptions options) {
    if (!host_) {
        throw Exception(QStringLiteral("A room without a client cannot send"));
    }
    if (!host_->userID()) {
        throw Exception(QStringLiteral("Unable to send a message without a user id"));
    }
    // The room may leave the client's list while its events are still on their way.
    const std::shared_ptr<Room> keepAlive = weak_from_this().lock();
    const QPointer<RoomHost> owner(host_);
    // Held here: a wait must not outlive the clock when the client goes meanwhile.
    const std::shared_ptr<Clock> clock = host_->sharedClock();
    // All tries of this send share one transaction id, so a server that took an earlier try whose
    // answer got lost can recognise the repeat instead of adding a second event.
    const QString txid = options.txid ? *options.txid : host_->generateUniqueTransactionId();
    shapeContent(content, options, id_);

    // These values go into the echo alone, not into the content that is sent. The echo also uses
    // the transaction id as its event id until the server has given one.
    QJsonObject echoUnsigned = options.echoUnsigned;
    echoUnsigned.insert(messageSendingStatusKey, eventStatusCode(EventStatus::sending));
    echoUnsigned.insert(QStringLiteral("transaction_id"), txid);
    SyncUpdate update = echoUpdate(id_, MatrixEvent(options.type, content, *host_->userID(), txid,
                                                    clock->now(), std::nullopt, id_, echoUnsigned));
    sendingTransactionIds_.append(txid);
    try {
        co_await applySyntheticSyncUpdate(update);
    } catch (...) {
        sendingTransactionIds_.removeAll(txid);
        throw;
    }

    const auto entry = std::make_shared<SendQueueEntry>();
    sendingQueue_.append(entry);
    // A finished send wakes everyone who waited for it, so the test is repeated: with A, B and C
    // queued, the end of A wakes B and C, B goes on and C now waits for B. The local pointer keeps
    // the signalling object alive after it has left the queue.
    while (sendingQueue_.first() != entry) {
        const std::shared_ptr<SendQueueEntry> first = sendingQueue_.first();
        co_await qCoro(static_cast<detail::CompletionSignal *>(first.get()),
                       &detail::CompletionSignal::completed);
    }

    std::optional<QString> eventId;
    std::exception_ptr failure;
    // The timeout starts at the head of the queue, so time spent behind other sends does not
    // count.
    const QDateTime deadline =
        owner ? clock->now().addMSecs(qint64(owner->sendTimeout().count())) : QDateTime();
    while (owner && !owner->isStopped()) {
        // The handlers only note a delay here, because co_await is not allowed inside them; the
        // sleep follows below. When it stays empty, the loop ends with the noted failure.
        std::optional<std::chrono::milliseconds> wait;
        try {
            eventId = co_await encryptAndTransmit(options.type, content, txid);
            break;
        } catch (const MatrixException &e) {
            failure = std::current_exception();
            const std::optional<qint64> retryAfter = e.retryAfterMs();
            // The wait must end by the deadline: with 10 s left, a delay of 5000 ms is waited out,
            // while one of 30000 ms ends the send at once. A MatrixException without a delay is
            // not tried again either.
            if (retryAfter && clock->now().addMSecs(*retryAfter) <= deadline) {
                Logger::instance().warning(
                    QStringLiteral("Ratelimited while sending message, waiting for ") +
                    QString::number(*retryAfter) + QStringLiteral("ms"));
                wait = std::chrono::milliseconds(*retryAfter);
            }
        } catch (const EventTooLargeException &) {
            failure = std::current_exception();
        } catch (const EncryptionUnavailableException &) {
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
            // The test looks at the present time and not at the end of the pause, so the last try
            // may start about a second after the deadline.
            if (clock->now() <= deadline) {
                Logger::instance().warning(QStringLiteral("Problem while sending message: ") +
                                           exceptionText(failure) +
                                           QStringLiteral(" Try again in 1 seconds..."));
                wait = std::chrono::seconds(1);
            }
        }
        // A disposed client has given up its requests and sends nothing again.
        if (!wait || !owner || owner->isStopped()) {
            break;
        }
        co_await clock->sleep(*wait);
    }

    if (eventId) {
        setEchoStatus(update, EventStatus::sent);
        echoOf(update).eventId = *eventId;
    } else {
        // Nothing has been noted when the client went or stopped before the first try, for
        // instance while this send was still queued.
        if (!failure) {
            failure = std::make_exception_ptr(
                Exception(QStringLiteral("The client was closed while sending")));
        }
        Logger::instance().warning(QStringLiteral("Problem while sending message"), failure);
        setEchoStatus(update, EventStatus::error);
    }
    if (owner) {
        // An exception that escaped here would leave the entry at the head of the queue and hold
        // up the room's later sends.
        try {
            co_await applySyntheticSyncUpdate(update);
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Unable to store the send status"), e);
        }
    }
    // The entry must leave the queue before it signals. A waiter resumed by finish() would
    // otherwise still find it first and wait for a signal that has already been given.
    sendingQueue_.removeOne(entry);
    sendingTransactionIds_.removeAll(txid);
    entry->finish();
    if (!eventId && raisedToCaller(failure)) {
        std::rethrow_exception(failure);
    }
    co_return eventId;
}

// Plans one check per event id: while one is pending, further calls for that id do nothing,
// whatever their delay. recheckSendingEcho() frees the id once it has read the event, even if the
// reading failed.
void Room::recheckSendingEchoAfter(const QString &eventId, std::chrono::milliseconds delay) {
    if (!host_ || sendingEchoRechecks_.contains(eventId)) {
        return;
    }
    sendingEchoRechecks_.insert(
        eventId,
        host_->clock().callAfter(delay, [this, owner = QPointer<RoomHost>(host_), eventId] {
            if (owner) {
                runDetached(recheckSendingEcho(eventId));
            }
        }));
}

QCoro::Task<void> Room::recheckSendingEcho(QString eventId) {
    const std::shared_ptr<Room> self = weak_from_this().lock();
    const QPointer<RoomHost> owner(host_);
    if (!self || !owner) {
        co_return;
    }
    try {
        // Building the stored echo applies the rule for abandoned sends; a copy the server
        // has sent back in the meantime has replaced it and is left alone.
        co_await owner->roomStore().getEventById(eventId, this);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to read a sending message again"), e);
    }
    sendingEchoRechecks_.remove(eventId);
}

// The content is taken by value, so sendEvent() keeps the plain one and each retry encrypts it
// anew. An EncryptionUnavailableException from here ends the send without a retry and reaches the
// caller.
QCoro::Task<QString> Room::encryptAndTransmit(QString type, QJsonObject content, QString txid) {
    if (encryptionAlgorithm()) {
        // Never in the clear instead: the room's members expect its events encrypted.
        if (!host_->encryptionEnabled()) {
            throw EncryptionUnavailableException(QStringLiteral(
                "This room is encrypted, but encryption is not set up on this device"));
        }
        // Must be read before the next line replaces the content with the encrypted payload.
        const bool onlyRelation = holdsOnlyRelation(content);
        content = co_await host_->encryptGroupMessagePayload(id_, content, type);
        if (!content.contains(QStringLiteral("ciphertext")) && !onlyRelation) {
            throw EncryptionUnavailableException(
                QStringLiteral("The event for an encrypted room came back unencrypted"));
        }
    }
    // The type follows the payload and not the room: a bare relation that came back without
    // ciphertext keeps its own type.
    const QString sentType =
        content.contains(QStringLiteral("ciphertext")) ? eventType::roomEncrypted : type;
    co_return co_await host_->api().sendMessage(id_, sentType, txid, content);
}

} // namespace zv
