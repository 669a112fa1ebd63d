#pragma once

#include <QObject>

namespace zv {

class AppLockScreenController;
class BlockedUsersController;
class ChatApp;
class DevicesController;
class EditProfileController;
class GeneralSettingsController;
class LinkedSystemsController;
class NotificationSettingsController;
class PageState;
class PrivacySecurityController;
class SettingsHomeController;
class TelegramAccountsController;
class TelegramLinkFlow;

// The page works for the active account, and for the next one when it changes.
void followActiveClient(ChatApp &app, PageState *page);

// The settings pages' states, put together from the app; each belongs to `parent`, its view.
SettingsHomeController *createSettingsHomeController(ChatApp &app, QObject *parent);
GeneralSettingsController *createGeneralSettingsController(ChatApp &app, QObject *parent);
NotificationSettingsController *createNotificationSettingsController(ChatApp &app, QObject *parent);
BlockedUsersController *createBlockedUsersController(ChatApp &app, QObject *parent);
PrivacySecurityController *createPrivacySecurityController(ChatApp &app, QObject *parent);
AppLockScreenController *createAppLockScreenController(ChatApp &app, QObject *parent);
DevicesController *createDevicesController(ChatApp &app, QObject *parent);
EditProfileController *createEditProfileController(ChatApp &app, QObject *parent);
TelegramAccountsController *createTelegramAccountsController(ChatApp &app, QObject *parent);
LinkedSystemsController *createLinkedSystemsController(ChatApp &app, QObject *parent);
// Links Telegram accounts of the active account through the window's link sheet.
TelegramLinkFlow *createTelegramLinkFlow(ChatApp &app, QObject *parent);

} // namespace zv
