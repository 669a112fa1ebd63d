/*
 * Signs the user's devices out through the company server and checks what the section does
 * afterwards. A call asks through the dialog host and sends the device ids to the fake company
 * server, whose callback ends those sessions on the fake homeserver. The outcome shows in the
 * signals, in the locations kept in went and in the client's login state.
 */
#include "app/run_with_loading_dialog.h"
#include "company/api/company_api.h"
#include "pages/settings/own_sessions_sign_out.h"
#include "support/fake_company_server.h"
#include "support/language_scope.h"
#include "support/signed_in_client_fixture.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

// Answers every question with OK, and keeps the titles asked.
class AcceptingDialogHost : public DialogHost {
public:
    bool isMounted() const override { return true; }
    // Neither dialog call waits for input, so a test can simply await the whole sign-out.
    QCoro::Task<void> showLoadingDialog(LoadingDialog &) override { co_return; }
    QCoro::Task<void> showAlertDialog(AlertDialog &dialog) override {
        titles.append(dialog.title());
        dialog.accept();
        co_return;
    }
    QStringList titles;
};

class OwnSessionsSignOutTest : public SignedInClientFixture {
protected:
    LanguageScope english{Language::english};

    void SetUp() override {
        SignedInClientFixture::SetUp();
        company.setOpenIdVerifier(
            [this](const QString &token) { return homeserver.openIdUserId(token); });
        company.setDeviceSignOut([this](const QString &userId, const QStringList &deviceIds) {
            signedOut.append(deviceIds);
            for (const QString &deviceId : deviceIds) {
                homeserver.signOutDevice(userId, deviceId);
            }
        });
        Client *account = client.get();
        api = std::make_shared<CompanyApi>(
            company.baseUrl().toString(), client->httpClient,
            [account](AbortTrigger abort) {
                return account->requestOpenIdToken(*account->userID(), {}, std::move(abort));
            },
            clock);
        OwnSessionsSignOut::Environment environment;
        environment.client = std::shared_ptr<Client>(client.get(), [](Client *) {});
        environment.dialogs = &dialogs;
        environment.companyApi = [this] { return api; };
        environment.go = [this](const QString &location) { went.append(location); };
        section = std::make_unique<OwnSessionsSignOut>(std::move(environment));
        QObject::connect(section.get(), &OwnSessionsSignOut::messageShown,
                         [this](const QString &text, int) { messages.append(text); });
    }

    void TearDown() override {
        // The section's client pointer has an empty deleter, so the section must go before the
        // base fixture ends the client.
        section.reset();
        SignedInClientFixture::TearDown();
    }

    FakeCompanyServer company;
    std::shared_ptr<CompanyApi> api;
    AcceptingDialogHost dialogs;
    std::unique_ptr<OwnSessionsSignOut> section;
    QStringList signedOut;
    QStringList went;
    QStringList messages;
};

TEST_F(OwnSessionsSignOutTest, AListWithThisDeviceSignsThisAccountOutAndGoesHome) {
    int reloads = 0;
    QObject::connect(section.get(), &OwnSessionsSignOut::devicesChanged, [&] { ++reloads; });
    // The device has an empty name, so the title falls back to the word Device. It is another
    // device, so this client stays signed in and the list is asked to reload once.
    await(section->signOutOwnDevices({{"PHONE", ""}}));
    EXPECT_EQ(dialogs.titles, QStringList{"Sign out Device?"});
    EXPECT_EQ(signedOut, QStringList{"PHONE"});
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(client->isLogged());

    // DEV is this client's own device. Two devices get the plural title, and since its own session
    // is among them, the client ends up signed out and goes to the start location.
    await(section->signOutOwnDevices({{"PHONE", "Phone"}, {"DEV", "This laptop"}}));
    EXPECT_EQ(dialogs.titles.last(), "Sign out all other devices?");
    EXPECT_FALSE(client->isLogged());
    EXPECT_EQ(went, QStringList{"/"});
    EXPECT_FALSE(section->busy());
}

TEST_F(OwnSessionsSignOutTest, ARateLimitGivesTheMinutesAndAnotherFailureCouldNotSignOut) {
    // retry_after is in seconds: 300 / 60 gives the 5 minutes of the message. The 500 below
    // carries no such value and gets the general text.
    company.enqueue(
        "devices/delete",
        ScriptedResponse::json(QJsonObject{{"error", "rate_limited"}, {"retry_after", 300}}, 429));
    await(section->signOutOwnDevices({{"PHONE", "Phone"}}));
    company.enqueue("devices/delete", ScriptedResponse::json(QJsonObject{}, 500));
    await(section->signOutOwnDevices({{"PHONE", "Phone"}}));
    EXPECT_EQ(messages, (QStringList{"Try again in 5 minutes", "Could not sign out"}));
    // The queued replies took the place of the server's own handling, so its sign-out callback
    // never ran.
    EXPECT_TRUE(signedOut.isEmpty());
    EXPECT_TRUE(client->isLogged());
}

} // namespace
} // namespace zv
