#include "pages/settings/telegram_accounts_controller.h"

#include "api/async.h"
#include "app/run_with_loading_dialog.h"
#include "client/client.h"
#include "pages/settings/telegram_login_controller.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "services/l10n.h"

#include <QUrl>
#include <QUrlQuery>
#include <QVariantMap>

namespace zv {

TelegramStatusChip telegramStatusChip(TelegramBridgeLoginSummary summary,
                                      const std::optional<TelegramBridgeErrorKind> &error) {
    if (error == TelegramBridgeErrorKind::unavailable ||
        error == TelegramBridgeErrorKind::unauthorized) {
        return {qtTrId("telegramConnectionUnavailable"), QStringLiteral("error"), false};
    }
    // Any other failure of the bridge reads as a problem, whatever the account's state.
    if (error) {
        summary = TelegramBridgeLoginSummary::problem;
    }
    TelegramStatusChip chip;
    chip.text = TelegramAccountsController::summaryText(summary);
    switch (summary) {
    case TelegramBridgeLoginSummary::connected:
        chip.role = QStringLiteral("success");
        break;
    case TelegramBridgeLoginSummary::syncing:
        chip.role = QStringLiteral("primary");
        break;
    case TelegramBridgeLoginSummary::problem:
        chip.role = QStringLiteral("error");
        break;
    case TelegramBridgeLoginSummary::notConnected:
        break;
    }
    chip.dot = !chip.role.isEmpty();
    return chip;
}

TelegramAccountsController::TelegramAccountsController(TelegramAccountsEnvironment environment,
                                                       QObject *parent)
    : PageState(parent)
    , env_(std::move(environment)) {
    TelegramLinkEnvironment link;
    link.bridgeUrl = env_.bridgeUrl;
    link.makeApi = env_.makeApi;
    link.monitor = env_.monitor;
    link.show = [this](TelegramLoginController *dialog) { emit loginRequested(dialog); };
    link.showMessage = [this](const QString &text, int durationMs) {
        emit messageShown(text, durationMs);
    };
    link_ = new TelegramLinkFlow(std::move(link), this);
}

TelegramAccountsController::~TelegramAccountsController() = default;

void TelegramAccountsController::release() {
    link_->cancel();
    if (status_) {
        status_->restart();
    }
    status_.reset();
    roomsSync_ = Subscription();
}

void TelegramAccountsController::onActiveClientChanged(const std::shared_ptr<Client> &) {
    if (status_) {
        status_->restart();
    }
    status_.reset();
    disconnecting_.reset();
    roomsSync_ = Subscription();
    const std::shared_ptr<Client> &client = activeClient();
    if (client) {
        roomsSync_ = client->onSync.listen(this, [this](const SyncUpdate &) { emit changed(); });
    }
    const QString url = env_.bridgeUrl ? env_.bridgeUrl() : QString();
    if (client && !url.isEmpty()) {
        std::unique_ptr<TelegramBridgeApi> api =
            env_.makeApi ? env_.makeApi(*client, url) : TelegramBridgeApi::forClient(*client, url);
        status_ = std::make_unique<TelegramBridgeStatus>(*client, std::move(api));
        connect(status_.get(), &TelegramBridgeStatus::changed, this,
                &TelegramAccountsController::changed);
        runDetached(status_->refresh(true));
    }
    emit changed();
}

QString TelegramAccountsController::summaryText(TelegramBridgeLoginSummary summary) {
    switch (summary) {
    case TelegramBridgeLoginSummary::connected:
        return qtTrId("telegramConnected");
    case TelegramBridgeLoginSummary::syncing:
        return qtTrId("telegramSyncing");
    case TelegramBridgeLoginSummary::problem:
        break;
    case TelegramBridgeLoginSummary::notConnected:
        return qtTrId("telegramNotConnected");
    }
    return qtTrId("telegramConnectionProblem");
}

QString TelegramAccountsController::title() const {
    const bool several = status_ && status_->whoami() && status_->whoami()->logins.size() >= 2;
    return several ? qtTrId("telegramAccountsTitle") : QStringLiteral("Telegram");
}

bool TelegramAccountsController::loading() const {
    return status_ && status_->loading();
}

QString TelegramAccountsController::errorText() const {
    if (!status_ || !status_->error()) {
        return {};
    }
    return *status_->error() == TelegramBridgeErrorKind::other
               ? qtTrId("telegramConnectionProblem")
               : qtTrId("telegramConnectionUnavailable");
}

bool TelegramAccountsController::errorDot() const {
    return status_ && status_->error() == TelegramBridgeErrorKind::other;
}

QVariantList TelegramAccountsController::accounts() const {
    QVariantList list;
    if (!status_ || !status_->whoami()) {
        return list;
    }
    for (const TelegramBridgeLogin &login : status_->whoami()->logins) {
        const TelegramBridgeLoginSummary summary = telegramLoginSummary(login.state);
        // The page shows the bridge's error on its own line, so the cards keep their state.
        const TelegramStatusChip chip = telegramStatusChip(summary, std::nullopt);
        const QString phone = login.phone.value_or(QString());
        const QString username = login.username.value_or(QString());
        QVariantMap row;
        row.insert(QStringLiteral("id"), QVariant(login.id));
        row.insert(QStringLiteral("key"), QVariant(QStringLiteral("telegram_account_") + login.id));
        row.insert(QStringLiteral("label"), QVariant(bridgeAccountLabel(login)));
        row.insert(QStringLiteral("phone"),
                   QVariant(phone.isEmpty() ? QString() : formatTelegramPhone(phone)));
        row.insert(QStringLiteral("username"),
                   QVariant(username.isEmpty() ? QString() : QStringLiteral("@") + username));
        row.insert(QStringLiteral("status"), QVariant(chip.text));
        row.insert(QStringLiteral("dot"), QVariant(chip.dot));
        row.insert(QStringLiteral("dotRole"), QVariant(chip.role));
        row.insert(QStringLiteral("reconnect"),
                   QVariant(summary == TelegramBridgeLoginSummary::problem ||
                            summary == TelegramBridgeLoginSummary::notConnected));
        row.insert(QStringLiteral("disconnecting"), QVariant(disconnecting_ == login.id));
        list.append(row);
    }
    return list;
}

QVariantList TelegramAccountsController::chats() const {
    QVariantList list;
    const std::shared_ptr<Client> &client = activeClient();
    if (!client) {
        return list;
    }
    for (const std::shared_ptr<Room> &room : client->rooms) {
        if (isTelegramChat(*room)) {
            list.append(QVariantMap{{QStringLiteral("roomId"), room->id()},
                                    {QStringLiteral("name"), room->displayName()}});
        }
    }
    return list;
}

void TelegramAccountsController::openChat(const QString &roomId) {
    if (env_.go && !roomId.isEmpty()) {
        env_.go(QStringLiteral("/rooms/") + roomId);
    }
}

bool TelegramAccountsController::showLink() const {
    return status_ && !status_->error();
}

bool TelegramAccountsController::controlsEnabled() const {
    return status_ && !status_->loading() && !disconnecting_;
}

void TelegramAccountsController::setLocation(const QString &location) {
    const QString account = QUrlQuery(QUrl(location).query())
                                .queryItemValue(QStringLiteral("account"), QUrl::FullyDecoded);
    requestedAccount_ = account.isEmpty() ? std::nullopt : std::optional(account);
    emit changed();
}

void TelegramAccountsController::accountRevealed(const QString &loginId) {
    if (requestedAccount_ == loginId) {
        requestedAccount_.reset();
        emit changed();
    }
}

void TelegramAccountsController::refresh() {
    if (status_ && !status_->loading()) {
        runDetached(status_->refresh(true));
    }
}

std::optional<TelegramBridgeLogin> TelegramAccountsController::login(const QString &id) const {
    if (!status_ || !status_->whoami()) {
        return std::nullopt;
    }
    for (const TelegramBridgeLogin &login : status_->whoami()->logins) {
        if (login.id == id) {
            return login;
        }
    }
    return std::nullopt;
}

void TelegramAccountsController::relinkAccount(const QString &loginId) {
    const std::shared_ptr<Client> &client = activeClient();
    if (!controlsEnabled() || !client || link_->isOpen()) {
        return;
    }
    const Ticket ticket = this->ticket();
    link_->open(*client, loginId.isEmpty() ? std::nullopt : login(loginId), [this, ticket] {
        if (ticket && status_) {
            runDetached(status_->refresh(true));
        }
    });
}

void TelegramAccountsController::disconnectAccount(const QString &loginId) {
    runDetached(disconnectAccountTask(loginId));
}

QCoro::Task<void> TelegramAccountsController::disconnectAccountTask(QString loginId) {
    const std::optional<TelegramBridgeLogin> found = login(loginId);
    if (disconnecting_ || !found || !status_ || !env_.dialogs) {
        co_return;
    }
    const QString label = bridgeAccountLabel(*found);
    const Ticket ticket = this->ticket();
    AlertDialog::Options options;
    options.title = qtTrId("telegramDisconnect");
    options.message = label + QStringLiteral("\n\n") + qtTrId("telegramDisconnectQuestion");
    options.okLabel = qtTrId("telegramDisconnect");
    options.isDestructive = true;
    const std::optional<OkCancelResult> answer =
        co_await showOkCancelAlertDialog(*env_.dialogs, std::move(options));
    if (!ticket || answer != OkCancelResult::ok || !status_) {
        co_return;
    }
    disconnecting_ = loginId;
    emit changed();
    TelegramBridgeStatus *status = status_.get();
    const QPointer<TelegramBridgeStatus> guard(status);
    std::optional<TelegramBridgeErrorKind> failed;
    try {
        co_await status->api().logout(loginId);
        if (guard && ticket) {
            co_await status->refresh(true);
        }
        if (ticket) {
            emit messageShown(label + QStringLiteral(": ") + qtTrId("telegramNotConnected"),
                              messageDurationMs);
        }
    } catch (const TelegramBridgeCancelled &) {
    } catch (const TelegramBridgeApiError &e) {
        failed = e.kind();
    }
    if (failed && ticket) {
        emit messageShown(*failed == TelegramBridgeErrorKind::other
                              ? qtTrId("telegramConnectionProblem")
                              : qtTrId("telegramConnectionUnavailable"),
                          messageDurationMs);
        if (guard) {
            co_await status->refresh(true);
        }
    }
    if (ticket) {
        disconnecting_.reset();
        emit changed();
    }
}

} // namespace zv
