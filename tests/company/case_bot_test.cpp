#include "api/matrix_names.h"
#include "client/client.h"
#include "company/case_service.h"
#include "company/cases/case_records.h"
#include "company/company_roles.h"
#include "company/event_checks.h"
#include "room/call_summary.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "room/timeline_display.h"
#include "support/fake_case_bot.h"
#include "support/language_scope.h"
#include "support/signed_in_client_fixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");
const QString bot = QStringLiteral("@casebot:localhost");

// The case bot of the development server, over the fake homeserver, and a developer's client
// syncing from it.
class CaseBotTest : public SignedInClientFixture {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInClientFixture::clientOptions();
        options.importantStateEvents.insert(eventType::companyRoles);
        options.importantStateEvents.insert(msgType::companyCase);
        return options;
    }

    void SetUp() override {
        SignedInClientFixture::SetUp();
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
        const QString news = homeserver.createRoom(alice, {}, QStringLiteral("News"));
        homeserver.appendEvent(news, alice, eventType::roomCanonicalAlias,
                               {{"alias", "#announcements:localhost"}}, QString());
        homeserver.appendEvent(news, alice, eventType::companyRoles,
                               {{"developer", QJsonArray{alice}}}, QString());
        developers = homeserver.createRoom(alice, {bob}, QStringLiteral("Developers"));
        homeserver.appendEvent(developers, alice, eventType::roomCanonicalAlias,
                               {{"alias", "#developers:localhost"}}, QString());
        caseBot = std::make_unique<FakeCaseBot>(homeserver, bot, QStringList{alice},
                                                FakeCaseBot::Timing{});
        caseBot->setNow([this] { return clock->nowMs(); });
        ASSERT_TRUE(eventually([&] {
            const std::shared_ptr<Room> room = client->getRoomById(developers);
            return room && isDevelopersRoom(*room) && isCompanyDeveloper(*client);
        }));
        service = CaseService::attachTo(*client);
        service->setMounted(true);
        rings = client->onTimelineEvent.listen(client.get(), [this](const Event &event) {
            if (event.type == eventType::rtcNotification) {
                received.append(event);
            }
        });
    }

    void TearDown() override {
        rings = Subscription();
        caseBot.reset();
        SignedInClientFixture::TearDown();
    }

    QString reportCase(CasePriority priority) {
        return homeserver.appendEvent(
            developers, bob, eventType::roomMessage,
            caseMessageContent(QStringLiteral("The ordering system is down"), priority),
            std::nullopt, clock->nowMs());
    }

    QString developers;
    std::unique_ptr<FakeCaseBot> caseBot;
    CaseService *service = nullptr;
    Subscription rings;
    QList<Event> received;
    LanguageScope english{Language::english};
};

TEST_F(CaseBotTest, ACriticalCaseRingsTheDevelopersWithARingTheAppTakesForTheCase) {
    caseBot->setNextNumber(12);
    const QString caseId = reportCase(CasePriority::critical);
    caseBot->caseReported(developers, caseId, QStringLiteral("critical"));

    ASSERT_TRUE(eventually([&] { return service->ringShown() && !received.isEmpty(); }));
    EXPECT_EQ(service->ringTitle(), QStringLiteral("Urgent case #12"));
    EXPECT_EQ(service->ringText(), QStringLiteral("The ordering system is down"));

    // What the developer's client received is a fresh ring of the case bot that mentions
    // her: the timeline hides it, and the notifications hand it to the case service rather
    // than show an incoming call.
    const Event &ring = received.first();
    EXPECT_EQ(ring.sender, bot);
    const std::optional<RtcNotification> notification = RtcNotification::of(ring);
    ASSERT_TRUE(notification);
    EXPECT_TRUE(notification->ring);
    EXPECT_GE(notification->ringEnd(ring), clock->now().addSecs(-1));
    EXPECT_TRUE(ring.content.value("m.mentions")
                    .toObject()
                    .value("user_ids")
                    .toArray()
                    .contains(QJsonValue(alice)));
    EXPECT_TRUE(isDeveloperAlert(ring));
    EXPECT_TRUE(routeDeveloperRingAlert(*client, ring));
}

TEST_F(CaseBotTest, ANormalCaseIsNoticedAtNotifyLevelAndThenRings) {
    const QString caseId = reportCase(CasePriority::normal);
    caseBot->caseReported(developers, caseId, QStringLiteral("normal"));
    ASSERT_TRUE(eventually([&] {
        const std::shared_ptr<Room> room = client->getRoomById(developers);
        return room && caseStateOf(*room, caseId).has_value();
    }));
    EXPECT_TRUE(service->scheduler().pending().isEmpty()) << "not escalated yet";

    caseBot->escalate(developers, caseId, 1);
    ASSERT_TRUE(eventually([&] { return service->bannerShown(); }));
    EXPECT_EQ(service->bannerText(), QStringLiteral("Unclaimed case\nThe ordering system is down"));
    EXPECT_TRUE(received.isEmpty()) << "a notice, no ring";

    caseBot->escalate(developers, caseId, 2);
    ASSERT_TRUE(eventually([&] { return service->ringShown() && !received.isEmpty(); }));
    EXPECT_FALSE(service->bannerShown());
    EXPECT_EQ(service->ringTitle(), QStringLiteral("Case #1 is still unclaimed"));
}

TEST_F(CaseBotTest, AClaimFromTheRingIsAnsweredByTheBotAndEndsTheAlert) {
    const QString caseId = reportCase(CasePriority::critical);
    caseBot->caseReported(developers, caseId, QStringLiteral("critical"));
    ASSERT_TRUE(eventually([&] { return service->ringShown(); }));
    service->answerRing(true);
    ASSERT_TRUE(eventually([&] {
        const std::shared_ptr<Room> room = client->getRoomById(developers);
        const std::optional<QJsonObject> state = room ? caseStateOf(*room, caseId) : std::nullopt;
        return state && caseStatusOf(*state) == CaseStatus::claimed;
    }));
    // The service hears of the claimed state after the room holds it.
    EXPECT_TRUE(eventually([&] { return service->scheduler().pending().isEmpty(); }));
    EXPECT_FALSE(service->ringShown());
}

} // namespace
} // namespace zv::testing
