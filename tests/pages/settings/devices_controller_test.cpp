#include "api/network_http_client.h"
#include "company/api/company_api.h"
#include "company/telegram/telegram_bridge_status.h"
#include "pages/settings/bridge_telegram_devices_status.h"
#include "pages/settings/devices_controller.h"
#include "support/fake_telegram_bridge.h"
#include "support/language_scope.h"
#include "support/open_dialog_host.h"
#include "support/signal_recorder.h"
#include "support/signed_in_client_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString devicesPath = QStringLiteral("/_matrix/client/v3/devices");

QJsonObject device(const QString &id, std::optional<QString> name, std::optional<qint64> seen) {
    QJsonObject json{{"device_id", id}};
    if (name) {
        json.insert(QStringLiteral("display_name"), *name);
    }
    if (seen) {
        json.insert(QStringLiteral("last_seen_ts"), double(*seen));
    }
    return json;
}

class DevicesControllerTest : public SignedInClientFixture {
protected:
    void TearDown() override {
        page.reset();
        SignedInClientFixture::TearDown();
    }

    // The device list the server gives from now on.
    void serveDevices(QJsonArray devices) {
        homeserver.routeAuthed("GET", devicesPath,
                               [devices](const RecordedRequest &, const FakeSession &) {
                                   return ScriptedResponse::json(QJsonObject{{"devices", devices}});
                               });
    }

    void openPage(const std::function<void(DevicesEnvironment &)> &adjust = {}) {
        DevicesEnvironment environment;
        environment.dialogs = &dialogs;
        environment.clock = clock;
        environment.go = [this](const QString &location) { visited.append(location); };
        environment.deleteDevices = [this](std::shared_ptr<Client>,
                                           QStringList ids) -> QCoro::Task<void> {
            deleted.append(ids);
            if (deleteFailure) {
                std::rethrow_exception(deleteFailure);
            }
            co_return;
        };
        environment.platform = DevicePlatform::linuxDesktop;
        if (adjust) {
            adjust(environment);
        }
        page = std::make_unique<DevicesController>(std::move(environment));
        page->setActiveClient(std::shared_ptr<Client>(client.get(), [](Client *) {}));
        ASSERT_TRUE(eventually([&] { return !page->loading(); }));
    }

    QStringList otherIds() const {
        QStringList ids;
        for (const DeviceRow &row : page->otherDevices()) {
            ids.append(row.deviceId);
        }
        return ids;
    }

    // Waits for the question and answers it.
    QString answer(bool ok) {
        if (!eventually([&] { return dialogs.current() != nullptr; })) {
            return QStringLiteral("(no question)");
        }
        AlertDialog *dialog = dialogs.current();
        const QString title = dialog->title();
        if (ok) {
            dialog->accept();
        } else {
            dialog->cancel();
        }
        return title;
    }

    const LanguageScope english{Language::english};
    OpenDialogHost dialogs;
    QStringList visited;
    QList<QStringList> deleted;
    std::exception_ptr deleteFailure;
    std::unique_ptr<DevicesController> page;
};

// A Telegram bridge status the test sets by hand.
class ScriptedTelegramStatus : public TelegramDevicesStatus {
public:
    bool loading() const override { return loadingNow; }
    bool failed() const override { return failedNow; }
    QList<TelegramLogin> logins() const override { return loginsNow; }
    void refresh() override { ++refreshes; }
    void set(bool loading, bool failed, QList<TelegramLogin> logins) {
        loadingNow = loading;
        failedNow = failed;
        loginsNow = std::move(logins);
        if (onChanged) {
            onChanged();
        }
    }
    bool loadingNow = true;
    bool failedNow = false;
    QList<TelegramLogin> loginsNow;
    int refreshes = 0;
};

TEST_F(DevicesControllerTest, TheTelegramSectionFollowsTheBridgeStatus) {
    serveDevices({device(session.deviceId, QStringLiteral("Desktop"), 9)});
    openPage();
    EXPECT_FALSE(page->telegramShown()) << "no bridge address";

    auto status = std::make_shared<ScriptedTelegramStatus>();
    openPage([&](DevicesEnvironment &environment) {
        environment.telegramBridgeUrl = QStringLiteral("https://bridge.example/telegram/v1");
        environment.telegramStatus = [status](std::shared_ptr<Client>) { return status; };
    });
    EXPECT_TRUE(page->telegramShown());
    EXPECT_EQ(status->refreshes, 1);
    EXPECT_TRUE(page->telegramLoading());
    EXPECT_EQ(page->telegramSubtitle(), QString());

    const auto changes = recordSignal(page.get(), &DevicesController::changed);
    status->set(false, false, {});
    EXPECT_EQ(changes->size(), 1);
    EXPECT_EQ(page->telegramSubtitle(), QStringLiteral("Connect Telegram"));
    EXPECT_EQ(page->telegramFailure(), QString());
    status->set(false, true, {});
    EXPECT_EQ(page->telegramSubtitle(), QStringLiteral("Connect Telegram"));
    EXPECT_EQ(page->telegramFailure(), QStringLiteral("Not connected"));
    TelegramLogin linked;
    linked.id = QStringLiteral("42");
    linked.name = QStringLiteral("+66 81 234 5678");
    status->set(false, false, {linked});
    EXPECT_EQ(page->telegramSubtitle(), QStringLiteral("Link another Telegram account"));
    ASSERT_EQ(page->telegramLogins().size(), 1);
    EXPECT_EQ(page->telegramLogins().first().toMap().value("id").toString(), QStringLiteral("42"));

    page->manageTelegram();
    EXPECT_EQ(visited.last(), QStringLiteral("/rooms/settings/telegram"));
}

// The section over the account's real bridge status, as the app builds it.
class DevicesTelegramBridgeTest : public DevicesControllerTest {
protected:
    void SetUp() override {
        TelegramBridgeStatus::clearCache();
        DevicesControllerTest::SetUp();
        serveDevices({device(session.deviceId, QStringLiteral("Desktop"), 9)});
    }
    void TearDown() override {
        DevicesControllerTest::TearDown();
        TelegramBridgeStatus::clearCache();
    }
    void openWithBridge() {
        openPage([this](DevicesEnvironment &environment) {
            environment.telegramBridgeUrl = bridge.baseUrl().toString();
            environment.telegramStatus =
                [url = bridge.baseUrl().toString()](std::shared_ptr<Client> account) {
                    const CompanyHostRule rule{
                        CompanyHostRule::builtIn().hosts, true, {QStringLiteral("127.0.0.1")}};
                    auto api = std::make_unique<TelegramBridgeApi>(
                        account->bearerToken.value_or(QString()), url,
                        account->userID().value_or(QString()),
                        std::make_shared<NetworkHttpClient>(), account->sharedClock(), rule);
                    return std::make_shared<BridgeTelegramDevicesStatus>(
                        std::make_unique<TelegramBridgeStatus>(*account, std::move(api)));
                };
        });
        ASSERT_TRUE(processEventsUntil([&] {
            return bridge.requestCount(QStringLiteral("whoami")) > 0 && !page->telegramLoading();
        }));
    }
    QVariantMap row(int index) const { return page->telegramLogins().value(index).toMap(); }

    FakeTelegramBridge bridge;
};

TEST_F(DevicesTelegramBridgeTest, EachLinkedAccountShowsItsNameContactAndState) {
    FakeTelegramBridge::Login named = FakeTelegramBridge::Login::make(QStringLiteral("tg1"));
    named.profileName = QStringLiteral("Somchai");
    named.username = QStringLiteral("somchai");
    named.phone = QStringLiteral("66812345678");
    bridge.addLogin(ownUserId(), named);
    FakeTelegramBridge::Login phoneOnly =
        FakeTelegramBridge::Login::make(QStringLiteral("tg2"), QStringLiteral("LOGGED_OUT"));
    phoneOnly.phone = QStringLiteral("66899999999");
    bridge.addLogin(ownUserId(), phoneOnly);
    bridge.addLogin(ownUserId(), FakeTelegramBridge::Login::make(QStringLiteral("tg3"),
                                                                 QStringLiteral("BACKFILLING")));
    openWithBridge();

    ASSERT_EQ(page->telegramLogins().size(), 3);
    EXPECT_EQ(row(0).value("name").toString(), "Somchai");
    EXPECT_EQ(row(0).value("subtitle").toString(), "@somchai");
    EXPECT_EQ(row(0).value("status").toString(), "Connected");
    EXPECT_EQ(row(0).value("statusRole").toString(), "success");
    EXPECT_TRUE(row(0).value("statusDot").toBool());
    EXPECT_EQ(row(1).value("subtitle").toString(), "66899999999");
    EXPECT_EQ(row(1).value("status").toString(), "Not connected");
    EXPECT_FALSE(row(1).value("statusDot").toBool());
    EXPECT_EQ(row(2).value("subtitle").toString(), QString());
    EXPECT_EQ(row(2).value("status").toString(), "Syncing your chats");
    EXPECT_EQ(page->telegramSubtitle(), "Link another Telegram account");
    EXPECT_EQ(page->telegramFailure(), QString());

    page->openTelegramAccount(QStringLiteral("tg 1&x"));
    EXPECT_EQ(visited.last(), "/rooms/settings/telegram?account=tg%201%26x");
}

TEST_F(DevicesTelegramBridgeTest, ABridgeThatCannotBeReachedOffersToConnectWithItsError) {
    bridge.server().enqueue("GET", bridge.path(QStringLiteral("whoami")),
                            ScriptedResponse::json(QJsonObject(), 502));
    openWithBridge();
    EXPECT_TRUE(page->telegramLogins().isEmpty());
    EXPECT_EQ(page->telegramSubtitle(), "Connect Telegram");
    EXPECT_EQ(page->telegramFailure(), "Telegram connection unavailable");
}

TEST_F(DevicesControllerTest, ThisDeviceComesFirstThenTheNewest) {
    const qint64 now = clock->nowMs();
    serveDevices({device(QStringLiteral("OLD"), QStringLiteral("Old laptop"), now - 90'000'000),
                  device(QStringLiteral("NEVER"), std::nullopt, std::nullopt),
                  device(session.deviceId, QStringLiteral("ZaviVari Desktop"), now),
                  device(QStringLiteral("ZERO"), QStringLiteral("Tablet"), 0),
                  device(QStringLiteral("NEW"), QStringLiteral("Phone"), now - 60'000)});
    openPage();
    ASSERT_TRUE(page->hasThisDevice());
    EXPECT_EQ(page->thisDevice().deviceId, session.deviceId);
    EXPECT_EQ(page->thisDevice().iconName, QStringLiteral("computer"));
    EXPECT_EQ(otherIds().mid(0, 2), (QStringList{QStringLiteral("NEW"), QStringLiteral("OLD")}));
    const QList<DeviceRow> others = page->otherDevices();
    ASSERT_EQ(others.size(), 4);
    EXPECT_TRUE(others.at(0).lastActive.startsWith(QStringLiteral("Last active: ")));
    // No time, and a time of 0, say nothing and sort last.
    for (const DeviceRow &row : others.mid(2)) {
        EXPECT_TRUE(row.lastActive.isEmpty()) << row.deviceId.toStdString();
    }
    const auto never = std::find_if(others.begin(), others.end(), [](const DeviceRow &row) {
        return row.deviceId == QLatin1String("NEVER");
    });
    ASSERT_NE(never, others.end());
    EXPECT_EQ(never->name, QStringLiteral("Device"));
}

TEST_F(DevicesControllerTest, AFailedLoadShowsWhyAndNoDevices) {
    homeserver.routeAuthed("GET", devicesPath, [](const RecordedRequest &, const FakeSession &) {
        return ScriptedResponse::json(QJsonObject{{"errcode", "M_UNKNOWN"}, {"error", "Down"}},
                                      500);
    });
    openPage();
    EXPECT_EQ(page->errorText(), qtTrId("serverErrorMessage").arg(QStringLiteral("Down")));
    EXPECT_FALSE(page->hasThisDevice());
    EXPECT_TRUE(page->otherDevices().isEmpty());
}

TEST_F(DevicesControllerTest, AListWithoutThisDeviceHasNoSuchSection) {
    serveDevices({device(QStringLiteral("ELSE"), QStringLiteral("Phone"), 5)});
    openPage();
    EXPECT_FALSE(page->hasThisDevice());
    EXPECT_EQ(otherIds(), QStringList{QStringLiteral("ELSE")});
}

TEST(DeviceIconTest, TheNameChoosesTheIconWindowsFirst) {
    struct Case {
        std::optional<QString> name;
        const char *icon;
    };
    const Case cases[] = {
        {QStringLiteral("mac windows"), "desktop_windows"},
        {QStringLiteral("My iPad"), "phone_iphone"},
        {QStringLiteral("Android 14"), "phone_android"},
        {QStringLiteral("MacBook"), "desktop_mac"},
        {QStringLiteral("Firefox"), "computer"},
        {std::nullopt, "computer"},
    };
    for (const Case &c : cases) {
        Device d;
        d.deviceId = QStringLiteral("X");
        d.displayName = c.name;
        EXPECT_EQ(deviceIconName(d, false, DevicePlatform::windows), QLatin1String(c.icon))
            << c.name.value_or(QStringLiteral("(none)")).toStdString();
    }
    Device own;
    EXPECT_EQ(deviceIconName(own, true, DevicePlatform::windows),
              QStringLiteral("desktop_windows"));
    EXPECT_EQ(deviceIconName(own, true, DevicePlatform::other), QStringLiteral("devices"));
}

TEST_F(DevicesControllerTest, RenamingSendsTheNameAsTypedThenReloads) {
    homeserver.createSession(session.userId, QStringLiteral("PH 1"));
    homeserver.nameDevice(session.userId, QStringLiteral("PH 1"), QStringLiteral("Phone"));
    openPage();
    const qsizetype loads = homeserver.server().requests(devicesPath).size();
    page->rename(QStringLiteral("PH 1"));
    ASSERT_TRUE(eventually([&] { return dialogs.current() != nullptr; }));
    EXPECT_EQ(dialogs.current()->title(), QStringLiteral("Change device name"));
    EXPECT_EQ(dialogs.current()->initialText(), QStringLiteral("Phone"));
    dialogs.current()->accept(QStringLiteral(" Work phone "));
    ASSERT_TRUE(eventually([&] {
        return homeserver.server().requests(devicesPath).size() > loads + 1 && !page->loading();
    }));
    QList<RecordedRequest> puts;
    for (const RecordedRequest &request : homeserver.server().requests(devicesPath)) {
        if (request.method == "PUT") {
            puts.append(request);
        }
    }
    ASSERT_EQ(puts.size(), 1);
    EXPECT_TRUE(puts.first().path.endsWith(QStringLiteral("/devices/PH%201")))
        << puts.first().path.toStdString();
    EXPECT_EQ(puts.first().json().value(QStringLiteral("display_name")).toString(),
              QStringLiteral(" Work phone "));
    // The list was loaded again and shows the new name.
    ASSERT_EQ(page->otherDevices().size(), 1);
    EXPECT_EQ(page->otherDevices().first().name, QStringLiteral(" Work phone "));
}

TEST_F(DevicesControllerTest, AFailedRenameSaysWhy) {
    serveDevices({device(QStringLiteral("PH"), QStringLiteral("Phone"), 5)});
    homeserver.routeAuthed("PUT", devicesPath + QStringLiteral("/{deviceId}"),
                           [](const RecordedRequest &, const FakeSession &) {
                               return ScriptedResponse::json(
                                   QJsonObject{{"errcode", "M_UNKNOWN"}, {"error", "Read-only"}},
                                   500);
                           });
    openPage();
    const auto messages = recordSignal(page.get(), &DevicesController::messageShown);
    page->rename(QStringLiteral("PH"));
    ASSERT_TRUE(eventually([&] { return dialogs.current() != nullptr; }));
    dialogs.current()->accept(QStringLiteral("Work phone"));
    ASSERT_TRUE(eventually([&] { return messages->size() == 1; }));
    EXPECT_EQ(messages->at(0).at(0).toString(),
              qtTrId("serverErrorMessage").arg(QStringLiteral("Read-only")));
    EXPECT_EQ(messages->at(0).at(1).toInt(), 4000);
    EXPECT_EQ(otherIds(), QStringList{QStringLiteral("PH")});
}

TEST_F(DevicesControllerTest, SigningOutAsksByNameAndGoesThroughTheCompany) {
    serveDevices({device(session.deviceId, QStringLiteral("Desktop"), 9),
                  device(QStringLiteral("PH"), QStringLiteral("Phone"), 5)});
    openPage();
    page->signOut(QStringLiteral("PH"));
    EXPECT_TRUE(page->busy());
    // One at a time: a second sign-out meanwhile does nothing.
    page->signOutOthers();
    EXPECT_EQ(answer(true), QStringLiteral("Sign out Phone?"));
    ASSERT_TRUE(eventually([&] { return !page->busy() && !page->loading(); }));
    EXPECT_EQ(deleted, QList<QStringList>{QStringList{QStringLiteral("PH")}});
    // "All others" with one other device names it.
    page->signOutOthers();
    EXPECT_EQ(answer(false), QStringLiteral("Sign out Phone?"));
    ASSERT_TRUE(eventually([&] { return !page->busy(); }));
    EXPECT_EQ(deleted.size(), 1);
}

TEST_F(DevicesControllerTest, ARefusedSignOutSaysHowLongToWait) {
    struct Case {
        std::exception_ptr failure;
        QString text;
    };
    const QList<Case> cases = {
        {std::make_exception_ptr(CompanyApiError(QStringLiteral("rate_limited"), 429, 61)),
         QStringLiteral("Try again in 2 minutes")},
        {std::make_exception_ptr(CompanyApiError(QStringLiteral("rate_limited"), 429)),
         QStringLiteral("Try again in 60 minutes")},
        {std::make_exception_ptr(CompanyApiError(QStringLiteral("oops"), 500)),
         QStringLiteral("Could not sign out")},
    };
    serveDevices({device(QStringLiteral("A"), QStringLiteral("A"), 5),
                  device(QStringLiteral("B"), QStringLiteral("B"), 4)});
    openPage();
    const auto messages = recordSignal(page.get(), &DevicesController::messageShown);
    for (const Case &c : cases) {
        deleteFailure = c.failure;
        messages->clear();
        page->signOutOthers();
        EXPECT_EQ(answer(true), QStringLiteral("Sign out all other devices?"));
        ASSERT_TRUE(eventually([&] { return messages->size() == 1 && !page->busy(); }));
        EXPECT_EQ(messages->at(0).at(0).toString(), c.text);
    }
    EXPECT_EQ(deleted.last(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(DevicesControllerTest, TappingADeviceOffersToRenameItOrSignItOut) {
    serveDevices({device(session.deviceId, QStringLiteral("Desktop"), 9),
                  device(QStringLiteral("PH"), QStringLiteral("Phone"), 5),
                  device(QStringLiteral("NONAME"), QStringLiteral(""), 4)});
    openPage();
    EXPECT_EQ(page->deviceActionsTitle(QStringLiteral("PH")), QStringLiteral("Phone"));
    EXPECT_EQ(page->deviceActionsTitle(QStringLiteral("NONAME")), QStringLiteral("Device"));
    const QList<ActionSheetOption> options = DevicesController::deviceActionOptions();
    const QList<ActionSheetOption> expected = {
        {QStringLiteral("Change device name"),
         QVariant::fromValue(int(DevicesController::DeviceAction::rename)),
         QStringLiteral("edit_outlined"), false},
        {QStringLiteral("Logout"),
         QVariant::fromValue(int(DevicesController::DeviceAction::remove)),
         QStringLiteral("delete"), true},
    };
    EXPECT_EQ(options, expected);
    ASSERT_EQ(page->deviceActions().size(), 2);
    EXPECT_EQ(page->deviceActions().at(1).toMap().value(QStringLiteral("label")).toString(),
              QStringLiteral("Logout"));

    page->chooseDeviceAction(QStringLiteral("PH"), int(DevicesController::DeviceAction::rename));
    ASSERT_TRUE(eventually([&] { return dialogs.current() != nullptr; }));
    EXPECT_EQ(dialogs.current()->title(), QStringLiteral("Change device name"));
    EXPECT_EQ(dialogs.current()->initialText(), QStringLiteral("Phone"));
    dialogs.current()->cancel();
    ASSERT_TRUE(eventually([&] { return dialogs.current() == nullptr; }));

    page->chooseDeviceAction(QStringLiteral("PH"), int(DevicesController::DeviceAction::remove));
    EXPECT_EQ(answer(true), QStringLiteral("Sign out Phone?"));
    ASSERT_TRUE(eventually([&] { return !page->busy() && !page->loading(); }));
    EXPECT_EQ(deleted, QList<QStringList>{QStringList{QStringLiteral("PH")}});
}

// A device without a name is asked about as "Device"; the question is a destructive one
// with "Cancel" and "Logout", and cancelling it signs nothing out and frees the page.
TEST_F(DevicesControllerTest, ANamelessDeviceIsAskedAboutAsDeviceAndCancellingKeepsIt) {
    serveDevices({device(session.deviceId, QStringLiteral("Desktop"), 9),
                  device(QStringLiteral("NONAME"), QStringLiteral(""), 4)});
    openPage();
    page->signOut(QStringLiteral("NONAME"));
    ASSERT_TRUE(eventually([&] { return dialogs.current() != nullptr; }));
    EXPECT_EQ(dialogs.current()->okLabel(), QStringLiteral("Logout"));
    EXPECT_EQ(dialogs.current()->cancelLabel(), QStringLiteral("Cancel"));
    EXPECT_TRUE(dialogs.current()->destructive());
    EXPECT_EQ(answer(false), QStringLiteral("Sign out Device?"));
    ASSERT_TRUE(eventually([&] { return !page->busy(); }));
    EXPECT_TRUE(deleted.isEmpty());
    EXPECT_EQ(otherIds(), QStringList{QStringLiteral("NONAME")});
}

TEST_F(DevicesControllerTest, SigningThisDeviceOutEndsTheSessionHere) {
    serveDevices({device(session.deviceId, QStringLiteral("Desktop"), 9)});
    openPage();
    EXPECT_EQ(otherIds(), QStringList());
    page->signOut(session.deviceId);
    EXPECT_EQ(answer(true), QStringLiteral("Sign out Desktop?"));
    ASSERT_TRUE(eventually([&] { return visited == QStringList{QStringLiteral("/")}; }));
    EXPECT_FALSE(client->isLogged());
}

} // namespace
} // namespace zv::testing
