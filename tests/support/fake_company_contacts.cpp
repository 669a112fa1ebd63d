#include "fake_company_server.h"

#include <QJsonArray>

namespace zv::testing {

namespace {

ScriptedResponse notFound() {
    return ScriptedResponse::json(
        QJsonObject{{QStringLiteral("error"), QStringLiteral("not_found")}}, 404);
}

} // namespace

void FakeCompanyServer::addColleague(const QString &loginId, const QString &userId,
                                     const QString &displayName, const QString &avatarUrl) {
    colleagues_.insert(loginId.toLower(), Colleague{userId, displayName, avatarUrl});
}

void FakeCompanyServer::addPendingContact(const QString &userId, const QString &adderId,
                                          const QString &displayName) {
    QList<QJsonObject> &pending = pendingContacts_[userId];
    for (const QJsonObject &item : std::as_const(pending)) {
        if (item.value(QStringLiteral("user_id")).toString() == adderId) {
            return;
        }
    }
    QJsonObject item{{QStringLiteral("user_id"), adderId}, {QStringLiteral("ask"), false}};
    if (!displayName.isEmpty()) {
        item.insert(QStringLiteral("displayname"), displayName);
    }
    pending.append(item);
}

QStringList FakeCompanyServer::pendingContacts(const QString &userId) const {
    QStringList ids;
    for (const QJsonObject &item : pendingContacts_.value(userId)) {
        ids.append(item.value(QStringLiteral("user_id")).toString());
    }
    return ids;
}

void FakeCompanyServer::setPrivacyAnswer(const QString &userId, bool messages, bool calls) {
    privacyAnswers_.insert(userId, {messages, calls});
}

void FakeCompanyServer::serveContacts() {
    routeWithOpenId(QStringLiteral("contacts/added"), [this](const RecordedRequest &request,
                                                             const QString &userId) {
        const QString added = request.json().value(QStringLiteral("user_id")).toString();
        bool known = false;
        QString name;
        for (const Colleague &colleague : std::as_const(colleagues_)) {
            known = known || colleague.userId == added;
            if (colleague.userId == userId) {
                name = colleague.displayName;
            }
        }
        if (!known) {
            return notFound();
        }
        addPendingContact(added, userId, name);
        return ScriptedResponse::json(QJsonObject{});
    });
    routeWithOpenId(
        QStringLiteral("contacts/pending"), [this](const RecordedRequest &, const QString &userId) {
            if (onPendingContactsAsked) {
                onPendingContactsAsked(userId);
            }
            QJsonArray pending;
            for (const QJsonObject &item : pendingContacts_.value(userId)) {
                pending.append(item);
            }
            return ScriptedResponse::json(QJsonObject{{QStringLiteral("pending"), pending}});
        });
    routeWithOpenId(QStringLiteral("contacts/pending/ack"), [this](const RecordedRequest &request,
                                                                   const QString &userId) {
        const QJsonArray acked = request.json().value(QStringLiteral("user_ids")).toArray();
        QList<QJsonObject> &pending = pendingContacts_[userId];
        pending.removeIf([&acked](const QJsonObject &item) {
            return acked.contains(item.value(QStringLiteral("user_id")));
        });
        return ScriptedResponse::json(QJsonObject{});
    });
    routeWithOpenId(
        QStringLiteral("lookup"), [this](const RecordedRequest &request, const QString &) {
            const QString loginId = request.json().value(QStringLiteral("login_id")).toString();
            const auto found = colleagues_.constFind(loginId.toLower());
            if (found == colleagues_.constEnd()) {
                return notFound();
            }
            QJsonObject answer{{QStringLiteral("user_id"), found->userId},
                               {QStringLiteral("displayname"), found->displayName}};
            if (!found->avatarUrl.isEmpty()) {
                answer.insert(QStringLiteral("avatar_url"), found->avatarUrl);
            }
            return ScriptedResponse::json(answer);
        });
    routeWithOpenId(
        QStringLiteral("privacy/check"), [this](const RecordedRequest &request, const QString &) {
            const QString asked = request.json().value(QStringLiteral("user_id")).toString();
            const std::pair<bool, bool> answer = privacyAnswers_.value(asked, {true, true});
            return ScriptedResponse::json(QJsonObject{{QStringLiteral("messages"), answer.first},
                                                      {QStringLiteral("calls"), answer.second}});
        });
}

} // namespace zv::testing
