/*
 * Decides what a room event should trigger by testing it against a user's push rules.
 * PushRuleEvaluator::build turns the enabled rules into compiled conditions, or into plain lookups
 * by id for room and sender rules, so that parsing happens once and not for every event.
 * PushRuleEvaluator::match then flattens the event's JSON into dotted paths and walks the rule
 * groups in a fixed order, where the first match settles the result. Facts that are not in the
 * event, such as the member count, the user's own display name and the sender's permissions, come
 * from the PushRuleContext. The display name expression is built on first need and kept in the
 * evaluator between calls.
 */
#include "client/push_rule_evaluator.h"

#include "api/exception.h"
#include "api/json_reads.h"
#include "api/json_text.h"
#include "api/logger.h"

#include <cmath>

namespace zv {

namespace {

// The spelling of each condition kind as it stands in a rule's JSON. A kind missing from this
// table makes CompiledPushRule::compile throw, so a new kind needs an entry here as well as a case
// there.
const QList<std::pair<PushRuleConditions, QLatin1String>> conditionKinds = {
    {PushRuleConditions::eventMatch, QLatin1String("event_match")},
    {PushRuleConditions::eventPropertyIs, QLatin1String("event_property_is")},
    {PushRuleConditions::eventPropertyContains, QLatin1String("event_property_contains")},
    {PushRuleConditions::containsDisplayName, QLatin1String("contains_display_name")},
    {PushRuleConditions::roomMemberCount, QLatin1String("room_member_count")},
    {PushRuleConditions::senderNotificationPermission,
     QLatin1String("sender_notification_permission")},
};

std::optional<PushRuleConditions> conditionKind(const QString &text) {
    for (const auto &[kind, name] : conditionKinds) {
        if (text == name) {
            return kind;
        }
    }
    return std::nullopt;
}

// Nested objects are walked and add no entry of their own: {"content":{"body":"hi","tags":["a"]}}
// gives "content.body" and "content.tags". Arrays are stored whole, which the
// eventPropertyContains check relies on, and an empty object leaves no trace. Two keys that
// produce the same path share one entry, and the later one stays.
void flattenInto(FlatEvent &flat, const QJsonObject &json, const QString &prefix) {
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        const QString path = prefix.isEmpty() ? it.key() : prefix + QLatin1Char('.') + it.key();
        if (it.value().isObject()) {
            flattenInto(flat, it.value().toObject(), path);
        } else {
            flat.insert(path, it.value());
        }
    }
}

// A key may write "\." for a dot inside one JSON key.
QString fieldOf(const QString &key) {
    // flattenInto joins keys with bare dots and does not escape dots inside a key, so the
    // condition's key has to lose its backslashes to equal the flattened path:
    // "content.m\.mentions" becomes "content.m.mentions".
    return QString(key).replace(QStringLiteral("\\."), QStringLiteral("."));
}

// The glob with every character literal except "*" (any run) and "?" (any one).
QString globToExpression(const QString &glob) {
    QString expression;
    QString literal;
    // Literal characters are gathered into runs and escaped together, because escape() must see
    // both halves of a surrogate pair at once. The glob "a.b*c?" ends up as "a\.b.*c.".
    const auto flush = [&] {
        if (!literal.isEmpty()) {
            expression += QRegularExpression::escape(literal);
            literal.clear();
        }
    };
    for (const QChar c : glob) {
        if (c == QLatin1Char('*')) {
            flush();
            expression += QStringLiteral(".*");
        } else if (c == QLatin1Char('?')) {
            flush();
            expression += QLatin1Char('.');
        } else {
            literal += c;
        }
    }
    // Text after the last wildcard is still pending here; without this call "foo*bar" would lose
    // its "bar".
    flush();
    return expression;
}

// Matches the inner expression when it stands as a word of its own: "cat" is found in "the cat!"
// but not in "category". The inner text is inserted without a group, so it must not hold a bare
// "|"; both callers pass escaped text.
QRegularExpression wordExpression(const QString &inner) {
    // \W without Unicode properties: anything but an ASCII letter, digit or underscore.
    return QRegularExpression(QStringLiteral("(^|\\W)") + inner + QStringLiteral("($|\\W)"),
                              QRegularExpression::CaseInsensitiveOption);
}

// JSON numbers arrive as doubles, so 2 and 2.0 both count as integers while 2.5 does not.
bool isIntegral(const QJsonValue &value) {
    if (!value.isDouble()) {
        return false;
    }
    const double d = value.toDouble();
    return std::isfinite(d) && std::trunc(d) == d;
}

[[noreturn]] void invalidKind(const QString &kind) {
    throw Exception(QStringLiteral("Logic error: invalid push rule passed to constructor ") + kind);
}

// Splits a text such as ">=2" into a comparison and a number. Without a prefix the comparison is
// equality, so "2" means the same as "==2".
std::pair<MemberCountComparison, qint64> parseMemberCount(const QString &is) {
    // The two-character prefixes must come before the one-character ones: if ">" were tried first,
    // ">=2" would leave "=2", which is not a number.
    static const QList<std::pair<QLatin1String, MemberCountComparison>> prefixes = {
        {QLatin1String("=="), MemberCountComparison::eq},
        {QLatin1String(">="), MemberCountComparison::ge},
        {QLatin1String("<="), MemberCountComparison::le},
        {QLatin1String(">"), MemberCountComparison::gt},
        {QLatin1String("<"), MemberCountComparison::lt},
    };
    MemberCountComparison comparison = MemberCountComparison::eq;
    QString rest = is;
    for (const auto &[prefix, value] : prefixes) {
        if (is.startsWith(prefix)) {
            comparison = value;
            rest = is.mid(prefix.size());
            break;
        }
    }
    // The pattern refuses text that toLongLong alone would accept, such as a number with spaces
    // around it. A number too large for qint64 passes the pattern but clears ok in the conversion,
    // so it throws too.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = decimal.match(rest).hasMatch();
    const qint64 count = ok ? rest.toLongLong(&ok) : 0;
    if (!ok) {
        throw Exception(QStringLiteral("Invalid member count: ") + is);
    }
    return {comparison, count};
}

bool compareCount(MemberCountComparison comparison, qint64 actual, qint64 n) {
    switch (comparison) {
    case MemberCountComparison::eq:
        return actual == n;
    case MemberCountComparison::lt:
        return actual < n;
    case MemberCountComparison::le:
        return actual <= n;
    case MemberCountComparison::ge:
        return actual >= n;
    case MemberCountComparison::gt:
        return actual > n;
    }
    return false;
}

QString ruleText(const PushRule &rule) {
    return QString::fromUtf8(encodeJson(rule.toJson()));
}

} // namespace

// Entries are read in order, so a later "notify" or "dont_notify" overrides an earlier one.
// Unknown strings, unknown tweaks and entries of other types are skipped without an error.
PushActions PushActions::fromActions(const QJsonArray &actions) {
    PushActions result;
    for (const QJsonValue &action : actions) {
        if (action.isString()) {
            if (action.toString() == QLatin1String("notify")) {
                result.notify = true;
            } else if (action.toString() == QLatin1String("dont_notify")) {
                result.notify = false;
            }
            continue;
        }
        if (!action.isObject()) {
            continue;
        }
        const QJsonObject tweak = action.toObject();
        const QString name = tweak.value(QLatin1String("set_tweak")).toString();
        if (name == QLatin1String("highlight")) {
            // A highlight tweak that gives no value means true; an explicit false turns
            // highlighting off.
            result.highlight = tryGetValue<bool>(tweak, QStringLiteral("value")).value_or(true);
        } else if (name == QLatin1String("sound")) {
            tryGetValue<QString>(tweak, QStringLiteral("value"));
        }
    }
    return result;
}

// The user's level comes from "users", then "users_default", then 0; the level needed comes from
// "notifications", or is 50. With an empty object a user therefore has 0 against 50 and is
// refused. A level that is not a whole number, such as the string "100", is treated as absent.
bool powerLevelsAllowNotification(const QJsonObject &powerLevels, const QString &userId,
                                  const QString &key) {
    const auto levelOf = [](const QJsonValue &value, qint64 fallback) {
        return isIntegral(value) ? qint64(value.toDouble()) : fallback;
    };
    const qint64 usersDefault = levelOf(powerLevels.value(QLatin1String("users_default")), 0);
    const qint64 userLevel =
        levelOf(powerLevels.value(QLatin1String("users")).toObject().value(userId), usersDefault);
    const qint64 needed =
        levelOf(powerLevels.value(QLatin1String("notifications")).toObject().value(key), 50);
    return userLevel >= needed;
}

FlatEvent flattenEventJson(const QJsonObject &json) {
    FlatEvent flat;
    flattenInto(flat, json, QString());
    return flat;
}

// Throws on a condition it cannot interpret, which makes build leave out the whole rule. Skipping
// just that condition would let the rule match more events than it was written for. A rule without
// conditions compiles to one that matches every event.
CompiledPushRule CompiledPushRule::compile(const PushRule &rule) {
    CompiledPushRule compiled;
    for (const PushCondition &condition : rule.conditions.value_or(QList<PushCondition>())) {
        const auto kind = conditionKind(condition.kind);
        if (!kind) {
            throw Exception(QStringLiteral("Unknown push condition: ") + condition.kind);
        }
        switch (*kind) {
        case PushRuleConditions::eventMatch: {
            if (condition.kind != QLatin1String("event_match")) {
                invalidKind(condition.kind);
            }
            if (!condition.key) {
                throw Exception(QStringLiteral("No field to match pattern on!"));
            }
            if (!condition.pattern) {
                throw Exception(QStringLiteral("PushCondition is missing pattern"));
            }
            const QString field = fieldOf(*condition.key);
            const QString glob = globToExpression(*condition.pattern);
            // A pattern on the message body may match any word in it, while on other fields it
            // must cover the entire value. Both ignore case: "cat" matches the body "A Cat ran",
            // but a room name field only when it is "cat" in some casing.
            QRegularExpression expression =
                field == QLatin1String("content.body")
                    ? wordExpression(glob)
                    : QRegularExpression(QStringLiteral("^") + glob + QStringLiteral("$"),
                                         QRegularExpression::CaseInsensitiveOption);
            // Compiles the expression now, since it will be run against many events.
            expression.optimize();
            compiled.patternConditions_.append({std::move(expression), field});
            break;
        }
        case PushRuleConditions::eventPropertyIs:
        case PushRuleConditions::eventPropertyContains: {
            if (!condition.key) {
                throw Exception(QStringLiteral("No field to check event property on!"));
            }
            // A condition without a value is compared with JSON null. Fractions, arrays and
            // objects are refused below.
            const QJsonValue value = condition.value.value_or(QJsonValue(QJsonValue::Null));
            if (!value.isString() && !value.isBool() && !value.isNull() && !isIntegral(value)) {
                throw Exception(
                    QStringLiteral("PushCondition value is not a string, int, bool or null"));
            }
            compiled.propertyConditions_.append({*kind, fieldOf(*condition.key), value});
            break;
        }
        case PushRuleConditions::containsDisplayName:
            compiled.containsDisplayName_ = true;
            break;
        case PushRuleConditions::roomMemberCount: {
            if (!condition.is) {
                throw Exception(QStringLiteral("Member condition has no condition set: null"));
            }
            const auto [comparison, count] = parseMemberCount(*condition.is);
            compiled.memberCountConditions_.append({comparison, count});
            break;
        }
        case PushRuleConditions::senderNotificationPermission:
            if (condition.key) {
                compiled.senderPermissionKeys_.append(*condition.key);
            }
            break;
        }
    }
    compiled.actions_ = PushActions::fromActions(rule.actions);
    return compiled;
}

// All conditions must hold, and the first that fails ends the test. The display name expression
// comes through a callback so that it is built only if a rule gets as far as needing it.
std::optional<PushActions>
CompiledPushRule::match(const FlatEvent &event,
                        const std::function<const QRegularExpression *()> &displayName,
                        int memberCount, const PushRuleContext &context) const {
    for (const PatternCondition &condition : patternConditions_) {
        const auto it = event.constFind(condition.field);
        if (it == event.constEnd() || !it->isString() ||
            !condition.expression.match(it->toString()).hasMatch()) {
            return std::nullopt;
        }
    }
    for (const EventPropertyCondition &condition : propertyConditions_) {
        const auto it = event.constFind(condition.field);
        // An absent field fails even when the wanted value is null; the event has to carry an
        // explicit null.
        if (it == event.constEnd()) {
            return std::nullopt;
        }
        if (condition.kind == PushRuleConditions::eventPropertyIs) {
            // The comparison includes the JSON type, so the string "1" does not equal the number
            // 1.
            if (*it != condition.value) {
                return std::nullopt;
            }
        } else if (!it->isArray() || !it->toArray().contains(condition.value)) {
            return std::nullopt;
        }
    }
    for (const MemberCountCondition &condition : memberCountConditions_) {
        if (!compareCount(condition.comparison, memberCount, condition.count)) {
            return std::nullopt;
        }
    }
    if (containsDisplayName_) {
        const auto body = event.constFind(QStringLiteral("content.body"));
        if (body == event.constEnd() || !body->isString()) {
            return std::nullopt;
        }
        const QRegularExpression *expression = displayName();
        // The callback returns null when the user has no display name, and the rule then does not
        // match.
        if (!expression || !expression->match(body->toString()).hasMatch()) {
            return std::nullopt;
        }
    }
    if (!senderPermissionKeys_.isEmpty()) {
        const auto sender = event.constFind(QStringLiteral("sender"));
        if (sender == event.constEnd() || !sender->isString()) {
            return std::nullopt;
        }
        // The sender needs the permission for every key collected from the rule, not just one of
        // them.
        for (const QString &key : senderPermissionKeys_) {
            if (!context.canNotify(sender->toString(), key)) {
                return std::nullopt;
            }
        }
    }
    return actions_;
}

// Keeps the order of the rules within each list, because match takes the first that fits. Disabled
// rules are left out here, so match never has to check for them.
PushRuleEvaluator PushRuleEvaluator::build(const PushRuleSet &rules) {
    PushRuleEvaluator evaluator;
    const auto compileInto = [](QList<CompiledPushRule> &target, const PushRule &rule) {
        try {
            target.append(CompiledPushRule::compile(rule));
        } catch (const std::exception &e) {
            Logger::instance().debug(QStringLiteral("Error parsing push rule ") + ruleText(rule),
                                     e);
        }
    };
    const QList<PushRule> none;
    for (const PushRule &rule : rules.override.value_or(none)) {
        if (rule.enabled) {
            compileInto(evaluator.overrideRules_, rule);
        }
    }
    for (const PushRule &rule : rules.underride.value_or(none)) {
        if (rule.enabled) {
            compileInto(evaluator.underrideRules_, rule);
        }
    }
    for (const PushRule &rule : rules.content.value_or(none)) {
        if (!rule.enabled) {
            continue;
        }
        // A content rule carries just a pattern, so a copy is rewritten as an event_match on
        // "content.body" and goes through the same compile path. Any conditions it had are
        // replaced. Without a pattern, compile throws and the rule is dropped.
        PushRule bodyRule = rule;
        PushCondition condition;
        condition.kind = QStringLiteral("event_match");
        condition.key = QStringLiteral("content.body");
        condition.pattern = rule.pattern;
        bodyRule.conditions = QList<PushCondition>{condition};
        compileInto(evaluator.contentRules_, bodyRule);
    }
    for (const PushRule &rule : rules.room.value_or(none)) {
        if (rule.enabled) {
            // The rule id serves as the room id that match looks up, and for sender rules below as
            // the sender's id. Conditions on these rules are not looked at, and a repeated id
            // keeps the last rule's actions.
            evaluator.roomRules_.insert(rule.ruleId, PushActions::fromActions(rule.actions));
        }
    }
    for (const PushRule &rule : rules.sender.value_or(none)) {
        if (rule.enabled) {
            evaluator.senderRules_.insert(rule.ruleId, PushActions::fromActions(rule.actions));
        }
    }
    return evaluator;
}

PushActions PushRuleEvaluator::match(const PushRuleContext &context) const {
    const int memberCount = context.joinedMemberCount();
    const std::optional<QString> displayName = context.ownDisplayName();
    const QString roomId = context.roomId();
    FlatEvent event = flattenEventJson(context.eventJson());
    // Set after flattening so that the context's room id replaces any "room_id" the event itself
    // carries, and rules can test it even when the event has none.
    event.insert(QStringLiteral("room_id"), roomId);

    const auto displayNameExpression = [&]() -> const QRegularExpression * {
        if (!displayName) {
            return nullptr;
        }
        // The cached expression is rebuilt when the display name differs from the one it was made
        // for. This writes to the evaluator although match is const, so calls on one evaluator
        // must not overlap. The returned pointer refers to the cache and holds until the next
        // rebuild.
        if (!displayNameExpression_ || displayNameExpression_->first != *displayName) {
            // The name is escaped so that characters such as "." or "(" in it match themselves.
            QRegularExpression expression =
                wordExpression(QRegularExpression::escape(*displayName));
            expression.optimize();
            displayNameExpression_.emplace(*displayName, std::move(expression));
        }
        return &displayNameExpression_->second;
    };
    const auto firstMatch =
        [&](const QList<CompiledPushRule> &rules) -> std::optional<PushActions> {
        for (const CompiledPushRule &rule : rules) {
            if (auto actions = rule.match(event, displayNameExpression, memberCount, context)) {
                return actions;
            }
        }
        return std::nullopt;
    };
    // Content rules (keywords) come before room and sender rules, so a room set to
    // mentions only still highlights a keyword.
    if (auto actions = firstMatch(overrideRules_)) {
        return *actions;
    }
    if (auto actions = firstMatch(contentRules_)) {
        return *actions;
    }
    if (const auto it = roomRules_.constFind(roomId); it != roomRules_.constEnd()) {
        // A room rule settles the result even if its actions do not notify; sender and underride
        // rules are then not consulted.
        return *it;
    }
    const auto sender = event.constFind(QStringLiteral("sender"));
    if (sender != event.constEnd() && sender->isString()) {
        if (const auto it = senderRules_.constFind(sender->toString());
            it != senderRules_.constEnd()) {
            return *it;
        }
    }
    // Underride rules come last and act as defaults for events that nothing more specific has
    // claimed.
    if (auto actions = firstMatch(underrideRules_)) {
        return *actions;
    }
    // No rule matched, so the caller gets a default-constructed PushActions, the same starting
    // point fromActions uses for an empty list.
    return {};
}

} // namespace zv
