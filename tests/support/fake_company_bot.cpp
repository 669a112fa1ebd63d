#include "fake_company_bot.h"

#include <QJsonObject>

namespace zv::testing {

FakeCompanyBot::FakeCompanyBot(FakeHomeserver &homeserver, FakeCompanyServer &company)
    : homeserver_(homeserver)
    , company_(company)
    , botUserId_(QStringLiteral("@zavivari:") + homeserver.serverName()) {
    if (!homeserver_.user(botUserId_)) {
        homeserver_.addUser(botUserId_, QStringLiteral("bot-password"), QStringLiteral("ZaviVari"));
    }
    company_.setApprovalListener(
        [this](const FakeCompanyServer::ApprovalRecord &record) { onApproval(record); });
}

QString FakeCompanyBot::serviceRoomOf(const QString &userId) {
    if (const auto found = serviceRooms_.constFind(userId); found != serviceRooms_.constEnd()) {
        return *found;
    }
    const QString roomId = homeserver_.createRoom(botUserId_, {userId}, QStringLiteral("ZaviVari"));
    homeserver_.appendEvent(roomId, botUserId_, QStringLiteral("com.zavivari.service_room"),
                            QJsonObject(), QString());
    serviceRooms_.insert(userId, roomId);
    return roomId;
}

void FakeCompanyBot::addApprover(const QString &userId) {
    if (!approvers_.contains(userId)) {
        approvers_.append(userId);
    }
    serviceRoomOf(userId);
}

QString FakeCompanyBot::messageOf(const QString &userId, const QString &requestId) const {
    return messages_.value(userId + u'\n' + requestId);
}

void FakeCompanyBot::onApproval(const FakeCompanyServer::ApprovalRecord &record) {
    const QJsonObject content = FakeCompanyServer::loginApprovalContent(record);
    for (const QString &approver : std::as_const(approvers_)) {
        const QString roomId = serviceRoomOf(approver);
        const QString key = approver + u'\n' + record.requestId;
        const QString original = messages_.value(key);
        if (original.isEmpty()) {
            messages_.insert(key,
                             homeserver_.appendEvent(roomId, botUserId_,
                                                     QStringLiteral("m.room.message"), content));
            continue;
        }
        QJsonObject edit{
            {QStringLiteral("msgtype"), content.value(QStringLiteral("msgtype"))},
            {QStringLiteral("body"),
             QString(QStringLiteral("* ") + content.value(QStringLiteral("body")).toString())},
            {QStringLiteral("m.new_content"), content},
            {QStringLiteral("m.relates_to"),
             QJsonObject{{QStringLiteral("rel_type"), QStringLiteral("m.replace")},
                         {QStringLiteral("event_id"), original}}}};
        homeserver_.appendEvent(roomId, botUserId_, QStringLiteral("m.room.message"), edit);
    }
}

} // namespace zv::testing
