// A room's notification level, read from and written as the account's push rules.

#include "api/matrix_exception.h"
#include "api/push_rule_kind.h"
#include "room/push_rule_state.h"
#include "room/room.h"
#include "room/room_host.h"

#include <QJsonArray>

namespace zv {

namespace {

void removeFirst(QJsonArray &actions, const QString &action) {
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (actions.at(i) == QJsonValue(action)) {
            actions.removeAt(i);
            return;
        }
    }
}

// Whether the rule's actions are empty once the ones that never notify are left out.
bool leavesNoAction(const PushRule &rule) {
    QJsonArray actions = rule.actions;
    removeFirst(actions, QStringLiteral("dont_notify"));
    removeFirst(actions, QStringLiteral("coalesce"));
    return actions.isEmpty();
}

const PushRule *findRule(const std::optional<QList<PushRule>> &rules, const QString &ruleId) {
    if (!rules) {
        return nullptr;
    }
    for (const PushRule &rule : *rules) {
        if (rule.ruleId == ruleId) {
            return &rule;
        }
    }
    return nullptr;
}

} // namespace

PushRuleState Room::pushRuleState() const {
    const std::optional<PushRuleSet> rules = host_->pushRules();
    if (!rules) {
        return PushRuleState::notify;
    }
    if (const PushRule *overrideRule = findRule(rules->override, id_);
        overrideRule && leavesNoAction(*overrideRule)) {
        return PushRuleState::dontNotify;
    }
    if (const PushRule *roomRule = findRule(rules->room, id_)) {
        return leavesNoAction(*roomRule) ? PushRuleState::mentionsOnly : PushRuleState::notify;
    }
    return PushRuleState::notify;
}

QCoro::Task<void> Room::setPushRuleState(PushRuleState newState) {
    const PushRuleState current = pushRuleState();
    if (newState == current) {
        co_return;
    }
    const QString roomId = id_;
    switch (newState) {
    case PushRuleState::dontNotify: {
        if (current == PushRuleState::mentionsOnly) {
            co_await host_->api().deletePushRule(PushRuleKind::room, roomId);
        }
        PushCondition inRoom;
        inRoom.kind = QStringLiteral("event_match");
        inRoom.key = QStringLiteral("room_id");
        inRoom.pattern = roomId;
        QList<PushCondition> conditions;
        conditions.append(inRoom);
        co_await host_->api().setPushRule(PushRuleKind::override, roomId, QJsonArray(),
                                          std::move(conditions));
        break;
    }
    case PushRuleState::mentionsOnly:
        if (current == PushRuleState::dontNotify) {
            co_await host_->api().deletePushRule(PushRuleKind::override, roomId);
        }
        co_await host_->api().setPushRule(PushRuleKind::room, roomId, QJsonArray());
        break;
    case PushRuleState::notify:
        if (current == PushRuleState::dontNotify) {
            co_await host_->api().deletePushRule(PushRuleKind::override, roomId);
        } else if (current == PushRuleState::mentionsOnly) {
            co_await host_->api().deletePushRule(PushRuleKind::room, roomId);
        }
        break;
    }
}

QCoro::Task<void> resetRoomPushRuleStateToNotify(Room &room) {
    if (room.pushRuleState() == PushRuleState::notify) {
        co_return;
    }
    try {
        co_await room.setPushRuleState(PushRuleState::notify);
    } catch (const MatrixException &e) {
        if (e.errcode() != QLatin1String("M_NOT_FOUND")) {
            throw;
        }
    }
}

} // namespace zv
