#pragma once

#include "api/cached_stream_controller.h"
#include "app/app_settings_builder.h"
#include "app/call_overlay_state.h"
#include "app/display_name_dialog.h"
#include "app/incoming_calls.h"
#include "app/interactive_auth.h"
#include "app/locked_history_banner.h"
#include "app/run_with_loading_dialog.h"
#include "app/startup_services.h"
#include "app/update_prompts.h"
#include "app/url_launcher.h"
// Accounts, routes, back navigation and app lock.
#include "app/app_lock_state.h"
#include "app/clients_controller.h"
#include "app/verification_dialog_state.h"
#include "app/verify_device_page_state.h"
#include "pages/chat/sheet_layout.h"
#include "pages/settings/telegram_login_controller.h"

Q_MOC_INCLUDE("app/about_app_dialog.h")
Q_MOC_INCLUDE("app/account_switcher.h")
Q_MOC_INCLUDE("app/alert_dialog.h")
Q_MOC_INCLUDE("app/app_router.h")
Q_MOC_INCLUDE("app/app_shortcuts_scope.h")
Q_MOC_INCLUDE("app/avatar.h")
Q_MOC_INCLUDE("app/back_navigation_scope.h")
Q_MOC_INCLUDE("app/loading_dialog.h")
Q_MOC_INCLUDE("app/mac_app_settings.h")
Q_MOC_INCLUDE("app/service_message_prompt.h")
Q_MOC_INCLUDE("pages/chat_list/new_chat_controller.h")
Q_MOC_INCLUDE("pages/chat_list/new_group_controller.h")
Q_MOC_INCLUDE("pages/contacts/add_contact_controller.h")
Q_MOC_INCLUDE("pages/calls/calls_page_controller.h")
Q_MOC_INCLUDE("pages/contacts/contacts_page_controller.h")
Q_MOC_INCLUDE("pages/contacts/my_qr_code_controller.h")
Q_MOC_INCLUDE("pages/contacts/profile_link_controller.h")
Q_MOC_INCLUDE("pages/admin/sign_in_requests_page_controller.h")
Q_MOC_INCLUDE("pages/admin/admin_console_gate.h")
Q_MOC_INCLUDE("pages/call/call_page_controller.h")
Q_MOC_INCLUDE("pages/admin/employees_page_controller.h")
Q_MOC_INCLUDE("pages/admin/new_employee_form.h")
Q_MOC_INCLUDE("pages/admin/reports_page_controller.h")
Q_MOC_INCLUDE("pages/admin/roles_page_controller.h")
Q_MOC_INCLUDE("pages/admin/employee_page_controller.h")
Q_MOC_INCLUDE("pages/chat/chat_page_controller.h")
Q_MOC_INCLUDE("pages/chat_details/add_members_controller.h")
Q_MOC_INCLUDE("pages/chat_details/chat_info_tabs_controller.h")
Q_MOC_INCLUDE("pages/chat_details/group_details_controller.h")
Q_MOC_INCLUDE("pages/chat_details/group_settings_controller.h")
Q_MOC_INCLUDE("pages/chat_details/user_profile_controller.h")
Q_MOC_INCLUDE("pages/chat_list/chat_list_controller.h")
Q_MOC_INCLUDE("pages/post_sign_in/post_sign_in_landing_controller.h")
Q_MOC_INCLUDE("pages/settings/app_lock_screen_controller.h")
Q_MOC_INCLUDE("pages/settings/blocked_users_controller.h")
Q_MOC_INCLUDE("pages/settings/devices_controller.h")
Q_MOC_INCLUDE("pages/settings/telegram_accounts_controller.h")
Q_MOC_INCLUDE("pages/settings/linked_systems_controller.h")
Q_MOC_INCLUDE("pages/settings/edit_profile_controller.h")
Q_MOC_INCLUDE("pages/settings/general_settings_controller.h")
Q_MOC_INCLUDE("pages/settings/notification_settings_controller.h")
Q_MOC_INCLUDE("pages/settings/privacy_security_controller.h")
Q_MOC_INCLUDE("pages/settings/settings_home_controller.h")
Q_MOC_INCLUDE("pages/sign_in/sign_in_page_controller.h")

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <memory>
#include <vector>

namespace zv {

class SettingsStore;
class KeyEscrowServices;
class AboutAppDialog;
class ActiveCall;
class CallHistoryRecoveryWatcher;
class AlertSoundPlayer;
class AppLockScreenController;
class BlockedUsersController;
class CallPageController;
class ChatInfoTabsController;
class GroupDetailsController;
class GroupSettingsController;
class AddMembersController;
class UserProfileController;
class DevicesController;
class TelegramAccountsController;
class LinkedSystemsController;
class TelegramLinkFlow;
class EditProfileController;
class PrivacySecurityController;
class CallsPageController;
class ContactsPageController;
class MyQrCodeController;
class ProfileLinkController;
class GeneralSettingsController;
class NotificationSettingsController;
class SettingsHomeController;
class AccountSwitcher;
class AlertDialog;
class AppNotifications;
class ChatApp;
class CryptoIdentityCoordinator;
class AddContactController;
class ChatListController;
class NewChatController;
class NewGroupController;
class ChatPageController;
class LoadingDialog;
class MacAppSettings;
class PostSignInLandingController;
class SignInRequestsPageController;
class AdminConsoleGate;
class EmployeesPageController;
class NewEmployeeForm;
class ReportsPageController;
class RolesPageController;
class EmployeePageController;
class SignInPageController;
class AppPresence;
class AppRouter;
class AppShortcutsScope;
class Avatar;
class IncomingLinksHandler;
class BackNavigationScope;
class InMemoryCredentialStore;
class ModalRouteStack;
class ServiceMessageCenter;
class SaveRecoveryKeyPrompt;
class ServiceMessagePrompt;
class CaseAlerts;
class SettingsServiceMessagePreferences;

// What the accounts controller and the app lock of the root view work with; none of it is
// owned. Without a credential store the PIN lives in memory only.
struct ChatAppAccountServices {
    ClientsController::ClientCreator createClient;
    CredentialStore *credentials = nullptr;
    std::shared_ptr<Clock> clock;
    ClientsControllerHooks *hooks = nullptr;
    // The desktop notifications, given the accounts, the app lock and the service messages
    // before the accounts start; also the hooks when none are given.
    AppNotifications *notifications = nullptr;
    BiometricAuthenticator *biometrics = nullptr;
    // Hands a link to the operating system; the desktop's link opener when none.
    std::function<void(const QString &)> openExternally;
    // The process' side of the desktop runner: the unread total and the menu labels go there,
    // and the links it hands over open; none leaves the runner out.
    AppPresence *presence = nullptr;
    // Self-update: the feed's HTTP client, the package and the installer's tools; none
    // checks for no updates. The feed address and the store come from the app's settings.
    std::optional<UpdatePrompts::Environment> updates;
    // The accounts' key escrow services; none leaves the locked-history banner empty.
    KeyEscrowServices *keyEscrow = nullptr;
    // Where the alert sounds are copied for the media engine to open; "" plays none.
    QString soundCopiesFolder;
};

// Shows the app's dialogs in the root view. The dialogs go with the app: a loading dialog
// still shown then is taken away and an alert dismissed, so that whoever waits on one goes on.
class ChatAppDialogHost : public DialogHost {
public:
    explicit ChatAppDialogHost(ChatApp &app)
        : app_(app) {}
    ~ChatAppDialogHost() override;
    bool isMounted() const override { return true; }
    QCoro::Task<void> showLoadingDialog(LoadingDialog &dialog) override;
    QCoro::Task<void> showAlertDialog(AlertDialog &dialog) override;

private:
    ChatApp &app_;
    // The waits of the loading dialogs shown, and the alerts shown.
    std::vector<std::weak_ptr<detail::CompletionSignal>> loadingWaits_;
    std::vector<QPointer<AlertDialog>> alerts_;
};

// Opens links from the root view: questions as the app's dialogs, refusals in its message bar.
class ChatAppUrlLauncherHost : public UrlLauncherHost {
public:
    ChatAppUrlLauncherHost(ChatApp &app, std::function<void(const QString &)> openExternally);
    void showMessage(const QString &text) override;
    QCoro::Task<std::optional<OkCancelResult>>
    askOkCancel(QString title, QString message, QString okLabel, QString cancelLabel) override;
    bool isMounted() const override { return true; }
    void openExternally(const QString &address) override { openExternally_(address); }

private:
    ChatApp &app_;
    std::function<void(const QString &)> openExternally_;
};

// Shows the name dialog after a sign-in in the root view.
class ChatAppDisplayNameDialogHost : public DisplayNameDialogHost {
public:
    explicit ChatAppDisplayNameDialogHost(ChatApp &app)
        : app_(app) {}
    QCoro::Task<void> showDisplayNameDialog(DisplayNameDialog &dialog) override;

private:
    ChatApp &app_;
};

// Answers every account's interactive authentication in the root view: dialogs there, web
// stages in the system browser, continued once the app is in the foreground again.
class ChatAppInteractiveAuthHost : public InteractiveAuthHost {
public:
    ChatAppInteractiveAuthHost(ChatApp &app, ClientsController &controller)
        : app_(app)
        , controller_(controller) {}
    DialogHost &dialogs() override;
    void openExternally(const QString &address) override;
    QCoro::Task<void> nextResume() override;

private:
    ChatApp &app_;
    ClientsController &controller_;
};

// The root of the running application: the accounts, the app lock's start state and the
// theme and language of every page.
class ChatApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The root view's controller is made by the app's start")
    Q_PROPERTY(zv::AppSettingsBuilder *settings READ settings CONSTANT)
    Q_PROPERTY(zv::ClientsController *clientsController READ clientsController CONSTANT)
    Q_PROPERTY(zv::AccountSwitcher *accountSwitcher READ accountSwitcher CONSTANT)
    Q_PROPERTY(zv::AppRouter *router READ router CONSTANT)
    Q_PROPERTY(zv::BackNavigationScope *backNavigation READ backNavigation CONSTANT)
    Q_PROPERTY(zv::AppLockState *appLock READ appLock CONSTANT)
    Q_PROPERTY(zv::Avatar *avatar READ avatar CONSTANT)
    Q_PROPERTY(zv::ServiceMessagePrompt *serviceMessagePrompt READ serviceMessagePrompt CONSTANT)
    Q_PROPERTY(zv::CaseAlerts *caseAlerts READ caseAlerts CONSTANT)
    // The incoming-call sheet and the call overlay; none without the app's notifications.
    Q_PROPERTY(zv::IncomingCalls *incomingCalls READ incomingCalls CONSTANT)
    Q_PROPERTY(zv::CallOverlayState *callOverlay READ callOverlay CONSTANT)
    Q_PROPERTY(zv::AppShortcutsScope *shortcuts READ shortcuts CONSTANT)
    Q_PROPERTY(zv::UpdatePrompts *updates READ updates CONSTANT)
    Q_PROPERTY(zv::LockedHistoryBanner *lockedHistoryBanner READ lockedHistoryBanner CONSTANT)

public:
    ChatApp(std::shared_ptr<ClientList> clients, AppLockStartState appLock, SettingsStore *store,
            QObject *parent = nullptr, ChatAppAccountServices accountServices = {});
    ~ChatApp() override;

    const std::shared_ptr<ClientList> &clients() const { return clients_; }
    const AppLockStartState &appLockStartState() const { return appLock_; }
    SettingsStore *settingsStore() const { return store_; }
    AppSettingsBuilder *settings() const { return settings_; }
    DialogHost &dialogs() { return dialogs_; }
    ActiveCall *activeCall() const { return activeCall_.get(); }
    UrlLauncherHost &urlLauncherHost() { return *links_; }

    // Accounts, routes, back navigation and app lock; null without a settings store.
    ClientsController *clientsController() const { return clientsController_.get(); }
    // The account menu's list of the accounts; null without a settings store.
    AccountSwitcher *accountSwitcher() const { return accountSwitcher_.get(); }
    AppRouter *router() const { return router_.get(); }
    BackNavigationScope *backNavigation() const { return backNavigation_.get(); }
    ModalRouteStack &modalRoutes() const { return *modalRoutes_; }
    AppLockState *appLock() const { return appLockState_.get(); }
    const std::shared_ptr<Clock> &clock() const { return clock_; }
    Avatar *avatar() const { return avatar_.get(); }
    // Every account's service messages and the one dialog that shows them; null without a
    // settings store.
    ServiceMessageCenter *serviceMessages() const { return serviceMessages_.get(); }
    ServiceMessagePrompt *serviceMessagePrompt() const { return serviceMessagePrompt_.get(); }
    CaseAlerts *caseAlerts() const { return caseAlerts_.get(); }
    IncomingCalls *incomingCalls() const { return incomingCalls_.get(); }
    CallOverlayState *callOverlay() const { return callOverlay_.get(); }
    // The owner's offer to write the recovery key down, run when a page of the account shows.
    SaveRecoveryKeyPrompt *saveRecoveryKeyPrompt() const { return saveRecoveryKeyPrompt_.get(); }
    // The accounts' key escrow services; none when the app was made without them.
    KeyEscrowServices *keyEscrow() const;
    // The owner's recovery key: the question, then the key to write down.
    void showRecoveryKeyFlow(std::shared_ptr<Client> client);
    // Ctrl+K and Ctrl+F; null without a settings store.
    AppShortcutsScope *shortcuts() const { return shortcuts_.get(); }
    // The router's global redirect: incoming links as mapIncomingLink maps them, to the
    // nearest place that has a view.
    std::optional<QString> redirectLocation(const QString &location) const;
    // The location, or the nearest one that has a view when its page has none yet.
    QString shownPlaceOf(const QString &location) const;
    // Self-update's prompts and banner; null when this app checks for no updates.
    UpdatePrompts *updates() const { return updates_.get(); }
    // The update check of a start, after the first frame of the app and of every chat list
    // page: the first run of the app fetches the feed whatever its age, later runs only once
    // its six hours are up. Nothing where the app cannot update itself.
    QCoro::Task<void> runStartupUpdateStep();
    LockedHistoryBanner *lockedHistoryBanner() const { return lockedHistoryBanner_.get(); }
    // The view reports the application's state and the first frame.
    Q_INVOKABLE void onApplicationStateChanged(Qt::ApplicationState state);
    // The window's visibility: minimised or hidden (to the tray) counts as the background for
    // the app lock, which Qt's application state does not tell on X11 and Wayland.
    void onWindowVisibilityChanged(QWindow::Visibility visibility);

    static constexpr int appMessageDurationMs = 4000;
    // The app's message bar, for 4 seconds.
    Q_INVOKABLE void showAppMessage(const QString &text);
    // Where a window-wide sheet goes: a dialog in the wide layout, else a bottom sheet.
    Q_INVOKABLE zv::SheetPlacement sheetPlacement(qreal windowWidth, qreal windowHeight) const;
    // Where the add-contact sheet opens: a 420 wide dialog, else a sheet as tall as the window.
    Q_INVOKABLE zv::SheetPlacement contactSheetPlacement(qreal windowWidth,
                                                         qreal windowHeight) const;
    // Where the About page opens.
    Q_INVOKABLE zv::SheetPlacement aboutSheetPlacement(qreal windowWidth, qreal windowHeight) const;
    // The add-employee forms: a dialog when wide, else a sheet that stays above the keyboard.
    Q_INVOKABLE zv::SheetPlacement formSheetPlacement(qreal windowWidth, qreal windowHeight) const;
    // A modal bottom sheet at the foot of the window in every layout.
    Q_INVOKABLE zv::SheetPlacement bottomSheetPlacement(qreal windowWidth,
                                                        qreal windowHeight) const;
    // Opens a link the user tapped; the shown name is the text they saw for it, when that
    // was not the link itself.
    Q_INVOKABLE void openLink(const QString &link, const QString &shownName = {});
    // The About dialog with this build's version and the way to the source code.
    Q_INVOKABLE void showAboutAppDialog();
    // The states of new pages; each belongs to the view given as `view`, and goes with it.
    // Each page's factory (pages/*/..._page_factory.h) puts its state together.
    // Sign-in: the state of a new sign-in page.
    Q_INVOKABLE zv::SignInPageController *createSignInPage(bool addAccount, QObject *view);
    // The page between a sign-in and the chat list.
    Q_INVOKABLE zv::PostSignInLandingController *createPostSignInLandingPage(QObject *view);
    // The chat list of the active account.
    Q_INVOKABLE zv::ChatListController *createChatListPage(QObject *view);
    // The new chat page and the new group wizard (pages/chat_list).
    Q_INVOKABLE zv::NewChatController *createNewChatPage(QObject *view);
    Q_INVOKABLE zv::NewGroupController *createNewGroupPage(QObject *view);
    // The chat page of a room of the active account; null when the account does not know the
    // room.
    Q_INVOKABLE zv::ChatPageController *createChatPage(const QString &roomId,
                                                       const QString &eventId, QObject *view);
    // The approvers' sign-in requests of the active account; null without an account.
    Q_INVOKABLE zv::SignInRequestsPageController *createSignInRequestsPage(QObject *view);
    // The page of the running call in the room (pages/call); the account named, else the
    // active one.
    Q_INVOKABLE zv::CallPageController *createCallPage(const QString &clientName,
                                                       const QString &roomId, QObject *view);
    // The gate of the administration area, made on its first page for the active account
    // and dropped, with its model, when the area is left.
    Q_INVOKABLE zv::AdminConsoleGate *adminConsoleGate();
    Q_INVOKABLE zv::EmployeesPageController *createEmployeesPage(QObject *view);
    // The form of "Add by phone" (byPhone) or "New account"; null outside the area.
    Q_INVOKABLE zv::NewEmployeeForm *createNewEmployeeForm(bool byPhone, QObject *view);
    Q_INVOKABLE zv::ReportsPageController *createReportsPage(QObject *view);
    Q_INVOKABLE zv::RolesPageController *createRolesPage(QObject *view);
    Q_INVOKABLE zv::EmployeePageController *createEmployeePage(const QString &userId,
                                                               QObject *view);
    // The settings pages of the active account (pages/settings).
    Q_INVOKABLE zv::SettingsHomeController *createSettingsHomePage(QObject *view);
    Q_INVOKABLE zv::GeneralSettingsController *createGeneralSettingsPage(QObject *view);
    Q_INVOKABLE zv::NotificationSettingsController *createNotificationSettingsPage(QObject *view);
    Q_INVOKABLE zv::BlockedUsersController *createBlockedUsersPage(QObject *view);
    // A group's members page and its settings page (pages/chat_details).
    Q_INVOKABLE zv::GroupDetailsController *createGroupDetailsPage(const QString &roomId,
                                                                   QObject *view);
    Q_INVOKABLE zv::AddMembersController *createAddMembersPage(const QString &roomId,
                                                               QObject *view);
    Q_INVOKABLE zv::GroupSettingsController *createGroupSettingsPage(const QString &roomId,
                                                                     QObject *view);
    Q_INVOKABLE zv::UserProfileController *createUserProfilePage(const QString &userId,
                                                                 QObject *view);
    // Whose profile the chat's information page shows (the partner of a direct chat); "" when
    // it shows the room's own page.
    Q_INVOKABLE QString chatDetailsPartner(const QString &roomId) const;
    // The media, files, links and voice of a chat, and a person's groups in common.
    Q_INVOKABLE zv::ChatInfoTabsController *
    createChatInfoTabs(const QString &roomId, const QString &userId, QObject *view);
    Q_INVOKABLE zv::PrivacySecurityController *createPrivacySecurityPage(QObject *view);
    Q_INVOKABLE zv::DevicesController *createDevicesPage(QObject *view);
    Q_INVOKABLE zv::TelegramAccountsController *createTelegramAccountsPage(QObject *view);
    Q_INVOKABLE zv::LinkedSystemsController *createLinkedSystemsPage(QObject *view);
    // The Telegram link sheet for the active account: a new Telegram account, or the login
    // with that id linked again. False when none opens (no bridge, or one is open already).
    Q_INVOKABLE bool openTelegramLinkSheet(const QString &loginId = {});
    // The same for an account; onLinked runs after a link.
    bool openTelegramLinkSheet(Client &client, std::optional<TelegramBridgeLogin> existing,
                               std::function<void()> onLinked = {});
    Q_INVOKABLE zv::EditProfileController *createEditProfilePage(QObject *view);
    // The PIN screen over the locked app.
    Q_INVOKABLE zv::AppLockScreenController *createAppLockScreen(QObject *view);
    // The contacts tab, the page a profile link leads to and the own QR code, of the active
    // account; none while it is signed out.
    Q_INVOKABLE zv::ContactsPageController *createContactsPage(QObject *view);
    // The calls page of the active account; none while it is signed out.
    Q_INVOKABLE zv::CallsPageController *createCallsPage(QObject *view);
    // The add-contact sheet opened outside the contacts page (a search's look-up row).
    Q_INVOKABLE zv::AddContactController *createAddContactSheet(const QString &initialUsername,
                                                                QObject *view);
    Q_INVOKABLE zv::ProfileLinkController *createProfileLinkPage(const QString &username,
                                                                 bool fromScanner, QObject *view);
    Q_INVOKABLE zv::MyQrCodeController *createMyQrCodeSheet(QObject *view);
    // The settings' "App on Mac" section (shown on macOS only).
    Q_INVOKABLE zv::MacAppSettings *createMacAppSettings(QObject *view);
    // The verification view was closed: a verification not done is cancelled.
    Q_INVOKABLE void closeVerificationDialog(zv::VerificationDialogState *dialog);
    // "Verify this device" of the active account; closeVerifyDevicePage ends it.
    Q_INVOKABLE void openVerifyDevicePage();
    void openVerifyDevicePage(Client &client);
    Q_INVOKABLE void closeVerifyDevicePage(zv::VerifyDevicePageState *page);

signals:
    void appMessageShown(const QString &text, int durationMs);
    // The view shows the dialog until it closes (AlertDialog::closed,
    // LoadingDialog::closeRequested, AboutAppDialog::closed).
    void alertDialogShown(zv::AlertDialog *dialog);
    void loadingDialogShown(zv::LoadingDialog *dialog);
    void aboutDialogShown(zv::AboutAppDialog *dialog);
    // Not dismissible: it goes when the name is saved (DisplayNameDialog::closed).
    void displayNameDialogShown(zv::DisplayNameDialog *dialog);
    // Another device of the user asks to verify this one; closeVerificationDialog ends it.
    void verificationDialogShown(zv::VerificationDialogState *dialog);
    void verifyDevicePageShown(zv::VerifyDevicePageState *page);
    // The view shows the Telegram link sheet; it closes when the controller finishes.
    void telegramLinkSheetShown(zv::TelegramLoginController *sheet);
    // The page was left (its back button, the back action, or a newer page for it).
    void verifyDevicePageClosed(zv::VerifyDevicePageState *page);

private:
    std::shared_ptr<ClientList> clients_;
    AppLockStartState appLock_;
    SettingsStore *store_;
    AppSettingsBuilder *settings_;
    ChatAppDialogHost dialogs_{*this};
    CryptoIdentityCoordinator *cryptoIdentity_ = nullptr;
    // Not owned; the accounts' key escrow, or none.
    QPointer<KeyEscrowServices> keyEscrow_;
    std::unique_ptr<ChatAppUrlLauncherHost> links_;
    std::unique_ptr<ChatAppInteractiveAuthHost> interactiveAuth_;
    std::unique_ptr<ChatAppDisplayNameDialogHost> displayNameDialogs_;
    // Accounts, routes, back navigation and app lock.
    std::unique_ptr<ModalRouteStack> modalRoutes_;
    // The back action's way out of each shown "Verify this device" page.
    std::map<const VerifyDevicePageState *, Subscription> verifyDeviceRoutes_;
    std::unique_ptr<InMemoryCredentialStore> memoryCredentials_;
    // Outlives the accounts controller, which hands it the accounts.
    std::unique_ptr<SettingsServiceMessagePreferences> serviceMessagePreferences_;
    std::unique_ptr<ServiceMessageCenter> serviceMessages_;
    std::unique_ptr<ClientsController> clientsController_;
    std::unique_ptr<AppRouter> router_;
    QPointer<AdminConsoleGate> adminGate_;
    TelegramLinkFlow *telegramLink_ = nullptr;
    std::unique_ptr<AccountSwitcher> accountSwitcher_;
    std::unique_ptr<BackNavigationScope> backNavigation_;
    std::unique_ptr<AppLockState> appLockState_;
    std::shared_ptr<Clock> clock_ = Clock::system();
    bool windowShown_ = true;
    std::unique_ptr<Avatar> avatar_;
    std::unique_ptr<ServiceMessagePrompt> serviceMessagePrompt_;
    std::unique_ptr<AlertSoundPlayer> alertSounds_;
    std::unique_ptr<ActiveCall> activeCall_;
    std::unique_ptr<IncomingCalls> incomingCalls_;
    std::unique_ptr<CallOverlayState> callOverlay_;
    // Outlives the app; its call hooks are taken back when the app goes.
    QPointer<AppNotifications> notifications_;
    // Reads the call logs of activeCall_: goes first.
    std::unique_ptr<CallHistoryRecoveryWatcher> callHistoryRecovery_;
    std::unique_ptr<CaseAlerts> caseAlerts_;
    std::unique_ptr<SaveRecoveryKeyPrompt> saveRecoveryKeyPrompt_;
    std::unique_ptr<AppShortcutsScope> shortcuts_;
    std::unique_ptr<IncomingLinksHandler> incomingLinks_;
    AppPresence *presence_ = nullptr;
    std::unique_ptr<UpdatePrompts> updates_;
    bool updateStepRan_ = false;
    std::unique_ptr<LockedHistoryBanner> lockedHistoryBanner_;
    Qt::ApplicationState applicationState_ = Qt::ApplicationActive;
};

} // namespace zv
