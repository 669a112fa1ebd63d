#pragma once

#include <QObject>
#include <QString>

namespace zv {

class AddMembersController;
class ChatApp;
class ChatInfoTabsController;
class GroupDetailsController;
class GroupSettingsController;
class UserProfileController;

// The chat details pages of the active account, parented to the view that asked.
GroupDetailsController *createGroupDetailsController(ChatApp &app, const QString &roomId,
                                                     QObject *parent);
GroupSettingsController *createGroupSettingsController(ChatApp &app, const QString &roomId,
                                                       QObject *parent);

AddMembersController *createAddMembersController(ChatApp &app, const QString &roomId,
                                                 QObject *parent);

ChatInfoTabsController *createChatInfoTabsController(ChatApp &app, const QString &roomId,
                                                     const QString &userId, QObject *parent);

UserProfileController *createUserProfileController(ChatApp &app, const QString &userId,
                                                   QObject *parent);

} // namespace zv
