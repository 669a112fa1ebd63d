#include "pages/settings/notification_settings_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/push_rule_kind.h"
#include "app/exception_to_user_text.h"
#include "app/push_rule_defaults.h"
#include "client/client.h"
#include "company/company_roles.h"
#include "services/app_setting.h"
#include "services/l10n.h"

#include <QPointer>

namespace zv {

namespace {
const QString pushRulesType = QStringLiteral("m.push_rules");
const QString masterRule = QStringLiteral(".m.rule.master");
} // namespace

NotificationSettingsController::NotificationSettingsController(SettingsStore *store,
                                                               QObject *parent)
    : PageState(parent)
    , store_(store) {
    connect(&L10n::instance(), &L10n::languageChanged, this,
            &NotificationSettingsController::changed);
}

void NotificationSettingsController::onActiveClientChanged(
    const std::shared_ptr<Client> &previous) {
    Q_UNUSED(previous);
    accountData_.cancel();
    emit changed();
    const std::shared_ptr<Client> &client = activeClient();
    if (!client) {
        return;
    }
    runDetached(applyNotificationDefaultsLogged(*client));
    // The switch follows the master rule as the server reports it.
    std::weak_ptr<Client> weak = client;
    accountData_ = client->onAccountData.listen(this, [this, weak](const BasicEvent &event) {
        if (event.type != pushRulesType) {
            return;
        }
        if (const std::shared_ptr<Client> client = weak.lock()) {
            runDetached(applyNotificationDefaultsLogged(*client));
        }
        emit changed();
    });
}

void NotificationSettingsController::release() {
    accountData_.cancel();
}

bool NotificationSettingsController::muted() const {
    return activeClient() && activeClient()->allNotificationsMuted();
}

bool NotificationSettingsController::messageSound() const {
    return getSetting<bool>(AppSetting::messageSound, store_);
}

bool NotificationSettingsController::ringtoneLocked() const {
    return activeClient() && isCompanyDeveloper(*activeClient());
}

bool NotificationSettingsController::ringtone() const {
    return ringtoneLocked() || getSetting<bool>(AppSetting::callRingtone, store_);
}

QString NotificationSettingsController::callsFooter() const {
    return ringtoneLocked() ? qtTrId("notificationsCallsFooterDeveloper")
                            : qtTrId("notificationsCallsFooter");
}

void NotificationSettingsController::toggleMuteAll() {
    if (busy_ || !activeClient()) {
        return;
    }
    runDetached(toggleMuteAllTask());
}

QCoro::Task<void> NotificationSettingsController::toggleMuteAllTask() {
    const std::shared_ptr<Client> client = activeClient();
    if (busy_ || !client) {
        co_return;
    }
    const QPointer<NotificationSettingsController> self(this);
    busy_ = true;
    emit changed();
    const bool enabled = !client->allNotificationsMuted();
    std::exception_ptr failure;
    try {
        co_await client->setPushRuleEnabled(PushRuleKind::override, masterRule, enabled);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Logger::instance().warning(QStringLiteral("Unable to toggle notifications"), failure);
    }
    if (!self || !self->mounted()) {
        co_return;
    }
    if (failure) {
        emit self->messageShown(exceptionToUserText(failure), messageDurationMs);
    }
    self->busy_ = false;
    emit self->changed();
}

void NotificationSettingsController::setMessageSound(bool on) {
    runDetached(storeSetting(int(AppSetting::messageSound), on));
}

void NotificationSettingsController::setRingtone(bool on) {
    // A developer's calls always ring; there is nothing to store.
    if (ringtoneLocked()) {
        emit changed();
        return;
    }
    runDetached(storeSetting(int(AppSetting::callRingtone), on));
}

QCoro::Task<void> NotificationSettingsController::storeSetting(int setting, bool value) {
    const QPointer<NotificationSettingsController> self(this);
    std::exception_ptr failure;
    try {
        co_await setSetting(AppSetting(setting), value, store_);
    } catch (...) {
        failure = std::current_exception();
        Logger::instance().warning(QStringLiteral("Unable to store a notification setting"),
                                   failure);
    }
    if (!self || !self->mounted()) {
        co_return;
    }
    // The switch shows what the store holds, the old value after a failure.
    if (failure) {
        emit self->messageShown(exceptionToUserText(failure), messageDurationMs);
    }
    emit self->changed();
}

} // namespace zv
