/*
 * Builds the sign-in page's controller out of stored settings and connects it to the window's back
 * navigation. The settings are read at creation, gathered in a SignInEnvironment and moved into
 * the controller. The back handler is registered in a separate call, which needs the finished
 * page, and the page is given the subscription to hold.
 */
#include "pages/sign_in/sign_in_page_factory.h"

#include "app/app_router.h"
#include "app/back_navigation_scope.h"
#include "client/jwt_sign_in.h"
#include "company_profile.h"
#include "pages/sign_in/sign_in_page_controller.h"
#include "services/app_setting.h"

#include <QPointer>
#include <QUrl>

namespace zv {

namespace {

// The homeserver setting names a host; a development build's loopback homeserver speaks
// plain HTTP, so it keeps the scheme of the profile's address.
QString signInHomeserverText(const SettingsStore *store) {
    const QString preset = getSetting<QString>(AppSetting::presetHomeserver, store);
    const QString text =
        preset.isEmpty() ? getSetting<QString>(AppSetting::defaultHomeserver, store) : preset;
    const QUrl profileUrl(QString::fromUtf8(profile::homeserverUrl));
    // port() is -1 when the address names no port, and then the host alone is compared. A host h
    // with port 8008 gives "h:8008", so a setting without the port does not match.
    const QString profileHost = profileUrl.port() == -1 ? profileUrl.host()
                                                        : profileUrl.host() + QLatin1Char(':') +
                                                              QString::number(profileUrl.port());
    if (profile::allowLoopback && profileUrl.scheme() == QLatin1String("http") &&
        text == profileHost) {
        return profileUrl.toString();
    }
    return text;
}

} // namespace

SignInPageController *createSignInPageController(SignInTarget &target, const SettingsStore *store,
                                                 bool addAccount,
                                                 std::function<void(const QString &)> openLink,
                                                 QObject *parent) {
    SignInEnvironment environment;
    // A pointer to the caller's object goes in, so target has to live as long as the page uses it.
    environment.target = &target;
    environment.otpServiceUrl = getSetting<QString>(AppSetting::otpServiceUrl, store);
    environment.homeserver = signInHomeserverText(store);
    environment.applicationName = getSetting<QString>(AppSetting::applicationName, store);
    environment.deviceName = deviceDisplayName(environment.applicationName);
    environment.privacyPolicyUrl = getSetting<QString>(AppSetting::privacyPolicy, store);
    environment.openLink = std::move(openLink);
    return new SignInPageController(std::move(environment), addAccount, parent);
}

void holdSignInBackHandler(SignInPageController &page, BackNavigationScope &back,
                           AppRouter &router) {
    // The QPointer turns null when the router is destroyed, and isCurrent then answers false
    // without touching it.
    QPointer<AppRouter> shownBy(&router);
    const auto isCurrent = [shownBy] {
        return shownBy && (shownBy->page() == QLatin1String("signIn") ||
                           shownBy->page() == QLatin1String("addAccount"));
    };
    // A plain pointer: onBack must not run once the page is destroyed.
    SignInPageController *handledBy = &page;
    const auto onBack = [handledBy] { return handledBy->handleBackAction(); };
    page.holdSubscription(back.addHandler(BackHandler{isCurrent, onBack, onBack}));
}

} // namespace zv
