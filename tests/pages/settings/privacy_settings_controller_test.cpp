#include "company/privacy/privacy_settings.h"
#include "pages/settings/privacy_settings_controller.h"
#include "support/signed_in_client_fixture.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

class PrivacySettingsControllerTest : public SignedInClientFixture {};

TEST_F(PrivacySettingsControllerTest, EachChoiceWritesBothAudiencesAndShowsAtOnce) {
    PrivacySettingsController page(std::shared_ptr<Client>(client.get(), [](Client *) {}));
    EXPECT_FALSE(page.messagesContactsOnly());
    EXPECT_FALSE(page.callsContactsOnly());

    await(page.saveTask(true, true));
    EXPECT_EQ(homeserver.accountData(ownUserId(), privacySettingsAccountDataType),
              (QJsonObject{{"messages", "contacts"}, {"calls", "everyone"}}));
    EXPECT_TRUE(page.messagesContactsOnly()) << "before the sync brings it back";

    await(page.saveTask(false, true));
    await(page.saveTask(true, false));
    EXPECT_EQ(homeserver.accountData(ownUserId(), privacySettingsAccountDataType),
              (QJsonObject{{"messages", "everyone"}, {"calls", "contacts"}}));
    EXPECT_FALSE(page.messagesContactsOnly());
    EXPECT_TRUE(page.callsContactsOnly());
    EXPECT_FALSE(page.busy());
}

} // namespace
} // namespace zv
