#pragma once

#include <QString>

namespace zv {

// The kinds of the account's push rules, as the push rule endpoints name them.
enum class PushRuleKind { override, underride, sender, room, content };

QString pushRuleKindName(PushRuleKind kind);

} // namespace zv
