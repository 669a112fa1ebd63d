#include "app/chat_app.h"

#include "api/logger.h"
#include "api/matrix_id.h"
#include "app/about_app_dialog.h"
#include "app/account_switcher.h"
#include "app/active_call.h"
#include "app/alert_sound_player.h"
#include "app/app_notifications.h"
#include "app/app_presence.h"
#include "app/app_router.h"
#include "app/app_shortcuts_scope.h"
#include "app/avatar.h"
#include "app/back_navigation_scope.h"
#include "app/call_history_recovery_watcher.h"
#include "app/call_overlay_state.h"
#include "app/case_alerts.h"
#include "app/incoming_call_sheet_state.h"
#include "app/incoming_calls.h"
#include "app/incoming_links.h"
#include "app/mac_app_settings.h"
#include "app/ringtone_scope.h"
#include "app/save_recovery_key_prompt.h"
#include "app/service_message_prompt.h"
#include "app/settings_service_message_preferences.h"
#include "calls/loopback_call_engine.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "company/api/company_api.h"
#include "company/api/company_openid.h"
#include "company/contacts/contacts_service.h"
#include "company/crypto_identity/crypto_identity_coordinator.h"
#include "company/crypto_identity/key_escrow_service.h"
#include "company/privacy/privacy_rules.h"
#include "company/service_messages/service_message_center.h"
#include "company/telegram/telegram_bridge_status.h"
#include "company_profile.h"
#include "encryption/encryption.h"
#include "message_view/audio_playback.h"
#include "pages/admin/admin_console_gate.h"
#include "pages/admin/employee_page_controller.h"
#include "pages/admin/employees_page_controller.h"
#include "pages/admin/new_employee_form.h"
#include "pages/admin/reports_page_controller.h"
#include "pages/admin/roles_page_controller.h"
#include "pages/admin/sign_in_requests_page_controller.h"
#include "pages/call/call_page_controller.h"
#include "pages/call/call_page_factory.h"
#include "pages/calls/calls_page_controller.h"
#include "pages/chat/chat_page_controller.h"
#include "pages/chat/chat_page_factory.h"
#include "pages/chat_details/add_members_controller.h"
#include "pages/chat_details/chat_details_entry.h"
#include "pages/chat_details/chat_details_page_factory.h"
#include "pages/chat_details/chat_info_tabs_controller.h"
#include "pages/chat_details/group_details_controller.h"
#include "pages/chat_details/group_settings_controller.h"
#include "pages/chat_details/user_profile_controller.h"
#include "pages/chat_list/chat_list_controller.h"
#include "pages/chat_list/chat_list_page_factory.h"
#include "pages/chat_list/new_chat_controller.h"
#include "pages/chat_list/new_group_controller.h"
#include "pages/contacts/add_contact_controller.h"
#include "pages/contacts/contacts_page_controller.h"
#include "pages/contacts/my_qr_code_controller.h"
#include "pages/contacts/profile_link_controller.h"
#include "pages/post_sign_in/post_sign_in_landing_controller.h"
#include "pages/post_sign_in/post_sign_in_landing_page_factory.h"
#include "pages/settings/app_lock_screen_controller.h"
#include "pages/settings/blocked_users_controller.h"
#include "pages/settings/devices_controller.h"
#include "pages/settings/edit_profile_controller.h"
#include "pages/settings/general_settings_controller.h"
#include "pages/settings/linked_systems_controller.h"
#include "pages/settings/notification_settings_controller.h"
#include "pages/settings/privacy_security_controller.h"
#include "pages/settings/settings_home_controller.h"
#include "pages/settings/settings_page_factory.h"
#include "pages/settings/telegram_accounts_controller.h"
#include "pages/settings/telegram_link_flow.h"
#include "pages/sign_in/sign_in_page_controller.h"
#include "pages/sign_in/sign_in_page_factory.h"
#include "services/app_setting.h"
#include "services/l10n.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>
#include <qcorosignal.h>

namespace zv {

ChatApp::ChatApp(std::shared_ptr<ClientList> clients, AppLockStartState appLock,
                 SettingsStore *store, QObject *parent, ChatAppAccountServices accountServices)
    : QObject(parent)
    , clients_(std::move(clients))
    , appLock_(std::move(appLock))
    , store_(store)
    , settings_(new AppSettingsBuilder(store, this))
    , modalRoutes_(std::make_unique<ModalRouteStack>())
    , avatar_(std::make_unique<Avatar>()) {
    std::function<void(const QString &)> openExternally = accountServices.openExternally;
    if (!openExternally) {
        openExternally = [](const QString &address) { QDesktopServices::openUrl(QUrl(address)); };
    }
    links_ = std::make_unique<ChatAppUrlLauncherHost>(*this, std::move(openExternally));
    if (!store_) {
        return;
    }
    std::shared_ptr<Clock> clock = accountServices.clock ? accountServices.clock : Clock::system();
    clock_ = clock;
    ClientsController::ClientCreator createClient = accountServices.createClient;
    if (!createClient) {
        createClient = [](QString) -> QCoro::Task<std::shared_ptr<Client>> {
            throw Exception(QStringLiteral("No account can be added in this build"));
            co_return std::shared_ptr<Client>();
        };
    }
    serviceMessagePreferences_ = std::make_unique<SettingsServiceMessagePreferences>(*store_);
    ContactsService::setPreferences(serviceMessagePreferences_.get());
    setCompanyServiceUrlSource(
        [store = store_] { return getSetting<QString>(AppSetting::otpServiceUrl, store); });
    serviceMessages_ = std::make_unique<ServiceMessageCenter>(*serviceMessagePreferences_, clock);
    ClientsControllerHooks *hooks = accountServices.hooks;
    if (!hooks) {
        hooks = accountServices.notifications;
    }
    clientsController_ = std::make_unique<ClientsController>(clients_, *store_,
                                                             std::move(createClient), clock, hooks);
    clientsController_->setServiceMessageCenter(serviceMessages_.get());
    interactiveAuth_ = std::make_unique<ChatAppInteractiveAuthHost>(*this, *clientsController_);
    clientsController_->setInteractiveAuthHost(interactiveAuth_.get());
    displayNameDialogs_ = std::make_unique<ChatAppDisplayNameDialogHost>(*this);
    clientsController_->setDisplayNameDialogHost(displayNameDialogs_.get());
    clientsController_->setDialogHost(&dialogs_);
    if (accountServices.notifications) {
        cryptoIdentity_ = accountServices.notifications->cryptoIdentity();
    }
    clientsController_->onOwnDeviceVerification = [this](Client &asked,
                                                         std::shared_ptr<KeyVerification> request,
                                                         const QString &deviceName) {
        // Once verified, this device takes the secrets the other one shares and joins the
        // account's identity.
        const QPointer<Client> client(&asked);
        const QPointer<CryptoIdentityCoordinator> coordinator(cryptoIdentity_);
        VerificationDialogState::FollowUp takeOver = [client, coordinator]() -> QCoro::Task<void> {
            if (!client || !coordinator) {
                return []() -> QCoro::Task<void> { co_return; }();
            }
            return coordinator->runJobAfterVerification(*client);
        };
        auto *dialog =
            new VerificationDialogState(std::move(request), false, std::move(takeOver), {}, this);
        dialog->setAskingDeviceName(deviceName);
        emit verificationDialogShown(dialog);
    };
    router_ = std::make_unique<AppRouter>(*clientsController_);
    clientsController_->setRouter(router_.get());
    accountSwitcher_ = std::make_unique<AccountSwitcher>(*clientsController_);
    backNavigation_ = std::make_unique<BackNavigationScope>(*router_, *modalRoutes_);
    // Avatars show the pictures and presences of the active account.
    avatar_->setClientSource(
        [accounts = clientsController_.get()] { return accounts->activeClient(); });
    connect(clientsController_.get(), &ClientsController::activeClientChanged, avatar_.get(),
            &Avatar::clientChanged);
    connect(clientsController_.get(), &ClientsController::activeClientChanged, this, [this] {
        if (adminGate_) {
            adminGate_->dependenciesChanged(clientsController_->activeClient());
        }
    });
    // Leaving the administration area ends its visit: the next one starts with a new model.
    connect(router_.get(), &AppRouter::locationChanged, this, [this] {
        if (adminGate_ && !router_->path().startsWith(QStringLiteral("/rooms/settings/admin"))) {
            adminGate_->dispose();
            adminGate_->deleteLater();
            adminGate_.clear();
        }
    });
    connect(
        clientsController_.get(), &ClientsController::messageBarShown, this,
        [this](const QString &text, int durationMs) { emit appMessageShown(text, durationMs); });
    // A voice message that cannot be downloaded or played says so in the message bar.
    connect(&AudioPlayback::instance(), &AudioPlayback::errorTextChanged, this, [this] {
        const QString text = AudioPlayback::instance().errorText();
        if (!text.isEmpty()) {
            clientsController_->showMessageBar(text, AudioPlayback::errorShownMs);
        }
    });

    CredentialStore *credentials = accountServices.credentials;
    if (!credentials) {
        memoryCredentials_ = std::make_unique<InMemoryCredentialStore>();
        credentials = memoryCredentials_.get();
    }
    AppLockState::Environment lock;
    lock.credentials = credentials;
    lock.clock = clock;
    lock.desktop = AppLockState::isDesktopPlatform();
    ClientsController *controller = clientsController_.get();
    lock.anyClientSignedIn = [controller] { return controller->anyClientSignedIn(); };
    lock.signOutAll = [controller] { return controller->signOutAllClients(); };
    lock.biometrics = accountServices.biometrics;
    lock.unlockReason = qtTrId("unlockTheApp");
    appLockState_ = std::make_unique<AppLockState>(std::move(lock), appLock_);

    ServiceMessagePrompt::Environment prompt;
    prompt.center = serviceMessages_.get();
    prompt.router = router_.get();
    prompt.appLock = appLockState_.get();
    prompt.clients = clients_;
    prompt.clock = clock;
    prompt.modalRoutes = modalRoutes_.get();
    prompt.openDevices = [this](Client &client) {
        for (const std::shared_ptr<Client> &candidate : *clients_) {
            if (candidate.get() == &client) {
                clientsController_->setActiveClient(candidate);
                router_->go(devicesLocationOf(client.clientName()));
                return;
            }
        }
    };
    serviceMessagePrompt_ = std::make_unique<ServiceMessagePrompt>(std::move(prompt));

    CaseAlerts::Environment caseAlerts;
    caseAlerts.clients = clients_;
    caseAlerts.open = [this](const QString &clientName, const QString &location) {
        clientsController_->setActiveClientByName(clientName);
        router_->go(location);
    };
    alertSounds_ = std::make_unique<AlertSoundPlayer>(AlertSoundPlayer::Environment{
        accountServices.soundCopiesFolder, {}, QStringLiteral("Unable to play case alert sound")});
    caseAlerts.playSound = [this](const QString &name, bool loop) {
        alertSounds_->play(name, loop);
    };
    caseAlerts.stopSound = [this] { alertSounds_->stop(); };
    caseAlerts_ = std::make_unique<CaseAlerts>(std::move(caseAlerts));
    connect(clientsController_.get(), &ClientsController::clientsChanged, caseAlerts_.get(),
            &CaseAlerts::refreshClients);

    SaveRecoveryKeyPrompt::Environment recovery;
    recovery.credentials = credentials;
    recovery.isOwner = [](Client &client) -> QCoro::Task<bool> {
        const std::shared_ptr<CompanyApi> company = CompanyApi::of(client);
        co_return company && (co_await company->whoami()).isOwner;
    };
    recovery.rememberedRecoveryKey = [credentials](Client &client) {
        return storedRecoveryKeyFor(client, *credentials);
    };
    recovery.showRecoveryKeySheet = [this](Client &client) { openVerifyDevicePage(client); };
    recovery.copyToClipboard = [](const QString &text) {
        QGuiApplication::clipboard()->setText(text);
    };
    recovery.showMessage = [this](const QString &text, std::chrono::milliseconds duration) {
        emit appMessageShown(text, int(duration.count()));
    };
    saveRecoveryKeyPrompt_ = std::make_unique<SaveRecoveryKeyPrompt>(std::move(recovery));
    if (cryptoIdentity_) {
        promptWhenIdentityReady(
            *saveRecoveryKeyPrompt_, *cryptoIdentity_, dialogs_,
            [accounts = clientsController_.get()] { return accounts->activeClient(); }, this);
    }

    LockedHistoryBanner::Environment banner;
    banner.activeClient = [this] { return clientsController_->activeClient(); };
    banner.escrow = accountServices.keyEscrow;
    keyEscrow_ = accountServices.keyEscrow;
    banner.clock = clock;
    banner.openVerifyDevicePage = [this](Client &client) { openVerifyDevicePage(client); };
    banner.promptToSaveRecoveryKey = [this](std::shared_ptr<Client> client) {
        runDetached(saveRecoveryKeyPrompt_->maybePrompt(dialogs_, std::move(client)));
    };
    lockedHistoryBanner_ = std::make_unique<LockedHistoryBanner>(std::move(banner));
    connect(clientsController_.get(), &ClientsController::activeClientChanged,
            lockedHistoryBanner_.get(), &LockedHistoryBanner::rebuild);

    AppShortcutsScope::Environment shortcuts;
    shortcuts.router = router_.get();
    shortcuts.accounts = clientsController_.get();
    shortcuts.appLock = appLockState_.get();
    shortcuts.modalRoutes = modalRoutes_.get();
    shortcuts.isHiddenByPrivacy = [](const Room &room) { return isHiddenByPrivacyOf(room); };
    shortcuts_ = std::make_unique<AppShortcutsScope>(std::move(shortcuts));
    shortcuts_->installGlobally();
    router_->setGlobalRedirect(
        [this](const QString &location) { return redirectLocation(location); });
    presence_ = accountServices.presence;
    if (AppPresence *presence = presence_) {
        connect(clientsController_.get(), &ClientsController::unreadCountChanged, presence,
                [presence, controller] { presence->setUnreadCount(controller->unreadCount()); });
        // The menu speaks the app's language from now on, and again after each switch.
        presence->setMenuLabels();
        connect(&L10n::instance(), &L10n::languageChanged, presence,
                [presence] { presence->setMenuLabels(); });
        incomingLinks_ = std::make_unique<IncomingLinksHandler>(
            *presence, *router_,
            [this](const QString &location) { return shownPlaceOf(location); });
    }
    if (accountServices.updates) {
        UpdatePrompts::Environment updates = *accountServices.updates;
        updates.service.store = store_;
        if (updates.service.feedUrl.isEmpty()) {
            updates.service.feedUrl = QUrl(getSetting<QString>(AppSetting::updateFeedUrl, store_));
        }
        updates.modalRoutes = modalRoutes_.get();
        updates.showMessage = [this](const QString &text) { showAppMessage(text); };
        updates_ = std::make_unique<UpdatePrompts>(std::move(updates));
        // The start's check, once the first frame is on its way; it always fetches.
        QMetaObject::invokeMethod(
            this, [this] { runDetached(runStartupUpdateStep()); }, Qt::QueuedConnection);
    }

    if (AppNotifications *notifications = accountServices.notifications) {
        notifications->setController(clientsController_.get());
        notifications->setAppLock(appLockState_.get());
        notifications->setServiceMessages(serviceMessages_.get());
        notifications->setSettingsStore(store_);
        ActiveCall::Environment calls;
        calls.clients = clientsController_.get();
        calls.settings = store_;
        calls.clock = clock;
        calls.engine = &LoopbackCallEngine::shared();
        calls.soundCopiesFolder = accountServices.soundCopiesFolder;
        activeCall_ = std::make_unique<ActiveCall>(std::move(calls));
        const auto clientOf = [accounts = clientsController_.get()](Client &client) {
            return accounts->clientByName(client.clientName());
        };
        // A call of another account makes that account the active one.
        const auto startCall = [this](std::shared_ptr<Client> client, QString roomId,
                                      std::optional<Event> ring, CallIntent intent, bool replace) {
            if (!client) {
                return;
            }
            if (clientsController_->activeClient() != client) {
                clientsController_->setActiveClient(client);
            }
            activeCall_->start(std::move(client), roomId, std::move(ring), intent, replace);
        };
        notifications->setStartCall(
            [startCall, clientOf](Client &client, const QString &roomId, CallIntent intent) {
                startCall(clientOf(client), roomId, std::nullopt, intent, false);
            });
        notifications->setCallHistoryWriter(
            [this](Client &client, const Event &ring, RingEndReason reason) {
                activeCall_->writeRingRow(client, ring, reason);
            });
        IncomingCalls::Environment incoming;
        incoming.clients = clientsController_.get();
        incoming.rings = &notifications->rings();
        incoming.clock = clock;
        incoming.startCall = startCall;
        const QString soundCopies = accountServices.soundCopiesFolder;
        incoming.ringtone = [this, soundCopies](Client &client) {
            return new RingtoneScope(RingtoneScope::environmentFor(
                &client, store_, AlertSoundPlayer::Environment{soundCopies, {}}));
        };
        incomingCalls_ = std::make_unique<IncomingCalls>(std::move(incoming));
        notifications->setShowFirstRing([this] { incomingCalls_->showFirstRing(); });
        // The notification's "enterCall" answers with voice.
        notifications->setAcceptIncomingCall([this](Client &client, const Event &ring) {
            incomingCalls_->acceptIncomingCall(client, ring);
        });
        CallOverlayState::Environment overlay;
        overlay.clients = clientsController_.get();
        overlay.rings = &notifications->rings();
        overlay.incoming = incomingCalls_.get();
        overlay.hangUp = [this](const QString &roomId) {
            GroupCallController *running = activeCall_->controller();
            if (running && !running->closed() && running->roomId() == roomId) {
                running->hangUp();
            }
        };
        callOverlay_ = std::make_unique<CallOverlayState>(std::move(overlay));
        notifications_ = notifications;
        CallHistoryRecoveryWatcher::Environment recovery;
        recovery.clock = clock;
        recovery.historyOf = [this](const QString &userId) {
            return activeCall_->historyOf(userId);
        };
        recovery.onCallEvent = [notifications](Client &client, const Event &event) {
            notifications->rings().onCallEvent(client, event);
        };
        callHistoryRecovery_ = std::make_unique<CallHistoryRecoveryWatcher>(std::move(recovery));
        const auto watchAccounts = [this] {
            for (const std::shared_ptr<Client> &client : clientsController_->signedInClients()) {
                callHistoryRecovery_->watch(client);
            }
        };
        connect(clientsController_.get(), &ClientsController::clientsChanged, this, watchAccounts);
        watchAccounts();
    }
    clientsController_->start();
    router_->go(QStringLiteral("/"));
    runDetached(appLockState_->start());
}

ChatApp::~ChatApp() {
    if (AppNotifications *notifications = notifications_) {
        notifications->setStartCall({});
        notifications->setCallHistoryWriter({});
        notifications->setShowFirstRing({});
        notifications->setAcceptIncomingCall({});
    }
    ContactsService::setPreferences(nullptr);
    setCompanyServiceUrlSource({});
    incomingLinks_.reset();
    shortcuts_.reset();
    // The prompt goes before the accounts it shows messages of.
    serviceMessagePrompt_.reset();
    caseAlerts_.reset();
    updates_.reset();
}

SheetPlacement ChatApp::sheetPlacement(qreal windowWidth, qreal windowHeight) const {
    return adaptiveSheetPlacement(QSizeF(windowWidth, windowHeight));
}

SheetPlacement ChatApp::contactSheetPlacement(qreal windowWidth, qreal windowHeight) const {
    return zv::contactSheetPlacement(QSizeF(windowWidth, windowHeight));
}

SheetPlacement ChatApp::aboutSheetPlacement(qreal windowWidth, qreal windowHeight) const {
    return zv::aboutSheetPlacement(QSizeF(windowWidth, windowHeight));
}

SheetPlacement ChatApp::formSheetPlacement(qreal windowWidth, qreal windowHeight) const {
    const QInputMethod *input = QGuiApplication::inputMethod();
    const qreal keyboard = input && input->isVisible() ? input->keyboardRectangle().height() : 0;
    return zv::formSheetPlacement(QSizeF(windowWidth, windowHeight), keyboard);
}

SheetPlacement ChatApp::bottomSheetPlacement(qreal windowWidth, qreal windowHeight) const {
    return constrainedSheetPlacement(QSizeF(windowWidth, windowHeight));
}

MacAppSettings *ChatApp::createMacAppSettings(QObject *view) {
    auto *settings = new MacAppSettings(presence_, MacAppSettings::platformIsMacOS(), view);
    if (clientsController_) {
        connect(clientsController_.get(), &ClientsController::applicationResumed, settings,
                &MacAppSettings::onResumed);
    }
    return settings;
}

std::optional<QString> ChatApp::redirectLocation(const QString &location) const {
    const std::optional<QString> mapped = mapIncomingLink(location);
    return mapped ? std::optional(shownPlaceOf(*mapped)) : std::nullopt;
}

QString ChatApp::shownPlaceOf(const QString &location) const {
    const std::optional<RouteMatch> match = matchLocation(location);
    if (!match || router_->hasView(location)) {
        return location;
    }
    // Until the new private chat has its view, an app link opens the chat list.
    if (match->page() == QLatin1String("newPrivateChat")) {
        return QStringLiteral("/rooms");
    }
    return location;
}

void ChatApp::onApplicationStateChanged(Qt::ApplicationState applicationState) {
    if (clientsController_) {
        clientsController_->onAppLifecycleChanged(applicationState);
    }
    if (appLockState_) {
        appLockState_->onLifecycleChanged(applicationState);
    }
    if (serviceMessagePrompt_) {
        serviceMessagePrompt_->onLifecycleChanged(applicationState);
    }
    // Back in the foreground: the feed is read again when its six hours are up.
    const bool resumed =
        applicationState == Qt::ApplicationActive && applicationState_ != Qt::ApplicationActive;
    applicationState_ = applicationState;
    if (resumed && updates_) {
        runDetached(updates_->checkForUpdates());
    }
}

QCoro::Task<void> ChatApp::runStartupUpdateStep() {
    if (!updates_ || !updates_->service().platform()) {
        co_return;
    }
    const bool firstRun = !updateStepRan_;
    updateStepRan_ = true;
    co_await updates_->checkForUpdates(false, firstRun);
}

void ChatApp::onWindowVisibilityChanged(QWindow::Visibility visibility) {
    const bool shown = visibility != QWindow::Minimized && visibility != QWindow::Hidden;
    if (appLockState_ && shown != windowShown_) {
        windowShown_ = shown;
        appLockState_->onWindowShownChanged(shown);
    }
}

void ChatApp::showAppMessage(const QString &text) {
    emit appMessageShown(text, appMessageDurationMs);
}

namespace {

QCoro::Task<void> launchLink(UrlLauncherHost &host, QString link,
                             std::optional<QString> shownName) {
    UrlLauncher launcher(host);
    co_await launcher.launch(std::move(link), std::move(shownName));
}

} // namespace

void ChatApp::openLink(const QString &link, const QString &shownName) {
    runDetached(
        launchLink(*links_, link, shownName.isEmpty() ? std::nullopt : std::optional(shownName)));
}

namespace {

QCoro::Task<void> checkForUpdatesFromAbout(QPointer<AboutAppDialog> dialog,
                                           QPointer<UpdatePrompts> updates) {
    if (!dialog || !updates || dialog->isChecking()) {
        co_return;
    }
    dialog->setChecking(true);
    try {
        co_await updates->checkForUpdates(true);
    } catch (...) {
        if (dialog) {
            dialog->setChecking(false);
        }
        throw;
    }
    if (dialog) {
        dialog->setChecking(false);
    }
}

} // namespace

void ChatApp::showAboutAppDialog() {
    auto *dialog =
        new AboutAppDialog(QStringLiteral(ZV_APP_VERSION), QStringLiteral(ZV_APP_BUILD_NUMBER),
                           QString::fromUtf8(profile::helpPageUrl), this);
    auto route = std::make_shared<Subscription>(
        modalRoutes_->open(QStringLiteral("about"), true, [dialog] { dialog->close(); }));
    connect(dialog, &AboutAppDialog::sourceCodeRequested, this,
            [this](const QString &url) { openLink(url); });
    if (store_) {
        dialog->setPrivacyPolicyUrl(getSetting<QString>(AppSetting::privacyPolicy, store_));
    }
    connect(dialog, &AboutAppDialog::privacyPolicyRequested, this,
            [this](const QString &url) { openLink(url); });
    // A build that cannot update itself offers no check (and never a card, even from a
    // cached feed).
    if (updates_ && updates_->service().platform()) {
        dialog->setCanCheckForUpdates(true);
        connect(dialog, &AboutAppDialog::checkForUpdatesRequested, this,
                [this, dialog] { runDetached(checkForUpdatesFromAbout(dialog, updates_.get())); });
        // The newer build the checks found, else the cached feed's; it follows every check.
        const auto showUpdate = [this, dialog] {
            dialog->setUpdate(updates_->createAboutUpdateView(dialog));
        };
        showUpdate();
        connect(&updates_->service(), &UpdateService::availableUpdateChanged, dialog, showUpdate);
        connect(&updates_->service(), &UpdateService::cachedFeedChanged, dialog, showUpdate);
    }
    connect(dialog, &AboutAppDialog::closed, this, [dialog, route]() mutable {
        route.reset();
        dialog->deleteLater();
    });
    emit aboutDialogShown(dialog);
}

namespace {

// A page's state is a child of the view it was made for and goes with it; the engine must
// not collect it while the view still reads it.
template <typename Page>
Page *ownedByItsView(Page *page) {
    if (page) {
        QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
    }
    return page;
}

} // namespace

SignInPageController *ChatApp::createSignInPage(bool addAccount, QObject *view) {
    QPointer<ChatApp> self(this);
    const auto openLink = [self](const QString &link) {
        if (self) {
            self->openLink(link);
        }
    };
    SignInPageController *page = createSignInPageController(*clientsController(), settingsStore(),
                                                            addAccount, openLink, view);
    if (backNavigation_ && router_) {
        holdSignInBackHandler(*page, *backNavigation_, *router_);
    }
    return ownedByItsView(page);
}

CallPageController *ChatApp::createCallPage(const QString &clientName, const QString &roomId,
                                            QObject *view) {
    return ownedByItsView(createCallPageController(*this, clientName, roomId, view));
}

PostSignInLandingController *ChatApp::createPostSignInLandingPage(QObject *view) {
    return ownedByItsView(createPostSignInLandingPageController(*this, view));
}

ChatListController *ChatApp::createChatListPage(QObject *view) {
    return ownedByItsView(createChatListPageController(*this, view));
}

NewChatController *ChatApp::createNewChatPage(QObject *view) {
    return ownedByItsView(createNewChatPageController(*this, view));
}

NewGroupController *ChatApp::createNewGroupPage(QObject *view) {
    return ownedByItsView(createNewGroupPageController(*this, view));
}

SettingsHomeController *ChatApp::createSettingsHomePage(QObject *view) {
    return ownedByItsView(createSettingsHomeController(*this, view));
}

GeneralSettingsController *ChatApp::createGeneralSettingsPage(QObject *view) {
    return ownedByItsView(createGeneralSettingsController(*this, view));
}

NotificationSettingsController *ChatApp::createNotificationSettingsPage(QObject *view) {
    return ownedByItsView(createNotificationSettingsController(*this, view));
}

ContactsPageController *ChatApp::createContactsPage(QObject *view) {
    const std::shared_ptr<Client> client = clientsController_->activeClient();
    if (!client || !client->userID()) {
        return nullptr;
    }
    return ownedByItsView(new ContactsPageController(client, view));
}

CallsPageController *ChatApp::createCallsPage(QObject *view) {
    const std::shared_ptr<Client> client = clientsController_->activeClient();
    if (!client || !client->userID()) {
        return nullptr;
    }
    CallsPageEnvironment environment;
    environment.client = client;
    environment.history = activeCall_ ? activeCall_->historyOf(*client->userID()) : nullptr;
    environment.clock = clock_;
    environment.dialogs = &dialogs_;
    environment.startCall = [clients = QPointer<ClientsController>(clientsController_.get())](
                                const QString &roomId, bool video) {
        if (clients) {
            clients->startCall(std::nullopt, roomId, video ? CallIntent::video : CallIntent::voice);
        }
    };
    environment.go = [router = QPointer<AppRouter>(router_.get())](const QString &location) {
        if (router) {
            router->go(location);
        }
    };
    return ownedByItsView(new CallsPageController(std::move(environment), view));
}

AddContactController *ChatApp::createAddContactSheet(const QString &initialUsername,
                                                     QObject *view) {
    const std::shared_ptr<Client> client = clientsController_->activeClient();
    if (!client || !client->userID()) {
        return nullptr;
    }
    return ownedByItsView(new AddContactController(client, initialUsername, view));
}

ProfileLinkController *ChatApp::createProfileLinkPage(const QString &username, bool fromScanner,
                                                      QObject *view) {
    const std::shared_ptr<Client> client = clientsController_->activeClient();
    if (!client || !client->userID()) {
        return nullptr;
    }
    return ownedByItsView(new ProfileLinkController(client, username, fromScanner, view));
}

MyQrCodeController *ChatApp::createMyQrCodeSheet(QObject *view) {
    const std::shared_ptr<Client> client = clientsController_->activeClient();
    if (!client || !client->userID()) {
        return nullptr;
    }
    return ownedByItsView(new MyQrCodeController(client, {}, view));
}

BlockedUsersController *ChatApp::createBlockedUsersPage(QObject *view) {
    return ownedByItsView(createBlockedUsersController(*this, view));
}

GroupDetailsController *ChatApp::createGroupDetailsPage(const QString &roomId, QObject *view) {
    return ownedByItsView(createGroupDetailsController(*this, roomId, view));
}

AddMembersController *ChatApp::createAddMembersPage(const QString &roomId, QObject *view) {
    return ownedByItsView(createAddMembersController(*this, roomId, view));
}

GroupSettingsController *ChatApp::createGroupSettingsPage(const QString &roomId, QObject *view) {
    return ownedByItsView(createGroupSettingsController(*this, roomId, view));
}

UserProfileController *ChatApp::createUserProfilePage(const QString &userId, QObject *view) {
    return ownedByItsView(createUserProfileController(*this, userId, view));
}

QString ChatApp::chatDetailsPartner(const QString &roomId) const {
    const std::shared_ptr<Client> client =
        clientsController_ ? clientsController_->activeClient() : nullptr;
    const std::shared_ptr<Room> room = client ? client->getRoomById(roomId) : nullptr;
    return room ? chatDetailsPartnerOf(*room).value_or(QString()) : QString();
}

ChatInfoTabsController *ChatApp::createChatInfoTabs(const QString &roomId, const QString &userId,
                                                    QObject *view) {
    return ownedByItsView(createChatInfoTabsController(*this, roomId, userId, view));
}

PrivacySecurityController *ChatApp::createPrivacySecurityPage(QObject *view) {
    return ownedByItsView(createPrivacySecurityController(*this, view));
}

DevicesController *ChatApp::createDevicesPage(QObject *view) {
    return ownedByItsView(createDevicesController(*this, view));
}

TelegramAccountsController *ChatApp::createTelegramAccountsPage(QObject *view) {
    return ownedByItsView(createTelegramAccountsController(*this, view));
}

bool ChatApp::openTelegramLinkSheet(const QString &loginId) {
    const std::shared_ptr<Client> client =
        clientsController_ ? clientsController_->activeClient() : nullptr;
    if (!client) {
        return false;
    }
    std::optional<TelegramBridgeLogin> existing;
    if (const std::optional<TelegramBridgeWhoami> &whoami = PublishedWhoami::of(*client).value();
        whoami && !loginId.isEmpty()) {
        for (const TelegramBridgeLogin &login : whoami->logins) {
            if (login.id == loginId) {
                existing = login;
            }
        }
    }
    return openTelegramLinkSheet(*client, std::move(existing));
}

bool ChatApp::openTelegramLinkSheet(Client &client, std::optional<TelegramBridgeLogin> existing,
                                    std::function<void()> onLinked) {
    if (!telegramLink_) {
        telegramLink_ = createTelegramLinkFlow(*this, this);
    }
    return telegramLink_->open(client, std::move(existing), std::move(onLinked)) != nullptr;
}

LinkedSystemsController *ChatApp::createLinkedSystemsPage(QObject *view) {
    return ownedByItsView(createLinkedSystemsController(*this, view));
}

EditProfileController *ChatApp::createEditProfilePage(QObject *view) {
    return ownedByItsView(createEditProfileController(*this, view));
}

AppLockScreenController *ChatApp::createAppLockScreen(QObject *view) {
    return ownedByItsView(createAppLockScreenController(*this, view));
}

SignInRequestsPageController *ChatApp::createSignInRequestsPage(QObject *view) {
    const std::shared_ptr<Client> client = clientsController_->activeClient();
    if (!client) {
        return nullptr;
    }
    SignInRequestsPageEnvironment environment;
    environment.api = CompanyApi::of(*client);
    environment.clock = client->sharedClock();
    if (AdminConsoleModel *console = adminConsoleGate()->model();
        console && console->companyApi() == environment.api) {
        environment.console = console;
    }
    auto *page = new SignInRequestsPageController(std::move(environment), view);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        page->onLifecycleChanged(app->applicationState());
        connect(app, &QGuiApplication::applicationStateChanged, page,
                &SignInRequestsPageController::onLifecycleChanged);
    }
    return ownedByItsView(page);
}

namespace {
// The administration pages' way to a location, while the router lives.
std::function<void(const QString &)> goToLocation(AppRouter *appRouter) {
    QPointer<AppRouter> router = appRouter;
    return [router](const QString &location) {
        if (router) {
            router->go(location);
        }
    };
}
} // namespace

AdminConsoleGate *ChatApp::adminConsoleGate() {
    if (!adminGate_) {
        adminGate_ = new AdminConsoleGate(&CompanyApi::of, this);
        adminGate_->init();
        adminGate_->dependenciesChanged(clientsController_->activeClient());
    }
    return adminGate_;
}

EmployeesPageController *ChatApp::createEmployeesPage(QObject *view) {
    AdminConsoleGate *gate = adminConsoleGate();
    EmployeesPageEnvironment environment;
    environment.go = goToLocation(router_.get());
    if (const std::shared_ptr<Client> client = clientsController_->activeClient()) {
        environment.clock = client->sharedClock();
    }
    return ownedByItsView(new EmployeesPageController(gate->model(), std::move(environment), view));
}

NewEmployeeForm *ChatApp::createNewEmployeeForm(bool byPhone, QObject *view) {
    AdminConsoleModel *model = adminConsoleGate()->model();
    if (!model) {
        return nullptr;
    }
    auto *form = new NewEmployeeForm(byPhone ? NewEmployeeForm::Kind::byPhone
                                             : NewEmployeeForm::Kind::loginId,
                                     model->companyApi(), model->isOwner(), view);
    form->clipboard = [](const QString &text) { QGuiApplication::clipboard()->setText(text); };
    return ownedByItsView(form);
}

ReportsPageController *ChatApp::createReportsPage(QObject *view) {
    AdminConsoleGate *gate = adminConsoleGate();
    ReportsPageEnvironment environment;
    environment.go = goToLocation(router_.get());
    const std::shared_ptr<Client> client = clientsController_->activeClient();
    std::weak_ptr<Client> weakClient = client;
    environment.joinedRoomName = [weakClient](const QString &roomId) -> std::optional<QString> {
        const std::shared_ptr<Client> held = weakClient.lock();
        const std::shared_ptr<Room> room = held ? held->getRoomById(roomId) : nullptr;
        if (!room || room->membership() != Membership::join) {
            return std::nullopt;
        }
        return room->displayName();
    };
    if (client) {
        environment.clock = client->sharedClock();
    }
    return ownedByItsView(new ReportsPageController(gate->model(), std::move(environment), view));
}

RolesPageController *ChatApp::createRolesPage(QObject *view) {
    AdminConsoleGate *gate = adminConsoleGate();
    const std::shared_ptr<Client> client = clientsController_->activeClient();
    return ownedByItsView(new RolesPageController(gate->model(),
                                                  client ? client->sharedClock() : Clock::system(),
                                                  goToLocation(router_.get()), view));
}

EmployeePageController *ChatApp::createEmployeePage(const QString &userId, QObject *view) {
    AdminConsoleGate *gate = adminConsoleGate();
    EmployeePageEnvironment environment;
    environment.go = goToLocation(router_.get());
    const std::shared_ptr<Client> client = clientsController_->activeClient();
    std::weak_ptr<Client> weakClient = client;
    environment.afterLogout = [weakClient](QString employee,
                                           std::optional<QStringList> ids) -> QCoro::Task<bool> {
        if (const std::shared_ptr<Client> held = weakClient.lock()) {
            co_return co_await afterEmployeeLogout(*held, std::move(employee), std::move(ids));
        }
        co_return false;
    };
    environment.protectedIds = [weakClient]() {
        const std::shared_ptr<Client> held = weakClient.lock();
        return held ? protectedUserIds(*held) : QSet<QString>();
    };
    environment.clipboard = [](const QString &text) {
        QGuiApplication::clipboard()->setText(text);
    };
    if (client) {
        environment.clock = client->sharedClock();
    }
    return ownedByItsView(
        new EmployeePageController(gate->model(), userId, std::move(environment), view));
}

ChatPageController *ChatApp::createChatPage(const QString &roomId, const QString &eventId,
                                            QObject *view) {
    return ownedByItsView(createChatPageController(*this, roomId, eventId, view));
}

ChatAppUrlLauncherHost::ChatAppUrlLauncherHost(ChatApp &app,
                                               std::function<void(const QString &)> openExternally)
    : app_(app)
    , openExternally_(std::move(openExternally)) {}

void ChatAppUrlLauncherHost::showMessage(const QString &text) {
    app_.showAppMessage(text);
}

QCoro::Task<std::optional<OkCancelResult>>
ChatAppUrlLauncherHost::askOkCancel(QString title, QString message, QString okLabel,
                                    QString cancelLabel) {
    AlertDialog::Options options;
    options.title = std::move(title);
    options.message = std::move(message);
    options.okLabel = std::move(okLabel);
    options.cancelLabel = std::move(cancelLabel);
    co_return co_await showOkCancelAlertDialog(app_.dialogs(), std::move(options));
}

QCoro::Task<void> ChatAppDisplayNameDialogHost::showDisplayNameDialog(DisplayNameDialog &dialog) {
    emit app_.displayNameDialogShown(&dialog);
    if (!dialog.isClosed()) {
        co_await qCoro(&dialog, &DisplayNameDialog::closed);
    }
}

DialogHost &ChatAppInteractiveAuthHost::dialogs() {
    return app_.dialogs();
}

void ChatAppInteractiveAuthHost::openExternally(const QString &address) {
    app_.urlLauncherHost().openExternally(address);
}

QCoro::Task<void> ChatAppInteractiveAuthHost::nextResume() {
    // One emission only: the connection cuts itself before it tells the waiter.
    auto resumed = std::make_shared<detail::CompletionSignal>();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&controller_, &ClientsController::applicationResumed,
                                   resumed.get(), [resumed, connection] {
                                       const auto keep = resumed;
                                       QObject::disconnect(*connection);
                                       emit keep->completed();
                                   });
    co_await qCoro(resumed.get(), &detail::CompletionSignal::completed);
}

ChatAppDialogHost::~ChatAppDialogHost() {
    // Each ended wait resumes on a later turn of the event loop, without the host.
    for (const std::weak_ptr<detail::CompletionSignal> &wait : std::exchange(loadingWaits_, {})) {
        if (const std::shared_ptr<detail::CompletionSignal> ended = wait.lock()) {
            emit ended->completed();
        }
    }
    for (const QPointer<AlertDialog> &alert : std::exchange(alerts_, {})) {
        if (alert && !alert->isClosed()) {
            alert->dismiss();
        }
    }
}

QCoro::Task<void> ChatAppDialogHost::showLoadingDialog(LoadingDialog &dialog) {
    // Ends when the dialog closes, or when the app takes it away as it goes.
    auto ended = std::make_shared<detail::CompletionSignal>();
    auto closed = std::make_shared<bool>(false);
    QObject::connect(&dialog, &LoadingDialog::closeRequested, ended.get(),
                     [closed, signal = ended.get()] {
                         *closed = true;
                         emit signal->completed();
                     });
    std::erase_if(loadingWaits_, [](const auto &wait) { return wait.expired(); });
    loadingWaits_.push_back(ended);
    // The progress of work that still runs: the back action must not close it.
    Subscription route = app_.modalRoutes().open(QStringLiteral("loading"), false, {});
    emit app_.loadingDialogShown(&dialog);
    if (!*closed) {
        co_await qCoro(ended.get(), &detail::CompletionSignal::completed);
    }
}

QCoro::Task<void> ChatAppDialogHost::showAlertDialog(AlertDialog &dialog) {
    QPointer<AlertDialog> shown(&dialog);
    std::erase_if(alerts_, [](const QPointer<AlertDialog> &alert) { return alert.isNull(); });
    alerts_.push_back(shown);
    Subscription route = app_.modalRoutes().open(QStringLiteral("alert"), true, [shown] {
        if (shown) {
            shown->dismiss();
        }
    });
    emit app_.alertDialogShown(&dialog);
    if (!dialog.isClosed()) {
        co_await qCoro(&dialog, &AlertDialog::closed);
    }
}

void ChatApp::openVerifyDevicePage() {
    if (const std::shared_ptr<Client> client = clientsController_->activeClient()) {
        openVerifyDevicePage(*client);
    }
}

KeyEscrowServices *ChatApp::keyEscrow() const {
    return keyEscrow_;
}

void ChatApp::showRecoveryKeyFlow(std::shared_ptr<Client> client) {
    if (client && saveRecoveryKeyPrompt_) {
        runDetached(saveRecoveryKeyPrompt_->showFlow(dialogs_, std::move(client)));
    }
}

void ChatApp::openVerifyDevicePage(Client &client) {
    VerifyDevicePageState::Environment page;
    page.client = &client;
    page.coordinator = cryptoIdentity_;
    page.dialogs = &dialogs_;
    page.escrow = keyEscrow_;
    auto *shown = new VerifyDevicePageState(std::move(page), this);
    QPointer<VerifyDevicePageState> guard(shown);
    verifyDeviceRoutes_.emplace(
        shown, modalRoutes_->open(QStringLiteral("verify_device"), true,
                                  [this, guard] { closeVerifyDevicePage(guard); }));
    emit verifyDevicePageShown(shown);
}

void ChatApp::closeVerifyDevicePage(VerifyDevicePageState *page) {
    if (!page || page->parent() != this || page->isClosed()) {
        return;
    }
    verifyDeviceRoutes_.erase(page);
    page->close();
    page->deleteLater();
    emit verifyDevicePageClosed(page);
}

void ChatApp::closeVerificationDialog(VerificationDialogState *dialog) {
    if (dialog && dialog->parent() == this) {
        dialog->close();
        dialog->deleteLater();
    }
}

} // namespace zv
