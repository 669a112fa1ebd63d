#include "pages/settings/telegram_accounts_controller.h"

#include "api/async.h"
#include "app/run_with_loading_dialog.h"
#include "client/client.h"
#include "pages/settings/telegram_login_controller.h"
#include "services/l10n.h"

#include <QUrl>
#include <QUrlQuery>
#include <QVariantMap>

namespace zv {

TelegramAccountsController::TelegramAccountsController(TelegramAccountsEnvironment environment,
                                                       QObject *parent)
    : PageState(parent)
    , env_(std::move(environment)) {}

TelegramAccountsController::~TelegramAccountsController() = default;

void TelegramAccountsController::release() {
    if (dialog_) {
        dialog_->cancel();
    }
    if (status_) {
        status_->restart();
    }
    status_.reset();
}

void TelegramAccountsController::onActiveClientChanged(const std::shared_ptr<Client> &) {
    if (status_) {
        status_->restart();
    }
    status_.reset();
    disconnecting_.reset();
    const std::shared_ptr<Client> &client = activeClient();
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
        QString role;
        switch (summary) {
        case TelegramBridgeLoginSummary::connected:
            role = QStringLiteral("success");
            break;
        case TelegramBridgeLoginSummary::syncing:
            role = QStringLiteral("primary");
            break;
        case TelegramBridgeLoginSummary::problem:
            role = QStringLiteral("error");
            break;
        case TelegramBridgeLoginSummary::notConnected:
            break;
        }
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
        row.insert(QStringLiteral("status"), QVariant(summaryText(summary)));
        row.insert(QStringLiteral("dot"), QVariant(!role.isEmpty()));
        row.insert(QStringLiteral("dotRole"), QVariant(role));
        row.insert(QStringLiteral("reconnect"),
                   QVariant(summary == TelegramBridgeLoginSummary::problem ||
                            summary == TelegramBridgeLoginSummary::notConnected));
        row.insert(QStringLiteral("disconnecting"), QVariant(disconnecting_ == login.id));
        list.append(row);
    }
    return list;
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
    if (!controlsEnabled() || !client || dialog_) {
        return;
    }
    const QString url = env_.bridgeUrl ? env_.bridgeUrl() : QString();
    std::unique_ptr<TelegramBridgeApi> api =
        env_.makeApi ? env_.makeApi(*client, url) : TelegramBridgeApi::forClient(*client, url);
    api->linkClient(client.get());
    auto *dialog = new TelegramLoginController(
        std::move(api), loginId.isEmpty() ? std::nullopt : login(loginId), this);
    dialog_ = dialog;
    const Ticket ticket = this->ticket();
    connect(dialog, &TelegramLoginController::finished, this, [this, dialog, ticket](bool linked) {
        dialog->deleteLater();
        if (ticket && linked && status_) {
            runDetached(status_->refresh(true));
        }
    });
    emit loginRequested(dialog);
    dialog->startFlow(QStringLiteral("qr"));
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
