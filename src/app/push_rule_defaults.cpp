/*
 * Compares the account's push rules with a fixed table of wanted actions and sends the differences
 * through the client. The comparison itself changes nothing; its result feeds a run that updates
 * rule after rule. Runs are kept in a map by client while they are under way, so a second trigger
 * waits for the first run instead of sending the same requests again.
 */
#include "app/push_rule_defaults.h"

#include "api/async.h"
#include "api/logger.h"
#include "client/client.h"

#include <QJsonObject>
#include <QMap>

namespace zv {

namespace {

QJsonArray highlightActions() {
    return {QStringLiteral("notify"),
            QJsonObject{{QStringLiteral("set_tweak"), QStringLiteral("sound")},
                        {QStringLiteral("value"), QStringLiteral("default")}},
            QJsonObject{{QStringLiteral("set_tweak"), QStringLiteral("highlight")},
                        {QStringLiteral("value"), true}}};
}

// The table decides which rules are compared at all, by rule id. An empty array is a wanted value
// too: such a rule is to be enabled with no actions, which in Matrix means that a matching event
// does not notify.
const QMap<QString, QJsonArray> &wantedActions() {
    static const QMap<QString, QJsonArray> wanted{
        {QStringLiteral(".m.rule.contains_user_name"), highlightActions()},
        {QStringLiteral(".m.rule.is_user_mention"), highlightActions()},
        {QStringLiteral(".m.rule.contains_display_name"), highlightActions()},
        {QStringLiteral(".m.rule.is_room_mention"), highlightActions()},
        {QStringLiteral(".m.rule.roomnotif"), highlightActions()},
        {QStringLiteral(".m.rule.invite_for_me"),
         QJsonArray{QStringLiteral("notify"),
                    QJsonObject{{QStringLiteral("set_tweak"), QStringLiteral("sound")},
                                {QStringLiteral("value"), QStringLiteral("default")}}}},
        {QStringLiteral(".m.rule.member_event"), QJsonArray()},
        {QStringLiteral(".m.rule.suppress_notices"), QJsonArray()},
    };
    return wanted;
}

// Runs in progress, by client: later triggers wait for the one under way.
std::map<const Client *, std::shared_ptr<SharedOperation>> &runningRuns() {
    // The key is only an address and does not keep the client alive.
    static std::map<const Client *, std::shared_ptr<SharedOperation>> runs;
    return runs;
}

// Requests go out one at a time, and the first that throws ends the run, leaving the later rules
// as they were. The next run compares the rules afresh and so picks up what is left.
QCoro::Task<void> applyUpdates(Client &client, QList<PushRuleUpdate> updates) {
    for (const PushRuleUpdate &update : updates) {
        if (update.rule.actions != update.wantedActions) {
            co_await client.setPushRuleActions(update.kind, update.rule.ruleId,
                                               update.wantedActions);
        }
        if (!update.rule.enabled) {
            co_await client.setPushRuleEnabled(update.kind, update.rule.ruleId, true);
        }
    }
}

QCoro::Task<void> runDefaults(Client *client, QList<PushRuleUpdate> updates) {
    try {
        co_await applyUpdates(*client, std::move(updates));
    } catch (...) {
        // The entry goes on failure as well as on success; otherwise later triggers would wait on
        // this ended run and never start another.
        runningRuns().erase(client);
        throw;
    }
    runningRuns().erase(client);
}

} // namespace

QList<PushRuleUpdate> defaultPushRuleUpdates(const PushRuleSet &rules) {
    QList<PushRuleUpdate> updates;
    const std::pair<PushRuleKind, const std::optional<QList<PushRule>> *> kinds[] = {
        {PushRuleKind::override, &rules.override},
        {PushRuleKind::content, &rules.content},
    };
    for (const auto &[kind, list] : kinds) {
        // A kind the account's rules do not have counts as an empty list.
        for (const PushRule &rule : list->value_or(QList<PushRule>())) {
            const auto wanted = wantedActions().constFind(rule.ruleId);
            // For example, .m.rule.member_event enabled with no actions is skipped, while the same
            // rule disabled, or enabled with "notify", becomes an update.
            if (wanted == wantedActions().cend() || (rule.enabled && rule.actions == *wanted)) {
                continue;
            }
            updates.append({*wanted, kind, rule});
        }
    }
    return updates;
}

QCoro::Task<void> applyNotificationDefaults(Client &client) {
    std::shared_ptr<SharedOperation> run;
    if (const auto it = runningRuns().find(&client); it != runningRuns().end()) {
        run = it->second;
    } else {
        const std::optional<PushRuleSet> rules = client.pushRules();
        if (!rules) {
            co_return;
        }
        QList<PushRuleUpdate> updates = defaultPushRuleUpdates(*rules);
        if (updates.isEmpty()) {
            co_return;
        }
        run = SharedOperation::start(runDefaults(&client, std::move(updates)));
        // A run that ended without suspending has already erased its key. Storing it now would
        // leave an entry that nothing removes.
        if (!run->done()) {
            runningRuns()[&client] = run;
        }
    }
    // The local pointer keeps the operation alive when runDefaults erases the map's entry.
    co_await run->wait();
}

QCoro::Task<void> applyNotificationDefaultsLogged(Client &client) {
    try {
        co_await applyNotificationDefaults(client);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to apply notification defaults"), e);
    }
}

} // namespace zv
