#include "app/app_router.h"
#include "support/coro.h"
#include "support/signal_recorder.h"

#include <QSet>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

class FakeAccounts : public RouteEnvironment {
public:
    bool anyClientSignedIn() const override { return signedIn; }
    bool hasClientNamed(const QString &name) const override { return names.contains(name); }
    void activateClientNamed(const QString &name) override { activated.append(name); }
    QCoro::Task<bool> isHiddenServiceRoom(std::optional<QString>, QString roomId) override {
        co_return hiddenRooms.contains(roomId);
    }
    void startCall(std::optional<QString> client, QString roomId) override {
        calls.append(client.value_or(QStringLiteral("active")) + QLatin1Char('/') + roomId);
    }

    bool signedIn = false;
    QStringList names;
    QSet<QString> hiddenRooms;
    QStringList activated;
    QStringList calls;
};

TEST(AppRouterTest, LocationsResolveThroughTheirRedirects) {
    struct Case {
        const char *name;
        bool signedIn;
        QString location;
        QString resolved;
        QString page;
    };
    const Case cases[] = {
        {"root signed out", false, "/", "/home", "signIn"},
        {"add account signed out", false, "/rooms/settings/addaccount", "/home", "signIn"},
        {"chat signed out", false, "/rooms/!a:s", "/home", "signIn"},
        {"admin signed out", false, "/rooms/settings/admin/roles", "/home", "signIn"},
        {"login signed out", false, "/home/login", "/home/login", "signIn"},
        {"root signed in", true, "/", "/rooms", "rooms"},
        {"home signed in", true, "/home", "/rooms", "rooms"},
        {"login signed in", true, "/home/login", "/rooms", "rooms"},
        {"add account signed in", true, "/rooms/settings/addaccount", "/rooms/settings/addaccount",
         "addAccount"},
        {"search", true, "/rooms/!a:s/search", "/rooms/!a:s?action=search", "chat"},
        {"search keeps the account", true, "/rooms/!a:s/search?client=b",
         "/rooms/!a:s?client=b&action=search", "chat"},
        {"hidden service room", true, "/rooms/!service:s", "/rooms", "rooms"},
        {"encoded room id", true, "/rooms/%21a%3As/details", "/rooms/%21a%3As/details",
         "chatDetails"},
        {"members", true, "/rooms/!a:s/details/members", "/rooms/!a:s/details/members", "members"},
        {"contacts", true, "/rooms/contacts", "/rooms/contacts", "contacts"},
        {"employee", true, "/rooms/settings/admin/employees/@e:s",
         "/rooms/settings/admin/employees/@e:s", "adminEmployee"},
        {"profile", true, "/rooms/profile/@bob:s", "/rooms/profile/@bob:s", "userProfile"},
        {"not a room id", true, "/rooms/general", "/rooms/general", "notFound"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeAccounts accounts;
        accounts.signedIn = c.signedIn;
        accounts.hiddenRooms.insert(QStringLiteral("!service:s"));
        AppRouter router(accounts);
        await(router.goTo(c.location));
        EXPECT_EQ(router.location(), c.resolved);
        EXPECT_EQ(router.page(), c.page);
    }
}

TEST(AppRouterTest, ChatPagesGetTheirArgumentsFromTheLocation) {
    const auto match = matchLocation(QStringLiteral("/rooms/%21a%3As?event=%24e1&action=call"));
    ASSERT_TRUE(match);
    const ChatPageArguments arguments = chatPageArguments(*match);
    EXPECT_EQ(arguments.roomId, QStringLiteral("!a:s"));
    EXPECT_EQ(arguments.eventId, QStringLiteral("$e1"));
    // Only the extra of a navigation starts a call.
    EXPECT_EQ(arguments.action, std::nullopt);
    EXPECT_EQ(arguments.viewKey, QStringLiteral("/rooms/%21a%3As?event=%24e1&action=call"));
    EXPECT_EQ(match->shells(), QStringList{QStringLiteral("rooms")});
    EXPECT_EQ(matchLocation(QStringLiteral("/rooms/settings/devices"))->shells(),
              (QStringList{QStringLiteral("rooms"), QStringLiteral("settings")}));
}

TEST(AppRouterTest, TheRouterShowsTheEventAChatRouteOpensAt) {
    struct Case {
        const char *name;
        const char *location;
        const char *roomId;
        const char *eventId;
    };
    const Case cases[] = {
        {"no event", "/rooms/!a:s", "!a:s", ""},
        {"an encoded event", "/rooms/%21a%3As?event=%24e1%3As", "!a:s", "$e1:s"},
        {"the event among other values", "/rooms/!a:s?client=b&event=$e2&x=1", "!a:s", "$e2"},
        {"not a chat", "/rooms/settings", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeAccounts accounts;
        accounts.signedIn = true;
        AppRouter router(accounts);
        const auto changes = testing::recordSignal(&router, &AppRouter::locationChanged);
        await(router.goTo(QString::fromUtf8(c.location)));
        EXPECT_EQ(router.roomId(), QString::fromUtf8(c.roomId));
        EXPECT_EQ(router.property("eventId").toString(), QString::fromUtf8(c.eventId));
        EXPECT_FALSE(changes->isEmpty());
    }
}

TEST(AppRouterTest, ProfileAndGroupRoutesNameTheirUserAndRoomAndHaveViews) {
    struct Case {
        const char *name;
        const char *location;
        const char *page;
        const char *userId;
        const char *roomId;
    };
    const Case cases[] = {
        {"an encoded user", "/rooms/profile/%40bob%3As", "userProfile", "@bob:s", ""},
        {"a plain user", "/rooms/profile/@bob:s", "userProfile", "@bob:s", ""},
        // Decoded once: an id holding "%" keeps it.
        {"a user with a percent sign", "/rooms/profile/%40b%2541%3As", "userProfile", "@b%41:s",
         ""},
        {"details", "/rooms/!a:s/details", "chatDetails", "", "!a:s"},
        {"members", "/rooms/!a:s/details/members", "members", "", "!a:s"},
        {"group settings", "/rooms/!a:s/details/group-settings", "groupSettings", "", "!a:s"},
        {"add members", "/rooms/!a:s/invite", "invite", "", "!a:s"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeAccounts accounts;
        accounts.signedIn = true;
        AppRouter router(accounts);
        await(router.goTo(QString::fromUtf8(c.location)));
        EXPECT_EQ(router.page(), QString::fromUtf8(c.page));
        EXPECT_EQ(router.userId(), QString::fromUtf8(c.userId));
        EXPECT_EQ(router.roomId(), QString::fromUtf8(c.roomId));
        EXPECT_TRUE(router.hasView(QString::fromUtf8(c.location)));
    }
}

TEST(AppRouterTest, TheEmployeePageNamesItsEmployee) {
    FakeAccounts accounts;
    accounts.signedIn = true;
    AppRouter router(accounts);
    await(router.goTo(QStringLiteral("/rooms/settings/admin/employees/%40bob%3As")));
    EXPECT_EQ(router.page(), QStringLiteral("adminEmployee"));
    EXPECT_EQ(router.userId(), QStringLiteral("@bob:s"));
}

TEST(AppRouterTest, AnEnterCallRequestStartsTheCallOnce) {
    FakeAccounts accounts;
    accounts.signedIn = true;
    AppRouter router(accounts);
    await(router.goTo(QStringLiteral("/rooms/!a:s?client=b&action=call"),
                      QVariant::fromValue(EnterCallRequest{})));
    ASSERT_TRUE(processEventsUntil([&] { return !accounts.calls.isEmpty(); }));
    ASSERT_TRUE(processEventsUntil(
        [&] { return router.location() == QStringLiteral("/rooms/!a:s?client=b"); }));
    EXPECT_EQ(accounts.calls, QStringList{QStringLiteral("b/!a:s")});
    EXPECT_FALSE(router.extra().isValid());
}

TEST(AppRouterTest, TheMediaActionIsGivenToTheChatOnceAndNotKept) {
    FakeAccounts accounts;
    accounts.signedIn = true;
    AppRouter router(accounts);
    await(router.goTo(QStringLiteral("/rooms/!a:s/details")));
    await(router.pushTo(QStringLiteral("/rooms/!a:s?event=%24e1&action=media")));
    EXPECT_EQ(router.page(), QStringLiteral("chat"));
    EXPECT_EQ(router.eventId(), QStringLiteral("$e1"));
    EXPECT_EQ(router.action(), QStringLiteral("media"));
    EXPECT_EQ(router.location(), QStringLiteral("/rooms/!a:s?event=%24e1"));
    await(router.pushTo(QStringLiteral("/rooms/!a:s/details")));
    EXPECT_TRUE(router.action().isEmpty());
    router.pop();
    EXPECT_EQ(router.location(), QStringLiteral("/rooms/!a:s?event=%24e1"));
    EXPECT_TRUE(router.action().isEmpty()) << "back at the chat, the viewer does not open again";
}

TEST(AppRouterTest, EndlessRedirectsStopAtTheLimit) {
    FakeAccounts accounts;
    AppRouter router(accounts);
    router.setGlobalRedirect([](const QString &location) -> std::optional<QString> {
        return location + QStringLiteral("x");
    });
    EXPECT_THROW(await(router.resolve(QStringLiteral("/a"))), RedirectLimitException);
}

TEST(AppRouterTest, PushStacksAndPopReturns) {
    FakeAccounts accounts;
    accounts.signedIn = true;
    AppRouter router(accounts);
    await(router.goTo(QStringLiteral("/rooms")));
    EXPECT_FALSE(router.canPop());
    await(router.pushTo(QStringLiteral("/rooms/newgroup")));
    EXPECT_TRUE(router.canPop());
    router.pop();
    EXPECT_EQ(router.location(), QStringLiteral("/rooms"));
}

TEST(AppRouterTest, PagesAnimateByKindAndLayout) {
    struct Case {
        const char *page;
        bool wide;
        TransitionKind kind;
        bool animated;
        bool instant;
    };
    const Case cases[] = {
        {"signIn", true, TransitionKind::fade, true, false},
        {"chatDetails", true, TransitionKind::slide, true, false},
        {"chat", true, TransitionKind::rise, true, false},
        {"chat", false, TransitionKind::slide, true, false},
        {"contacts", false, TransitionKind::fade, true, true},
        {"rooms", true, TransitionKind::fade, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        const PageTransition transition = pageTransition(QString::fromLatin1(c.page), c.wide);
        EXPECT_EQ(transition.kind, c.kind);
        EXPECT_EQ(transition.animated, c.animated);
        EXPECT_EQ(transition.instant, c.instant);
    }
}

} // namespace
} // namespace zv
