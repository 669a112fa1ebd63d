#pragma once

#include "api/push_rule_set.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <optional>

namespace zv {

struct PushActions {
    bool highlight = false;
    bool notify = false;

    static PushActions fromActions(const QJsonArray &actions);
    bool operator==(const PushActions &) const = default;
};

enum class PushRuleConditions {
    eventMatch,
    eventPropertyIs,
    eventPropertyContains,
    containsDisplayName,
    roomMemberCount,
    senderNotificationPermission,
};

enum class MemberCountComparison { eq, lt, le, ge, gt };

// What matching needs of an event and its room. The room layer implements it over
// Event and Room; tests and benchmarks use PlainPushRuleContext.
class PushRuleContext {
public:
    virtual ~PushRuleContext() = default;
    virtual QJsonObject eventJson() const = 0;
    virtual QString roomId() const = 0;
    // Members whose membership is join.
    virtual int joinedMemberCount() const = 0;
    // The display name in the own user's member state of the room.
    virtual std::optional<QString> ownDisplayName() const = 0;
    // Whether the user may raise notifications of this kind ("room", ...) in the room.
    virtual bool canNotify(const QString &userId, const QString &key) const = 0;
};

// The rule of "m.room.power_levels": the user's level (users, else users_default, else 0)
// reaches the level under the key in "notifications" (50 when absent).
bool powerLevelsAllowNotification(const QJsonObject &powerLevels, const QString &userId,
                                  const QString &key);

struct PlainPushRuleContext : PushRuleContext {
    QJsonObject event;
    QString room;
    int memberCount = 0;
    std::optional<QString> displayName;
    // The content of the room's "m.room.power_levels".
    QJsonObject powerLevels;

    QJsonObject eventJson() const override { return event; }
    QString roomId() const override { return room; }
    int joinedMemberCount() const override { return memberCount; }
    std::optional<QString> ownDisplayName() const override { return displayName; }
    bool canNotify(const QString &userId, const QString &key) const override {
        return powerLevelsAllowNotification(powerLevels, userId, key);
    }
};

// The event's JSON as one level: nested objects walked, each other value under its path
// of keys joined with "." (keys not escaped); lists are values like any other.
using FlatEvent = QHash<QString, QJsonValue>;
FlatEvent flattenEventJson(const QJsonObject &json);

class CompiledPushRule {
public:
    // Throws Exception for a rule that cannot be compiled.
    static CompiledPushRule compile(const PushRule &rule);

    // displayName: the word expression of the own display name, none without one.
    std::optional<PushActions> match(const FlatEvent &event,
                                     const std::function<const QRegularExpression *()> &displayName,
                                     int memberCount, const PushRuleContext &context) const;
    const PushActions &actions() const { return actions_; }

private:
    struct PatternCondition {
        QRegularExpression expression;
        QString field;
    };
    struct EventPropertyCondition {
        PushRuleConditions kind;
        QString field;
        QJsonValue value;
    };
    struct MemberCountCondition {
        MemberCountComparison comparison;
        qint64 count;
    };

    QList<PatternCondition> patternConditions_;
    QList<EventPropertyCondition> propertyConditions_;
    QList<MemberCountCondition> memberCountConditions_;
    QStringList senderPermissionKeys_;
    bool containsDisplayName_ = false;
    PushActions actions_;
};

// The account's push rules compiled once; match gives the actions of the first rule that
// matches, in the protocol's order: override, content, room, sender, underride.
class PushRuleEvaluator {
public:
    // Never fails: a rule that cannot be compiled is logged and left out.
    static PushRuleEvaluator build(const PushRuleSet &rules);

    PushActions match(const PushRuleContext &context) const;

private:
    QList<CompiledPushRule> overrideRules_;
    QHash<QString, PushActions> roomRules_;
    QHash<QString, PushActions> senderRules_;
    QList<CompiledPushRule> contentRules_;
    QList<CompiledPushRule> underrideRules_;
    // The last display name's expression: names rarely change between events.
    mutable std::optional<std::pair<QString, QRegularExpression>> displayNameExpression_;
};

} // namespace zv
