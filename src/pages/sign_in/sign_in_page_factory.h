#pragma once

#include <QObject>

#include <functional>

namespace zv {

class AppRouter;
class BackNavigationScope;
class SettingsStore;
class SignInPageController;
class SignInTarget;

// The sign-in page of the running app: the company sign-in service and homeserver of the
// built-in settings and this device's name; links open through openLink.
SignInPageController *createSignInPageController(SignInTarget &target, const SettingsStore *store,
                                                 bool addAccount,
                                                 std::function<void(const QString &)> openLink,
                                                 QObject *parent = nullptr);

// The back action of the window reaches the page while the router shows a sign-in page, so
// Escape and the mouse's back button on a code go back a step instead of leaving the page.
void holdSignInBackHandler(SignInPageController &page, BackNavigationScope &back,
                           AppRouter &router);

} // namespace zv
