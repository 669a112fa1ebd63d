#pragma once

#include "app/run_with_loading_dialog.h"

#include <QString>
#include <qcorotask.h>

#include <memory>

namespace zv {

class Client;
class UiaRequest;

// What answering an interactive-authentication request needs of the app.
class InteractiveAuthHost {
public:
    virtual ~InteractiveAuthHost() = default;
    virtual DialogHost &dialogs() = 0;
    // Hands the address to the system browser.
    virtual void openExternally(const QString &address) = 0;
    // Completes the next time the application comes back to the foreground.
    virtual QCoro::Task<void> nextResume() = 0;
};

// Asks the user for what the request's first next stage needs and continues the request
// as the account that raised it. A request not waiting for the user, or without a next
// stage, is left alone. Never throws: a failure cancels the request with it.
QCoro::Task<void> handleInteractiveAuth(InteractiveAuthHost &host, std::shared_ptr<Client> client,
                                        std::shared_ptr<UiaRequest> request);

} // namespace zv
