#include "api/clock.h"
#include "app/app_settings_builder.h"
#include "app/chat_app.h"
#include "app/clients_controller.h"
#include "client/client.h"
#include "pages/chat/chat_page_controller.h"

#include <QQmlEngine>

namespace zv {

ChatPageController *ChatApp::createChatPage(const QString &roomId, const QString &eventId,
                                            QObject *view) {
    std::shared_ptr<Client> client = clientsController()->activeClient();
    if (!client || !client->getRoomById(roomId)) {
        return nullptr;
    }
    ChatPageEnvironment environment;
    environment.client = std::move(client);
    environment.store = settingsStore();
    environment.clock = Clock::system();
    environment.dialogs = &dialogs();
    auto *page = new ChatPageController(std::move(environment), roomId, eventId, view);
    QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
    return page;
}

} // namespace zv
