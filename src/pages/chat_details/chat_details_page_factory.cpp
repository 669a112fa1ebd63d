#include "pages/chat_details/chat_details_page_factory.h"

#include "api/clock.h"
#include "app/chat_app.h"
#include "app/clients_controller.h"
#include "company/contacts/contact_book.h"
#include "pages/chat_details/add_members_controller.h"
#include "pages/chat_details/chat_info_tabs_controller.h"
#include "pages/chat_details/group_details_controller.h"
#include "pages/chat_details/group_settings_controller.h"
#include "pages/chat_details/user_profile_controller.h"
#include "pages/settings/settings_page_factory.h"

namespace zv {

GroupDetailsController *createGroupDetailsController(ChatApp &app, const QString &roomId,
                                                     QObject *parent) {
    auto *page = new GroupDetailsController(&app.dialogs(), Clock::system(), parent);
    const QPointer<ClientsController> clients(app.clientsController());
    // The header's "Video call" starts a video call; the ring choice comes first.
    page->setStartCall([clients](const QString &callRoomId) {
        if (clients) {
            clients->startCall(std::nullopt, callRoomId, CallIntent::video);
        }
    });
    page->setCallActive([clients] { return clients && clients->callActive(); });
    followActiveClient(app, page);
    page->setRoomId(roomId);
    return page;
}

GroupSettingsController *createGroupSettingsController(ChatApp &app, const QString &roomId,
                                                       QObject *parent) {
    auto *page = new GroupSettingsController(&app.dialogs(), Clock::system(), parent);
    followActiveClient(app, page);
    page->setRoomId(roomId);
    return page;
}

AddMembersController *createAddMembersController(ChatApp &app, const QString &roomId,
                                                 QObject *parent) {
    static const AccountContactBooks contacts;
    auto *page = new AddMembersController(Clock::system(), &contacts, parent);
    page->setRoomId(roomId);
    followActiveClient(app, page);
    return page;
}

ChatInfoTabsController *createChatInfoTabsController(ChatApp &app, const QString &roomId,
                                                     const QString &userId, QObject *parent) {
    auto *tabs = new ChatInfoTabsController(roomId, userId, parent);
    followActiveClient(app, tabs);
    return tabs;
}

UserProfileController *createUserProfileController(ChatApp &app, const QString &userId,
                                                   QObject *parent) {
    auto *page = new UserProfileController(userId, &app.dialogs(), Clock::system(), parent);
    ClientsController *clients = app.clientsController();
    const QPointer<ClientsController> guarded(clients);
    page->setStartCall([guarded](const QString &roomId) {
        if (guarded) {
            guarded->startCall(std::nullopt, roomId, CallIntent::voice);
        }
    });
    page->setStartVideoCall([guarded](const QString &roomId) {
        if (guarded) {
            guarded->startCall(std::nullopt, roomId, CallIntent::video);
        }
    });
    followActiveClient(app, page);
    return page;
}

} // namespace zv
