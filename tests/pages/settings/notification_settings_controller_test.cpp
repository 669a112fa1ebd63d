/*
 * Checks the switches of the notification settings page against their two sources. The mute switch
 * follows the account's master push rule: a tap sends a PUT to the homeserver, and the switch
 * moves when the rule comes back through sync. The sound switches are kept in the local settings
 * store, except that a developer's ringtone is shown on and locked whatever is stored. SetUp()
 * syncs a master rule that is off before a page opens, so the tests start unmuted.
 */
#include "api/matrix_names.h"
#include "pages/settings/notification_settings_controller.h"
#include "services/app_setting.h"
#include "services/settings_store.h"
#include "support/signal_recorder.h"
#include "support/signed_in_client_fixture.h"
#include "support/sync_fixture_builder.h"
#include "support/test_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString masterPath =
    QStringLiteral("/_matrix/client/v3/pushrules/global/override/.m.rule.master/enabled");

QJsonObject rule(const QString &id, bool enabled) {
    return {{"rule_id", id}, {"actions", QJsonArray()}, {"enabled", enabled}, {"default", true}};
}

class NotificationSettingsControllerTest : public SignedInClientFixture {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInClientFixture::clientOptions();
        // The developer role reaches the client as a companyRoles state event, which is added to
        // the important ones here for the ringtone test below.
        options.importantStateEvents.insert(eventType::companyRoles);
        return options;
    }

    void SetUp() override {
        SignedInClientFixture::SetUp();
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        setMasterRule(false);
    }
    void TearDown() override {
        // The page borrows the store and the client, so it goes before either.
        page.reset();
        SignedInClientFixture::TearDown();
    }

    // The master rule as the server holds it; the client has it after its next sync.
    void setMasterRule(bool enabled) {
        homeserver.setAccountData(
            session.userId, QStringLiteral("m.push_rules"),
            QJsonObject{{"global",
                         QJsonObject{{"override", QJsonArray{rule(".m.rule.master", enabled)}}}}});
        // pushRules() is checked too, so that a false from a client with no rules yet doesn't
        // count as synced.
        ASSERT_TRUE(eventually(
            [&] { return client->pushRules() && client->allNotificationsMuted() == enabled; }));
    }

    void openPage() {
        page = std::make_unique<NotificationSettingsController>(store.get());
        page->setActiveClient(std::shared_ptr<Client>(client.get(), [](Client *) {}));
    }

    QStringList masterPuts() const {
        QStringList bodies;
        for (const RecordedRequest &request : homeserver.server().requests(masterPath)) {
            // Compact JSON gives one fixed text per body, so bodies can be compared as strings.
            bodies.append(
                QString::fromUtf8(QJsonDocument(request.json()).toJson(QJsonDocument::Compact)));
        }
        return bodies;
    }

    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<NotificationSettingsController> page;
};

TEST_F(NotificationSettingsControllerTest, MutingEnablesTheMasterRuleOnceWhileBusy) {
    openPage();
    EXPECT_FALSE(page->muted());
    page->toggleMuteAll();
    // busy() has to be true as soon as the tap returns, or a second tap could start another
    // request.
    EXPECT_TRUE(page->busy());
    // A second tap while the first request runs sends nothing.
    page->toggleMuteAll();
    ASSERT_TRUE(eventually([&] { return !page->busy(); }));
    EXPECT_EQ(masterPuts(), QStringList{QStringLiteral("{\"enabled\":true}")});
    // The switch follows the rule as the server reports it.
    ASSERT_TRUE(eventually([&] { return page->muted(); }));
}

TEST_F(NotificationSettingsControllerTest, AFailedChangeShowsItsTextAndFreesTheSwitch) {
    // Answers the PUT with a 500 whose error text the page must pass on in its message.
    homeserver.routeAuthed("PUT", masterPath, [](const RecordedRequest &, const FakeSession &) {
        return ScriptedResponse::json(
            QJsonObject{{"errcode", "M_UNKNOWN"}, {"error", "Push rules are read-only today"}},
            500);
    });
    openPage();
    const auto messages = recordSignal(page.get(), &NotificationSettingsController::messageShown);
    page->toggleMuteAll();
    ASSERT_TRUE(eventually([&] { return messages->size() == 1; }));
    EXPECT_FALSE(page->busy());
    // The rule never changed on the server, so the switch stays off.
    EXPECT_FALSE(page->muted());
    EXPECT_EQ(messages->at(0).at(0).toString(),
              qtTrId("serverErrorMessage").arg(QStringLiteral("Push rules are read-only today")));
    EXPECT_EQ(messages->at(0).at(1).toInt(), 4000);
    EXPECT_TRUE(loggedMessages(LogLevel::warning)
                    .contains(QStringLiteral("Unable to toggle notifications")));
    // Usable again: the next tap sends again.
    page->toggleMuteAll();
    ASSERT_TRUE(eventually([&] { return messages->size() == 2; }));
}

TEST_F(NotificationSettingsControllerTest, ASyncedMasterRuleTurnsTheSwitchOn) {
    openPage();
    int changes = 0;
    QObject::connect(page.get(), &NotificationSettingsController::changed, [&] { ++changes; });
    // The change comes from the server, not from a tap, so the page must both signal it and read
    // the new value.
    setMasterRule(true);
    ASSERT_TRUE(eventually([&] { return changes > 0 && page->muted(); }));
}

TEST_F(NotificationSettingsControllerTest, ADevelopersRingtoneStaysOnAndLocked) {
    // Stored as off before the page opens, so the later true can't come from the store.
    await(setSetting(AppSetting::callRingtone, false, store.get()));
    openPage();
    EXPECT_FALSE(page->ringtone());
    EXPECT_FALSE(page->ringtoneLocked());

    SyncFixtureBuilder sync(session.userId);
    sync.joined(QStringLiteral("!news:localhost"))
        .canonicalAlias(QStringLiteral("#announcements:localhost"))
        .state(eventType::companyRoles, QString(), {{"developer", QJsonArray{session.userId}}});
    // Applied straight to the client, so the checks below need no wait.
    sync.applyTo(*client);
    EXPECT_TRUE(page->ringtoneLocked());
    EXPECT_TRUE(page->ringtone());
    EXPECT_EQ(page->callsFooter(), qtTrId("notificationsCallsFooterDeveloper"));
    // While locked, the setter has no effect on what is shown. The stored value is still the false
    // from the start: the lock overrides it and doesn't write true.
    page->setRingtone(false);
    EXPECT_TRUE(page->ringtone());
    EXPECT_FALSE(getSetting<bool>(AppSetting::callRingtone, store.get()));
}

TEST_F(NotificationSettingsControllerTest, TheSoundSwitchesAreStoredOnThisDevice) {
    openPage();
    EXPECT_TRUE(page->messageSound());
    page->setMessageSound(false);
    page->setRingtone(false);
    ASSERT_TRUE(eventually([&] { return !page->messageSound() && !page->ringtone(); }));
    EXPECT_FALSE(getSetting<bool>(AppSetting::messageSound, store.get()));
    EXPECT_FALSE(getSetting<bool>(AppSetting::callRingtone, store.get()));
}

} // namespace
} // namespace zv::testing
