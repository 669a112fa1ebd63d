#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace zv {

struct PushCondition {
    std::optional<QString> is;
    std::optional<QString> key;
    QString kind;
    std::optional<QString> pattern;
    std::optional<QJsonValue> value;

    static PushCondition fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const PushCondition &) const = default;
};

struct PushRule {
    // Texts such as "notify" and objects such as {"set_tweak": ...}.
    QJsonArray actions;
    std::optional<QList<PushCondition>> conditions;
    bool isDefault = false;
    bool enabled = false;
    std::optional<QString> pattern;
    QString ruleId;

    static PushRule fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const PushRule &) const = default;
};

// The account's push rules: the "global" object of the "m.push_rules" account data.
struct PushRuleSet {
    std::optional<QList<PushRule>> content;
    std::optional<QList<PushRule>> override;
    std::optional<QList<PushRule>> room;
    std::optional<QList<PushRule>> sender;
    std::optional<QList<PushRule>> underride;

    // Fails on the first malformed kind or rule.
    static PushRuleSet fromJson(const QJsonObject &json);
    // Never fails: a malformed rule or kind is logged and left out, so one bad
    // rule from the server costs only that rule, not every notification.
    static PushRuleSet fromJsonLenient(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const PushRuleSet &) const = default;
};

} // namespace zv
