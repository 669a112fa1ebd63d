// The account's push rules and the evaluator built from them.

#include "api/matrix_names.h"
#include "client/client.h"

namespace zv {

namespace {

std::optional<QJsonObject> globalPushRules(const QMap<QString, BasicEvent> &accountData) {
    const auto it = accountData.constFind(eventType::pushRules);
    if (it == accountData.constEnd()) {
        return std::nullopt;
    }
    const QJsonValue global = it->content.value(QLatin1String("global"));
    if (!global.isObject()) {
        return std::nullopt;
    }
    return global.toObject();
}

} // namespace

std::optional<PushRuleSet> Client::pushRules() const {
    const auto global = globalPushRules(accountData_);
    if (!global) {
        return std::nullopt;
    }
    return PushRuleSet::fromJsonLenient(*global);
}

void Client::updatePushRuleEvaluator() {
    pushRuleEvaluator_ = PushRuleEvaluator::build(
        PushRuleSet::fromJsonLenient(globalPushRules(accountData_).value_or(QJsonObject())));
}

} // namespace zv
