#pragma once

#include "room/event.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zv {

// What one timeline item becomes on screen.
namespace MessageItemKind {
Q_NAMESPACE
QML_ELEMENT

// Capitalised: QML's run-time lookup (JavaScript, bindings it does not compile) finds only
// such keys.
enum Value : int { Nothing, InfoRow, Bubble };
Q_ENUM_NS(Value)

} // namespace MessageItemKind

MessageItemKind::Value messageItemKind(const Event &event);

} // namespace zv
