/*
 * Translates polls between JSON and structs, sends the events that start, answer and end them, and
 * counts the answers found on a timeline. Answers and ends point at the poll's event id through a
 * reference relation, and the counting side finds them by that same relation. pollResponses first
 * asks pollEndEvent for a valid end, which sets the cutoff time, then keeps one response per user
 * and reduces it to answer ids that the poll knows. Parsing is strict and throws FormatException,
 * which pollResponses turns into an empty result.
 */
#include "room/poll.h"

#include "api/exception.h"
#include "api/format_exception.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "room/event.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/room_permissions.h"
#include "room/timeline.h"

#include <QJsonArray>

namespace zv {

namespace {

const QString disclosedKind = QStringLiteral("org.matrix.msc3381.poll.disclosed");
const QString undisclosedKind = QStringLiteral("org.matrix.msc3381.poll.undisclosed");

// A missing key fails like a value of another type, while an empty text passes.
QString requiredText(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    if (!value.isString()) {
        throw FormatException(QStringLiteral("A poll needs a text \"") + key + QLatin1Char('"'));
    }
    return value.toString();
}

QJsonObject reference(const QString &eventId) {
    return QJsonObject{{QStringLiteral("rel_type"), relType::reference},
                       {QStringLiteral("event_id"), eventId}};
}

// Looks at the event type alone; a poll with malformed content passes here and fails when its
// content is parsed.
void requirePoll(const Event &event) {
    if (event.type != eventType::pollStart) {
        throw Exception(QStringLiteral("Event is not a poll."));
    }
}

} // namespace

QString toText(PollKind kind) {
    return kind == PollKind::disclosed ? disclosedKind : undisclosedKind;
}

PollStartContent PollStartContent::fromJson(const QJsonObject &json) {
    PollStartContent content;
    // A missing or unknown kind is no error: content.kind stays unset, and toJson then leaves the
    // key out.
    const QString kind = json.value(QStringLiteral("kind")).toString();
    if (kind == disclosedKind) {
        content.kind = PollKind::disclosed;
    } else if (kind == undisclosedKind) {
        content.kind = PollKind::undisclosed;
    }
    const QJsonValue maxSelections = json.value(QStringLiteral("max_selections"));
    // JSON numbers arrive as doubles, so a whole number is told by a round trip through qint64: 3
    // comes back as 3 and passes, 2.5 comes back as 2 and fails. A missing value is no double and
    // fails as well.
    if (!maxSelections.isDouble() ||
        maxSelections.toDouble() != double(qint64(maxSelections.toDouble()))) {
        throw FormatException(QStringLiteral("A poll needs an integer \"max_selections\""));
    }
    content.maxSelections = qint64(maxSelections.toDouble());
    const QJsonValue question = json.value(QStringLiteral("question"));
    if (!question.isObject()) {
        throw FormatException(QStringLiteral("A poll needs a \"question\""));
    }
    const QJsonObject questionObject = question.toObject();
    const QJsonValue questionText = questionObject.value(pollKey::text);
    // The text key is preferred and "body" is the second choice; the poll is refused when neither
    // holds a text.
    content.question = questionText.isString()
                           ? questionText.toString()
                           : requiredText(questionObject, QStringLiteral("body"));
    const QJsonValue answers = json.value(QStringLiteral("answers"));
    if (!answers.isArray()) {
        throw FormatException(QStringLiteral("A poll needs a list of \"answers\""));
    }
    for (const QJsonValue &answer : answers.toArray()) {
        // An entry that is no object becomes an empty one here, so requiredText throws for its
        // missing id. One bad answer thus fails the whole poll, while an empty list passes.
        const QJsonObject object = answer.toObject();
        content.answers.append(
            {requiredText(object, QStringLiteral("id")), requiredText(object, pollKey::text)});
    }
    return content;
}

QJsonObject PollStartContent::toJson() const {
    QJsonObject json;
    if (kind) {
        json.insert(QStringLiteral("kind"), toText(*kind));
    }
    json.insert(QStringLiteral("max_selections"), maxSelections);
    // The question is written under both keys that fromJson accepts, so a reader that knows just
    // one of them still finds it.
    json.insert(QStringLiteral("question"), QJsonObject{{pollKey::text, question},
                                                        {QStringLiteral("msgtype"), msgType::text},
                                                        {QStringLiteral("body"), question}});
    QJsonArray list;
    for (const PollAnswer &answer : answers) {
        list.append(QJsonObject{{QStringLiteral("id"), answer.id}, {pollKey::text, answer.text}});
    }
    json.insert(QStringLiteral("answers"), list);
    return json;
}

PollEventContent PollEventContent::fromJson(const QJsonObject &json) {
    const QJsonValue start = json.value(pollKey::start);
    if (!start.isObject()) {
        throw FormatException(QStringLiteral("A poll needs its start content"));
    }
    // The fallback text is optional and reads as empty when missing; the start content is not.
    return {json.value(pollKey::text).toString(), PollStartContent::fromJson(start.toObject())};
}

QJsonObject PollEventContent::toJson() const {
    return QJsonObject{{pollKey::text, fallbackText}, {pollKey::start, start.toJson()}};
}

QCoro::Task<std::optional<QString>> Room::startPoll(QString question, QList<PollAnswer> answers,
                                                    std::optional<PollKind> kind,
                                                    qint64 maxSelections,
                                                    std::optional<QString> txid) {
    // Exactly 20 answers pass and 21 fail. The exception is thrown inside the coroutine, so the
    // caller gets it on awaiting the task.
    if (answers.size() > maxPollAnswers) {
        throw Exception(QStringLiteral("Client must not set more than 20 answers in a poll"));
    }
    PollEventContent content;
    content.fallbackText = question;
    // The fallback lists the answers below the question, numbered from 0: "Lunch?" with Pizza and
    // Soup gives "Lunch?", "0. Pizza" and "1. Soup" on three lines.
    for (qsizetype i = 0; i < answers.size(); ++i) {
        content.fallbackText +=
            QLatin1Char('\n') + QString::number(i) + QStringLiteral(". ") + answers[i].text;
    }
    content.start = PollStartContent{kind, maxSelections, question, answers};
    SendEventOptions options;
    options.type = eventType::pollStart;
    options.txid = std::move(txid);
    co_return co_await sendEvent(content.toJson(), std::move(options));
}

// Parses the content anew on each call and throws FormatException when it is malformed.
PollEventContent Event::pollStartContent() const {
    return PollEventContent::fromJson(content);
}

QCoro::Task<std::optional<QString>> Event::answerPoll(QStringList answerIds,
                                                      std::optional<QString> txid) const {
    // A member coroutine holds just a pointer to its object, so it works on a copy that lives in
    // its own frame.
    const Event poll = *this;
    requirePoll(poll);
    // Compares counts alone: with a limit of 1, one id passes and two throw. Ids that the poll
    // lacks are not noticed here; pollResponses drops them when counting.
    if (poll.pollStartContent().start.maxSelections < answerIds.size()) {
        throw Exception(QStringLiteral("Selected more answers than allowed in this poll."));
    }
    if (!poll.room) {
        throw Exception(QStringLiteral("A poll without a room cannot be answered"));
    }
    // Shares ownership of the room until the send is done, so it cannot be destroyed while the
    // coroutine is suspended. The room must itself be held by a shared_ptr for this.
    const std::shared_ptr<Room> room = poll.room->shared_from_this();
    const QJsonObject content{
        {contentKey::relatesTo, reference(poll.eventId)},
        {pollKey::response,
         QJsonObject{{QStringLiteral("answers"), QJsonArray::fromStringList(answerIds)}}}};
    SendEventOptions options;
    options.type = pollKey::response;
    options.txid = std::move(txid);
    co_return co_await room->sendEvent(content, std::move(options));
}

QCoro::Task<std::optional<QString>> Event::endPoll(std::optional<QString> txid) const {
    const Event poll = *this;
    requirePoll(poll);
    if (!poll.room || !poll.room->host()) {
        throw Exception(QStringLiteral("A poll without a room cannot be ended"));
    }
    const std::shared_ptr<Room> room = poll.room->shared_from_this();
    // An unset user id equals no sender, so then the right to redact others decides alone.
    if (poll.sender != room->host()->userID() && !canRedactOthers(*room)) {
        throw Exception(QStringLiteral("You can not end a poll created by someone else."));
    }
    // The end key holds an empty object because pollEndEvent recognises an end by an object under
    // that key.
    const QJsonObject content{{contentKey::relatesTo, reference(poll.eventId)},
                              {pollKey::end, QJsonObject()}};
    SendEventOptions options;
    options.type = pollKey::end;
    options.txid = std::move(txid);
    co_return co_await room->sendEvent(content, std::move(options));
}

// Gives the first end event, in the order of relatedEvents, whose sender may end the poll. Ends
// from other users are logged and passed over, so they cannot hide a permitted one further on.
std::optional<Event> Event::pollEndEvent(const Timeline &timeline) const {
    const QList<Event> related = relatedEvents(timeline, relType::reference);
    if (related.isEmpty()) {
        return std::nullopt;
    }
    const qint64 needed = room ? redactLevel(*room) : 50;
    for (const Event &one : related) {
        if (!one.content.value(pollKey::end).isObject()) {
            continue;
        }
        // The poll's own sender needs no power level, and without a room nobody else qualifies.
        // With a redact level of 50, another user at 50 may end the poll and one at 49 may not.
        if (one.sender == sender || (room && room->powerLevelOf(one.sender) >= needed)) {
            return one;
        }
        Logger::instance().warning(
            QStringLiteral("Ignore poll end event form user without permission ") + one.sender);
    }
    return std::nullopt;
}

// Maps each user with a counted response to the chosen ids. A user whose response names no known
// id is still present, with an empty set.
QMap<QString, QSet<QString>> Event::pollResponses(const Timeline &timeline) const {
    QMap<QString, QSet<QString>> responses;
    const QList<Event> related = relatedEvents(timeline, relType::reference);
    if (related.isEmpty()) {
        return responses;
    }
    PollStartContent poll;
    try {
        poll = pollStartContent().start;
    } catch (const FormatException &) {
        return responses;
    }
    const std::optional<Event> end = pollEndEvent(timeline);
    // The pointers refer to elements of `related`, which must stay unchanged until the choices
    // have been read below.
    QHash<QString, const Event *> counting;
    QStringList order;
    for (const Event &one : related) {
        if (one.type != pollKey::response) {
            continue;
        }
        // Late responses are dropped before the newest is chosen, so one of them cannot displace a
        // timely earlier one. With an end at 1000, a response at 1000 counts and one at 1001 does
        // not.
        if (end && one.originServerTs > end->originServerTs) {
            continue;
        }
        const auto kept = counting.constFind(one.sender);
        if (kept == counting.constEnd()) {
            order.append(one.sender);
            counting.insert(one.sender, &one);
        } else if (one.originServerTs >= (*kept)->originServerTs) {
            // A user's newest response replaces the older one; at equal times the one further on
            // in `related` wins.
            counting.insert(one.sender, &one);
        }
    }
    QSet<QString> known;
    for (const PollAnswer &answer : std::as_const(poll.answers)) {
        known.insert(answer.id);
    }
    for (const QString &user : std::as_const(order)) {
        // A response may name ids the poll lacks or more answers than it allows: only the
        // poll's own ids count, each once, up to max_selections of them.
        const QJsonArray ids = counting.value(user)
                                   ->content.value(pollKey::response)
                                   .toObject()
                                   .value(QStringLiteral("answers"))
                                   .toArray();
        // With a limit of 2 and the poll ids a, b and c, the response x, a, a, b, c gives a and b:
        // x is unknown, the second a does not grow the set, and the loop stops before c.
        QSet<QString> chosen;
        for (const QJsonValue &id : ids) {
            if (chosen.size() >= poll.maxSelections) {
                break;
            }
            if (id.isString() && known.contains(id.toString())) {
                chosen.insert(id.toString());
            }
        }
        responses.insert(user, chosen);
    }
    return responses;
}

} // namespace zv
