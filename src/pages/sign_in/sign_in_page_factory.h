#pragma once

#include <QObject>

#include <functional>

namespace zv {

class SettingsStore;
class SignInPageController;
class SignInTarget;

// The sign-in page of the running app: the company sign-in service and homeserver of the
// built-in settings and this device's name.
SignInPageController *createSignInPageController(SignInTarget &target, const SettingsStore *store,
                                                 bool addAccount, QObject *parent = nullptr);

} // namespace zv
