#include "pages/post_sign_in/post_sign_in_landing_page_factory.h"

#include "app/app_router.h"
#include "app/chat_app.h"
#include "app/clients_controller.h"
#include "client/jwt_sign_in.h"
#include "pages/post_sign_in/post_sign_in_landing_controller.h"
#include "services/app_setting.h"

#include <QPointer>

namespace zv {

PostSignInLandingController *createPostSignInLandingPageController(ChatApp &app, QObject *parent) {
    PostSignInLandingEnvironment environment;
    QPointer<ClientsController> accounts = app.clientsController();
    environment.activeClient = [accounts]() -> std::shared_ptr<Client> {
        return accounts ? accounts->activeClient() : nullptr;
    };
    environment.ensureCryptoIdentity = [accounts](Client &client) {
        if (accounts) {
            accounts->ensureCryptoIdentity(client);
        }
    };
    // The name the sign-in page gave the device.
    const QString applicationName =
        getSetting<QString>(AppSetting::applicationName, app.settingsStore());
    environment.defaultDeviceName = deviceDisplayName(applicationName);
    environment.deviceName = windowsDeviceName(applicationName);
    QPointer<AppRouter> router = app.router();
    environment.go = [router](const QString &location) {
        if (router) {
            router->go(location);
        }
    };
    return new PostSignInLandingController(std::move(environment), parent);
}

} // namespace zv
