#pragma once

#include "api/clock.h"
#include "api/third_party_identifier.h"
#include "api/user_directory_search_response.h"
#include "app/page_state.h"
#include "company/admin/admin_entry_refresher.h"
#include "company/telegram/telegram_bridge_status.h"
#include "pages/settings/settings_entry.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class DialogHost;
class KeyEscrowServices;

// The account's phone number: the address of its first bound "msisdn" identifier; none
// without one or when the request fails (logged).
QCoro::Task<std::optional<QString>> fetchOwnPhoneNumber(std::shared_ptr<Client> client);

// What the settings home page works with, given by the app (settings_page_factory.cpp).
struct SettingsHomeEnvironment {
    // Goes to a location of the app's router.
    std::function<void(const QString &)> go;
    // Signs the active account out: a server failure while it still holds its session fails;
    // after a local sign-out it is only logged. Then the account goes from the list.
    std::function<QCoro::Task<void>()> logoutActiveClient;
    // The app's chosen locale (none: the system's) and the way to change it.
    std::function<std::optional<QLocale>()> appLocale;
    std::function<QCoro::Task<void>(std::optional<QLocale>)> setAppLocale;
    // The telegramBridgeUrl setting; empty (or none) shows no Telegram entry.
    std::function<QString()> telegramBridgeUrl;
    // A bridge client for the account; none: TelegramBridgeApi::forClient.
    std::function<std::unique_ptr<TelegramBridgeApi>(Client &, const QString &)> makeBridgeApi;
    // Opens the Telegram link sheet for the account; onLinked runs after a link. False when
    // none opens.
    std::function<bool(Client &, std::function<void()> onLinked)> openTelegramLinkSheet;
    // Stores the chat list's folder (the chatFilter setting).
    std::function<QCoro::Task<void>(QString)> storeChatFilter;
    // The site names of the account's linked company systems, none while there are none.
    std::function<QStringList(const Client &)> linkedSystemSites;
    // "1.4.0 (212)"; empty without version information.
    QString versionText;
    // Whether a newer build than this one is known (the last check's, else the cached feed's).
    std::function<bool()> updateAvailable;
    DialogHost *dialogs = nullptr;
    std::shared_ptr<Clock> clock = Clock::system();
    // The page shows this account (the owner's recovery-key offer runs then).
    std::function<void(std::shared_ptr<Client>)> accountShown;
    // The company API of an account (none: the account has none).
    std::function<std::shared_ptr<CompanyApi>(Client &)> companyApiOf;
    // The accounts' key escrow: "Verify this device" shows while it offers verification
    // (none: never).
    KeyEscrowServices *escrow = nullptr;
};

// The settings home page of the active account: its profile card, the entries to every
// settings page (highlighted while the route is theirs), the language choice, About and
// Logout. The card's three loads start again for another account.
class SettingsHomeController : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY changed)
    Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // The profile card: empty while the account has no user id.
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    // "@" and the localpart; in the narrow layout followed by " • " and the phone number.
    Q_PROPERTY(QString handleLine READ handleLine NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    // "081-234-5678"; empty without a phone number.
    Q_PROPERTY(QString phone READ phone NOTIFY changed)
    Q_PROPERTY(bool profileHighlighted READ profileHighlighted NOTIFY changed)
    Q_PROPERTY(QList<zv::SettingsEntry> profileEntries READ profileEntries NOTIFY changed)
    Q_PROPERTY(QList<zv::SettingsEntry> generalEntries READ generalEntries NOTIFY changed)
    // Empty without linked company systems.
    Q_PROPERTY(QList<zv::SettingsEntry> linkedSystemEntries READ linkedSystemEntries NOTIFY changed)
    // "Manage system" for administrators and sign-in approvers; empty for anybody else.
    Q_PROPERTY(QList<zv::SettingsEntry> adminEntries READ adminEntries NOTIFY changed)
    // Its badge: pending sign-in requests and open reports; a chevron at 0.
    Q_PROPERTY(int adminBadgeCount READ adminBadgeCount NOTIFY changed)
    Q_PROPERTY(QList<zv::SettingsEntry> aboutEntries READ aboutEntries NOTIFY changed)
    // "Verify this device" (the view's `verifyDeviceRequested`) while this device is not
    // verified; empty once it is.
    Q_PROPERTY(QList<zv::SettingsEntry> encryptionEntries READ encryptionEntries NOTIFY changed)
    Q_PROPERTY(QList<zv::SettingsEntry> logoutEntries READ logoutEntries NOTIFY changed)
    // The language sheet's rows, the current one highlighted.
    Q_PROPERTY(QList<zv::SettingsEntry> languageEntries READ languageEntries NOTIFY changed)
    Q_PROPERTY(QString languageName READ languageName NOTIFY changed)
    // The Telegram section: one map per linked account (id, key, label, subtitle, problem,
    // unread), shown only while the bridge's state is known without error.
    Q_PROPERTY(bool telegramShown READ telegramShown NOTIFY changed)
    Q_PROPERTY(QVariantList telegramAccounts READ telegramAccounts NOTIFY changed)
    Q_PROPERTY(QString telegramLinkText READ telegramLinkText NOTIFY changed)
    Q_PROPERTY(bool telegramLinkEnabled READ telegramLinkEnabled NOTIFY changed)

public:
    static inline const QString settingsLocation = QStringLiteral("/rooms/settings");

    explicit SettingsHomeController(SettingsHomeEnvironment environment, QObject *parent = nullptr);
    ~SettingsHomeController() override;

    bool wide() const { return wide_; }
    void setWide(bool wide);
    QString location() const { return location_; }
    void setLocation(const QString &location);
    QString title() const;

    bool hasProfile() const;
    QString displayName() const;
    QString avatarUrl() const;
    QString handleLine() const;
    QString statusMessage() const { return statusMessage_.value_or(QString()); }
    QString phone() const;
    bool profileHighlighted() const;

    QList<SettingsEntry> profileEntries() const;
    QList<SettingsEntry> generalEntries() const;
    QList<SettingsEntry> linkedSystemEntries() const;
    QList<SettingsEntry> adminEntries() const;
    int adminBadgeCount() const { return adminEntry_.badgeCount(); }
    AdminEntryRefresher &adminEntry() { return adminEntry_; }
    // The app went to the background or came back.
    void onLifecycleChanged(Qt::ApplicationState state);
    QList<SettingsEntry> aboutEntries() const;
    QList<SettingsEntry> encryptionEntries() const;
    QList<SettingsEntry> logoutEntries() const;
    QList<SettingsEntry> languageEntries() const;
    QString languageName() const;
    bool telegramShown() const;
    QVariantList telegramAccounts() const;
    QString telegramLinkText() const;
    bool telegramLinkEnabled() const;
    TelegramBridgeStatus *telegramStatus() const { return telegramStatus_.get(); }

    // Opens the account's Telegram folder in the chat list.
    Q_INVOKABLE void openTelegramFolder(const QString &loginId);
    QCoro::Task<void> openTelegramFolderTask(QString loginId);
    // Opens the Telegram accounts page at the account.
    Q_INVOKABLE void openTelegramAccount(const QString &loginId);
    // The link button: the link sheet for a new Telegram account; after a link the status
    // is asked again.
    Q_INVOKABLE void linkTelegram();

    // Runs the action of the row with the key: a page's route, the language sheet (the
    // view's `languageRequested`), About (`aboutRequested`) or Logout.
    Q_INVOKABLE void activate(const QString &key);
    // The language sheet closed with a row's key; nothing was chosen for an empty key.
    Q_INVOKABLE void chooseLanguage(const QString &key);
    QCoro::Task<void> chooseLanguageTask(QString key);
    // Asks, then signs the active account out behind the loading dialog.
    Q_INVOKABLE void logout();
    QCoro::Task<void> logoutTask();
    // The card's loads are done (for tests: nothing is on its way).
    bool loading() const { return loadsRunning_ > 0; }

signals:
    void changed();
    void languageRequested();
    void aboutRequested();
    void verifyDeviceRequested();

protected:
    void onActiveClientChanged(const std::shared_ptr<Client> &previous) override;
    void release() override;

private:
    QCoro::Task<void> loadProfile(std::shared_ptr<Client> client, Ticket ticket);
    QCoro::Task<void> loadPresence(std::shared_ptr<Client> client, Ticket ticket);
    QCoro::Task<void> loadPhone(std::shared_ptr<Client> client, Ticket ticket);
    QCoro::Task<void> loadDeviceCount(std::shared_ptr<Client> client, Ticket ticket);
    SettingsEntry entry(QString key, QString icon, QString title, QString subtitle, QString target,
                        bool prefixMatch) const;
    bool routeIs(const QString &target, bool prefixMatch) const;

    SettingsHomeEnvironment env_;
    bool wide_ = true;
    QString location_;
    std::optional<Profile> profile_;
    std::optional<QString> statusMessage_;
    std::optional<QString> phone_;
    // The number of the account's devices; none while unknown.
    std::optional<int> deviceCount_;
    int loadsRunning_ = 0;
    QMetaObject::Connection languageConnection_;
    std::unique_ptr<TelegramBridgeStatus> telegramStatus_;
    Subscription telegramSync_;
    AdminEntryRefresher adminEntry_;
};

} // namespace zv
