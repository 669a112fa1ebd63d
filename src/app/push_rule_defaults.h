#pragma once

#include "api/push_rule_kind.h"
#include "api/push_rule_set.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <qcorotask.h>

namespace zv {

class Client;

// A rule of the account that does not have the app's wanted actions or is disabled.
struct PushRuleUpdate {
    QJsonArray wantedActions;
    PushRuleKind kind = PushRuleKind::override;
    PushRule rule;
};

// The rules of the override, then the content rules that differ from the app's defaults (a
// rule that is enabled with the wanted actions is left alone; rules the app does not keep
// are never touched).
QList<PushRuleUpdate> defaultPushRuleUpdates(const PushRuleSet &rules);

// Puts the app's defaults in place: the actions where they differ, then enabled where the
// rule is off. Several triggers for one client share the run under way.
QCoro::Task<void> applyNotificationDefaults(Client &client);
// The same, logging a failure as "Unable to apply notification defaults".
QCoro::Task<void> applyNotificationDefaultsLogged(Client &client);

} // namespace zv
