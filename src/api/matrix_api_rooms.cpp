#include "api/json_fields.h"
#include "api/json_text.h"
#include "api/matrix_api.h"
#include "api/matrix_exception.h"
#include "api/matrix_names.h"

#include <QJsonArray>

namespace zv {

namespace {

QString requiredText(const QJsonObject &answer, const char *key) {
    return requireField<QString>(answer, QString::fromLatin1(key));
}

QJsonObject userIdBody(const QString &userId) {
    return QJsonObject{{QStringLiteral("user_id"), userId}};
}

constexpr Endpoint<QJsonObject> getRoomStateWithKeyEndpoint{
    RequestType::GET, "_matrix/client/v3/rooms/{roomId}/state/{eventType}/{stateKey}",
    Authorization::required, &wholeAnswer};
constexpr Endpoint<QString> setRoomStateWithKeyEndpoint{
    RequestType::PUT, "_matrix/client/v3/rooms/{roomId}/state/{eventType}/{stateKey}",
    Authorization::required,
    [](const QJsonObject &answer) { return requiredText(answer, "event_id"); }};
constexpr Endpoint<QString> setRoomStateWithDelayEndpoint{
    RequestType::PUT, "_matrix/client/v3/rooms/{roomId}/state/{eventType}/{stateKey}",
    Authorization::required, [](const QJsonObject &answer) {
        const QJsonValue eventId = answer.value(QStringLiteral("event_id"));
        return eventId.isString() ? eventId.toString() : requiredText(answer, "delay_id");
    }};
constexpr Endpoint<void> updateDelayedEventEndpoint{
    RequestType::POST, "_matrix/client/unstable/org.matrix.msc4140/delayed_events/{delayId}",
    Authorization::required};
constexpr Endpoint<ScheduledDelayedEventsResponse> getDelayedEventsEndpoint{
    RequestType::GET, "_matrix/client/unstable/org.matrix.msc4140/delayed_events",
    Authorization::required, &ScheduledDelayedEventsResponse::fromJson};
constexpr Endpoint<ScheduledDelayedEventsResponse> getScheduledDelayedEventsEndpoint{
    RequestType::GET, "_matrix/client/unstable/org.matrix.msc4140/delayed_events/scheduled",
    Authorization::required, &ScheduledDelayedEventsResponse::fromJson};
constexpr Endpoint<std::optional<QList<MatrixEvent>>> getMembersByRoomEndpoint{
    RequestType::GET, "_matrix/client/v3/rooms/{roomId}/members", Authorization::required,
    [](const QJsonObject &answer) {
        return optionalRecordList<MatrixEvent>(answer, QStringLiteral("chunk"));
    }};
constexpr Endpoint<GetRoomEventsResponse> getRoomEventsEndpoint{
    RequestType::GET, "_matrix/client/v3/rooms/{roomId}/messages", Authorization::required,
    &GetRoomEventsResponse::fromJson};
constexpr Endpoint<EventContextResponse> getEventContextEndpoint{
    RequestType::GET, "_matrix/client/v3/rooms/{roomId}/context/{eventId}", Authorization::required,
    &EventContextResponse::fromJson};
constexpr Endpoint<GetRelatingEventsResponse> getRelatingEventsEndpoint{
    RequestType::GET, "_matrix/client/v1/rooms/{roomId}/relations/{eventId}/{relType}",
    Authorization::required, &GetRelatingEventsResponse::fromJson};
constexpr Endpoint<MatrixEvent> getOneRoomEventEndpoint{
    RequestType::GET, "_matrix/client/v3/rooms/{roomId}/event/{eventId}", Authorization::required,
    &MatrixEvent::fromJson};
constexpr Endpoint<TimestampToEventResult> timestampToEventEndpoint{
    RequestType::GET, "_matrix/client/v1/rooms/{roomId}/timestamp_to_event",
    Authorization::required, &TimestampToEventResult::fromJson};
constexpr Endpoint<void> setReadMarkerEndpoint{RequestType::POST,
                                               "_matrix/client/v3/rooms/{roomId}/read_markers"};
constexpr Endpoint<QString> sendMessageEndpoint{
    RequestType::PUT, "_matrix/client/v3/rooms/{roomId}/send/{eventType}/{txnId}",
    Authorization::required,
    [](const QJsonObject &answer) { return requiredText(answer, "event_id"); }};
constexpr Endpoint<std::optional<QString>> redactEventEndpoint{
    RequestType::PUT, "_matrix/client/v3/rooms/{roomId}/redact/{eventId}/{txnId}",
    Authorization::required, [](const QJsonObject &answer) {
        return optionalField<QString>(answer, QStringLiteral("event_id"));
    }};
constexpr Endpoint<QString> createRoomEndpoint{
    RequestType::POST, "_matrix/client/v3/createRoom", Authorization::required,
    [](const QJsonObject &answer) { return requiredText(answer, "room_id"); }};
constexpr Endpoint<QString> joinRoomEndpoint{
    RequestType::POST, "_matrix/client/v3/rooms/{roomId}/join", Authorization::required,
    [](const QJsonObject &answer) { return requiredText(answer, "room_id"); }};
constexpr Endpoint<QString> joinRoomByIdOrAliasEndpoint{
    RequestType::POST, "_matrix/client/v3/join/{roomIdOrAlias}", Authorization::required,
    [](const QJsonObject &answer) { return requiredText(answer, "room_id"); }};
constexpr Endpoint<void> leaveRoomEndpoint{RequestType::POST,
                                           "_matrix/client/v3/rooms/{roomId}/leave"};
constexpr Endpoint<void> forgetRoomEndpoint{RequestType::POST,
                                            "_matrix/client/v3/rooms/{roomId}/forget"};
constexpr Endpoint<void> inviteUserEndpoint{RequestType::POST,
                                            "_matrix/client/v3/rooms/{roomId}/invite"};
constexpr Endpoint<void> reportEventEndpoint{RequestType::POST,
                                             "_matrix/client/v3/rooms/{roomId}/report/{eventId}"};
constexpr Endpoint<void> kickEndpoint{RequestType::POST, "_matrix/client/v3/rooms/{roomId}/kick"};
constexpr Endpoint<void> banEndpoint{RequestType::POST, "_matrix/client/v3/rooms/{roomId}/ban"};
constexpr Endpoint<void> unbanEndpoint{RequestType::POST, "_matrix/client/v3/rooms/{roomId}/unban"};
constexpr Endpoint<QString> upgradeRoomEndpoint{
    RequestType::POST, "_matrix/client/v3/rooms/{roomId}/upgrade", Authorization::required,
    [](const QJsonObject &answer) { return requiredText(answer, "replacement_room"); }};

} // namespace

QCoro::Task<QJsonObject> MatrixApi::getRoomStateWithKey(QString roomId, QString eventType,
                                                        QString stateKey, bool asEvent) {
    QueryParameters query;
    if (asEvent) {
        query.add(QStringLiteral("format"), QStringLiteral("event"));
    }
    return call(getRoomStateWithKeyEndpoint, {roomId, eventType, stateKey}, std::move(query));
}

QCoro::Task<QString> MatrixApi::setRoomStateWithKey(QString roomId, QString eventType,
                                                    QString stateKey, QJsonObject content) {
    return call(setRoomStateWithKeyEndpoint, {roomId, eventType, stateKey}, {}, std::move(content));
}

QCoro::Task<QString> MatrixApi::setRoomStateWithDelay(QString roomId, QString eventType,
                                                      QString stateKey, qint64 delayMs,
                                                      QJsonObject content) {
    QueryParameters query;
    query.add(QStringLiteral("org.matrix.msc4140.delay"), QString::number(delayMs));
    return call(setRoomStateWithDelayEndpoint, {roomId, eventType, stateKey}, std::move(query),
                std::move(content));
}

QCoro::Task<void> MatrixApi::updateDelayedEvent(QString delayId, QString action) {
    QJsonObject body{{QStringLiteral("action"), action}};
    return call(updateDelayedEventEndpoint, {delayId}, {}, std::move(body));
}

QCoro::Task<ScheduledDelayedEventsResponse>
MatrixApi::getDelayedEvents(std::optional<QString> from) {
    QueryParameters query;
    query.add(QStringLiteral("from"), from);
    const QStringList noPathParameters;
    std::optional<ScheduledDelayedEventsResponse> page;
    try {
        page = co_await call(getDelayedEventsEndpoint, noPathParameters, std::move(query));
    } catch (const MatrixException &) {
    }
    if (page) {
        co_return std::move(*page);
    }
    co_return co_await getScheduledDelayedEvents(std::move(from));
}

QCoro::Task<ScheduledDelayedEventsResponse>
MatrixApi::getScheduledDelayedEvents(std::optional<QString> from) {
    QueryParameters query;
    query.add(QStringLiteral("from"), from);
    return call(getScheduledDelayedEventsEndpoint, {}, std::move(query));
}

QCoro::Task<std::optional<QList<MatrixEvent>>> MatrixApi::getMembersByRoom(QString roomId) {
    return call(getMembersByRoomEndpoint, {roomId});
}

QCoro::Task<GetRoomEventsResponse> MatrixApi::getRoomEvents(QString roomId, Direction dir,
                                                            qint64 limit, QString filter,
                                                            std::optional<QString> from,
                                                            std::optional<AbortTrigger> abort) {
    QueryParameters query;
    query.add(QStringLiteral("from"), from)
        .add(QStringLiteral("dir"), directionName(dir))
        .add(QStringLiteral("limit"), limit)
        .add(QStringLiteral("filter"), filter);
    return call(getRoomEventsEndpoint, {roomId}, std::move(query), std::nullopt, std::move(abort));
}

QCoro::Task<EventContextResponse> MatrixApi::getEventContext(QString roomId, QString eventId) {
    constexpr qint64 contextLimit = 30;
    return call(getEventContextEndpoint, {roomId, eventId},
                QueryParameters().add(QStringLiteral("limit"), contextLimit));
}

QCoro::Task<GetRelatingEventsResponse> MatrixApi::getRelatingEvents(QString roomId, QString eventId,
                                                                    QString relType,
                                                                    std::optional<QString> from,
                                                                    std::optional<qint64> limit) {
    QueryParameters query;
    query.add(QStringLiteral("from"), from).add(QStringLiteral("limit"), limit);
    return call(getRelatingEventsEndpoint, {roomId, eventId, relType}, std::move(query));
}

QCoro::Task<MatrixEvent> MatrixApi::getOneRoomEvent(QString roomId, QString eventId) {
    return call(getOneRoomEventEndpoint, {roomId, eventId});
}

QCoro::Task<TimestampToEventResult> MatrixApi::timestampToEvent(QString roomId, qint64 ts) {
    QueryParameters query;
    query.add(QStringLiteral("ts"), ts).add(QStringLiteral("dir"), directionName(Direction::f));
    return call(timestampToEventEndpoint, {roomId}, std::move(query));
}

QCoro::Task<void> MatrixApi::setReadMarker(QString roomId, QString mFullyRead, QString mReadPrivate,
                                           std::optional<QString> mRead,
                                           std::optional<AbortTrigger> abort) {
    QJsonObject body{{eventType::fullyRead, mFullyRead}};
    insertIfSet(body, receiptType::read, mRead);
    body.insert(receiptType::readPrivate, mReadPrivate);
    return call(setReadMarkerEndpoint, {roomId}, {}, std::move(body), std::move(abort));
}

QCoro::Task<void> MatrixApi::reportEvent(QString roomId, QString eventId, QString reason) {
    return call(reportEventEndpoint, {roomId, eventId}, {},
                QJsonObject{{QStringLiteral("reason"), reason}});
}

QCoro::Task<QString> MatrixApi::sendMessage(QString roomId, QString eventType, QString txnId,
                                            QJsonObject content) {
    if (encodeJson(content).size() > maxEventContentSize) {
        throw EventTooLargeException();
    }
    QStringList path{roomId, eventType, txnId};
    co_return co_await call(sendMessageEndpoint, std::move(path), QueryParameters(),
                            std::move(content));
}

QCoro::Task<std::optional<QString>> MatrixApi::redactEvent(QString roomId, QString eventId,
                                                           QString txnId,
                                                           std::optional<QString> reason) {
    QJsonObject body;
    insertIfSet(body, QStringLiteral("reason"), reason);
    return call(redactEventEndpoint, {roomId, eventId, txnId}, {}, std::move(body));
}

QCoro::Task<std::optional<QString>>
MatrixApi::redactEventWithRelations(QString roomId, QString eventId, QString txnId,
                                    std::optional<QString> reason, QStringList relTypes) {
    QJsonObject body;
    insertIfSet(body, QStringLiteral("reason"), reason);
    body.insert(QStringLiteral("with_rel_types"), QJsonArray::fromStringList(relTypes));
    return call(redactEventEndpoint, {roomId, eventId, txnId}, {}, std::move(body));
}

QCoro::Task<QString> MatrixApi::createRoom(CreateRoomRequest request) {
    return call(createRoomEndpoint, {}, {}, request.toJson());
}

QCoro::Task<QString> MatrixApi::joinRoom(QString roomId) {
    return call(joinRoomEndpoint, {roomId}, {}, QJsonObject());
}

QCoro::Task<QString> MatrixApi::joinRoomByIdOrAlias(QString roomIdOrAlias,
                                                    QStringList serverNames) {
    return call(joinRoomByIdOrAliasEndpoint, {roomIdOrAlias},
                QueryParameters().addEach(QStringLiteral("via"), serverNames), QJsonObject());
}

QCoro::Task<void> MatrixApi::leaveRoom(QString roomId) {
    return call(leaveRoomEndpoint, {roomId}, {}, QJsonObject());
}

QCoro::Task<void> MatrixApi::forgetRoom(QString roomId) {
    return call(forgetRoomEndpoint, {roomId});
}

QCoro::Task<void> MatrixApi::inviteUser(QString roomId, QString userId) {
    return call(inviteUserEndpoint, {roomId}, {}, userIdBody(userId));
}

QCoro::Task<void> MatrixApi::kick(QString roomId, QString userId) {
    return call(kickEndpoint, {roomId}, {}, userIdBody(userId));
}

QCoro::Task<void> MatrixApi::ban(QString roomId, QString userId) {
    return call(banEndpoint, {roomId}, {}, userIdBody(userId));
}

QCoro::Task<void> MatrixApi::unban(QString roomId, QString userId) {
    return call(unbanEndpoint, {roomId}, {}, userIdBody(userId));
}

QCoro::Task<QString> MatrixApi::upgradeRoom(QString roomId, QString newVersion) {
    return call(upgradeRoomEndpoint, {roomId}, {},
                QJsonObject{{QStringLiteral("new_version"), newVersion}});
}

} // namespace zv
