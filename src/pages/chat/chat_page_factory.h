#pragma once

#include <QObject>
#include <QString>

namespace zv {

class ChatApp;
class ChatPageController;

// The chat page of a room of the app's active account, opened at `eventId` when one is
// given; null when the account does not know the room.
ChatPageController *createChatPageController(ChatApp &app, const QString &roomId,
                                             const QString &eventId, QObject *parent = nullptr);

} // namespace zv
