#include "pages/settings/privacy_settings_controller.h"

#include "api/async.h"
#include "app/exception_to_user_text.h"
#include "client/client.h"
#include "company/privacy/privacy_settings.h"

#include <QPointer>

namespace zv {

PrivacySettingsController::PrivacySettingsController(std::shared_ptr<Client> client,
                                                     QObject *parent)
    : QObject(parent)
    , client_(std::move(client)) {}

bool PrivacySettingsController::messagesContactsOnly() const {
    return PrivacySettings::ofClient(*client_).messages == PrivacyAudience::contacts;
}

bool PrivacySettingsController::callsContactsOnly() const {
    return PrivacySettings::ofClient(*client_).calls == PrivacyAudience::contacts;
}

void PrivacySettingsController::setMessagesContactsOnly(bool contactsOnly) {
    runDetached(saveTask(true, contactsOnly));
}

void PrivacySettingsController::setCallsContactsOnly(bool contactsOnly) {
    runDetached(saveTask(false, contactsOnly));
}

QCoro::Task<void> PrivacySettingsController::saveTask(bool messages, bool contactsOnly) {
    if (busy_) {
        co_return;
    }
    QPointer<PrivacySettingsController> self(this);
    std::shared_ptr<Client> client = client_;
    PrivacySettings settings = PrivacySettings::ofClient(*client);
    const PrivacyAudience audience =
        contactsOnly ? PrivacyAudience::contacts : PrivacyAudience::everyone;
    (messages ? settings.messages : settings.calls) = audience;
    busy_ = true;
    emit changed();
    try {
        co_await settings.save(*client);
    } catch (...) {
        if (self) {
            emit self->messageShown(exceptionToUserText(std::current_exception()),
                                    messageDurationMs);
        }
    }
    if (self) {
        self->busy_ = false;
        emit self->changed();
    }
}

} // namespace zv
