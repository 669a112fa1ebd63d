#include "api/matrix_permalink.h"
#include "app/app_presence.h"
#include "app/app_router.h"
#include "app/desktop_runner.h"
#include "app/incoming_links.h"
#include "company/contacts/contact_profiles.h"
#include "support/coro.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

class SignedInAccounts : public RouteEnvironment {
public:
    bool anyClientSignedIn() const override { return true; }
    bool hasClientNamed(const QString &) const override { return false; }
    void activateClientNamed(const QString &) override {}
    QCoro::Task<bool> isHiddenServiceRoom(std::optional<QString>, QString) override {
        co_return false;
    }
    void startCall(std::optional<QString>, QString) override {}
};

QString web(const QString &rest) {
    return QStringLiteral("https://") + rest.arg(matrixPermalinkHost());
}

TEST(IncomingLinksTest, LinksMapToTheRoutesOfTheApp) {
    struct Case {
        const char *name;
        QString location;
        std::optional<QString> mapped;
    };
    const QString name65(65, QLatin1Char('a'));
    const std::vector<Case> cases{
        {"user link on the www. host", web("www.%1/u/@Alice"), "/rooms/u/alice"},
        {"user link on the host", web("%1/u/ALICE"), "/rooms/u/alice"},
        {"plain http", QStringLiteral("http://") + matrixPermalinkHost() + "/u/bob",
         "/rooms/u/bob"},
        {"three segments", web("%1/u/alice/extra"), "/rooms"},
        {"65 characters", web("%1/u/") + name65, "/rooms"},
        {"64 characters", web("%1/u/") + name65.left(64), "/rooms/u/" + name65.left(64)},
        {"plus sign", web("%1/u/al+ice"), "/rooms"},
        {"another host", QStringLiteral("https://example.org/u/alice"), "/rooms"},
        {"app link", QStringLiteral("com.zavivari.chat://chat/abc"),
         "/rooms/newprivatechat#com.zavivari.chat://chat/abc"},
        {"app user link", QStringLiteral("com.zavivari.chat://chat/u/carol"), "/rooms/u/carol"},
        {"app scheme, another host", QStringLiteral("com.zavivari.chat://other/abc"), "/rooms"},
        {"mail", QStringLiteral("mailto:x"), "/rooms"},
        {"share intent", QStringLiteral("content://media/1"), "/"},
        {"shared media", QStringLiteral("sharemedia-com.zavivari.chat://x"), "/"},
        {"bare user path", QStringLiteral("/u/alice"), "/rooms/u/alice"},
        {"the contact-link route itself", QStringLiteral("/rooms/u/alice"), std::nullopt},
        {"the new private chat with its link",
         QStringLiteral("/rooms/newprivatechat#com.zavivari.chat://chat/abc"), std::nullopt},
        {"an app path", QStringLiteral("/rooms/!a:s?action=search"), std::nullopt},
        {"root", QStringLiteral("/"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mapIncomingLink(c.location), c.mapped);
    }
}

TEST(IncomingLinksTest, OnlyUserLinksGiveAUserName) {
    EXPECT_EQ(parseIncomingLink(QUrl(web("www.%1/u/@Alice"))), QStringLiteral("alice"));
    EXPECT_EQ(parseIncomingLink(QUrl(web("%1/u/alice/extra"))), std::nullopt);
    EXPECT_EQ(parseIncomingLink(QUrl(web("%1/u/al+ice"))), std::nullopt);
    EXPECT_EQ(parseIncomingLink(QUrl(web("%1/x/alice"))), std::nullopt);
    EXPECT_EQ(parseIncomingLink(QUrl(QStringLiteral("ftp://") + matrixPermalinkHost() + "/u/a")),
              std::nullopt);
    // A profile link typed without the scheme.
    EXPECT_EQ(usernameFromProfileLink(matrixPermalinkHost() + "/u/Dan"), QStringLiteral("dan"));
}

// The runner's links: those of the start, in order (the second replaces the first), and one
// arriving later; links that name no user are left alone.
TEST(IncomingLinksTest, TheHandlerOpensTheUserLinksTheRunnerHandsOver) {
    SignedInAccounts accounts;
    AppRouter router(accounts);
    await(router.goTo(QStringLiteral("/rooms")));
    DesktopRunner runner({web("%1/u/anna"), QStringLiteral("mailto:x"), web("www.%1/u/@Ben")},
                         nullptr, {});
    AppPresence presence(&runner);
    runner.setPresence(&presence);
    QStringList shown;
    QObject::connect(&router, &AppRouter::locationChanged, &router,
                     [&] { shown.append(router.location()); });

    IncomingLinksHandler handler(presence, router);
    ASSERT_TRUE(processEventsUntil([&] { return shown.size() == 2; }));
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("/rooms/u/anna"), QStringLiteral("/rooms/u/ben")}));
    EXPECT_FALSE(router.canPop());

    runner.openLinks({QStringLiteral("com.zavivari.chat://chat/abc")});
    runner.openLinks({QStringLiteral("com.zavivari.chat://chat/u/carol")});
    ASSERT_TRUE(processEventsUntil([&] { return shown.size() == 3; }));
    EXPECT_EQ(shown.last(), QStringLiteral("/rooms/u/carol"));
}

TEST(IncomingLinksTest, ALinkAfterTheHandlerWentIsNotActedOn) {
    SignedInAccounts accounts;
    AppRouter router(accounts);
    await(router.goTo(QStringLiteral("/rooms")));
    DesktopRunner runner({}, nullptr, {});
    AppPresence presence(&runner);
    runner.setPresence(&presence);
    {
        IncomingLinksHandler handler(
            presence, router, [](const QString &) { return QStringLiteral("/rooms/contacts"); });
        runner.openLinks({web("%1/u/anna")});
        // Through the place the app gives, for a page that has no view yet.
        ASSERT_TRUE(processEventsUntil(
            [&] { return router.location() == QStringLiteral("/rooms/contacts"); }));
    }
    QStringList shown;
    QObject::connect(&router, &AppRouter::locationChanged, &router,
                     [&] { shown.append(router.location()); });
    runner.openLinks({web("%1/u/ben")});
    await(router.goTo(QStringLiteral("/rooms/calls")));
    EXPECT_EQ(shown, QStringList{QStringLiteral("/rooms/calls")});
}

} // namespace
} // namespace zv
