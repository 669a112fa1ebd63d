#include "app/app_router.h"
#include "services/app_setting.h"
#include "app/chat_app.h"
#include "app/clients_controller.h"
#include "client/jwt_sign_in.h"
#include "pages/post_sign_in/post_sign_in_landing_controller.h"

#include <QPointer>
#include <QQmlEngine>

namespace zv {

PostSignInLandingController *ChatApp::createPostSignInLandingPage(QObject *view) {
    PostSignInLandingEnvironment environment;
    QPointer<ClientsController> accounts = clientsController();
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
        getSetting<QString>(AppSetting::applicationName, settingsStore());
    environment.defaultDeviceName = deviceDisplayName(applicationName);
    environment.deviceName = windowsDeviceName(applicationName);
    QPointer<AppRouter> router = this->router();
    environment.go = [router](const QString &location) {
        if (router) {
            router->go(location);
        }
    };
    auto *page = new PostSignInLandingController(std::move(environment), view);
    QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
    return page;
}

} // namespace zv
