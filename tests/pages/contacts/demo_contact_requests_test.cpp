#include "../../../tools/dev_server/demo_contact_requests.h"
#include "company/api/company_openid.h"
#include "company/contacts/contact_book.h"
#include "company/contacts/contacts_service.h"
#include "pages/contacts/contacts_page_controller.h"
#include "support/signed_in_client_fixture.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// The development owner signed in over the fake servers, which the development server runs
// with its contact requests.
class DemoContactRequestsTest : public SignedInClientFixture {
protected:
    QString ownUserId() const override { return dev::ownersContactRequest.userId; }

    void SetUp() override {
        SignedInClientFixture::SetUp();
        homeserver.addUser(FakeUser{requester, QStringLiteral("pw"), QStringLiteral("มาลี ศรีสุข"),
                                    homeserver.addMedia(QByteArray("picture"))});
        company.setOpenIdVerifier(
            [this](const QString &token) { return homeserver.openIdUserId(token); });
        company.serveContacts();
        company.addColleague(QStringLiteral("malee"), requester, QStringLiteral("มาลี ศรีสุข"));
        const QString base = company.baseUrl().toString();
        setCompanyServiceUrlSource([base] { return base; });
        shared = std::shared_ptr<Client>(client.get(), [](Client *) {});
        dev::sendContactRequestsAfterSignInPickUps(homeserver, company, {dev::ownersContactRequest},
                                                   clock);
    }

    void TearDown() override {
        setCompanyServiceUrlSource({});
        SignedInClientFixture::TearDown();
    }

    const QString requester = dev::ownersContactRequest.requesterId;
    FakeCompanyServer company;
    std::shared_ptr<Client> shared;
};

// The request is written once the pick-ups at sign-in have been quiet for a while, so none of
// them takes it in, and the contacts page lists it until the owner answers it; a later pick-up
// brings no second one.
TEST_F(DemoContactRequestsTest, TheOwnersRequestWaitsOnTheContactsPageUntilAnswered) {
    const auto waiting = [&] {
        return homeserver.accountData(ownUserId(), contactRequestsAccountDataType)
            .contains(requester);
    };
    ContactsPageController page(shared);
    ContactsService &service = ContactsService::of(*client);
    // The app at sign-in: its window becomes active and it starts its services.
    await(service.refreshOnResume());
    clock->advance(dev::contactRequestQuietTime - 1ms);
    await(service.reportAndRefresh());
    ASSERT_EQ(company.requestCount("contacts/pending"), 2);
    clock->advance(dev::contactRequestQuietTime - 1ms);
    EXPECT_FALSE(waiting()) << "not while the pick-ups go on";
    clock->advance(1ms);
    EXPECT_TRUE(waiting());
    ASSERT_TRUE(processEventsUntil([&] { return page.requests().size() == 1; }));
    const ContactRequestRow request = page.requests().first();
    EXPECT_EQ(request.userId, requester);
    EXPECT_EQ(request.name, QStringLiteral("มาลี ศรีสุข"));
    EXPECT_EQ(request.avatarUrl, homeserver.user(requester)->avatarUrl);
    EXPECT_FALSE(ContactBook::ofClient(*client).entryFor(requester))
        << "no pick-up took the request in";

    await(page.requestActionTask(requester, true));
    EXPECT_TRUE(page.requests().isEmpty());
    ASSERT_EQ(page.rows().size(), 1);
    EXPECT_EQ(page.rows().first().userId, requester);
    EXPECT_TRUE(homeserver.accountData(ownUserId(), contactsAccountDataType).contains(requester));
    // The add is reported, and the colleague's devices pinged, before the test goes on.
    ASSERT_TRUE(processEventsUntil([&] {
        return !homeserver.server()
                    .requests("/_matrix/client/v3/sendToDevice/" + contactsChangedEventType)
                    .isEmpty();
    }));

    await(service.refresh());
    clock->advance(dev::contactRequestQuietTime);
    EXPECT_FALSE(waiting()) << "one request a run";
    EXPECT_TRUE(page.requests().isEmpty());
}

} // namespace
} // namespace zv
