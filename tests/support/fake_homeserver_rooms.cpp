/*
 * Keeps rooms as lists of events and serves the room endpoints from them. Events are written
 * through appendStored, which takes the next streamPosition_, appends to the room's list and wakes
 * the members, so each list is sorted by position. State and membership have no table of their
 * own: stateEvent and membershipAt find them by scanning the list. Account data, tags and read
 * marks are kept per user, take positions from the same counter and wake that user alone. Handlers
 * check membership and body before they write, so a refused request leaves the rooms unchanged.
 */
#include "event_json.h"
#include "fake_homeserver.h"
#include "fake_homeserver_detail.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace zv::testing {

using namespace fake_homeserver_detail;

// The lambdas shared by several routes are local to this method, so handlers capture them by
// value: they run after it has returned.
void FakeHomeserver::installRoomRoutes() {
    // Room state, members and single events as the room's event list holds them.
    routeAuthed("GET",
                clientPrefix + QStringLiteral("/rooms/{roomId}/state/{eventType}/{stateKey}"),
                [this](const RecordedRequest &request, const FakeSession &) {
                    // The latest event of that type and key. An unknown room gives none either and
                    // so ends in the same 404.
                    const std::optional<QJsonObject> event =
                        stateEvent(request.params.value(QStringLiteral("roomId")),
                                   request.params.value(QStringLiteral("eventType")),
                                   request.params.value(QStringLiteral("stateKey")));
                    if (!event) {
                        return error(404, "M_NOT_FOUND", "Event not found.");
                    }
                    // "format=event" asks for the whole event with sender and id; without it just
                    // the content is sent.
                    if (request.queryValue(QStringLiteral("format")) == QLatin1String("event")) {
                        return ScriptedResponse::json(*event);
                    }
                    return ScriptedResponse::json(event->value(QStringLiteral("content")));
                });
    routeAuthed(
        "GET", clientPrefix + QStringLiteral("/rooms/{roomId}/members"),
        [this](const RecordedRequest &request, const FakeSession &) {
            const QString roomId = request.params.value(QStringLiteral("roomId"));
            if (!hasRoom(roomId)) {
                return error(403, "M_FORBIDDEN", "User not in room");
            }
            // Keyed by the member's id: a later event overwrites the earlier one, so one entry per
            // user remains, also for users who left or were banned. The map's sorted order keeps
            // the offsets of the pages below steady between requests.
            QMap<QString, QJsonObject> latest;
            for (const QJsonObject &event : roomEvents(roomId)) {
                if (event.value(QStringLiteral("type")) == QLatin1String("m.room.member")) {
                    latest.insert(event.value(QStringLiteral("state_key")).toString(), event);
                }
            }
            QJsonArray chunk;
            for (const QJsonObject &event : std::as_const(latest)) {
                chunk.append(event);
            }
            // Pages of "limit" events; "next_batch" is the offset of the next page.
            const int from = request.queryValue(QStringLiteral("from")).toInt();
            // toInt() gives 0 for a missing or unreadable number, so 0 means "from the start" for
            // the offset and "no limit" here.
            const int limit = request.queryValue(QStringLiteral("limit")).toInt();
            // Everything fits into one answer, so it goes out without "next_batch".
            if (from <= 0 && (limit <= 0 || limit >= chunk.size())) {
                return ScriptedResponse::json(QJsonObject{{QStringLiteral("chunk"), chunk}});
            }
            const int size = limit > 0 ? limit : int(chunk.size());
            QJsonArray page;
            // With 5 members and limit 2, the first page holds indexes 0 and 1 and gives "2";
            // from=2 gives 2 and 3 and "4"; from=4 gives the last one. An offset past the end
            // yields an empty page.
            for (int i = std::max(from, 0); i < chunk.size() && page.size() < size; ++i) {
                page.append(chunk.at(i));
            }
            QJsonObject answer{{QStringLiteral("chunk"), page}};
            // No token on the last page: 4 + 1 isn't less than 5, which tells the client to stop.
            if (std::max(from, 0) + page.size() < chunk.size()) {
                answer.insert(QStringLiteral("next_batch"),
                              QString::number(std::max(from, 0) + page.size()));
            }
            return ScriptedResponse::json(answer);
        });
    routeAuthed("GET", clientPrefix + QStringLiteral("/rooms/{roomId}/event/{eventId}"),
                [this](const RecordedRequest &request, const FakeSession &) {
                    const QString eventId = request.params.value(QStringLiteral("eventId"));
                    for (const QJsonObject &event :
                         roomEvents(request.params.value(QStringLiteral("roomId")))) {
                        if (event.value(QStringLiteral("event_id")).toString() == eventId) {
                            return ScriptedResponse::json(event);
                        }
                    }
                    return error(404, "M_NOT_FOUND", "Event not found.");
                });
    // Reports of a room's event by one of its members; the body must be a JSON object.
    routeAuthed("POST", clientPrefix + QStringLiteral("/rooms/{roomId}/report/{eventId}"),
                [this](const RecordedRequest &request, const FakeSession &session) {
                    const QString roomId = request.params.value(QStringLiteral("roomId"));
                    // Membership is checked first, then the body, then the event, so a user
                    // outside the room can't learn from the answer whether an event exists. The
                    // report itself isn't kept.
                    if (membership(roomId, session.userId) != QStringLiteral("join")) {
                        return error(403, "M_FORBIDDEN", "You are not in this room.");
                    }
                    if (!QJsonDocument::fromJson(request.body).isObject()) {
                        return error(400, "M_NOT_JSON", "Content not JSON.");
                    }
                    const QString eventId = request.params.value(QStringLiteral("eventId"));
                    for (const QJsonObject &event : roomEvents(roomId)) {
                        if (event.value(QStringLiteral("event_id")).toString() == eventId) {
                            return ScriptedResponse::json(QJsonObject());
                        }
                    }
                    return error(404, "M_NOT_FOUND", "Event not found.");
                });
    // State changes and redactions by a member, stored as events the next syncs deliver.
    const auto refuseMemberWrite =
        [this](const QString &roomId, const FakeSession &session,
               const QJsonDocument &document) -> std::optional<ScriptedResponse> {
        // Returns the refusal to send, or nothing when the write may go on. A user who isn't
        // joined gets 403 even with a broken body.
        if (membership(roomId, session.userId) != QStringLiteral("join")) {
            return error(403, "M_FORBIDDEN", "User not in room");
        }
        if (!document.isObject()) {
            return error(400, "M_NOT_JSON", "Content not JSON.");
        }
        return std::nullopt;
    };
    routeAuthed(
        "PUT", clientPrefix + QStringLiteral("/rooms/{roomId}/state/{eventType}/{stateKey}"),
        [this, refuseMemberWrite](const RecordedRequest &request, const FakeSession &session) {
            const QString roomId = request.params.value(QStringLiteral("roomId"));
            const QJsonDocument document = QJsonDocument::fromJson(request.body);
            if (auto refused = refuseMemberWrite(roomId, session, document)) {
                return *refused;
            }
            const QString delay = request.queryValue(QStringLiteral("org.matrix.msc4140.delay"));
            // With a delay the handler appends nothing itself: it hands the content to
            // addDelayedEvent and answers with "delay_id" in place of "event_id".
            if (!delay.isEmpty()) {
                if (!delayedEventsServed_) {
                    return error(400, "M_UNRECOGNIZED", "Unrecognized request");
                }
                const QString delayId = addDelayedEvent(
                    session, roomId, request.params.value(QStringLiteral("eventType")),
                    request.params.value(QStringLiteral("stateKey")), delay.toLongLong(),
                    document.object());
                return ScriptedResponse::json(QJsonObject{{"delay_id", delayId}});
            }
            // The state key is passed on even when it is empty, since its presence makes this a
            // state event. The new event becomes the current state because stateEvent reads the
            // list from its end.
            const QString eventId = appendStored(
                roomId, session.userId, request.params.value(QStringLiteral("eventType")),
                document.object(), request.params.value(QStringLiteral("stateKey")), std::nullopt,
                session.accessToken, {});
            return ScriptedResponse::json(QJsonObject{{"event_id", eventId}});
        });
    routeAuthed(
        "PUT", clientPrefix + QStringLiteral("/rooms/{roomId}/redact/{eventId}/{txnId}"),
        [this, refuseMemberWrite](const RecordedRequest &request, const FakeSession &session) {
            const QString roomId = request.params.value(QStringLiteral("roomId"));
            const QJsonDocument document = QJsonDocument::fromJson(request.body);
            if (auto refused = refuseMemberWrite(roomId, session, document)) {
                return *refused;
            }
            const QString redacts = request.params.value(QStringLiteral("eventId"));
            QJsonObject content = document.object();
            // take() also removes the field, so this instruction to the server isn't stored in the
            // redaction's content.
            const QJsonValue relTypes = content.take(QStringLiteral("with_rel_types"));
            // The id of the redacted event is stored twice: here in the content, and at the top
            // level of the event through the last argument of appendStored.
            content.insert(QStringLiteral("redacts"), redacts);
            // A server with the feature also redacts the relating events of those types.
            QStringList relating;
            // If the feature is off or the field isn't an array, the list stays empty and one
            // redaction is all that happens.
            if (relTypes.isArray() &&
                unstableFeatures_.value(QStringLiteral("org.matrix.msc3912")).toBool()) {
                // relatingEvents gives events of every relation type, so the asked types are
                // picked out here. The ids are gathered before the first redaction is appended.
                for (const QJsonObject &event : relatingEvents(roomId, redacts)) {
                    const QString type = event.value(QStringLiteral("content"))
                                             .toObject()
                                             .value(QStringLiteral("m.relates_to"))
                                             .toObject()
                                             .value(QStringLiteral("rel_type"))
                                             .toString();
                    if (relTypes.toArray().contains(type)) {
                        relating.append(event.value(QStringLiteral("event_id")).toString());
                    }
                }
            }
            // Appended ahead of the related ones, so it has the lowest position of the group. The
            // redacted event itself stays in the list unchanged; the redaction is a further event
            // after it.
            const QString eventId =
                appendStored(roomId, session.userId, QStringLiteral("m.room.redaction"), content,
                             std::nullopt, std::nullopt, session.accessToken,
                             request.params.value(QStringLiteral("txnId")), redacts);
            // Each related event gets its own redaction, with the reason and other fields copied
            // and "redacts" exchanged. These carry no access token and no transaction id, as the
            // client sent a single request, and the answer names the first redaction alone.
            for (const QString &id : std::as_const(relating)) {
                QJsonObject ofRelation = content;
                ofRelation.insert(QStringLiteral("redacts"), id);
                appendStored(roomId, session.userId, QStringLiteral("m.room.redaction"), ofRelation,
                             std::nullopt, std::nullopt, {}, {}, id);
            }
            return ScriptedResponse::json(QJsonObject{{"event_id", eventId}});
        });
    routeAuthed("GET",
                QStringLiteral("/_matrix/client/v1/rooms/{roomId}/relations/{eventId}/{relType}"),
                [this](const RecordedRequest &request, const FakeSession &) {
                    // Gives every matching event at once, with no token for a further page. An
                    // unknown room or event has no relating events and gives an empty chunk, not
                    // an error.
                    QJsonArray chunk;
                    const QString relType = request.params.value(QStringLiteral("relType"));
                    const QList<QJsonObject> relating =
                        relatingEvents(request.params.value(QStringLiteral("roomId")),
                                       request.params.value(QStringLiteral("eventId")));
                    // Newest first, as the server pages backwards.
                    for (auto it = relating.crbegin(); it != relating.crend(); ++it) {
                        if (it->value(QStringLiteral("content"))
                                .toObject()
                                .value(QStringLiteral("m.relates_to"))
                                .toObject()
                                .value(QStringLiteral("rel_type"))
                                .toString() == relType) {
                            chunk.append(*it);
                        }
                    }
                    return ScriptedResponse::json(QJsonObject{{QStringLiteral("chunk"), chunk}});
                });
    routeAuthed(
        "PUT", clientPrefix + QStringLiteral("/user/{userId}/rooms/{roomId}/account_data/{type}"),
        [](const RecordedRequest &request, const FakeSession &session) {
            // The checks are all this route does: content that passes them is accepted and not
            // stored, so it doesn't come back through a sync. That is also why the lambda captures
            // nothing.
            if (request.params.value(QStringLiteral("userId")) != session.userId) {
                return error(403, "M_FORBIDDEN", "Cannot add account data for other users.");
            }
            if (!QJsonDocument::fromJson(request.body).isObject()) {
                return error(400, "M_NOT_JSON", "Content not JSON.");
            }
            return ScriptedResponse::json(QJsonObject());
        });
    // Joining a room the user is invited to (or already in), and leaving or declining.
    const auto join = [this](const QString &roomId, const FakeSession &session) {
        const QString now = membership(roomId, session.userId);
        // A non-empty joinRefusal_ is itself the error code to send, and it refuses the join
        // before room and membership are looked at, also for a user who is already in.
        if (!joinRefusal_.isEmpty()) {
            const QByteArray code = joinRefusal_.toUtf8();
            return error(403, code.constData(), "You are not allowed to join this room.");
        }
        // Invitations are the one way in: there is no check for public join rules, so a user who
        // has left, or was never asked, gets the 403.
        if (!hasRoom(roomId) ||
            (now != QStringLiteral("invite") && now != QStringLiteral("join"))) {
            return error(403, "M_FORBIDDEN", "You are not invited to this room.");
        }
        // A user who is already joined gets the same answer, but no second member event, so
        // repeating the request is harmless.
        if (now == QStringLiteral("invite")) {
            QJsonObject content{{QStringLiteral("membership"), QStringLiteral("join")}};
            // The member event carries the display name the user has now; a later change of the
            // profile doesn't alter it. An empty name is left out.
            if (const std::optional<FakeUser> found = user(session.userId); found) {
                if (!found->displayName.isEmpty()) {
                    content.insert(QStringLiteral("displayname"), found->displayName);
                }
            }
            appendStored(roomId, session.userId, QStringLiteral("m.room.member"), content,
                         session.userId, std::nullopt, session.accessToken, {});
        }
        return ScriptedResponse::json(QJsonObject{{QStringLiteral("room_id"), roomId}});
    };
    // A held join is decided when it arrives and answered when released.
    const auto answerJoin = [this, join](const QString &roomId, const FakeSession &session,
                                         Responder responder) {
        // The member event is appended here, before the hold is considered. With held answers a
        // sync can therefore deliver the join while the client still waits for the reply to its
        // request.
        ScriptedResponse answer = join(roomId, session);
        if (joinAnswersHeld_) {
            heldJoinAnswers_.append({responder, std::move(answer)});
        } else {
            responder.respond(std::move(answer));
        }
    };
    routeAuthedDeferred("POST", clientPrefix + QStringLiteral("/rooms/{roomId}/join"),
                        [answerJoin](const RecordedRequest &request, const FakeSession &session,
                                     Responder responder) {
                            answerJoin(request.params.value(QStringLiteral("roomId")), session,
                                       responder);
                        });
    // The parameter is used as a room id as it stands. An alias isn't resolved and gets the 403 of
    // an unknown room.
    routeAuthedDeferred("POST", clientPrefix + QStringLiteral("/join/{roomIdOrAlias}"),
                        [answerJoin](const RecordedRequest &request, const FakeSession &session,
                                     Responder responder) {
                            answerJoin(request.params.value(QStringLiteral("roomIdOrAlias")),
                                       session, responder);
                        });
    routeAuthed("POST", clientPrefix + QStringLiteral("/rooms/{roomId}/leave"),
                [this](const RecordedRequest &request, const FakeSession &session) {
                    const QString roomId = request.params.value(QStringLiteral("roomId"));
                    const QString now = membership(roomId, session.userId);
                    // An invited user may leave too, which declines the invitation. After that the
                    // membership is "leave", so a second request gives 404.
                    if (now != QStringLiteral("invite") && now != QStringLiteral("join")) {
                        return error(404, "M_NOT_FOUND", "Not a member of this room.");
                    }
                    // The user is both sender and state key here, which tells a departure from a
                    // kick, where the two differ.
                    appendStored(roomId, session.userId, QStringLiteral("m.room.member"),
                                 {{QStringLiteral("membership"), QStringLiteral("leave")}},
                                 session.userId, std::nullopt, session.accessToken, {});
                    return ScriptedResponse::json(QJsonObject());
                });
    // Forgetting a room the user is no longer in.
    routeAuthed("POST", clientPrefix + QStringLiteral("/rooms/{roomId}/forget"),
                [this](const RecordedRequest &request, const FakeSession &session) {
                    const QString roomId = request.params.value(QStringLiteral("roomId"));
                    const QString now = membership(roomId, session.userId);
                    // Whoever left, was banned or never was in the room may forget it; an unknown
                    // room has an empty membership and passes as well. The room's events stay.
                    if (now == QStringLiteral("join") || now == QStringLiteral("invite")) {
                        return error(400, "M_UNKNOWN", "The user is still in this room.");
                    }
                    return ScriptedResponse::json(QJsonObject());
                });
    // The rooms the user is joined to now, as a server's own membership table lists them.
    routeAuthed("GET", clientPrefix + QStringLiteral("/joined_rooms"),
                [this](const RecordedRequest &, const FakeSession &session) {
                    if (!joinedRoomsServed_) {
                        return error(404, "M_UNRECOGNIZED", "Unrecognized request");
                    }
                    return ScriptedResponse::json(
                        QJsonObject{{QStringLiteral("joined_rooms"),
                                     QJsonArray::fromStringList(joinedRooms(session.userId))}});
                });
    // Inviting: a member asks a user in who is neither joined nor invited already.
    routeAuthed("POST", clientPrefix + QStringLiteral("/rooms/{roomId}/invite"),
                [this](const RecordedRequest &request, const FakeSession &session) {
                    const QString roomId = request.params.value(QStringLiteral("roomId"));
                    const QJsonDocument body = QJsonDocument::fromJson(request.body);
                    // object() of a body that isn't an object is empty, so reading the id ahead of
                    // the check does no harm.
                    const QString userId =
                        body.object().value(QStringLiteral("user_id")).toString();
                    if (!body.isObject() || userId.isEmpty()) {
                        return error(400, "M_BAD_JSON", "user_id missing.");
                    }
                    if (membership(roomId, session.userId) != QStringLiteral("join")) {
                        return error(403, "M_FORBIDDEN", "You are not in this room.");
                    }
                    const QString now = membership(roomId, userId);
                    if (now == QStringLiteral("join") || now == QStringLiteral("invite")) {
                        return error(403, "M_FORBIDDEN", "The user is already in the room.");
                    }
                    invite(roomId, session.userId, userId);
                    return ScriptedResponse::json(QJsonObject());
                });
    // Creating rooms: the creator joins, the initial state follows the preset's events and
    // every invitee gets an invitation ("is_direct" as the request says).
    routeAuthed(
        "POST", clientPrefix + QStringLiteral("/createRoom"),
        [this](const RecordedRequest &request, const FakeSession &session) {
            const QJsonDocument document = QJsonDocument::fromJson(request.body);
            if (!document.isObject()) {
                return error(400, "M_NOT_JSON", "Content not JSON.");
            }
            const QJsonObject body = document.object();
            // Makes the standard events first, among them the name if there is one. What follows
            // appends newer state, which takes the place of the standard one when type and state
            // key are the same.
            const QString roomId =
                createRoom(session.userId, {}, body.value(QStringLiteral("name")).toString());
            // The override's keys replace those of the levels the room was made with.
            const QJsonObject override =
                body.value(QStringLiteral("power_level_content_override")).toObject();
            // Without an override the levels from createRoom stay the current ones and no second
            // event is added.
            if (!override.isEmpty()) {
                const QString levelsType = QStringLiteral("m.room.power_levels");
                // The optional can be used unchecked because createRoom appends a power levels
                // event to each room it makes.
                QJsonObject levels =
                    stateEvent(roomId, levelsType)->value(QStringLiteral("content")).toObject();
                // Replaces whole top-level keys and doesn't merge inside them: an override of
                // {"users": {"@b:hs": 50}} also drops the creator's entry of 100, while "ban" or
                // "kick" keep their values.
                for (auto it = override.begin(); it != override.end(); ++it) {
                    levels.insert(it.key(), it.value());
                }
                appendEvent(roomId, session.userId, levelsType, levels, QString());
            }
            // A missing "state_key" is read as an empty string, the key of most room-wide state,
            // so these are appended as state events in any case.
            for (const QJsonValue &entry : body.value(QStringLiteral("initial_state")).toArray()) {
                const QJsonObject state = entry.toObject();
                appendEvent(roomId, session.userId, state.value(QStringLiteral("type")).toString(),
                            state.value(QStringLiteral("content")).toObject(),
                            state.value(QStringLiteral("state_key")).toString());
            }
            const bool direct = body.value(QStringLiteral("is_direct")).toBool();
            // Invitations go last, so an invitee's member event has a higher position than the
            // initial state.
            for (const QJsonValue &invitee : body.value(QStringLiteral("invite")).toArray()) {
                invite(roomId, session.userId, invitee.toString(), direct);
            }
            return ScriptedResponse::json(QJsonObject{{QStringLiteral("room_id"), roomId}});
        });
    // Member actions of a joined member on another user: the new membership, if the target's
    // current one allows it.
    const auto memberAction = [this](const QString &action, const QStringList &from,
                                     const QString &to) {
        // Registers one route for the action. "from" lists the memberships the target may have now
        // and "to" is the one it gets; both are copied into the handler, as the arguments are
        // temporaries.
        routeAuthed("POST", clientPrefix + QStringLiteral("/rooms/{roomId}/") + action,
                    [this, from, to](const RecordedRequest &request, const FakeSession &session) {
                        const QString roomId = request.params.value(QStringLiteral("roomId"));
                        if (membership(roomId, session.userId) != QStringLiteral("join")) {
                            return error(403, "M_FORBIDDEN", "You are not in this room.");
                        }
                        const QJsonDocument document = QJsonDocument::fromJson(request.body);
                        const QString target =
                            document.object().value(QStringLiteral("user_id")).toString();
                        // Also catches a body that isn't a JSON object, which has no "user_id" to
                        // read.
                        if (target.isEmpty()) {
                            return error(400, "M_MISSING_PARAM", "Missing user_id.");
                        }
                        // Looks at the target's membership, not the sender's. Kicking a user who
                        // has already left is refused this way, because "leave" isn't in that
                        // list.
                        if (!from.contains(membership(roomId, target))) {
                            return error(403, "M_FORBIDDEN", "The user's membership forbids it.");
                        }
                        // The content is the membership alone, without the display name and avatar
                        // that createRoom adds.
                        QJsonObject content{{QStringLiteral("membership"), to}};
                        appendStored(roomId, session.userId, QStringLiteral("m.room.member"),
                                     content, target, std::nullopt, session.accessToken, {});
                        return ScriptedResponse::json(QJsonObject());
                    });
    };
    memberAction(QStringLiteral("invite"), {QString(), QStringLiteral("leave")},
                 QStringLiteral("invite"));
    // An invited user can be kicked too, which takes the invitation back.
    memberAction(QStringLiteral("kick"), {QStringLiteral("join"), QStringLiteral("invite")},
                 QStringLiteral("leave"));
    // The empty string stands for a user with no member event in the room, so someone can be
    // banned before ever coming in. "ban" itself isn't listed, so a second ban is refused.
    memberAction(
        QStringLiteral("ban"),
        {QString(), QStringLiteral("join"), QStringLiteral("invite"), QStringLiteral("leave")},
        QStringLiteral("ban"));
    // Lifting a ban leads to "leave", not back into the room.
    memberAction(QStringLiteral("unban"), {QStringLiteral("ban")}, QStringLiteral("leave"));
    // Upgrading: a replacement room of the asked version, and a tombstone in the old one.
    routeAuthed(
        "POST", clientPrefix + QStringLiteral("/rooms/{roomId}/upgrade"),
        [this](const RecordedRequest &request, const FakeSession &session) {
            const QString roomId = request.params.value(QStringLiteral("roomId"));
            if (membership(roomId, session.userId) != QStringLiteral("join")) {
                return error(403, "M_FORBIDDEN", "You are not in this room.");
            }
            // A body that doesn't parse, one without the field and one whose value isn't a string
            // all end as an empty version and get the same 400.
            const QString version = QJsonDocument::fromJson(request.body)
                                        .object()
                                        .value(QStringLiteral("new_version"))
                                        .toString();
            if (version.isEmpty()) {
                return error(400, "M_BAD_JSON", "Missing new_version.");
            }
            // Made before the tombstone because that has to name its id. The user who asks is its
            // sole member; the members of the old room aren't moved.
            const QString replacement = createRoom(session.userId);
            // createRoom has already appended a create event with version "10". This second one
            // has the same type and an empty state key, so stateEvent finds it first and its
            // version and predecessor count as current. The earlier event stays in the list.
            appendEvent(
                replacement, session.userId, QStringLiteral("m.room.create"),
                {{QStringLiteral("creator"), session.userId},
                 {QStringLiteral("room_version"), version},
                 {QStringLiteral("predecessor"), QJsonObject{{QStringLiteral("room_id"), roomId}}}},
                QString());
            // Marks the old room as replaced. It remains usable here, since the handlers don't
            // look for a tombstone.
            appendEvent(roomId, session.userId, QStringLiteral("m.room.tombstone"),
                        {{QStringLiteral("body"), QStringLiteral("This room has been replaced")},
                         {QStringLiteral("replacement_room"), replacement}},
                        QString());
            return ScriptedResponse::json(
                QJsonObject{{QStringLiteral("replacement_room"), replacement}});
        });
    // Room tags, delivered as the room's "m.tag" account data.
    const auto changeTag = [this](const RecordedRequest &request, const FakeSession &session,
                                  bool put) {
        if (request.params.value(QStringLiteral("userId")) != session.userId) {
            return error(403, "M_FORBIDDEN", "Cannot set tags for other users.");
        }
        const QJsonDocument document = QJsonDocument::fromJson(request.body);
        // DELETE needs no body, so just PUT insists on an object; that object becomes the tag's
        // content.
        if (put && !document.isObject()) {
            return error(400, "M_NOT_JSON", "Content not JSON.");
        }
        const QString roomId = request.params.value(QStringLiteral("roomId"));
        // A copy of the current tags, so the other tags of the room survive the change.
        QJsonObject tags = roomTags(session.userId, roomId);
        if (put) {
            tags.insert(request.params.value(QStringLiteral("tag")), document.object());
        } else {
            tags.remove(request.params.value(QStringLiteral("tag")));
        }
        // Stores the whole set again with a new position, also when a tag to be removed wasn't
        // there. The wake after it lets a waiting sync see the new position at once.
        userState(session.userId)
            .roomTags.insert(roomId,
                             {QJsonObject{{QStringLiteral("tags"), tags}}, ++streamPosition_});
        wake(session.userId);
        return ScriptedResponse::json(QJsonObject());
    };
    routeAuthed("PUT", clientPrefix + QStringLiteral("/user/{userId}/rooms/{roomId}/tags/{tag}"),
                [changeTag](const RecordedRequest &request, const FakeSession &session) {
                    return changeTag(request, session, true);
                });
    routeAuthed("DELETE", clientPrefix + QStringLiteral("/user/{userId}/rooms/{roomId}/tags/{tag}"),
                [changeTag](const RecordedRequest &request, const FakeSession &session) {
                    return changeTag(request, session, false);
                });
    // Read markers, typing and history paging: accepted; history gives no older events.
    routeAuthed("POST", clientPrefix + QStringLiteral("/rooms/{roomId}/read_markers"),
                [this](const RecordedRequest &request, const FakeSession &session) {
                    const QJsonDocument body = QJsonDocument::fromJson(request.body);
                    if (!body.isObject()) {
                        return error(400, "M_NOT_JSON", "Content not JSON.");
                    }
                    // Read marks are kept just when unread counting is on; otherwise the request
                    // is accepted without effect.
                    if (countsUnread_) {
                        markRead(request.params.value(QStringLiteral("roomId")), session.userId,
                                 body.object());
                    }
                    return ScriptedResponse::json(QJsonObject());
                });
    routeAuthed("PUT", clientPrefix + QStringLiteral("/rooms/{roomId}/typing/{userId}"),
                [](const RecordedRequest &request, const FakeSession &session) {
                    // Typing is checked for the right user and then dropped: other members aren't
                    // told.
                    if (request.params.value(QStringLiteral("userId")) != session.userId) {
                        return error(403, "M_FORBIDDEN", "Cannot set typing for other users.");
                    }
                    return ScriptedResponse::json(QJsonObject());
                });
    // Renaming one of the user's own devices.
    routeAuthed("PUT", clientPrefix + QStringLiteral("/devices/{deviceId}"),
                [this](const RecordedRequest &request, const FakeSession &session) {
                    const QJsonDocument document = QJsonDocument::fromJson(request.body);
                    if (!document.isObject()) {
                        return error(400, "M_NOT_JSON", "Content not JSON.");
                    }
                    const QString deviceId = request.params.value(QStringLiteral("deviceId"));
                    bool found = false;
                    // Goes on after a match, because more than one session can belong to the same
                    // device and all of them need the new name. The user id is compared too, so an
                    // equal device id of another user isn't touched. A body without "display_name"
                    // sets an empty name.
                    for (FakeSession &device : sessions_) {
                        if (device.userId == session.userId && device.deviceId == deviceId) {
                            device.deviceDisplayName =
                                document.object().value(QStringLiteral("display_name")).toString();
                            found = true;
                        }
                    }
                    return found ? ScriptedResponse::json(QJsonObject())
                                 : error(404, "M_NOT_FOUND", "Unknown device");
                });
    routeAuthed("GET", clientPrefix + QStringLiteral("/rooms/{roomId}/messages"),
                [this](const RecordedRequest &request, const FakeSession &) {
                    // With history off the answer is an empty page without "end", which says that
                    // there is nothing older.
                    if (servesHistory_) {
                        return olderRoomEvents(request);
                    }
                    return ScriptedResponse::json(QJsonObject{
                        {QStringLiteral("chunk"), QJsonArray()},
                        {QStringLiteral("start"), request.queryValue(QStringLiteral("from"))}});
                });
    // The event nearest a time: the first at or after it going forward ("f"), the last at or
    // before it going back ("b").
    routeAuthed(
        "GET", QStringLiteral("/_matrix/client/v1/rooms/{roomId}/timestamp_to_event"),
        [this](const RecordedRequest &request, const FakeSession &) {
            const auto room = rooms_.constFind(request.params.value(QStringLiteral("roomId")));
            if (room == rooms_.constEnd()) {
                return error(403, "M_FORBIDDEN", "User not in room");
            }
            bool valid = false;
            // A missing "ts" can't be converted and is refused like a malformed one, instead of
            // counting as time 0.
            const qint64 ts = request.queryValue(QStringLiteral("ts")).toLongLong(&valid);
            const QString dir = request.queryValue(QStringLiteral("dir"));
            if (!valid || (dir != QLatin1String("f") && dir != QLatin1String("b"))) {
                return error(400, "M_INVALID_PARAM", "ts must be an integer and dir f or b");
            }
            std::optional<QJsonObject> found;
            // Goes by the order of the list, not by sorted times; these can disagree, since events
            // may be appended with a time of their own. For times 100, 200, 300 and ts 250, "f"
            // stops at 300, and "b" keeps overwriting its match and ends with 200. With ts 200
            // both give 200.
            for (const StoredEvent &stored : room->events) {
                const qint64 at =
                    stored.event.value(QStringLiteral("origin_server_ts")).toInteger();
                if (dir == QLatin1String("f") && at >= ts) {
                    found = stored.event;
                    break;
                }
                if (dir == QLatin1String("b") && at <= ts) {
                    found = stored.event;
                }
            }
            if (!found) {
                return error(404, "M_NOT_FOUND", "Unable to find event from that time");
            }
            return ScriptedResponse::json(
                QJsonObject{{QStringLiteral("event_id"), found->value(QStringLiteral("event_id"))},
                            {QStringLiteral("origin_server_ts"),
                             found->value(QStringLiteral("origin_server_ts"))}});
        });
    // The events around one: "limit" (10 by default) split before and after it. The tokens
    // are the sync's "t<position>" ones.
    routeAuthed(
        "GET", clientPrefix + QStringLiteral("/rooms/{roomId}/context/{eventId}"),
        [this](const RecordedRequest &request, const FakeSession &session) {
            const auto room = rooms_.constFind(request.params.value(QStringLiteral("roomId")));
            if (room == rooms_.constEnd()) {
                return error(403, "M_FORBIDDEN", "User not in room");
            }
            const QString eventId = request.params.value(QStringLiteral("eventId"));
            // Index of the event in the room's list, or -1 while it isn't found; the list index,
            // not the stream position, decides which events are its neighbours.
            qsizetype at = -1;
            for (qsizetype i = 0; i < room->events.size(); ++i) {
                if (room->events[i].event.value(QStringLiteral("event_id")).toString() == eventId) {
                    at = i;
                    break;
                }
            }
            if (at < 0) {
                return error(404, "M_NOT_FOUND", "Event not found.");
            }
            bool valid = false;
            qsizetype limit = request.queryValue(QStringLiteral("limit")).toInt(&valid);
            // A "limit" of 0 is accepted and gives the event without neighbours; a missing,
            // unreadable or negative one becomes 10.
            if (!valid || limit < 0) {
                limit = 10;
            }
            // First and last index of the window, kept inside the list. With 20 events, the event
            // at 3 and limit 10, it runs from max(0, 3 - 5) = 0 to min(19, 3 + 5) = 8: three
            // events before and five after. What is lacking on one side isn't made up on the
            // other, and an odd limit is rounded down, so 5 gives two on each side.
            const qsizetype before = std::max<qsizetype>(0, at - limit / 2);
            const qsizetype after = std::min<qsizetype>(room->events.size() - 1, at + limit / 2);
            QJsonArray eventsBefore;
            // Walks away from the event, so "events_before" has the newest first, while
            // "events_after" runs in the order of the list.
            for (qsizetype i = at - 1; i >= before; --i) {
                eventsBefore.append(deliverable(room->events[i], session.accessToken));
            }
            QJsonArray eventsAfter;
            for (qsizetype i = at + 1; i <= after; ++i) {
                eventsAfter.append(deliverable(room->events[i], session.accessToken));
            }
            // "start" is one below the earliest event shown, because olderRoomEvents includes the
            // event at the token's position: if the earliest is at 41, "t40" goes on with what
            // comes before it and doesn't repeat it. "end" is the position of the latest event
            // shown. Positions are shared by all rooms, so 40 may well belong to another room.
            return ScriptedResponse::json(QJsonObject{
                {QStringLiteral("event"), deliverable(room->events[at], session.accessToken)},
                {QStringLiteral("events_before"), eventsBefore},
                {QStringLiteral("events_after"), eventsAfter},
                {QStringLiteral("start"),
                 QStringLiteral("t%1").arg(room->events[before].position - 1)},
                {QStringLiteral("end"), QStringLiteral("t%1").arg(room->events[after].position)},
                {QStringLiteral("state"), QJsonArray()}});
        });
    // The media repository's limits, through both the authenticated and the older endpoint.
    for (const QString &path : {QStringLiteral("/_matrix/client/v1/media/config"),
                                QStringLiteral("/_matrix/media/v3/config")}) {
        routeAuthed("GET", path, [this](const RecordedRequest &, const FakeSession &) {
            QJsonObject config;
            // Without a configured size the answer is an empty object, meaning that no limit is
            // known.
            if (mediaUploadSize_) {
                config.insert(QStringLiteral("m.upload.size"), *mediaUploadSize_);
            }
            return ScriptedResponse::json(config);
        });
    }
    // The media routes are installed from here, so a caller of this method must not install them
    // again.
    installMediaRoutes();
}

// Makes a room that is ready for use by appending the events a new room starts with, each with its
// own stream position. The order is create event, creator's join, power levels, join rules,
// history visibility, name and then the members.
QString FakeHomeserver::createRoom(const QString &creator, const QStringList &members,
                                   const QString &name, QString roomId) {
    // Without an id one is made from 18 random letters and the server name. An id that is given is
    // used as it stands; if that room exists already, the events are added to it.
    if (roomId.isEmpty()) {
        roomId = u'!' + randomLetters(18) + u':' + serverName_;
    }
    rooms_[roomId].roomId = roomId;
    // Content of a member event with the user's current display name and avatar. Empty ones are
    // left out, and a user the server doesn't know gets the membership alone.
    const auto memberContent = [this](const QString &userId, const QString &membership) {
        QJsonObject content{{QStringLiteral("membership"), membership}};
        if (const std::optional<FakeUser> found = user(userId); found) {
            if (!found->displayName.isEmpty()) {
                content.insert(QStringLiteral("displayname"), found->displayName);
            }
            if (!found->avatarUrl.isEmpty()) {
                content.insert(QStringLiteral("avatar_url"), found->avatarUrl);
            }
        }
        return content;
    };
    // The empty QString() as the last argument makes this a state event with an empty key. Leaving
    // the argument out would append an ordinary event that stateEvent can't find.
    appendEvent(roomId, creator, QStringLiteral("m.room.create"),
                {{QStringLiteral("creator"), creator}, {QStringLiteral("room_version"), "10"}},
                QString());
    appendEvent(roomId, creator, QStringLiteral("m.room.member"),
                memberContent(creator, QStringLiteral("join")), creator);
    // Just the creator is listed, with 100; others have users_default 0, which is enough to send
    // messages and invite but not for the 50 that state changes ask for. The handlers here go by
    // membership, so these numbers are for the client to read.
    QJsonObject powerUsers{{creator, 100}};
    QJsonObject powerLevels{
        {QStringLiteral("users"), powerUsers}, {QStringLiteral("users_default"), 0},
        {QStringLiteral("events_default"), 0}, {QStringLiteral("state_default"), 50},
        {QStringLiteral("ban"), 50},           {QStringLiteral("kick"), 50},
        {QStringLiteral("redact"), 50},        {QStringLiteral("invite"), 0}};
    // Adds levels for single event types, which come before "state_default": the room name stays
    // at 50, while encryption or history visibility need 100, which just the creator has.
    if (privateChatPowerLevels_) {
        powerLevels.insert(QStringLiteral("events"),
                           QJsonObject{{QStringLiteral("m.room.name"), 50},
                                       {QStringLiteral("m.room.power_levels"), 100},
                                       {QStringLiteral("m.room.history_visibility"), 100},
                                       {QStringLiteral("m.room.canonical_alias"), 50},
                                       {QStringLiteral("m.room.avatar"), 50},
                                       {QStringLiteral("m.room.tombstone"), 100},
                                       {QStringLiteral("m.room.server_acl"), 100},
                                       {QStringLiteral("m.room.encryption"), 100}});
        powerLevels.insert(QStringLiteral("historical"), 100);
        powerLevels.insert(QStringLiteral("notifications"),
                           QJsonObject{{QStringLiteral("room"), 50}});
    }
    appendEvent(roomId, creator, QStringLiteral("m.room.power_levels"), powerLevels, QString());
    appendEvent(roomId, creator, QStringLiteral("m.room.join_rules"),
                {{QStringLiteral("join_rule"), QStringLiteral("invite")}}, QString());
    appendEvent(roomId, creator, QStringLiteral("m.room.history_visibility"),
                {{QStringLiteral("history_visibility"), QStringLiteral("shared")}}, QString());
    if (!name.isEmpty()) {
        appendEvent(roomId, creator, QStringLiteral("m.room.name"),
                    {{QStringLiteral("name"), name}}, QString());
    }
    // Members join at once with an event they send themselves, without an invitation before it.
    for (const QString &member : members) {
        // The creator has joined already; a second join event would replace the first as current
        // state for no reason.
        if (member != creator) {
            appendEvent(roomId, member, QStringLiteral("m.room.member"),
                        memberContent(member, QStringLiteral("join")), member);
        }
    }
    return roomId;
}

// A room of two that both sides list as a direct chat. Each user's "m.direct" account data names
// the other one, so the two entries are written separately.
QString FakeHomeserver::createDirectChat(const QString &userId, const QString &otherUserId) {
    const QString roomId = createRoom(userId, {otherUserId});
    const auto markDirect = [this, &roomId](const QString &owner, const QString &other) {
        QJsonObject direct = accountData(owner, QStringLiteral("m.direct"));
        // Adds to the rooms already listed for that person: {"@b:hs": ["!r1"]} becomes {"@b:hs":
        // ["!r1", "!r2"]}. A first chat starts from an empty array, and entries for other people
        // are kept because the whole object is read and written back.
        QJsonArray roomIds = direct.value(other).toArray();
        roomIds.append(roomId);
        direct.insert(other, roomIds);
        setAccountData(owner, QStringLiteral("m.direct"), direct);
    };
    markDirect(userId, otherUserId);
    markDirect(otherUserId, userId);
    return roomId;
}

// Appends the invitation without looking at the present membership of either user; the invite
// route checks both before it calls this. "is_direct" is left out when false.
void FakeHomeserver::invite(const QString &roomId, const QString &sender, const QString &userId,
                            bool direct) {
    QJsonObject content{{QStringLiteral("membership"), QStringLiteral("invite")}};
    if (direct) {
        content.insert(QStringLiteral("is_direct"), true);
    }
    appendEvent(roomId, sender, QStringLiteral("m.room.member"), content, userId);
}

// For events that don't come from a client's own send request: no access token and no transaction
// id are stored with them.
QString FakeHomeserver::appendEvent(const QString &roomId, const QString &sender,
                                    const QString &type, const QJsonObject &content,
                                    std::optional<QString> stateKey,
                                    std::optional<qint64> originServerTs) {
    return appendStored(roomId, sender, type, content, stateKey, originServerTs, {}, {});
}

// The common end of all event writes. An optional state key that is set, even to an empty string,
// makes a state event; none makes an ordinary one. The token and the transaction id are kept
// beside the event, not in its JSON. Returns the new event id.
QString FakeHomeserver::appendStored(const QString &roomId, const QString &sender,
                                     const QString &type, const QJsonObject &content,
                                     const std::optional<QString> &stateKey,
                                     std::optional<qint64> originServerTs,
                                     const QString &accessToken, const QString &transactionId,
                                     const std::optional<QString> &redacts) {
    // Creates the room if it doesn't exist, so a caller that must not do that has to check first,
    // as the routes do through membership.
    Room &room = rooms_[roomId];
    room.roomId = roomId;
    StoredEvent stored;
    // One counter for all rooms and for account data, tags and read marks. Taking the next number
    // and appending at the end keeps each list ascending, which membershipAt relies on.
    stored.position = ++streamPosition_;
    stored.senderAccessToken = accessToken;
    stored.transactionId = transactionId;
    // The position at the end makes the id unique even if the random letters were ever to repeat.
    const QString eventId = u'$' + randomLetters(24) + QString::number(stored.position);
    // A given time goes into the event but doesn't affect its place in the list, so an event dated
    // in the past still comes last.
    QJsonObject event = roomEventJson(type, eventId, sender,
                                      originServerTs.value_or(QDateTime::currentMSecsSinceEpoch()),
                                      content, stateKey);
    // Top-level "redacts", next to the copy that the redaction route puts into the content.
    if (redacts) {
        event.insert(QStringLiteral("redacts"), *redacts);
    }
    if (stateKey) {
        // Must run before the append, or the lookup would find the new event itself. It gives
        // clients the old value: if a name changes from A to B, "prev_content" holds {"name":
        // "A"}. The first event of its type and key gets no "unsigned" here.
        if (const std::optional<QJsonObject> previous = this->stateEvent(roomId, type, *stateKey)) {
            event.insert(
                QStringLiteral("unsigned"),
                QJsonObject{
                    {QStringLiteral("replaces_state"), previous->value(QStringLiteral("event_id"))},
                    {QStringLiteral("prev_content"), previous->value(QStringLiteral("content"))}});
        }
    }
    stored.event = event;
    room.events.append(stored);
    // Comes after the append, so that a sync woken by it finds the event.
    wakeMembers(roomId);
    return eventId;
}

// Events of every relation type whose "m.relates_to" names the event, oldest first; callers filter
// by "rel_type". eventId must not be empty, because an event without a relation reads as an empty
// id and would match.
QList<QJsonObject> FakeHomeserver::relatingEvents(const QString &roomId,
                                                  const QString &eventId) const {
    QList<QJsonObject> relating;
    const auto room = rooms_.constFind(roomId);
    if (room == rooms_.constEnd()) {
        return relating;
    }
    for (const StoredEvent &stored : room->events) {
        if (stored.event.value(QStringLiteral("content"))
                .toObject()
                .value(QStringLiteral("m.relates_to"))
                .toObject()
                .value(QStringLiteral("event_id"))
                .toString() == eventId) {
            relating.append(stored.event);
        }
    }
    return relating;
}

// A time in the past gives the message an old timestamp, yet it is delivered as the newest event
// of the room.
QString FakeHomeserver::sendTextMessage(const QString &roomId, const QString &sender,
                                        const QString &text, std::optional<qint64> originServerTs) {
    return appendEvent(
        roomId, sender, QStringLiteral("m.room.message"),
        {{QStringLiteral("msgtype"), QStringLiteral("m.text")}, {QStringLiteral("body"), text}},
        std::nullopt, originServerTs);
}

// Copies the events in the order they were appended. An unknown room gives an empty list, so
// callers that must tell the two apart use hasRoom or membership first.
QList<QJsonObject> FakeHomeserver::roomEvents(const QString &roomId) const {
    QList<QJsonObject> events;
    for (const StoredEvent &stored : rooms_.value(roomId).events) {
        events.append(stored.event);
    }
    return events;
}

// Reads the room from its end, so the first match is the current state.
std::optional<QJsonObject> FakeHomeserver::stateEvent(const QString &roomId, const QString &type,
                                                      const QString &stateKey) const {
    const auto room = rooms_.constFind(roomId);
    if (room == rooms_.constEnd()) {
        return std::nullopt;
    }
    for (auto it = room->events.crbegin(); it != room->events.crend(); ++it) {
        const QJsonObject &event = it->event;
        // Without isState, an ordinary event would match a query for the empty key, since its
        // missing "state_key" also reads as an empty string.
        if (isState(event) && event.value(QStringLiteral("type")).toString() == type &&
            event.value(QStringLiteral("state_key")).toString() == stateKey) {
            return event;
        }
    }
    return std::nullopt;
}

// The membership as of now: the current counter is at least as high as any stored position, so the
// whole list is read. An empty string means that the room is unknown or the user has no member
// event in it.
QString FakeHomeserver::membership(const QString &roomId, const QString &userId) const {
    const auto room = rooms_.constFind(roomId);
    if (room == rooms_.constEnd()) {
        return {};
    }
    return membershipAt(*room, userId, streamPosition_);
}

// Worked out from the events of all rooms on each call, so it can't drift from what membership
// says.
QStringList FakeHomeserver::joinedRooms(const QString &userId) const {
    QStringList joined;
    for (const Room &room : rooms_) {
        if (membershipAt(room, userId, streamPosition_) == QStringLiteral("join")) {
            joined.append(room.roomId);
        }
    }
    return joined;
}

// Drops the room with its events and wakes nobody: no leave event is made, and afterwards
// membership is empty, as if the room had never been. Tags and read marks that users have for it
// stay.
void FakeHomeserver::purgeRoom(const QString &roomId) {
    rooms_.remove(roomId);
}

// The user's membership after the events up to and including a position, so it can also be asked
// about the past. With an invitation at 5, a join at 8 and a leave at 12, position 4 gives "", 7
// gives "invite", 10 gives "join" and 12 gives "leave".
QString FakeHomeserver::membershipAt(const Room &room, const QString &userId,
                                     qint64 position) const {
    QString found;
    for (const StoredEvent &stored : room.events) {
        // May stop here because positions ascend within a room.
        if (stored.position > position) {
            break;
        }
        const QJsonObject &event = stored.event;
        // The member is the state key, not the sender: in a kick or an invitation the sender is
        // someone else.
        if (event.value(QStringLiteral("type")).toString() == QStringLiteral("m.room.member") &&
            event.value(QStringLiteral("state_key")).toString() == userId) {
            found = event.value(QStringLiteral("content"))
                        .toObject()
                        .value(QStringLiteral("membership"))
                        .toString();
        }
    }
    return found;
}

// Moves the user's read mark in a room to the furthest event named by the markers. Ids that aren't
// in the room count for nothing, and an unknown room is ignored.
void FakeHomeserver::markRead(const QString &roomId, const QString &userId,
                              const QJsonObject &markers) {
    const auto room = rooms_.constFind(roomId);
    if (room == rooms_.constEnd()) {
        return;
    }
    qint64 eventPosition = 0;
    qint64 receiptPosition = 0;
    QString receiptEventId;
    QString receiptType;
    for (const QString &key : {QStringLiteral("m.read"), QStringLiteral("m.read.private"),
                               QStringLiteral("m.fully_read")}) {
        const QString eventId = markers.value(key).toString();
        for (const StoredEvent &stored : room->events) {
            if (!eventId.isEmpty() &&
                stored.event.value(QStringLiteral("event_id")).toString() == eventId) {
                // All three markers move the read position, but just the two "m.read" kinds make a
                // receipt. With "m.read" at 12 and "m.fully_read" at 15, eventPosition is 15 and
                // receiptPosition 12.
                eventPosition = std::max(eventPosition, stored.position);
                // The comparison is strict, so if "m.read" and "m.read.private" name the same
                // event, "m.read", which comes first in the list, stays.
                if (key != QStringLiteral("m.fully_read") && stored.position > receiptPosition) {
                    receiptPosition = stored.position;
                    receiptEventId = eventId;
                    receiptType = key;
                }
            }
        }
    }
    ReadMark &mark = userState(userId).readMarks[roomId];
    // The mark moves forward or not at all: an older event or an unknown id changes nothing, uses
    // up no stream position and wakes nobody.
    if (eventPosition > mark.eventPosition) {
        // Two different positions: the first is where the read event stands, the second is when
        // the mark changed, taken from the counter like any other change.
        mark = {eventPosition, ++streamPosition_, receiptEventId, receiptType,
                QDateTime::currentMSecsSinceEpoch()};
        wake(userId);
    }
}

// Replaces the content of that type completely, so to change a part of it, read it with
// accountData first, as createDirectChat does. The new position is taken even if the content is
// the same.
void FakeHomeserver::setAccountData(const QString &userId, const QString &type,
                                    const QJsonObject &content) {
    userState(userId).accountData.insert(type, {content, ++streamPosition_});
    wake(userId);
}

// Gives a copy, or an empty object for an unknown user or type; it creates no state for the user,
// because it looks with constFind.
QJsonObject FakeHomeserver::accountData(const QString &userId, const QString &type) const {
    const auto found = users_.constFind(userId);
    if (found == users_.constEnd()) {
        return {};
    }
    return found->accountData.value(type).content;
}

// Membership and body are checked before the transaction is looked up, so a retry after the user
// has left the room gets the 403 and not the old event id.
ScriptedResponse FakeHomeserver::sendEvent(const RecordedRequest &request,
                                           const FakeSession &session) {
    const QString roomId = request.params.value(QStringLiteral("roomId"));
    if (membership(roomId, session.userId) != QStringLiteral("join")) {
        return error(403, "M_FORBIDDEN", "User not in room");
    }
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    if (!document.isObject()) {
        return error(400, "M_NOT_JSON", "Content not JSON.");
    }
    // Retries of one transaction give the first event, as a real server does.
    const QString transactionKey = session.accessToken + u'\n' + request.path;
    // Token and path together make the key, so the same transaction id from another session, or
    // for another room, is a new transaction. A retry isn't compared with the first body; it just
    // gets the first event's id.
    QString eventId = transactions_.value(transactionKey);
    if (eventId.isEmpty()) {
        eventId =
            appendStored(roomId, session.userId, request.params.value(QStringLiteral("eventType")),
                         document.object(), std::nullopt, std::nullopt, session.accessToken,
                         request.params.value(QStringLiteral("txnId")));
        transactions_.insert(transactionKey, eventId);
    }
    return ScriptedResponse::json(QJsonObject{{QStringLiteral("event_id"), eventId}});
}

// Does for direct callers what the tag routes do over HTTP: without content the tag is removed,
// otherwise it is added or replaced. The other tags of the room stay, and the user is woken in
// both cases.
void FakeHomeserver::setRoomTag(const QString &userId, const QString &roomId, const QString &tag,
                                std::optional<QJsonObject> content) {
    QJsonObject tags = roomTags(userId, roomId);
    if (content) {
        tags.insert(tag, *content);
    } else {
        tags.remove(tag);
    }
    userState(userId).roomTags.insert(
        roomId, {QJsonObject{{QStringLiteral("tags"), tags}}, ++streamPosition_});
    wake(userId);
}

// Unwraps the tags from the stored account data content, where they sit under "tags". An unknown
// user or a room without tags gives an empty object, which the callers can fill.
QJsonObject FakeHomeserver::roomTags(const QString &userId, const QString &roomId) const {
    const auto state = users_.constFind(userId);
    if (state == users_.constEnd()) {
        return {};
    }
    return state->roomTags.value(roomId).content.value(QStringLiteral("tags")).toObject();
}

} // namespace zv::testing

namespace zv::testing {

// Backwards from the sync's "t<position>" token: the room's events at or before it, newest
// first, of the filter's "types" when it names any; "end" is missing at the room's first event.
ScriptedResponse FakeHomeserver::olderRoomEvents(const RecordedRequest &request) const {
    const auto room = rooms_.constFind(request.params.value(QStringLiteral("roomId")));
    if (room == rooms_.constEnd()) {
        return ScriptedResponse::matrixError(403, QStringLiteral("M_FORBIDDEN"),
                                             QStringLiteral("User not in room"));
    }
    const QString from = request.queryValue(QStringLiteral("from"));
    // Just paging backwards is served; for another direction, or none, the answer is an empty
    // chunk.
    if (request.queryValue(QStringLiteral("dir")) != QLatin1String("b")) {
        return ScriptedResponse::json(
            QJsonObject{{QStringLiteral("chunk"), QJsonArray()}, {QStringLiteral("start"), from}});
    }
    bool valid = false;
    // "t57" gives 57 once the letter is cut off. A missing or unreadable token leaves valid false,
    // and the page then starts at the newest event.
    const qint64 before = from.mid(1).toLongLong(&valid);
    // At least 1, so that a page can make progress; a missing limit converts to 0 and so gives a
    // single event.
    const qint64 limit =
        std::max<qint64>(1, request.queryValue(QStringLiteral("limit")).toLongLong());
    // A filter that is missing or doesn't parse gives an empty array, and that means no filtering
    // by type.
    const QJsonArray types =
        QJsonDocument::fromJson(request.queryValue(QStringLiteral("filter")).toUtf8())
            .object()
            .value(QStringLiteral("types"))
            .toArray();
    QJsonArray chunk;
    qint64 oldest = -1;
    qsizetype i = room->events.size() - 1;
    for (; i >= 0 && chunk.size() < limit; --i) {
        const StoredEvent &stored = room->events[i];
        // Events that came after the token are passed over without touching oldest, so they don't
        // count as read.
        if (valid && stored.position > before) {
            continue;
        }
        // Set before the type check: an event that the filter drops counts as read too, and the
        // next page doesn't look at it again.
        oldest = stored.position;
        if (types.isEmpty() || types.contains(stored.event.value(QStringLiteral("type")))) {
            chunk.append(stored.event);
        }
    }
    QJsonObject answer{{QStringLiteral("chunk"), chunk}, {QStringLiteral("start"), from}};
    // i is still 0 or more just when the page filled up with events left over. For positions 3, 5,
    // 8, 9, token "t8" and limit 2, the page holds 8 and 5 and "end" is "t4"; from there the next
    // page gives 3, runs out of events and has no "end". The minus one is needed because an event
    // at the token's position is included.
    if (i >= 0 && oldest > 0) {
        answer.insert(QStringLiteral("end"), QStringLiteral("t%1").arg(oldest - 1));
    }
    return ScriptedResponse::json(answer);
}

} // namespace zv::testing
