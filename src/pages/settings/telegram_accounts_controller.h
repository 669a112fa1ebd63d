#pragma once

#include "app/page_state.h"
#include "company/telegram/telegram_bridge_status.h"
#include "pages/settings/telegram_link_flow.h"
#include "pages/settings/telegram_login_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class DialogHost;

// The label of a Telegram account's state: a text in the colour of its role ("success",
// "primary", "error" or "" for the secondary text colour), with a dot or without.
struct TelegramStatusChip {
    QString text;
    QString role;
    bool dot = false;

    bool operator==(const TelegramStatusChip &) const = default;
};

// The chip of a state; a bridge that could not be reached says so in place of the state.
TelegramStatusChip telegramStatusChip(TelegramBridgeLoginSummary summary,
                                      const std::optional<TelegramBridgeErrorKind> &error);

// What the Telegram accounts page works with, given by the app.
struct TelegramAccountsEnvironment {
    // The telegramBridgeUrl setting; empty: no bridge.
    std::function<QString()> bridgeUrl;
    // A bridge client for the account (tests give one over the fake bridge).
    std::function<std::unique_ptr<TelegramBridgeApi>(Client &, const QString &)> makeApi;
    std::function<void(const QString &)> go;
    DialogHost *dialogs = nullptr;
    // The account's bridge monitor, told of each link; none without one.
    std::function<TelegramBridgeMonitor *(Client &)> monitor;
};

// The page of the account's Telegram links: the bridge's state, one card per linked account
// with Reconnect and Disconnect, and linking another account through the login dialog.
class TelegramAccountsController : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The status error's line; empty without an error.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool errorDot READ errorDot NOTIFY changed)
    // One map per linked account: id, key, label, phone, username, status, dot, dotRole
    // ("success", "primary", "error" or ""), reconnect, disconnecting.
    Q_PROPERTY(QVariantList accounts READ accounts NOTIFY changed)
    Q_PROPERTY(bool showLink READ showLink NOTIFY changed)
    Q_PROPERTY(bool controlsEnabled READ controlsEnabled NOTIFY changed)
    // The login whose card the page scrolls to once it is built; empty once revealed.
    Q_PROPERTY(QString requestedAccount READ requestedAccount NOTIFY changed)
    // The account's Telegram chats, in its room order: one map per chat (roomId, name).
    Q_PROPERTY(QVariantList chats READ chats NOTIFY changed)

public:
    static constexpr int messageDurationMs = 4000;

    explicit TelegramAccountsController(TelegramAccountsEnvironment environment,
                                        QObject *parent = nullptr);
    ~TelegramAccountsController() override;

    QString title() const;
    bool loading() const;
    QString errorText() const;
    bool errorDot() const;
    QVariantList accounts() const;
    bool showLink() const;
    bool controlsEnabled() const;
    QString requestedAccount() const { return requestedAccount_.value_or(QString()); }
    QVariantList chats() const;
    // A chat's row: to the chat.
    Q_INVOKABLE void openChat(const QString &roomId);
    TelegramBridgeStatus *status() const { return status_.get(); }

    // The route's location: its "account" parameter names the login to reveal.
    Q_INVOKABLE void setLocation(const QString &location);
    // The view scrolled the card of the login into view.
    Q_INVOKABLE void accountRevealed(const QString &loginId);
    Q_INVOKABLE void refresh();
    // Opens the login dialog: a new account without id, else that account again.
    Q_INVOKABLE void relinkAccount(const QString &loginId = {});
    Q_INVOKABLE void disconnectAccount(const QString &loginId);
    QCoro::Task<void> disconnectAccountTask(QString loginId);

    // "Connected", "Syncing your chats", "Connection problem" or "Not connected".
    static QString summaryText(TelegramBridgeLoginSummary summary);

signals:
    void changed();
    void messageShown(const QString &text, int durationMs);
    // The view shows the dialog; it closes itself when the controller finishes.
    void loginRequested(zv::TelegramLoginController *dialog);

protected:
    void onActiveClientChanged(const std::shared_ptr<Client> &previous) override;
    void release() override;

private:
    std::optional<TelegramBridgeLogin> login(const QString &id) const;

    TelegramAccountsEnvironment env_;
    std::unique_ptr<TelegramBridgeStatus> status_;
    std::optional<QString> disconnecting_;
    std::optional<QString> requestedAccount_;
    TelegramLinkFlow *link_ = nullptr;
    // The chats follow the account's rooms.
    Subscription roomsSync_;
};

} // namespace zv
