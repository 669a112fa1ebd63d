/*
 * Checks what a back gesture does: it closes an open dialog first, then asks the current page's
 * handler, and otherwise moves to the parent route. A scope joins a router and a stack of open
 * dialogs; the tests drive the scope and then read the router's location and the stack's count.
 * The first test runs a table of inputs through the key and mouse entry points, the second calls
 * the back method directly with registered handlers.
 */
#include "app/app_router.h"
#include "app/back_navigation_scope.h"
#include "support/coro.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

// Answers the router with fixed values: someone is signed in, no client has the name asked for and
// no room is hidden. The empty methods keep a navigation from having effects outside the router.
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

enum class Input { mouseBack, mouseLeft, escape, altLeft, metaBracket, browserBack, plainLeft };

// Turns a table input into the scope's mouse or key call. The result tells whether the scope took
// the event, not whether the location changed: over the loading dialog it is true although nothing
// moves.
bool press(BackNavigationScope &scope, Input input) {
    switch (input) {
    case Input::mouseBack:
        return scope.handleMousePress(Qt::BackButton);
    case Input::mouseLeft:
        return scope.handleMousePress(Qt::LeftButton);
    case Input::escape:
        return scope.handleKey(Qt::Key_Escape, Qt::NoModifier);
    case Input::altLeft:
        return scope.handleKey(Qt::Key_Left, Qt::AltModifier);
    case Input::metaBracket:
        return scope.handleKey(Qt::Key_BracketLeft, Qt::MetaModifier);
    case Input::browserBack:
        return scope.handleKey(Qt::Key_Back, Qt::NoModifier);
    case Input::plainLeft:
        return scope.handleKey(Qt::Key_Left, Qt::NoModifier);
    }
    // The switch covers all the enumerators, so this is reached only by a value outside them.
    return false;
}

TEST(BackNavigationScopeTest, BackClosesDialogsThenWalksUpTheRoutes) {
    enum class Dialog { none, dismissible, loading };
    struct Case {
        const char *name;
        QString location;
        Dialog dialog;
        Input input;
        bool handled;
        QString locationAfter;
        bool dialogOpenAfter;
    };
    const Case cases[] = {
        {"mouse back without history", "/rooms/!id:s/details/members", Dialog::none,
         Input::mouseBack, true, "/rooms/!id:s/details", false},
        {"other mouse buttons", "/rooms/!id:s/details", Dialog::none, Input::mouseLeft, false,
         "/rooms/!id:s/details", false},
        {"Alt+Left", "/rooms/settings/devices", Dialog::none, Input::altLeft, true,
         "/rooms/settings", false},
        {"Meta+[", "/rooms/settings/devices", Dialog::none, Input::metaBracket, true,
         "/rooms/settings", false},
        {"browser back", "/rooms/!id:s", Dialog::none, Input::browserBack, true, "/rooms", false},
        {"plain arrow", "/rooms/!id:s", Dialog::none, Input::plainLeft, false, "/rooms/!id:s",
         false},
        {"Escape closes a dialog", "/rooms", Dialog::dismissible, Input::escape, true, "/rooms",
         false},
        {"Escape on a top-level page", "/rooms", Dialog::none, Input::escape, false, "/rooms",
         false},
        {"back on a top-level page with a query", "/rooms?client=b", Dialog::none, Input::mouseBack,
         false, "/rooms?client=b", false},
        {"Escape over the loading dialog", "/rooms/!id:s/details", Dialog::loading, Input::escape,
         true, "/rooms/!id:s/details", true},
        {"mouse back over the loading dialog", "/rooms/!id:s/details", Dialog::loading,
         Input::mouseBack, true, "/rooms/!id:s/details", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that no history or dialog is carried over from the one
        // before.
        SignedInAccounts accounts;
        AppRouter router(accounts);
        ModalRouteStack modals;
        BackNavigationScope scope(router, modals);
        // The first navigation leaves no earlier page to return to, so back has to find the parent
        // from the path: "/rooms/!id:s/details/members" leads to "/rooms/!id:s/details".
        await(router.goTo(c.location));
        bool dialogOpen = c.dialog != Dialog::none;
        Subscription route;
        if (dialogOpen) {
            // The callback plays the dialog's part in being dismissed. It captures the flag and
            // the subscription by reference, so both are declared before it. For the loading
            // dialog it must not run, and the flag stays true.
            route = modals.open(QStringLiteral("dialog"), c.dialog == Dialog::dismissible, [&] {
                dialogOpen = false;
                // Cancelling takes the dialog off the stack, which the count below relies on.
                route.cancel();
            });
        }
        EXPECT_EQ(press(scope, c.input), c.handled);
        // The navigation may end after the press returns. The result of the wait is not used,
        // since the next line reports a wrong location with its value.
        processEventsUntil([&] { return router.location() == c.locationAfter; }, 200);
        EXPECT_EQ(router.location(), c.locationAfter);
        EXPECT_EQ(dialogOpen, c.dialogOpenAfter);
        EXPECT_EQ(modals.count(), c.dialogOpenAfter ? 1 : 0);
    }
}

TEST(BackNavigationScopeTest, OnlyTheCurrentPagesHandlerIntercepts) {
    SignedInAccounts accounts;
    AppRouter router(accounts);
    ModalRouteStack modals;
    BackNavigationScope scope(router, modals);
    await(router.goTo(QStringLiteral("/rooms/!id:s")));
    QStringList seen;
    // The three functions say whether the page is current, then handle back, then handle Escape.
    // This page is not current, so its back function must stay unused; "covered" in the list would
    // show that it ran.
    Subscription covered =
        scope.addHandler({[] { return false; }, [&] { return seen.append("covered"), true; }, {}});
    Subscription current = scope.addHandler(
        {[] { return true; }, [] { return false; }, [&] { return seen.append("escape"), true; }});

    // True stands for Escape: the current page's third function runs and returns true, so the
    // route stays.
    EXPECT_TRUE(scope.handleBack(true));
    EXPECT_EQ(seen, QStringList{QStringLiteral("escape")});
    EXPECT_EQ(router.location(), QStringLiteral("/rooms/!id:s"));
    // Its back callback declines, so the route table takes over.
    EXPECT_TRUE(scope.handleBack(false));
    EXPECT_EQ(router.location(), QStringLiteral("/rooms"));
    // The list is unchanged, so the second back ran neither the covered page's function nor
    // Escape's.
    EXPECT_EQ(seen, QStringList{QStringLiteral("escape")});
}

} // namespace
} // namespace zv
