/*
 * Edits push rules over HTTP. No rule list is kept apart: each handler reads the whole
 * "m.push_rules" object with accountData, changes the list of one kind under "global" and writes
 * the object back with setAccountData, which gives it a new stream position and wakes the user.
 * Requests that fail return before that write, so they cause no sync.
 */
#include "fake_homeserver.h"
#include "fake_homeserver_detail.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zv::testing {

using namespace fake_homeserver_detail;

// "PUT /pushrules/global/{kind}/{ruleId}/actions" and ".../enabled" change the rule in the
// user's "m.push_rules" account data, which the next sync delivers; an unknown rule is 404.
// "PUT /pushrules/global/{kind}/{ruleId}" adds or replaces a user rule (first of its kind),
// "DELETE" of it removes one.
void FakeHomeserver::installPushRuleRoutes() {
    routeAuthed("PUT", QStringLiteral("/_matrix/client/v3/pushrules/global/{kind}/{ruleId}"),
                [this](const RecordedRequest &request, const FakeSession &session) {
                    const QJsonDocument document = QJsonDocument::fromJson(request.body);
                    if (!document.isObject() ||
                        !document.object().value(QStringLiteral("actions")).isArray()) {
                        return error(400, "M_BAD_JSON", "Missing actions.");
                    }
                    const QString kind = request.params.value(QStringLiteral("kind"));
                    const QString ruleId = request.params.value(QStringLiteral("ruleId"));
                    // The three inserts override what the body says: the id comes from the path,
                    // and a rule put here is a user rule that starts enabled, even if it replaces
                    // a disabled one.
                    QJsonObject rule = document.object();
                    rule.insert(QStringLiteral("rule_id"), ruleId);
                    rule.insert(QStringLiteral("default"), false);
                    rule.insert(QStringLiteral("enabled"), true);
                    QJsonObject rules = accountData(session.userId, QStringLiteral("m.push_rules"));
                    QJsonObject global = rules.value(QStringLiteral("global")).toObject();
                    // The new rule goes first and the others follow in their old order, less the
                    // one with the same id. PUT of b into [a, b, c] gives [b, a, c], so replacing
                    // a rule also moves it to the front.
                    QJsonArray list;
                    list.append(rule);
                    for (const QJsonValue &other : global.value(kind).toArray()) {
                        if (other.toObject().value(QStringLiteral("rule_id")).toString() !=
                            ruleId) {
                            list.append(other);
                        }
                    }
                    // QJsonObject and QJsonArray are values, so the changed list has to be put
                    // back into "global", that into the rules and those into the account data.
                    // Leaving out one step would lose the change.
                    global.insert(kind, list);
                    rules.insert(QStringLiteral("global"), global);
                    setAccountData(session.userId, QStringLiteral("m.push_rules"), rules);
                    return ScriptedResponse::json(QJsonObject());
                });
    routeAuthed("DELETE", QStringLiteral("/_matrix/client/v3/pushrules/global/{kind}/{ruleId}"),
                [this](const RecordedRequest &request, const FakeSession &session) {
                    const QString kind = request.params.value(QStringLiteral("kind"));
                    const QString ruleId = request.params.value(QStringLiteral("ruleId"));
                    QJsonObject rules = accountData(session.userId, QStringLiteral("m.push_rules"));
                    QJsonObject global = rules.value(QStringLiteral("global")).toObject();
                    QJsonArray list;
                    // Set when the id turns up while the remaining rules are copied. If it
                    // doesn't, the copy is thrown away and nothing is stored.
                    bool found = false;
                    for (const QJsonValue &other : global.value(kind).toArray()) {
                        if (other.toObject().value(QStringLiteral("rule_id")).toString() ==
                            ruleId) {
                            found = true;
                        } else {
                            list.append(other);
                        }
                    }
                    if (!found) {
                        return error(404, "M_NOT_FOUND", "Unknown rule");
                    }
                    // Deleting the last rule of a kind leaves an empty array under that kind.
                    global.insert(kind, list);
                    rules.insert(QStringLiteral("global"), global);
                    setAccountData(session.userId, QStringLiteral("m.push_rules"), rules);
                    return ScriptedResponse::json(QJsonObject());
                });
    for (const QString &field : {QStringLiteral("actions"), QStringLiteral("enabled")}) {
        // One handler serves both paths: the last path part is also the name of the field it
        // changes. The field is captured by value because the loop variable is gone when requests
        // come in.
        routeAuthed(
            "PUT", QStringLiteral("/_matrix/client/v3/pushrules/global/{kind}/{ruleId}/") + field,
            [this, field](const RecordedRequest &request, const FakeSession &session) {
                const QJsonDocument document = QJsonDocument::fromJson(request.body);
                // Tests that the field is there, not its type; the value is stored as sent.
                if (!document.isObject() || !document.object().contains(field)) {
                    return error(400, "M_BAD_JSON", "Missing field.");
                }
                // A user without stored rules gets an empty object here, so the loop finds nothing
                // and the answer is 404, as for an unknown kind.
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
                    // Changes one field and puts the rule back at its index, so order and other
                    // fields stay. Since list.at(i) gives a copy, list.replace is what makes the
                    // change count.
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
