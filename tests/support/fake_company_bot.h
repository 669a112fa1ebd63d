#pragma once

#include "fake_company_server.h"
#include "fake_homeserver.h"

#include <QHash>
#include <QString>

namespace zv::testing {

// The company bot "@zavivari:<server>" for tests and the development server: it posts each
// new sign-in request of the company server into the service room of every approver and
// edits that message when the request is decided.
class FakeCompanyBot {
public:
    FakeCompanyBot(FakeHomeserver &homeserver, FakeCompanyServer &company);

    QString botUserId() const { return botUserId_; }
    // The approver's service room (made by the bot, which marks it), created on first use.
    QString serviceRoomOf(const QString &userId);
    void addApprover(const QString &userId);
    // The bot's message of the request in the approver's room; "" before it was posted.
    QString messageOf(const QString &userId, const QString &requestId) const;

private:
    void onApproval(const FakeCompanyServer::ApprovalRecord &record);

    FakeHomeserver &homeserver_;
    FakeCompanyServer &company_;
    QString botUserId_;
    QStringList approvers_;
    QHash<QString, QString> serviceRooms_;
    // Approver and request id -> the bot's message.
    QHash<QString, QString> messages_;
};

} // namespace zv::testing
