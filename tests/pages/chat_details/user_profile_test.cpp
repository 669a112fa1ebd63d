#include "pages/chat_details/answering_dialogs.h"
#include "pages/chat_details/user_profile_controller.h"
#include "pages/contacts/my_qr_code_controller.h"
#include "support/event_json.h"
#include "support/language_scope.h"

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");

class UserProfileTest : public ChatDetailsFixture {
protected:
    void TearDown() override {
        profile.reset();
        ChatDetailsFixture::TearDown();
    }

    void open(const QString &userId) {
        profile = std::make_unique<UserProfileController>(userId, &dialogs, clock);
        profile->setActiveClient(sharedClient());
    }

    std::unique_ptr<UserProfileController> profile;
};

TEST_F(UserProfileTest, WhoTheProfileIsDecidesWhatItOffers) {
    struct Case {
        const char *name;
        QString userId;
        bool valid;
        bool own;
        QString username;
    };
    const Case cases[] = {
        {"own", alice, true, true, QStringLiteral("@alice")},
        {"colleague", bob, true, false, QStringLiteral("@bob")},
        {"another server", QStringLiteral("@nok:partner.example"), true, false, QString()},
        {"bridged", QStringLiteral("@telegram_42:localhost"), true, false, QString()},
        {"not a user", QStringLiteral("!room:localhost"), false, false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.userId);
        EXPECT_EQ(profile->valid(), c.valid);
        EXPECT_EQ(profile->isOwnProfile(), c.own);
        EXPECT_EQ(profile->username(), c.username);
    }
}

TEST_F(UserProfileTest, BlockingAsksThenIgnoresAndClosesThePage) {
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    open(bob);
    ASSERT_TRUE(eventually([&] { return profile->displayName() == QStringLiteral("Bob"); }));
    bool closed = false;
    QObject::connect(profile.get(), &UserProfileController::closeRequested, [&] { closed = true; });
    dialogs.accept = false;
    EXPECT_FALSE(finish(profile->blockTask()));
    EXPECT_FALSE(closed);
    dialogs.accept = true;
    EXPECT_TRUE(finish(profile->blockTask()));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(homeserver.accountData(alice, QStringLiteral("m.ignored_user_list"))
                    .value(QStringLiteral("ignored_users"))
                    .toObject()
                    .contains(bob));
    EXPECT_EQ(dialogs.titles.size(), 2);
}

TEST_F(UserProfileTest, WithoutADirectChatSearchMuteAndDeleteChatDoNothing) {
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    open(bob);
    ASSERT_TRUE(eventually([&] { return profile->displayName() == QStringLiteral("Bob"); }));
    ASSERT_EQ(profile->roomId(), QString());
    QStringList asked;
    QObject::connect(profile.get(), &UserProfileController::locationRequested,
                     [&](const QString &location) { asked.append(location); });
    QObject::connect(profile.get(), &UserProfileController::muteOptionsRequested,
                     [&] { asked.append(QStringLiteral("mute sheet")); });
    for (const auto action :
         {UserProfileAction::search, UserProfileAction::mute, UserProfileAction::deleteChat}) {
        finish(
            [](UserProfileController &page, UserProfileAction::Value chosen) -> QCoro::Task<bool> {
                co_await page.runActionTask(chosen);
                co_return true;
            }(*profile, action));
    }
    EXPECT_TRUE(asked.isEmpty()) << asked.join(", ").toStdString();
    EXPECT_TRUE(dialogs.titles.isEmpty());
}

TEST_F(UserProfileTest, TheMenuCopiesTheLinkBlocksAfterAskingAndSearchesTheDirectChat) {
    const LanguageScope english(Language::english);
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    open(bob);
    ASSERT_TRUE(eventually([&] { return profile->displayName() == QStringLiteral("Bob"); }));
    const auto run = [this](UserProfileAction::Value action) {
        finish(
            [](UserProfileController &page, UserProfileAction::Value chosen) -> QCoro::Task<bool> {
                co_await page.runActionTask(chosen);
                co_return true;
            }(*profile, action));
    };
    QStringList copied;
    QStringList messages;
    QStringList locations;
    profile->setClipboard([&](const QString &text) { copied.append(text); });
    QObject::connect(profile.get(), &UserProfileController::messageShown,
                     [&](const QString &text) { messages.append(text); });
    QObject::connect(profile.get(), &UserProfileController::locationRequested,
                     [&](const QString &location) { locations.append(location); });

    run(UserProfileAction::copyLink);
    ASSERT_EQ(copied, QStringList{profileLinkOfUser(bob)});
    EXPECT_TRUE(copied.first().endsWith(QStringLiteral("/u/bob")));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Link copied")});

    // The direct chat with Bob arrives with sync, marked in "m.direct".
    const QString chat = QStringLiteral("!direct:localhost");
    const SyncUpdate update = SyncUpdate::fromJson(
        QJsonObject{{QStringLiteral("next_batch"), QString()},
                    {QStringLiteral("account_data"),
                     eventList(QJsonArray{QJsonObject{
                         {QStringLiteral("type"), QStringLiteral("m.direct")},
                         {QStringLiteral("content"), QJsonObject{{bob, QJsonArray{chat}}}}}})},
                    {QStringLiteral("rooms"), roomsSection(QJsonObject{{chat, QJsonObject()}})}});
    auto work = [this, update](StoreTransaction &t) -> QCoro::Task<void> {
        co_await client->handleSync(update, std::nullopt, &t);
    };
    await(client->database().transaction(std::move(work)));
    ASSERT_EQ(profile->roomId(), chat);
    run(UserProfileAction::search);
    ASSERT_FALSE(locations.isEmpty());
    EXPECT_EQ(locations.last(), QStringLiteral("/rooms/") + chat + QStringLiteral("/search"));

    dialogs.accept = false;
    run(UserProfileAction::block);
    ASSERT_FALSE(dialogs.titles.isEmpty());
    EXPECT_EQ(dialogs.titles.last(), QStringLiteral("Block Bob?"));
    dialogs.accept = true;
    run(UserProfileAction::block);
    EXPECT_TRUE(homeserver.accountData(alice, QStringLiteral("m.ignored_user_list"))
                    .value(QStringLiteral("ignored_users"))
                    .toObject()
                    .contains(bob));
}

} // namespace
} // namespace zv::testing
