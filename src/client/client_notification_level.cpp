// The account-wide switch that mutes every notification.

#include "api/format_exception.h"
#include "api/json_reads.h"
#include "api/matrix_names.h"
#include "client/client.h"

namespace zv {

bool Client::allNotificationsMuted() const {
    const auto pushRules = accountData_.constFind(eventType::pushRules);
    if (pushRules == accountData_.constEnd()) {
        return false;
    }
    const auto global = tryGetValue<QJsonObject>(pushRules->content, QStringLiteral("global"));
    if (!global) {
        return false;
    }
    const auto overrides = tryGetList<QJsonValue>(*global, QStringLiteral("override"));
    if (!overrides) {
        return false;
    }
    for (const QJsonValue &entry : *overrides) {
        if (!entry.isObject()) {
            throw FormatException(QStringLiteral("An override push rule is not an object"));
        }
        const QJsonObject rule = entry.toObject();
        if (rule.value(QLatin1String("rule_id")) != QJsonValue(QStringLiteral(".m.rule.master"))) {
            continue;
        }
        const QJsonValue enabled = rule.value(QLatin1String("enabled"));
        if (!enabled.isBool()) {
            throw FormatException(
                QStringLiteral("The master push rule's \"enabled\" is not a truth value"));
        }
        return enabled.toBool();
    }
    return false;
}

} // namespace zv
