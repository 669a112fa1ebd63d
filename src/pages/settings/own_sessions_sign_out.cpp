#include "pages/settings/own_sessions_sign_out.h"

#include "app/run_with_loading_dialog.h"
#include "client/client.h"
#include "company/api/company_api.h"

namespace zv {

OwnSessionsSignOut::OwnSessionsSignOut(Environment environment, QObject *parent)
    : QObject(parent)
    , environment_(std::move(environment)) {}

QString OwnSessionsSignOut::question(const QList<OwnSession> &sessions) {
    if (sessions.size() == 1) {
        const QString name = sessions.first().displayName.isEmpty() ? qtTrId("ownSessionDevice")
                                                                    : sessions.first().displayName;
        return qtTrId("ownSessionSignOutOne").arg(name);
    }
    return qtTrId("ownSessionSignOutOthers");
}

QCoro::Task<void> OwnSessionsSignOut::signOutOwnDevices(QList<OwnSession> sessions) {
    if (busy_ || sessions.isEmpty() || !environment_.dialogs || !environment_.client) {
        co_return;
    }
    QPointer<OwnSessionsSignOut> self(this);
    std::shared_ptr<Client> client = environment_.client;
    busy_ = true;
    emit changed();
    AlertDialog::Options options;
    options.title = question(sessions);
    options.okLabel = qtTrId("ownSessionLogout");
    options.cancelLabel = qtTrId("cancel");
    options.isDestructive = true;
    DialogHost &dialogs = *environment_.dialogs;
    const std::optional<OkCancelResult> answer =
        co_await showOkCancelAlertDialog(dialogs, std::move(options));
    if (!self) {
        co_return;
    }
    if (answer != OkCancelResult::ok) {
        self->busy_ = false;
        emit self->changed();
        co_return;
    }
    QStringList ids;
    for (const OwnSession &session : sessions) {
        ids.append(session.deviceId);
    }
    const std::shared_ptr<CompanyApi> api =
        self->environment_.companyApi ? self->environment_.companyApi() : CompanyApi::of(*client);
    try {
        co_await api->deleteDevices(ids);
        if (client->deviceID() && ids.contains(*client->deviceID())) {
            co_await client->clearSession(SessionClearReason::logout);
            if (self && self->environment_.go) {
                self->environment_.go(QStringLiteral("/"));
            }
        } else if (self) {
            emit self->devicesChanged();
        }
    } catch (const CompanyApiError &e) {
        if (self) {
            const QString text =
                e.status() == 429
                    ? qtTrId("signInTryAgainInMinutes")
                          .arg(QString::number((e.retryAfter().value_or(60) + 59) / 60))
                    : qtTrId("ownSessionSignOutFailed");
            emit self->messageShown(text, messageDurationMs);
        }
    } catch (...) {
        if (self) {
            emit self->messageShown(qtTrId("ownSessionSignOutFailed"), messageDurationMs);
        }
    }
    if (self) {
        self->busy_ = false;
        emit self->changed();
    }
}

} // namespace zv
