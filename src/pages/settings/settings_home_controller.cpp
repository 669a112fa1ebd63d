#include "pages/settings/settings_home_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_id.h"
#include "app/run_with_loading_dialog.h"
#include "client/client.h"
#include "company/crypto_identity/crypto_identity_coordinator.h"
#include "company/crypto_identity/key_escrow_service.h"
#include "company/signin/thai_mobile_number.h"
#include "pages/settings/language_choice.h"
#include "room/room.h"
#include "services/l10n.h"

#include <QPointer>
#include <QUrl>
#include <QVariantMap>

namespace zv {

namespace {

const QString profileLocation = QStringLiteral("/rooms/settings/profile");
const QString generalLocation = QStringLiteral("/rooms/settings/chat");
const QString notificationsLocation = QStringLiteral("/rooms/settings/notifications");
const QString securityLocation = QStringLiteral("/rooms/settings/security");
const QString devicesLocation = QStringLiteral("/rooms/settings/devices");
const QString linkedSystemsLocation = QStringLiteral("/rooms/settings/linked-systems");
const QString telegramLocation = QStringLiteral("/rooms/settings/telegram");
const QString adminLocation = QStringLiteral("/rooms/settings/admin");

const QString languageKey = QStringLiteral("language");
const QString aboutKey = QStringLiteral("about");
const QString logoutKey = QStringLiteral("logout");
const QString verifyDeviceKey = QStringLiteral("verifyDevice");
const QString adminKey = QStringLiteral("admin_console_settings_entry");

// The key of a page's row and its route.
const QList<std::pair<QString, QString>> &entryRoutes() {
    static const QList<std::pair<QString, QString>> routes = {
        {QStringLiteral("profile"), profileLocation},
        {QStringLiteral("general"), generalLocation},
        {QStringLiteral("notifications"), notificationsLocation},
        {QStringLiteral("security"), securityLocation},
        {QStringLiteral("devices"), devicesLocation},
        {QStringLiteral("linkedSystems"), linkedSystemsLocation},
        {QStringLiteral("telegram"), telegramLocation},
        {adminKey, adminLocation},
    };
    return routes;
}

QCoro::Task<bool> completed(std::function<QCoro::Task<void>()> action) {
    co_await action();
    co_return true;
}

} // namespace

SettingsHomeController::SettingsHomeController(SettingsHomeEnvironment environment, QObject *parent)
    : PageState(parent)
    , env_(std::move(environment))
    , adminEntry_(nullptr, env_.clock) {
    languageConnection_ =
        connect(&L10n::instance(), &L10n::languageChanged, this, &SettingsHomeController::changed);
    connect(&adminEntry_, &AdminEntryRefresher::changed, this, &SettingsHomeController::changed);
    if (KeyEscrowServices *escrow = env_.escrow) {
        connect(&escrow->coordinator(), &CryptoIdentityCoordinator::stateChanged, this,
                &SettingsHomeController::changed);
        connect(escrow, &KeyEscrowServices::changed, this, &SettingsHomeController::changed);
    }
}

SettingsHomeController::~SettingsHomeController() {
    disconnect(languageConnection_);
}

void SettingsHomeController::setWide(bool wide) {
    if (inputChanged(wide_, wide)) {
        emit changed();
    }
}

void SettingsHomeController::setLocation(const QString &location) {
    const bool leftDevices =
        location_.startsWith(devicesLocation) && !location.startsWith(devicesLocation);
    if (inputChanged(location_, location)) {
        emit changed();
    }
    if (!disposed()) {
        adminEntry_.setRoutePath(location);
    }
    // Back from the devices page: the count shows what was signed out there.
    if (leftDevices && activeClient() && activeClient()->userID()) {
        runDetached(loadDeviceCount(activeClient(), ticket()));
    }
}

QString SettingsHomeController::title() const {
    return qtTrId("homeTabSettings");
}

void SettingsHomeController::onActiveClientChanged(const std::shared_ptr<Client> &previous) {
    Q_UNUSED(previous);
    // The old account's answers are dropped.
    bumpGeneration();
    profile_.reset();
    statusMessage_.reset();
    phone_.reset();
    deviceCount_.reset();
    loadsRunning_ = 0;
    if (telegramStatus_) {
        telegramStatus_->restart();
    }
    telegramStatus_.reset();
    telegramSync_ = Subscription();
    emit changed();
    const std::shared_ptr<Client> &client = activeClient();
    adminEntry_.setApi(client && env_.companyApiOf ? env_.companyApiOf(*client) : nullptr);
    if (!client || !client->userID()) {
        return;
    }
    const QString bridgeUrl = env_.telegramBridgeUrl ? env_.telegramBridgeUrl() : QString();
    if (!bridgeUrl.isEmpty()) {
        std::unique_ptr<TelegramBridgeApi> api =
            env_.makeBridgeApi ? env_.makeBridgeApi(*client, bridgeUrl)
                               : TelegramBridgeApi::forClient(*client, bridgeUrl);
        telegramStatus_ = std::make_unique<TelegramBridgeStatus>(*client, std::move(api));
        connect(telegramStatus_.get(), &TelegramBridgeStatus::changed, this,
                &SettingsHomeController::changed);
        // The unread counts follow the rooms.
        telegramSync_ = client->onSync.listen(this, [this](const SyncUpdate &) { emit changed(); });
        runDetached(telegramStatus_->refresh());
    }
    if (env_.accountShown) {
        env_.accountShown(client);
    }
    loadsRunning_ = 3;
    runDetached(loadDeviceCount(client, ticket()));
    runDetached(loadProfile(client, ticket()));
    runDetached(loadPresence(client, ticket()));
    runDetached(loadPhone(client, ticket()));
}

QCoro::Task<void> SettingsHomeController::loadProfile(std::shared_ptr<Client> client,
                                                      Ticket ticket) {
    std::optional<Profile> profile;
    try {
        profile = co_await client->fetchOwnProfile();
    } catch (...) {
        Logger::instance().warning(QStringLiteral("Unable to load the own profile"),
                                   std::current_exception());
    }
    if (!ticket) {
        co_return;
    }
    --loadsRunning_;
    profile_ = std::move(profile);
    emit changed();
}

QCoro::Task<void> SettingsHomeController::loadPresence(std::shared_ptr<Client> client,
                                                       Ticket ticket) {
    std::optional<QString> status;
    try {
        const QString userId = client->userID().value_or(QString());
        const CachedPresence presence = co_await client->fetchCurrentPresence(userId);
        status = presence.statusMsg;
    } catch (...) {
        // The card leaves the status line out.
        Logger::instance().warning(QStringLiteral("Unable to load the own presence"),
                                   std::current_exception());
    }
    if (!ticket) {
        co_return;
    }
    --loadsRunning_;
    statusMessage_ = std::move(status);
    emit changed();
}

QCoro::Task<void> SettingsHomeController::loadDeviceCount(std::shared_ptr<Client> client,
                                                          Ticket ticket) {
    // None while signed out or after a failure: the row shows no number.
    const std::optional<int> count = co_await client->fetchOwnDeviceCount();
    if (!ticket) {
        co_return;
    }
    deviceCount_ = count;
    emit changed();
}

QCoro::Task<std::optional<QString>> fetchOwnPhoneNumber(std::shared_ptr<Client> client) {
    try {
        const std::optional<QList<ThirdPartyIdentifier>> identifiers =
            co_await client->getAccount3PIDs();
        for (const ThirdPartyIdentifier &identifier :
             identifiers.value_or(QList<ThirdPartyIdentifier>())) {
            if (identifier.medium == ThirdPartyIdentifierMedium::msisdn) {
                co_return identifier.address;
            }
        }
    } catch (...) {
        Logger::instance().warning(QStringLiteral("Unable to load the bound identifiers"),
                                   std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<void> SettingsHomeController::loadPhone(std::shared_ptr<Client> client, Ticket ticket) {
    // Without a number the card leaves the phone line out.
    std::optional<QString> phone = co_await fetchOwnPhoneNumber(client);
    if (!ticket) {
        co_return;
    }
    --loadsRunning_;
    phone_ = std::move(phone);
    emit changed();
}

bool SettingsHomeController::hasProfile() const {
    return activeClient() && activeClient()->userID();
}

QString SettingsHomeController::displayName() const {
    if (!hasProfile()) {
        return {};
    }
    if (profile_ && profile_->displayName && !profile_->displayName->trimmed().isEmpty()) {
        return *profile_->displayName;
    }
    return matrixIdLocalpart(*activeClient()->userID()).value_or(QString());
}

QString SettingsHomeController::avatarUrl() const {
    return profile_ && profile_->avatarUrl ? profile_->avatarUrl->toString() : QString();
}

QString SettingsHomeController::phone() const {
    return phone_ ? formatThaiPhoneNumber(*phone_) : QString();
}

QString SettingsHomeController::handleLine() const {
    if (!hasProfile()) {
        return {};
    }
    QString line =
        QLatin1Char('@') + matrixIdLocalpart(*activeClient()->userID()).value_or(QString());
    if (!wide_ && !phone().isEmpty()) {
        line += QStringLiteral(" • ") + phone();
    }
    return line;
}

bool SettingsHomeController::routeIs(const QString &target, bool prefixMatch) const {
    return prefixMatch ? location_.startsWith(target) : location_ == target;
}

bool SettingsHomeController::profileHighlighted() const {
    return routeIs(profileLocation, false);
}

SettingsEntry SettingsHomeController::entry(QString key, QString icon, QString title,
                                            QString subtitle, QString target,
                                            bool prefixMatch) const {
    SettingsEntry made;
    made.key = std::move(key);
    made.icon = std::move(icon);
    made.title = std::move(title);
    if (wide_) {
        made.subtitle = std::move(subtitle);
    }
    made.highlighted = !target.isEmpty() && routeIs(target, prefixMatch);
    return made;
}

QList<SettingsEntry> SettingsHomeController::profileEntries() const {
    return {entry(QStringLiteral("profile"), QStringLiteral("person"), qtTrId("settingsMyProfile"),
                  qtTrId("settingsMyProfileSubtitle"), profileLocation, false)};
}

QList<SettingsEntry> SettingsHomeController::generalEntries() const {
    const SettingsEntry general =
        entry(QStringLiteral("general"), QStringLiteral("tune"), qtTrId("settingsGeneral"),
              qtTrId("settingsGeneralSubtitle"), generalLocation, false);
    QList<SettingsEntry> entries = {
        entry(QStringLiteral("notifications"), QStringLiteral("notifications"),
              qtTrId("settingsNotifications"), qtTrId("settingsNotificationsSubtitle"),
              notificationsLocation, true),
        entry(QStringLiteral("security"), QStringLiteral("lock"), qtTrId("settingsPrivacy"),
              qtTrId("settingsPrivacySubtitle"), securityLocation, true),
        entry(QStringLiteral("devices"), QStringLiteral("devices"),
              qtTrId("settingsActiveSessions"), qtTrId("settingsActiveSessionsSubtitle"),
              devicesLocation, true),
    };
    if (deviceCount_) {
        entries.last().trailing = QString::number(*deviceCount_);
    }
    // The Telegram accounts, where the company runs a bridge.
    if (env_.telegramBridgeUrl && !env_.telegramBridgeUrl().isEmpty()) {
        entries.append(entry(QStringLiteral("telegram"), QStringLiteral("telegram"),
                             QStringLiteral("Telegram"), qtTrId("telegramSettingsSubtitle"),
                             telegramLocation, true));
    }
    // General opens the group in the wide layout and follows the devices in the narrow one.
    if (wide_) {
        entries.prepend(general);
    } else {
        entries.append(general);
    }
    SettingsEntry language = entry(languageKey, QStringLiteral("language"),
                                   qtTrId("settingsLanguage"), QString(), QString(), false);
    language.trailing = languageName();
    entries.append(language);
    return entries;
}

QList<SettingsEntry> SettingsHomeController::encryptionEntries() const {
    const std::shared_ptr<Client> &client = activeClient();
    if (!env_.escrow || !client || !env_.escrow->verificationOffered(*client)) {
        return {};
    }
    return {entry(verifyDeviceKey, QStringLiteral("verified_user"), qtTrId("verifyThisDevice"),
                  qtTrId("verifyDeviceLocked"), QString(), false)};
}

QList<SettingsEntry> SettingsHomeController::linkedSystemEntries() const {
    const std::shared_ptr<Client> &client = activeClient();
    if (!client || !env_.linkedSystemSites) {
        return {};
    }
    const QStringList sites = env_.linkedSystemSites(*client);
    if (sites.isEmpty()) {
        return {};
    }
    SettingsEntry linked =
        entry(QStringLiteral("linkedSystems"), QStringLiteral("link"),
              qtTrId("settingsLinkedSystems"), QString(), linkedSystemsLocation, false);
    linked.trailing = sites.size() == 1 ? sites.first() : QString::number(sites.size());
    return {linked};
}

QList<SettingsEntry> SettingsHomeController::adminEntries() const {
    if (!adminEntry_.entryShown()) {
        return {};
    }
    return {entry(adminKey, QStringLiteral("admin_panel_settings"), qtTrId("adminManageSystem"),
                  qtTrId("adminManageSystemSubtitle"), adminLocation, true)};
}

void SettingsHomeController::onLifecycleChanged(Qt::ApplicationState state) {
    if (!disposed()) {
        adminEntry_.onLifecycleChanged(state);
    }
}

void SettingsHomeController::release() {
    // No refresh after the page went.
    adminEntry_.setEnabled(false);
}

QList<SettingsEntry> SettingsHomeController::aboutEntries() const {
    SettingsEntry about =
        entry(aboutKey, QStringLiteral("info"), qtTrId("aboutApp"), QString(), QString(), false);
    about.trailing = env_.versionText;
    // Without version information neither the dot nor the text.
    about.dot = !env_.versionText.isEmpty() && env_.updateAvailable && env_.updateAvailable();
    return {about};
}

QList<SettingsEntry> SettingsHomeController::logoutEntries() const {
    SettingsEntry logout = entry(logoutKey, QStringLiteral("logout"), qtTrId("settingsLogout"),
                                 QString(), QString(), false);
    logout.destructive = true;
    return {logout};
}

QString SettingsHomeController::languageName() const {
    return languageChoiceName(
        currentLanguageChoice(env_.appLocale ? env_.appLocale() : std::nullopt));
}

QList<SettingsEntry> SettingsHomeController::languageEntries() const {
    const LanguageChoice current =
        currentLanguageChoice(env_.appLocale ? env_.appLocale() : std::nullopt);
    QList<SettingsEntry> entries;
    const QList<std::tuple<LanguageChoice, QString, QString>> choices = {
        {LanguageChoice::system, QStringLiteral("system"), QStringLiteral("language")},
        {LanguageChoice::thai, QStringLiteral("thai"), QStringLiteral("translate")},
        {LanguageChoice::english, QStringLiteral("english"), QStringLiteral("translate")},
    };
    for (const auto &[choice, key, icon] : choices) {
        SettingsEntry row;
        row.key = key;
        row.icon = icon;
        row.title = languageChoiceName(choice);
        row.highlighted = choice == current;
        entries.append(row);
    }
    return entries;
}

bool SettingsHomeController::telegramShown() const {
    return telegramStatus_ && telegramStatus_->whoami() && !telegramStatus_->error() &&
           env_.telegramBridgeUrl && !env_.telegramBridgeUrl().isEmpty();
}

namespace {

// The rooms of a Telegram space: its children.
std::optional<QSet<QString>> telegramFolderRooms(const Client &client,
                                                 const std::optional<QString> &spaceRoom) {
    if (!spaceRoom) {
        return std::nullopt;
    }
    const std::shared_ptr<Room> space = client.getRoomById(*spaceRoom);
    if (!space || space->membership() != Membership::join) {
        return std::nullopt;
    }
    QSet<QString> rooms;
    const auto children = space->states().constFind(QStringLiteral("m.space.child"));
    if (children != space->states().constEnd()) {
        for (auto it = children->constBegin(); it != children->constEnd(); ++it) {
            rooms.insert(it.key());
        }
    }
    return rooms;
}

} // namespace

QVariantList SettingsHomeController::telegramAccounts() const {
    QVariantList list;
    const std::shared_ptr<Client> &client = activeClient();
    if (!telegramShown() || !client) {
        return list;
    }
    const QList<TelegramBridgeLogin> &logins = telegramStatus_->whoami()->logins;
    for (const TelegramBridgeLogin &login : logins) {
        const TelegramBridgeLoginSummary summary = telegramLoginSummary(login.state);
        const QString username = login.username.value_or(QString());
        const QString phone = login.phone.value_or(QString());
        QVariantMap row;
        row.insert(QStringLiteral("id"), login.id);
        row.insert(QStringLiteral("key"),
                   QString(QStringLiteral("settings_telegram_account_") + login.id));
        row.insert(QStringLiteral("label"), bridgeAccountLabel(login));
        row.insert(QStringLiteral("subtitle"), !username.isEmpty()
                                                   ? QString(QStringLiteral("@") + username)
                                               : !phone.isEmpty() ? formatTelegramPhone(phone)
                                                                  : QString());
        row.insert(QStringLiteral("problem"),
                   summary == TelegramBridgeLoginSummary::problem ||
                       summary == TelegramBridgeLoginSummary::notConnected);
        row.insert(QStringLiteral("unread"),
                   telegramLoginUnreadCount(telegramFolderRooms(*client, login.spaceRoom),
                                            int(logins.size()), client->rooms));
        list.append(row);
    }
    return list;
}

QString SettingsHomeController::telegramLinkText() const {
    const bool none = !telegramStatus_ || !telegramStatus_->whoami() ||
                      telegramStatus_->whoami()->logins.isEmpty();
    return none ? qtTrId("telegramConnect") : qtTrId("telegramLinkAnother");
}

bool SettingsHomeController::telegramLinkEnabled() const {
    return telegramStatus_ && !telegramStatus_->loading();
}

void SettingsHomeController::openTelegramFolder(const QString &loginId) {
    runDetached(openTelegramFolderTask(loginId));
}

QCoro::Task<void> SettingsHomeController::openTelegramFolderTask(QString loginId) {
    if (!telegramStatus_ || !telegramStatus_->whoami()) {
        co_return;
    }
    std::optional<QString> spaceRoom;
    for (const TelegramBridgeLogin &login : telegramStatus_->whoami()->logins) {
        if (login.id == loginId) {
            spaceRoom = login.spaceRoom;
        }
    }
    const QString filter = spaceRoom ? QStringLiteral("bridge.telegram.") + *spaceRoom
                                     : QStringLiteral("bridge.telegram");
    const Ticket ticket = this->ticket();
    if (env_.storeChatFilter) {
        co_await env_.storeChatFilter(filter);
    }
    if (ticket && env_.go) {
        env_.go(QStringLiteral("/rooms"));
    }
}

void SettingsHomeController::openTelegramAccount(const QString &loginId) {
    if (env_.go) {
        env_.go(loginId.isEmpty() ? telegramLocation
                                  : telegramLocation + QStringLiteral("?account=") +
                                        QString::fromLatin1(QUrl::toPercentEncoding(loginId)));
    }
}

void SettingsHomeController::linkTelegram() {
    const std::shared_ptr<Client> &client = activeClient();
    if (!client || !telegramLinkEnabled() || !env_.openTelegramLinkSheet) {
        return;
    }
    const Ticket ticket = this->ticket();
    env_.openTelegramLinkSheet(*client, [this, ticket] {
        if (ticket && telegramStatus_) {
            runDetached(telegramStatus_->refresh(true));
        }
    });
}

void SettingsHomeController::activate(const QString &key) {
    if (key == languageKey) {
        emit languageRequested();
        return;
    }
    if (key == aboutKey) {
        emit aboutRequested();
        return;
    }
    if (key == logoutKey) {
        logout();
        return;
    }
    if (key == verifyDeviceKey && !encryptionEntries().isEmpty()) {
        emit verifyDeviceRequested();
        return;
    }
    for (const auto &[entryKey, target] : entryRoutes()) {
        if (entryKey == key && env_.go) {
            env_.go(target);
            return;
        }
    }
}

void SettingsHomeController::chooseLanguage(const QString &key) {
    runDetached(chooseLanguageTask(key));
}

QCoro::Task<void> SettingsHomeController::chooseLanguageTask(QString key) {
    std::optional<LanguageChoice> choice;
    if (key == QLatin1String("system")) {
        choice = LanguageChoice::system;
    } else if (key == QLatin1String("thai")) {
        choice = LanguageChoice::thai;
    } else if (key == QLatin1String("english")) {
        choice = LanguageChoice::english;
    }
    // A dismissed sheet writes nothing.
    if (!choice || !env_.setAppLocale) {
        co_return;
    }
    const QPointer<SettingsHomeController> self(this);
    const std::optional<QLocale> locale = localeOfChoice(*choice);
    co_await env_.setAppLocale(locale);
    if (self && self->mounted()) {
        emit self->changed();
    }
}

void SettingsHomeController::logout() {
    runDetached(logoutTask());
}

QCoro::Task<void> SettingsHomeController::logoutTask() {
    DialogHost *host = env_.dialogs;
    if (!host || !env_.logoutActiveClient) {
        co_return;
    }
    const Ticket page = ticket();
    AlertDialog::Options question;
    question.title = qtTrId("settingsLogoutQuestion");
    question.okLabel = qtTrId("settingsLogout");
    question.cancelLabel = qtTrId("cancel");
    question.isDestructive = true;
    const std::optional<OkCancelResult> answer = co_await showOkCancelAlertDialog(*host, question);
    if (answer != OkCancelResult::ok || !page) {
        co_return;
    }
    const std::function<QCoro::Task<void>()> logoutActive = env_.logoutActiveClient;
    const std::shared_ptr<Clock> clock = env_.clock;
    std::function<QCoro::Task<bool>()> run = [logoutActive] { return completed(logoutActive); };
    co_await runWithErrorDialog<bool>(*host, *clock, std::move(run));
}

} // namespace zv
