#pragma once

#include <QObject>

namespace zv {

class ChatApp;
class ChatListController;

// The chat list of the app's active account; it follows the account the user switches to.
ChatListController *createChatListPageController(ChatApp &app, QObject *parent = nullptr);

class NewChatController;
class NewGroupController;
// The new chat page and the new group wizard of the active account.
NewChatController *createNewChatPageController(ChatApp &app, QObject *parent = nullptr);
NewGroupController *createNewGroupPageController(ChatApp &app, QObject *parent = nullptr);

} // namespace zv
