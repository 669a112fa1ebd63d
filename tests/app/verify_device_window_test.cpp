#include "../../tools/dev_server/demo_verifying_device.h"
#include "app/app_notifications.h"
#include "app/chat_app.h"
#include "app/qml_root_view_host.h"
#include "company/crypto_identity/crypto_identity_coordinator.h"
#include "encryption/identity_fixture.h"
#include "encryption/secret_storage_keys.h"
#include "recording_desktop_notifier.h"
#include "services/settings_store.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

// The app window of Alice's account whose identity the development server's tablet holds:
// "Verify this device", "Verify with another device", the emoji the tablet prints, "They
// match", then "Device verified" once the tablet's secrets arrived.
class VerifyDeviceWindowTest : public testing::IdentityFixture {
protected:
    void SetUp() override {
        IdentityFixture::SetUp();
        setUpIdentity(true);
        setAccountData(QStringLiteral("com.zavivari.escrow_retired"),
                       {{"retired_at", "2026-12-01T00:00:00.000Z"}, {"key_id", "K"}});
        tablet = std::make_unique<dev::DemoVerifyingDevice>(homeserver, aliceId, out, clock);
        await(tablet->start(encodeRecoveryKey(ssssKey)));
        encryption().mutableUserDeviceKeys()[aliceId].outdated = true;
        await(encryption().updateUserDeviceKeys({}));

        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        // The fixture owns the client.
        clients->append(std::shared_ptr<Client>(client.get(), [](Client *) {}));
        notifications.setCryptoIdentity(&coordinator);
        ChatAppAccountServices services;
        services.clock = clock;
        services.credentials = credentials.get();
        services.notifications = &notifications;
        host->setAccountServices(services);
        host->showChatApp(clients, {}, store.get());
        app = qobject_cast<ChatApp *>(host->controller());
        ASSERT_TRUE(app);
    }

    void TearDown() override {
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (tablet) {
            await(tablet->stop());
        }
        IdentityFixture::TearDown();
    }

    // The shown one where the window has more than one (the incoming request's view has
    // the same parts as the page's).
    QObject *find(const char *name) const {
        const QList<QObject *> found =
            host->rootObject()->findChildren<QObject *>(QString::fromLatin1(name));
        for (QObject *object : found) {
            if (object->property("visible").toBool()) {
                return object;
            }
        }
        return found.isEmpty() ? nullptr : found.first();
    }
    bool isShown(const char *name) const {
        auto *item = qobject_cast<QQuickItem *>(find(name));
        return item && item->isVisible() && item->width() > 0;
    }
    void click(const char *name) {
        QObject *button = find(name);
        ASSERT_TRUE(button) << name;
        QMetaObject::invokeMethod(button, "clicked");
    }

    // The emoji and names the window shows, "🐶 Dog" each.
    QStringList shownEmoji() const {
        QStringList shown;
        auto *flow = qobject_cast<QQuickItem *>(find("verification_emoji"));
        if (!flow) {
            return shown;
        }
        for (QQuickItem *cell : flow->childItems()) {
            QStringList texts;
            for (QQuickItem *label : cell->childItems()) {
                texts.append(label->property("text").toString());
            }
            if (texts.size() == 2) {
                shown.append(texts.join(u' '));
            }
        }
        return shown;
    }

    QString printed;
    QTextStream out{&printed};
    std::unique_ptr<dev::DemoVerifyingDevice> tablet;
    std::unique_ptr<SettingsStore> store;
    std::shared_ptr<ClientList> clients = std::make_shared<ClientList>();
    testing::RecordingDesktopNotifier notifier;
    AppNotifications notifications{notifier, clock};
    CryptoIdentityCoordinator coordinator{credentials, nullptr};
    QQmlEngine engine;
    std::unique_ptr<QmlRootViewHost> host = std::make_unique<QmlRootViewHost>(engine);
    ChatApp *app = nullptr;
};

TEST_F(VerifyDeviceWindowTest, TheWindowShowsTheTabletsEmojiThenDeviceVerified) {
    QPointer<VerifyDevicePageState> page;
    QObject::connect(app, &ChatApp::verifyDevicePageShown, app,
                     [&](VerifyDevicePageState *shown) { page = shown; });
    app->openVerifyDevicePage(*client);
    ASSERT_TRUE(processEventsUntil([&] { return isShown("verify_device_other"); }));
    click("verify_device_other");
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return isShown("verification_emoji") && shownEmoji().size() == 7 &&
                   printed.contains(QStringLiteral("shows:"));
        },
        30000))
        << printed.toStdString();
    // The names follow the app's language; the symbols are the same on both screens.
    const QString line = printed.section(QStringLiteral("shows: "), 1).section(u';', 0, 0);
    QStringList tabletSymbols, windowSymbols;
    for (const QString &entry : line.split(QStringLiteral(", "))) {
        tabletSymbols.append(entry.section(u' ', 0, 0));
    }
    for (const QString &entry : shownEmoji()) {
        windowSymbols.append(entry.section(u' ', 0, 0));
    }
    EXPECT_EQ(windowSymbols, tabletSymbols) << printed.toStdString();

    click("verification_yes");
    ASSERT_TRUE(processEventsUntil(
        [&] { return printed.contains(QStringLiteral("verification done")); }, 30000))
        << printed.toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return page->verification()->request()->isDone(); }));
    EXPECT_EQ(page->verification()->request()->state, KeyVerificationState::done);
    // The secrets the tablet shares arrive over the network. The app's timers run on the test's
    // clock, which keeps pace with real time here.
    QElapsedTimer real;
    real.start();
    qint64 paced = 0;
    ASSERT_TRUE(processEventsUntil(
        [&] {
            const qint64 elapsed = real.elapsed();
            clock->advance(std::chrono::milliseconds(elapsed - paced));
            paced = elapsed;
            return !page->verification() || !page->verification()->restoring();
        },
        60000));
    ASSERT_TRUE(processEventsUntil([&] { return isShown("verify_device_verified"); }))
        << printed.toStdString();
    EXPECT_EQ(find("verify_device_verified")->property("text").toString(),
              qtTrId("verificationDeviceVerified"));
    EXPECT_EQ(coordinator.stateOf(cryptoAccountKey(*client)), CryptoIdentityState::ready);
}

} // namespace
} // namespace zv
