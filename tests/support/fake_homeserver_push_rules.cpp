#include "fake_homeserver.h"
#include "fake_homeserver_detail.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zv::testing {

using namespace fake_homeserver_detail;

// "PUT /pushrules/global/{kind}/{ruleId}/actions" and ".../enabled" change the rule in the
// user's "m.push_rules" account data, which the next sync delivers; an unknown rule is 404.
void FakeHomeserver::installPushRuleRoutes() {
    for (const QString &field : {QStringLiteral("actions"), QStringLiteral("enabled")}) {
        routeAuthed(
            "PUT", QStringLiteral("/_matrix/client/v3/pushrules/global/{kind}/{ruleId}/") + field,
            [this, field](const RecordedRequest &request, const FakeSession &session) {
                const QJsonDocument document = QJsonDocument::fromJson(request.body);
                if (!document.isObject() || !document.object().contains(field)) {
                    return error(400, "M_BAD_JSON", "Missing field.");
                }
                QJsonObject rules = accountData(session.userId, QStringLiteral("m.push_rules"));
                QJsonObject global = rules.value(QStringLiteral("global")).toObject();
                const QString kind = request.params.value(QStringLiteral("kind"));
                QJsonArray list = global.value(kind).toArray();
                for (qsizetype i = 0; i < list.size(); ++i) {
                    QJsonObject rule = list.at(i).toObject();
                    if (rule.value(QStringLiteral("rule_id")).toString() !=
                        request.params.value(QStringLiteral("ruleId"))) {
                        continue;
                    }
                    rule.insert(field, document.object().value(field));
                    list.replace(i, rule);
                    global.insert(kind, list);
                    rules.insert(QStringLiteral("global"), global);
                    setAccountData(session.userId, QStringLiteral("m.push_rules"), rules);
                    return ScriptedResponse::json(QJsonObject());
                }
                return error(404, "M_NOT_FOUND", "Unknown rule");
            });
    }
}

} // namespace zv::testing
