/*
 * Gives each push rule kind its text for the endpoints.
 */
#include "api/push_rule_kind.h"

namespace zv {

QString pushRuleKindName(PushRuleKind kind) {
    switch (kind) {
    case PushRuleKind::override:
        return QStringLiteral("override");
    case PushRuleKind::underride:
        return QStringLiteral("underride");
    case PushRuleKind::sender:
        return QStringLiteral("sender");
    case PushRuleKind::room:
        return QStringLiteral("room");
    case PushRuleKind::content:
        return QStringLiteral("content");
    }
    // Reached only by a value outside the five enumerators, such as one cast from an integer.
    return QStringLiteral("override");
}

} // namespace zv
