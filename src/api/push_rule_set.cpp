/*
 * Converts push rules between JSON and records on three nested levels: the set, its rules and
 * their conditions. One table pairs each JSON key with its PushRuleSet member, and the strict
 * read, the lenient read and the write all loop over it. The strict read lets the first failure
 * through to the caller, while the lenient one logs it and goes on with the next rule or kind.
 */
#include "api/push_rule_set.h"

#include "api/json_fields.h"
#include "api/logger.h"

#include <array>

namespace zv {

PushCondition PushCondition::fromJson(const QJsonObject &json) {
    PushCondition condition;
    condition.is = optionalField<QString>(json, QStringLiteral("is"));
    condition.key = optionalField<QString>(json, QStringLiteral("key"));
    condition.kind = requireField<QString>(json, QStringLiteral("kind"));
    condition.pattern = optionalField<QString>(json, QStringLiteral("pattern"));
    const QJsonValue value = json.value(QStringLiteral("value"));
    // The value may be of any JSON type, so it is kept as it came, without a type check. JSON null
    // counts as absent.
    if (!value.isUndefined() && !value.isNull()) {
        condition.value = value;
    }
    return condition;
}

QJsonObject PushCondition::toJson() const {
    QJsonObject json;
    insertIfSet(json, QStringLiteral("is"), is);
    insertIfSet(json, QStringLiteral("key"), key);
    json.insert(QStringLiteral("kind"), kind);
    insertIfSet(json, QStringLiteral("pattern"), pattern);
    insertIfSet(json, QStringLiteral("value"), value);
    return json;
}

PushRule PushRule::fromJson(const QJsonObject &json) {
    PushRule rule;
    rule.actions = requireField<QJsonArray>(json, QStringLiteral("actions"));
    rule.conditions = optionalRecordList<PushCondition>(json, QStringLiteral("conditions"));
    rule.isDefault = requireField<bool>(json, QStringLiteral("default"));
    rule.enabled = requireField<bool>(json, QStringLiteral("enabled"));
    rule.pattern = optionalField<QString>(json, QStringLiteral("pattern"));
    rule.ruleId = requireField<QString>(json, QStringLiteral("rule_id"));
    return rule;
}

QJsonObject PushRule::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("actions"), actions);
    // A list that is set but empty is still written; only an unset one leaves the key out.
    if (conditions) {
        json.insert(QStringLiteral("conditions"), recordListToJson(*conditions));
    }
    json.insert(QStringLiteral("default"), isDefault);
    json.insert(QStringLiteral("enabled"), enabled);
    insertIfSet(json, QStringLiteral("pattern"), pattern);
    json.insert(QStringLiteral("rule_id"), ruleId);
    return json;
}

namespace {

using Kind = std::optional<QList<PushRule>> PushRuleSet::*;

// Ties a JSON key to a pointer to the PushRuleSet member that holds its rules, so one loop body
// serves every kind.
struct KindField {
    const char *key;
    Kind field;
};

// A kind that has no entry here is neither read nor written. The order decides which malformed
// kind the strict read meets first.
constexpr std::array<KindField, 5> kinds{{
    {"content", &PushRuleSet::content},
    {"override", &PushRuleSet::override},
    {"room", &PushRuleSet::room},
    {"sender", &PushRuleSet::sender},
    {"underride", &PushRuleSet::underride},
}};

void logSkipped(const QString &what, const std::exception &error) {
    Logger::instance().warning(QStringLiteral("Malformed PushRuleSet: skipping ") + what, error);
}

// Gives nullopt for a kind that is absent, null or not a list. A list always gives a list, even if
// no rule in it could be read: of three elements with a malformed second one, the first and third
// remain, in that order.
std::optional<QList<PushRule>> readKindLenient(const QJsonObject &json, const QString &kind) {
    const QJsonValue value = json.value(kind);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isArray()) {
        logSkipped(QStringLiteral("the kind \"%1\"").arg(kind),
                   FormatException(
                       QStringLiteral("Expected a list but got \"%1\"").arg(jsonTypeName(value))));
        return std::nullopt;
    }
    QList<PushRule> rules;
    const QJsonArray array = value.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        // Taken outside the try block so that the handler can look up the rule's id. For an
        // element that is no object this is an empty object, in which the lookup finds nothing.
        const QJsonObject object = element.toObject();
        try {
            if (!element.isObject()) {
                // Thrown only to reach the handler below, so that a wrong element and a malformed
                // rule are logged in the same way.
                throw FormatException(
                    QStringLiteral("Expected an object but got \"%1\"").arg(jsonTypeName(element)));
            }
            rules.append(PushRule::fromJson(object));
        } catch (const std::exception &e) {
            const auto ruleId = object.value(QStringLiteral("rule_id"));
            // The warning names the rule by its id if that is a text, otherwise by its position in
            // the received array, counted from 0.
            const QString name = ruleId.isString() ? QStringLiteral("\"%1\"").arg(ruleId.toString())
                                                   : QStringLiteral("at index %1").arg(i);
            // Passing both texts to one arg call fills them in a single pass, so a "%2" inside a
            // rule id stays as it is.
            logSkipped(QStringLiteral("the rule %1 of the kind \"%2\"").arg(name, kind), e);
        }
    }
    return rules;
}

} // namespace

PushRuleSet PushRuleSet::fromJson(const QJsonObject &json) {
    PushRuleSet set;
    for (const KindField &kind : kinds) {
        // The member access binds tighter than the pointer-to-member operator, so this reads as
        // set.*(kind.field).
        set.*kind.field = optionalRecordList<PushRule>(json, QLatin1String(kind.key));
    }
    return set;
}

PushRuleSet PushRuleSet::fromJsonLenient(const QJsonObject &json) {
    PushRuleSet set;
    for (const KindField &kind : kinds) {
        set.*kind.field = readKindLenient(json, QLatin1String(kind.key));
    }
    return set;
}

QJsonObject PushRuleSet::toJson() const {
    QJsonObject json;
    for (const KindField &kind : kinds) {
        if (const auto &rules = this->*kind.field) {
            json.insert(QLatin1String(kind.key), recordListToJson(*rules));
        }
    }
    return json;
}

} // namespace zv
