#pragma once

#include "company/telegram/telegram_bridge_api.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class SettingsStore;
class TelegramBridgeMonitor;
class TelegramLoginController;

// The account's bridge monitor over the telegramBridgeUrl setting; none without a bridge.
TelegramBridgeMonitor *telegramMonitorOf(Client &client, SettingsStore *store);

// What linking a Telegram account works with, given by the app.
struct TelegramLinkEnvironment {
    // The telegramBridgeUrl setting; empty: no bridge, nothing opens.
    std::function<QString()> bridgeUrl;
    // A bridge client for the account; none: TelegramBridgeApi::forClient.
    std::function<std::unique_ptr<TelegramBridgeApi>(Client &, const QString &)> makeApi;
    // The view shows the link view; it closes itself when the controller finishes.
    std::function<void(TelegramLoginController *)> show;
    // The 4-second message bar.
    std::function<void(const QString &text, int durationMs)> showMessage;
    // The account's bridge monitor, which polls fast while the new chats come in.
    std::function<TelegramBridgeMonitor *(Client &)> monitor;
};

// Links a Telegram account through the bridge: opens the link view for an account, a new
// Telegram account or an existing login again, one at a time. Once linked, the account's
// monitor counts the login (by its space; a new one by none) as loading for a while, the
// caller's follow-up runs and "Syncing your chats" shows. The bridge client ends with the view.
class TelegramLinkFlow : public QObject {
    Q_OBJECT
public:
    static constexpr int messageDurationMs = 4000;

    explicit TelegramLinkFlow(TelegramLinkEnvironment environment, QObject *parent = nullptr);
    ~TelegramLinkFlow() override;

    // The view's controller, started on the QR flow; none while one is open or without a
    // bridge. onLinked runs after a link while this flow lives.
    TelegramLoginController *open(Client &client, std::optional<TelegramBridgeLogin> existing,
                                  std::function<void()> onLinked = {});
    bool isOpen() const { return !open_.isNull(); }
    TelegramLoginController *current() const;
    // Closes an open view without a link.
    void cancel();

signals:
    void finished(bool linked);

private:
    TelegramLinkEnvironment env_;
    QPointer<TelegramLoginController> open_;
};

} // namespace zv
