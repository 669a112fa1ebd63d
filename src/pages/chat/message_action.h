#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zv {

// What the action menu of a message offers; the view hands the chosen one to
// ChatPageController::onMessageAction.
namespace MessageAction {
Q_NAMESPACE
QML_ELEMENT

// An int underneath: a view may hand in any number, which does nothing. Scoped, so that views
// read it as MessageAction.Value.save whether their bindings are compiled or interpreted.
enum class Value : int {
    reply,
    copy,
    edit,
    pin,
    forward,
    save,
    select,
    seenBy,
    report,
    delete_,
    retry,
    moreReactions,
};
Q_ENUM_NS(Value)
using enum Value;

} // namespace MessageAction

} // namespace zv
