/*
 * Checks the settings page that lists the systems linked to an account, from the server's reply to
 * the text on the cards. A test fills links, openPage() creates the controller with the fixture's
 * client, and the controller asks the fake company server, which has the fake homeserver name the
 * user behind the OpenID token before it answers. Loads run on the event loop, so openPage() and
 * refreshPage() wait until a request has been counted and loading has ended.
 */
#include "company/api/company_openid.h"
#include "company/linked_systems_data.h"
#include "pages/settings/linked_systems_controller.h"
#include "support/coro.h"
#include "support/fake_company_server.h"
#include "support/language_scope.h"
#include "support/signed_in_client_fixture.h"

#include <QJsonArray>
#include <QLocale>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::FakeCompanyServer;
using testing::LanguageScope;
using testing::ScriptedResponse;

const QString linksEndpoint = QStringLiteral("ext/links");

// The Linked systems page of a signed-in account against the fake company server, which
// answers "ext/links" for the account's OpenID tokens.
class LinkedSystemsControllerTest : public testing::SignedInClientFixture {
protected:
    void SetUp() override {
        SignedInClientFixture::SetUp();
        company.setOpenIdVerifier(
            [this](const QString &token) { return homeserver.openIdUserId(token); });
        company.routeWithOpenId(linksEndpoint,
                                [this](const testing::RecordedRequest &, const QString &userId) {
                                    if (userId != ownUserId()) {
                                        return ScriptedResponse::json(QJsonObject(), 403);
                                    }
                                    // links is read when a request arrives, not when the route is
                                    // added, so a test can fill it at any time before the load it
                                    // is meant for.
                                    return ScriptedResponse::json(QJsonObject{{"links", links}});
                                });
        const QString base = company.baseUrl().toString();
        setCompanyServiceUrlSource([base] { return base; });
    }
    void TearDown() override {
        if (page) {
            // No load is left running when the test ends.
            testing::processEventsUntil([&] { return !page->loading(); });
        }
        // The page goes before the base TearDown(), because its client pointer doesn't keep the
        // client alive. The URL source is set outside this object and would otherwise go on giving
        // this server's address.
        page.reset();
        setCompanyServiceUrlSource({});
        SignedInClientFixture::TearDown();
    }

    // Opens the page and waits for its first load to end.
    void openPage() {
        page = std::make_unique<LinkedSystemsController>();
        // The fixture owns the client. The empty deleter lets the page take a shared_ptr without
        // deleting the client when the last copy goes.
        page->setActiveClient(std::shared_ptr<Client>(client.get(), [](Client *) {}));
        // loading() alone could be false before the load has begun, so a received request is
        // needed as well.
        ASSERT_TRUE(testing::processEventsUntil(
            [&] { return company.requestCount(linksEndpoint) > 0 && !page->loading(); }));
    }
    // Pulls the page again and waits for that load to end.
    void refreshPage() {
        // Counted before the refresh: after one load the count is 1, so the wait ends at 2 and an
        // earlier request can't satisfy it.
        const int before = company.requestCount(linksEndpoint);
        page->refresh();
        ASSERT_TRUE(testing::processEventsUntil(
            [&] { return company.requestCount(linksEndpoint) > before && !page->loading(); }));
    }
    // The lines of each card, its name first.
    QList<QStringList> shownCards() const {
        QList<QStringList> shown;
        for (const QVariant &card : page->cards()) {
            const QVariantMap map = card.toMap();
            shown.append(QStringList{map.value("name").toString()} +
                         map.value("lines").toStringList());
        }
        return shown;
    }

    const LanguageScope english{Language::english};
    FakeCompanyServer company;
    QJsonArray links;
    std::unique_ptr<LinkedSystemsController> page;
};

TEST_F(LinkedSystemsControllerTest, ALinkWithoutLastSignInHasThreeLinesAndOneWithItFour) {
    // The last sign-in is a fixed UTC instant, while linked_at is the current time, so that the
    // card reads Linked Today on whatever day the test runs.
    const QDateTime lastLogin(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    const QString today = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    links = QJsonArray{QJsonObject{{"site", "hr"},
                                   {"site_name", "HR portal"},
                                   {"account", "alice.w"},
                                   {"linked_at", today},
                                   {"last_login_at", QJsonValue::Null}},
                       QJsonObject{{"site", "erp"},
                                   {"site_name", "ERP"},
                                   {"account", "AW01"},
                                   {"linked_at", today},
                                   {"last_login_at", lastLogin.toString(Qt::ISODate)}}};
    openPage();

    // The page shows local time, so the expected text is worked out in the machine's zone: at
    // UTC+7, 05:06:07 becomes 12:06:07, still on Mar 4.
    const QDateTime local = lastLogin.toLocalTime();
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QString lastSignIn = QStringLiteral("Last sign-in ") +
                               us.toString(local.date(), QStringLiteral("MMM d, yyyy")) + ", " +
                               local.time().toString(QStringLiteral("HH:mm:ss"));
    const QList<QStringList> expected{
        {"HR portal", "Account alice.w", "Linked Today"},
        {"ERP", "Account AW01", "Linked Today", lastSignIn},
    };
    EXPECT_EQ(shownCards(), expected);
    EXPECT_EQ(page->footer(), "This ZaviVari account can sign in to these systems by scanning "
                              "their QR code. Unlink from that system's admin page.");
    const testing::RecordedRequest asked = company.lastRequest(linksEndpoint);
    EXPECT_EQ(homeserver.openIdUserId(asked.json().value("openid_token").toString()), ownUserId());
}

TEST_F(LinkedSystemsControllerTest, InThaiTheLinesAndTheLastSignInReadThai) {
    const LanguageScope thai{Language::thai};
    const QDateTime lastLogin(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    links =
        QJsonArray{QJsonObject{{"site", "erp"},
                               {"site_name", "ERP"},
                               {"account", "AW01"},
                               {"linked_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                               {"last_login_at", lastLogin.toString(Qt::ISODate)}}};
    openPage();

    // The day and the time come from the local value. 05:06 UTC on 4 March is 3 or 4 March in
    // other zones, so the month and year can be written out. The year is the Gregorian 2026, not
    // 2569 of the Thai Buddhist calendar.
    const QDateTime local = lastLogin.toLocalTime();
    // Thai month abbreviations, the day before them.
    const QString lastSignIn =
        QStringLiteral("เข้าระบบล่าสุด ") + QString::number(local.date().day()) +
        QStringLiteral(" มี.ค. 2026, ") + local.time().toString(QStringLiteral("HH:mm:ss"));
    const QList<QStringList> expected{
        {"ERP", "บัญชี AW01", "เชื่อมเมื่อ วันนี้", lastSignIn},
    };
    EXPECT_EQ(shownCards(), expected);
}

TEST_F(LinkedSystemsControllerTest, NoLinksShowOnlyTheFooter) {
    openPage();
    EXPECT_TRUE(page->cards().isEmpty());
    EXPECT_FALSE(page->footer().isEmpty());
}

TEST_F(LinkedSystemsControllerTest, AFailedLoadKeepsTheListShown) {
    links = QJsonArray{QJsonObject{{"site", "hr"},
                                   {"site_name", "HR portal"},
                                   {"account", "alice.w"},
                                   {"linked_at", "2026-01-02T03:04:05Z"}}};
    openPage();
    const QList<QStringList> shown = shownCards();
    // With an empty list the comparisons below would hold even if a failure cleared the cards.
    ASSERT_EQ(shown.size(), 1);

    // Three ways to fail: a 410 with an error, a body whose top level is an array although a links
    // object is inside it, and a 500.
    const ScriptedResponse failures[] = {
        ScriptedResponse::json(QJsonObject{{"error", "expired"}}, 410),
        ScriptedResponse::json(QJsonArray{QJsonObject{{"links", QJsonArray()}}}),
        ScriptedResponse::json(QJsonObject{{"error", "busy"}}, 500),
    };
    for (const ScriptedResponse &failure : failures) {
        company.enqueue(linksEndpoint, failure);
        refreshPage();
        EXPECT_EQ(shownCards(), shown);
    }
}

TEST_F(LinkedSystemsControllerTest, SigningInAgainStartsFromAnEmptyList) {
    links = QJsonArray{QJsonObject{{"site", "hr"},
                                   {"site_name", "HR portal"},
                                   {"account", "alice.w"},
                                   {"linked_at", "2026-01-02T03:04:05Z"}}};
    openPage();
    ASSERT_EQ(page->cards().size(), 1);
    // A QPointer turns null when its object is deleted, so it can show the end of the data without
    // keeping it alive.
    const QPointer<LinkedSystemsData> first = LinkedSystemsData::existing(*client);
    ASSERT_NE(first, nullptr);

    // The same user with a new access token: the kept links are not this session's.
    const std::optional<QString> token = client->bearerToken;
    client->bearerToken = QStringLiteral("a-new-session");
    EXPECT_EQ(LinkedSystemsData::existing(*client), nullptr);
    // Checked straight after refresh(), before the event loop runs: the old card must be gone at
    // once, not when the new load ends.
    page->refresh();
    EXPECT_TRUE(page->cards().isEmpty());
    ASSERT_NE(page->data(), nullptr);
    // The earlier session's links are gone with it.
    EXPECT_TRUE(first.isNull());
    // The homeserver knows no such token, so this load fails and the list stays empty.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !page->loading(); }));
    EXPECT_TRUE(page->cards().isEmpty());
    client->bearerToken = token;
}

} // namespace
} // namespace zv
