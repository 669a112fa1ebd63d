#include "pages/call/call_page_factory.h"

#include "app/active_call.h"
#include "app/chat_app.h"
#include "app/clients_controller.h"
#include "calls/group_call_controller.h"
#include "pages/call/call_page_controller.h"

namespace zv {

CallPageController *createCallPageController(ChatApp &app, const QString &clientName,
                                             const QString &roomId, QObject *parent) {
    ClientsController *clients = app.clientsController();
    if (!clients) {
        return nullptr;
    }
    CallPageController::Environment environment;
    environment.client =
        clientName.isEmpty() ? clients->activeClient() : clients->clientByName(clientName);
    environment.clock = app.clock();
    environment.dialogs = &app.dialogs();
    GroupCallController *call = app.activeCall() ? app.activeCall()->controller() : nullptr;
    if (call && call->roomId() != roomId) {
        call = nullptr;
    }
    auto *page = new CallPageController(std::move(environment), roomId, call, parent);
    page->init();
    return page;
}

} // namespace zv
