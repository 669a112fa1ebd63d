#include "api/matrix_names.h"
#include "company/company_roles.h"
#include "room/room.h"
#include "support/coro.h"
#include "support/signed_in_client_fixture.h"
#include "support/sync_fixture_builder.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString somchai = QStringLiteral("@somchai:localhost");
const QString bob = QStringLiteral("@bob:localhost");
const QString malee = QStringLiteral("@malee:localhost");

TEST(CompanyRolesTest, OnlyListsOfUserIdsMakeTheSets) {
    struct Case {
        const char *name;
        QJsonObject content;
        QSet<QString> developers;
        QSet<QString> caseReporters;
    };
    const Case cases[] = {
        {"both lists",
         {{"developer", QJsonArray{somchai, bob}}, {"case_reporter", QJsonArray{malee}}},
         {somchai, bob},
         {malee}},
        {"a single id instead of a list", {{"developer", somchai}}, {}, {}},
        {"entries that are not text are left out",
         {{"developer", QJsonArray{somchai, 7, QJsonObject{}}}},
         {somchai},
         {}},
        {"nothing", {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CompanyRoles roles = CompanyRoles::fromContent(c.content);
        EXPECT_EQ(roles.developers, c.developers);
        EXPECT_EQ(roles.caseReporters, c.caseReporters);
    }
    EXPECT_TRUE(CompanyRoles::fromContent({{"developer", QJsonArray{bob}}}).isDeveloper(bob));
    EXPECT_FALSE(CompanyRoles::fromContent({{"case_reporter", QJsonArray{bob}}}).isDeveloper(bob));
}

class CompanyRolesClientTest : public SignedInClientFixture {
protected:
    // As the app: the roles state is kept in memory for every room.
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInClientFixture::clientOptions();
        options.importantStateEvents.insert(eventType::companyRoles);
        return options;
    }

    void announcements(const QString &roomId, const QString &alias, const QJsonArray &developers) {
        sync.joined(roomId).canonicalAlias(alias).state(eventType::companyRoles, QString(),
                                                        {{"developer", developers}});
    }

    SyncFixtureBuilder sync{QStringLiteral("@alice:localhost")};
};

TEST_F(CompanyRolesClientTest, TheFirstAnnouncementsRoomsLatestRolesCount) {
    EXPECT_EQ(CompanyRoles::ofClient(*client), CompanyRoles{}) << "no rooms";

    announcements(QStringLiteral("news"), QStringLiteral("#news:localhost"), QJsonArray{malee});
    sync.joined(QStringLiteral("a1")).canonicalAlias(QStringLiteral("#announcements:localhost"));
    sync.applyTo(*client);
    EXPECT_EQ(CompanyRoles::ofClient(*client), CompanyRoles{})
        << "only the announcements room counts, and it holds no roles yet";

    // A room aliased "announcements" on another server is not the company's, wherever it
    // is in the list.
    announcements(QStringLiteral("a2"), QStringLiteral("#announcements:elsewhere"),
                  QJsonArray{malee});
    sync.applyTo(*client);
    EXPECT_FALSE(CompanyRoles::ofClient(*client).isDeveloper(malee));
    const QString first = sync.roomIdFor(QStringLiteral("a1"));

    sync.joined(first).state(eventType::companyRoles, QString(),
                             {{"developer", QJsonArray{somchai}}});
    sync.applyTo(*client);
    EXPECT_TRUE(CompanyRoles::ofClient(*client).isDeveloper(somchai));
    EXPECT_FALSE(CompanyRoles::ofClient(*client).isDeveloper(malee));

    // A newer roles state is read anew.
    sync.joined(first).state(eventType::companyRoles, QString(), {{"developer", QJsonArray{bob}}});
    sync.applyTo(*client);
    EXPECT_TRUE(CompanyRoles::ofClient(*client).isDeveloper(bob));
    EXPECT_FALSE(CompanyRoles::ofClient(*client).isDeveloper(somchai));
}

TEST_F(CompanyRolesClientTest, TheAnnouncementsRoomIsLookedForAgainWhenAliasesOrMembershipChange) {
    announcements(QStringLiteral("a1"), QStringLiteral("#announcements:localhost"),
                  QJsonArray{somchai});
    announcements(QStringLiteral("n1"), QStringLiteral("#news:localhost"), QJsonArray{malee});
    sync.applyTo(*client);
    const QString first = sync.roomIdFor(QStringLiteral("a1"));
    const QString news = sync.roomIdFor(QStringLiteral("n1"));
    ASSERT_TRUE(announcementsRoomOf(*client));
    EXPECT_EQ(announcementsRoomOf(*client)->id(), first);
    EXPECT_TRUE(CompanyRoles::ofClient(*client).isDeveloper(somchai));

    // The aliases swap: the other room is the announcements room now.
    sync.joined(first).canonicalAlias(QStringLiteral("#old-announcements:localhost"));
    sync.joined(news).canonicalAlias(QStringLiteral("#announcements:localhost"));
    sync.applyTo(*client);
    ASSERT_TRUE(announcementsRoomOf(*client));
    EXPECT_EQ(announcementsRoomOf(*client)->id(), news);
    EXPECT_TRUE(CompanyRoles::ofClient(*client).isDeveloper(malee));
    EXPECT_FALSE(CompanyRoles::ofClient(*client).isDeveloper(somchai));

    // A second room with the alias joins; once the one found is left, the other is found.
    announcements(QStringLiteral("a2"), QStringLiteral("#announcements:localhost"),
                  QJsonArray{bob});
    sync.applyTo(*client);
    sync.left(news);
    sync.applyTo(*client);
    ASSERT_TRUE(processEventsUntil([&] {
        const std::shared_ptr<Room> room = announcementsRoomOf(*client);
        return room && room->id() == sync.roomIdFor(QStringLiteral("a2"));
    }));
    EXPECT_TRUE(CompanyRoles::ofClient(*client).isDeveloper(bob));
    EXPECT_FALSE(CompanyRoles::ofClient(*client).isDeveloper(malee));

    sync.left(sync.roomIdFor(QStringLiteral("a2")));
    sync.applyTo(*client);
    ASSERT_TRUE(processEventsUntil([&] { return !announcementsRoomOf(*client); }));
    EXPECT_EQ(CompanyRoles::ofClient(*client), CompanyRoles{});
}

TEST_F(CompanyRolesClientTest, AnAnnouncementsRoomOfAnotherServerHoldsNoRoles) {
    announcements(QStringLiteral("a1"), QStringLiteral("#announcements:elsewhere"),
                  QJsonArray{malee});
    sync.applyTo(*client);
    EXPECT_FALSE(CompanyRoles::ofClient(*client).isDeveloper(malee));
    EXPECT_FALSE(client->isCompanyOwner());
}

TEST_F(CompanyRolesClientTest, TheReadRolesStayBoundedAndFollowEveryChange) {
    announcements(QStringLiteral("a1"), QStringLiteral("#announcements:localhost"),
                  QJsonArray{somchai});
    sync.applyTo(*client);
    const QString room = sync.roomIdFor(QStringLiteral("a1"));
    EXPECT_TRUE(CompanyRoles::ofClient(*client).isDeveloper(somchai));

    // Far more roles changes than the bound: each is read at once, and what is kept of the
    // replaced ones never grows past the bound.
    const qsizetype changes = 3 * CompanyRoles::cacheBound;
    for (qsizetype i = 0; i < changes; ++i) {
        SCOPED_TRACE(i);
        const QString developer = QStringLiteral("@dev%1:localhost").arg(i);
        sync.joined(room).state(eventType::companyRoles, QString(),
                                {{"developer", QJsonArray{developer}}});
        sync.applyTo(*client);
        const CompanyRoles roles = CompanyRoles::ofClient(*client);
        EXPECT_TRUE(roles.isDeveloper(developer));
        EXPECT_FALSE(roles.isDeveloper(somchai));
        EXPECT_EQ(CompanyRoles::ofClient(*client), roles) << "asked again, the same answer";
        EXPECT_LE(CompanyRoles::cachedRecordCount(), CompanyRoles::cacheBound);
    }
    EXPECT_EQ(CompanyRoles::cachedRecordCount(), CompanyRoles::cacheBound);
}

} // namespace
} // namespace zv::testing
