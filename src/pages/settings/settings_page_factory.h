#pragma once

#include <QObject>

namespace zv {

class BlockedUsersController;
class ChatApp;
class GeneralSettingsController;
class NotificationSettingsController;
class PageState;
class SettingsHomeController;

// The page works for the active account, and for the next one when it changes.
void followActiveClient(ChatApp &app, PageState *page);

// The settings pages' states, put together from the app; each belongs to `parent`, its view.
SettingsHomeController *createSettingsHomeController(ChatApp &app, QObject *parent);
GeneralSettingsController *createGeneralSettingsController(ChatApp &app, QObject *parent);
NotificationSettingsController *createNotificationSettingsController(ChatApp &app, QObject *parent);
BlockedUsersController *createBlockedUsersController(ChatApp &app, QObject *parent);

} // namespace zv
