#include "pages/chat_details/answering_dialogs.h"
#include "pages/chat_details/user_profile_controller.h"
#include "support/signal_recorder.h"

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

} // namespace
} // namespace zv::testing

namespace zv::testing {
namespace {

TEST_F(UserProfileTest, AddingAColleagueWritesTheBookOnceAndSaysSo) {
    open(bob);
    const auto messages = recordSignal(profile.get(), &UserProfileController::messageShown);
    EXPECT_TRUE(profile->canAddContact());
    EXPECT_TRUE(finish(profile->addContactTask()));
    EXPECT_EQ(homeserver.accountData(alice, QStringLiteral("com.zavivari.contacts")).keys(),
              QStringList{bob});
    ASSERT_EQ(messages->size(), 1);
    EXPECT_EQ(messages->at(0).at(0).toString(), qtTrId("contactAdded"));
    EXPECT_FALSE(profile->canAddContact());

    // Already a contact: nothing written, nothing shown.
    const auto bookWrites = [&] {
        int count = 0;
        for (const RecordedRequest &request : homeserver.server().requests()) {
            count +=
                request.method == "PUT" &&
                request.decodedPath.endsWith(QStringLiteral("/account_data/com.zavivari.contacts"));
        }
        return count;
    };
    EXPECT_EQ(bookWrites(), 1);
    EXPECT_FALSE(finish(profile->addContactTask()));
    EXPECT_EQ(messages->size(), 1);
    EXPECT_EQ(bookWrites(), 1);
}

TEST_F(UserProfileTest, CallingOpensTheDirectChatThenCallsInIt) {
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    open(bob);
    QStringList called;
    profile->setStartCall([&](const QString &roomId) { called.append(roomId); });
    EXPECT_TRUE(finish(profile->callTask()));
    ASSERT_EQ(called.size(), 1);
    EXPECT_EQ(homeserver.membership(called.first(), bob), QStringLiteral("invite"))
        << "the call goes to the direct chat just made with Bob";
}

} // namespace
} // namespace zv::testing
