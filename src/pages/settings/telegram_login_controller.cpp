#include "pages/settings/telegram_login_controller.h"

#include "api/async.h"
#include "pages/sign_in/qr_code_image.h"
#include "services/l10n.h"

#include <QJsonObject>
#include <QVariantMap>

namespace zv {

TelegramLoginController::TelegramLoginController(std::unique_ptr<TelegramBridgeApi> api,
                                                 std::optional<TelegramBridgeLogin> reconnect,
                                                 QObject *parent)
    : QObject(parent)
    , api_(std::move(api))
    , reconnect_(std::move(reconnect)) {}

TelegramLoginController::~TelegramLoginController() {
    closed_ = true;
    abandon();
}

QString TelegramLoginController::title() const {
    return flow_ == QLatin1String("qr") ? qtTrId("telegramLoginByQr")
                                        : qtTrId("telegramLoginByPhone");
}

QString TelegramLoginController::switchText() const {
    return flow_ == QLatin1String("qr") ? qtTrId("telegramLoginByPhone")
                                        : qtTrId("telegramLoginByQr");
}

QString TelegramLoginController::reconnectLabel() const {
    return reconnect_ ? bridgeAccountLabel(*reconnect_) : QString();
}

QString TelegramLoginController::instructions() const {
    if (!qrData().isEmpty()) {
        return qtTrId("telegramLoginScanWithTelegram");
    }
    return step_ ? step_->instructions : QString();
}

bool TelegramLoginController::autoWaits(const TelegramBridgeLoginStep &step) const {
    const QString type = step.displayType.value_or(QString());
    return step.type == TelegramBridgeLoginStepType::displayAndWait &&
           (type == QLatin1String("qr") || type == QLatin1String("emoji") ||
            type == QLatin1String("code")) &&
           !step.displayData.value_or(QString()).isEmpty();
}

QString TelegramLoginController::qrData() const {
    if (!step_ || !autoWaits(*step_) || step_->displayType != QLatin1String("qr")) {
        return {};
    }
    return *step_->displayData;
}

QString TelegramLoginController::qrImageUrl() const {
    return qrCodeImageUrl(qrData());
}

QString TelegramLoginController::qrHint() const {
    return qtTrId("telegramLoginQrHint");
}

QString TelegramLoginController::codeText() const {
    if (!step_ || !autoWaits(*step_) || step_->displayType == QLatin1String("qr")) {
        return {};
    }
    return *step_->displayData;
}

QVariantList TelegramLoginController::fields() const {
    QVariantList list;
    if (!step_ || step_->type != TelegramBridgeLoginStepType::userInput) {
        return list;
    }
    for (const TelegramBridgeLoginField &field : step_->fields) {
        QString label = field.name;
        if (label.isEmpty()) {
            label = field.type == QLatin1String("phone_number") ? qtTrId("telegramFieldPhone")
                    : field.type == QLatin1String("password")   ? qtTrId("telegramFieldPassword")
                                                                : qtTrId("telegramLoginNext");
        }
        QString keyboard = QStringLiteral("text");
        if (field.type == QLatin1String("phone_number")) {
            keyboard = QStringLiteral("phone");
        } else if (field.type == QLatin1String("2fa_code") || field.type == QLatin1String("code") ||
                   field.type == QLatin1String("number")) {
            keyboard = QStringLiteral("digits");
        }
        QVariantMap row;
        row.insert(QStringLiteral("id"), QVariant(field.id));
        row.insert(QStringLiteral("key"), QVariant(QStringLiteral("telegram_field_") + field.id));
        row.insert(QStringLiteral("label"), QVariant(label));
        row.insert(QStringLiteral("hint"), QVariant(field.description.value_or(QString())));
        row.insert(QStringLiteral("password"),
                   QVariant(field.type.contains(QLatin1String("password"))));
        row.insert(QStringLiteral("keyboard"), QVariant(keyboard));
        row.insert(QStringLiteral("value"), QVariant(values_.value(field.id)));
        list.append(row);
    }
    return list;
}

bool TelegramLoginController::showNext() const {
    return step_ && step_->type == TelegramBridgeLoginStepType::userInput;
}

bool TelegramLoginController::showProgress() const {
    return busy_ && (!step_ || !autoWaits(*step_));
}

QString TelegramLoginController::message() const {
    if (errorKind_) {
        if (*errorKind_ != TelegramBridgeErrorKind::other) {
            return qtTrId("telegramConnectionUnavailable");
        }
        return errorText_.value_or(qtTrId("telegramConnectionProblem"));
    }
    if (step_ && step_->type != TelegramBridgeLoginStepType::userInput && !autoWaits(*step_)) {
        return qtTrId("telegramConnectionProblem");
    }
    return {};
}

bool TelegramLoginController::showTryAgain() const {
    return !message().isEmpty() &&
           !(step_ && step_->type == TelegramBridgeLoginStepType::userInput);
}

void TelegramLoginController::abandon() {
    ++generation_;
    api_->closeOpenRequests();
}

void TelegramLoginController::close(bool linked) {
    if (closed_) {
        return;
    }
    abandon();
    closed_ = true;
    busy_ = false;
    emit changed();
    emit finished(linked);
}

void TelegramLoginController::startFlow(const QString &flow) {
    if (closed_) {
        return;
    }
    api_->closeOpenRequests();
    ++generation_;
    values_.clear();
    flow_ = flow;
    step_.reset();
    errorKind_.reset();
    errorText_.reset();
    busy_ = true;
    emit changed();
    runDetached(runSteps(this, api_->startLogin(flow), generation_));
}

void TelegramLoginController::switchFlow() {
    startFlow(flow_ == QLatin1String("qr") ? QStringLiteral("phone") : QStringLiteral("qr"));
}

void TelegramLoginController::tryAgain() {
    startFlow(flow_);
}

void TelegramLoginController::setFieldValue(const QString &fieldId, const QString &text) {
    values_.insert(fieldId, text);
}

QString TelegramLoginController::fieldValue(const QString &fieldId) const {
    return values_.value(fieldId);
}

void TelegramLoginController::submit() {
    if (closed_ || busy_ || !step_ || step_->type != TelegramBridgeLoginStepType::userInput) {
        return;
    }
    QJsonObject values;
    for (const TelegramBridgeLoginField &field : step_->fields) {
        values.insert(field.id, values_.value(field.id));
    }
    busy_ = true;
    errorKind_.reset();
    errorText_.reset();
    emit changed();
    runDetached(runSteps(this, api_->submitLoginStep(*step_, values), generation_));
}

void TelegramLoginController::cancel() {
    close(false);
}

QCoro::Task<void> TelegramLoginController::runSteps(QPointer<TelegramLoginController> self,
                                                    QCoro::Task<TelegramBridgeLoginStep> producer,
                                                    quint64 generation) {
    try {
        TelegramBridgeLoginStep step = co_await std::move(producer);
        while (self && self->isCurrent(generation)) {
            if (step.type == TelegramBridgeLoginStepType::complete) {
                self->close(true);
                co_return;
            }
            self->values_.clear();
            for (const TelegramBridgeLoginField &field : step.fields) {
                const bool knownPhone = field.type == QLatin1String("phone_number") &&
                                        self->reconnect_ && self->reconnect_->phone;
                self->values_.insert(field.id, knownPhone ? *self->reconnect_->phone : QString());
            }
            const bool autoWait = self->autoWaits(step);
            self->step_ = step;
            self->errorKind_.reset();
            self->errorText_.reset();
            self->busy_ = autoWait;
            emit self->changed();
            if (!autoWait) {
                co_return;
            }
            const QJsonObject nothing;
            QCoro::Task<TelegramBridgeLoginStep> waiting =
                self->api_->submitLoginStep(step, nothing);
            step = co_await std::move(waiting);
        }
    } catch (const TelegramBridgeCancelled &) {
    } catch (const TelegramBridgeApiError &e) {
        if (self && self->isCurrent(generation)) {
            self->errorKind_ = e.kind();
            self->errorText_ = e.error();
            self->busy_ = false;
            emit self->changed();
        }
    }
}

} // namespace zv
