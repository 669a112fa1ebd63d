#pragma once

#include <QObject>
#include <QString>

namespace zv {

class CallPageController;
class ChatApp;

// The call page's state for the app's running call in the room of the account named (the
// active account when empty), owned by `parent`, its view. The page of a room without a
// running call asks at once to close.
CallPageController *createCallPageController(ChatApp &app, const QString &clientName,
                                             const QString &roomId, QObject *parent);

} // namespace zv
