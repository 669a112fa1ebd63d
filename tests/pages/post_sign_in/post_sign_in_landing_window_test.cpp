#include "api/network_http_client.h"
#include "app/app_router.h"
#include "app/chat_app.h"
#include "app/qml_root_view_host.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/jwt_sign_in.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "company/http/company_only_http_client.h"
#include "pages/sign_in/sign_in_page_controller.h"
#include "services/app_setting.h"
#include "services/l10n.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_company_server.h"
#include "support/fake_homeserver.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

const QString phone = QStringLiteral("0812345678");
const QString alice = QStringLiteral("@alice:localhost");

// The real app window offscreen, first start with one account not yet signed in: a phone
// sign-in through the company and the homeserver over loopback lands on the home shell.
TEST(PostSignInLandingWindowTest, APhoneSignInEndsOnTheHomeShellWithTheDeviceNamed) {
    QTemporaryDir dir;
    testing::FakeHomeserver homeserver;
    testing::FakeCompanyServer company;
    homeserver.addUser(alice, QStringLiteral("pw"), QStringLiteral("Alice"));
    company.addEmployee(phone, alice);
    auto store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
    ClientDatabaseEnvironment environment;
    environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
    environment.notifier = std::make_shared<RecordingPlainNotifier>();
    environment.supportDirectory = dir.path();
    environment.cacheDirectory = dir.path();
    ClientOptions options;
    options.httpClient = std::make_shared<CompanyOnlyHttpClient>(
        std::make_shared<NetworkHttpClient>(), CompanyHostRule{{}, true, {}});
    auto client = std::make_shared<Client>(
        QStringLiteral("first"), await(openClientDatabase(QStringLiteral("first"), environment)),
        options);
    auto clients = std::make_shared<ClientList>();
    clients->append(client);

    QQmlEngine engine;
    auto host = std::make_unique<QmlRootViewHost>(engine);
    host->showChatApp(clients, {}, store.get());
    auto *app = qobject_cast<ChatApp *>(host->controller());
    auto *window = qobject_cast<QQuickWindow *>(host->rootObject());
    ASSERT_TRUE(app && window);
    ASSERT_TRUE(
        processEventsUntil([&] { return app->router()->location() == QStringLiteral("/home"); }));
    const auto shown = [&](const char *name) {
        auto *item = window->findChild<QQuickItem *>(QString::fromLatin1(name));
        return item && item->isVisible() && item->width() > 0;
    };
    ASSERT_TRUE(shown("LoginScaffold"));

    // The page the window shows, pointed at the loopback servers.
    const QString applicationName = getSetting<QString>(AppSetting::applicationName, store.get());
    SignInEnvironment signIn;
    signIn.target = app->clientsController();
    signIn.otpServiceUrl = company.baseUrl().toString();
    signIn.homeserver = homeserver.baseUrl().toString();
    signIn.applicationName = applicationName;
    signIn.deviceName = deviceDisplayName(applicationName);
    signIn.clock = std::make_shared<testing::FakeClock>();
    L10n::instance().setLanguage(Language::english);
    SignInPageController page(signIn);
    page.selectMethod(SignInPageController::Method::phone);
    page.editPhone(phone);
    await(page.requestCodeTask());
    QStringList locations;
    QObject::connect(app->router(), &AppRouter::locationChanged,
                     [&] { locations.append(app->router()->location()); });
    page.onCodeChanged(QStringLiteral("123456"));

    ASSERT_TRUE(
        processEventsUntil([&] { return app->router()->location() == QStringLiteral("/rooms"); }));
    EXPECT_EQ(locations, (QStringList{QStringLiteral("/backup"), QStringLiteral("/rooms")}));
    ASSERT_TRUE(processEventsUntil([&] { return shown("home_shell"); }));
    EXPECT_FALSE(shown("LoginScaffold"));
    EXPECT_FALSE(shown("post_sign_in_landing_page"));
    EXPECT_TRUE(client->isLogged());
    const QString renamePath = QStringLiteral("/_matrix/client/v3/devices/") + *client->deviceID();
    ASSERT_TRUE(
        processEventsUntil([&] { return homeserver.server().requestCount(renamePath) == 1; }));
    EXPECT_EQ(homeserver.server().requests(renamePath)[0].json(),
              (QJsonObject{{QStringLiteral("display_name"), windowsDeviceName(applicationName)}}));

    host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    await(client->dispose());
}

} // namespace
} // namespace zv
