#pragma once

#include <QObject>

#include <functional>

namespace zv {

class L10n;
class SettingsStore;
class SignInPageController;
class SignInTarget;

// The sign-in page of the running app: the company sign-in service and homeserver of the
// built-in settings, this device's name, and the app's current strings.
SignInPageController *createSignInPageController(SignInTarget &target, const SettingsStore *store,
                                                 bool addAccount,
                                                 std::function<const L10n &()> strings,
                                                 QObject *parent = nullptr);

} // namespace zv
