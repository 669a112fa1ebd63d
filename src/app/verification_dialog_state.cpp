#include "app/verification_dialog_state.h"

#include "api/async.h"
#include "api/logger.h"
#include "encryption/encryption.h"

#include <QVariantMap>

namespace zv {

IncomingVerificationAnswer answerIncomingVerification(const QString &ownUserId,
                                                      const QString &ownDeviceId,
                                                      const QString &fromUserId,
                                                      const std::optional<QString> &fromDeviceId,
                                                      bool fromVerifiedDevice) {
    if (fromUserId != ownUserId || (fromDeviceId && *fromDeviceId == ownDeviceId) ||
        fromVerifiedDevice) {
        return IncomingVerificationAnswer::cancel;
    }
    return IncomingVerificationAnswer::prompt;
}

void VerificationDialogState::setAskingDeviceName(const QString &name) {
    promptText_ = qtTrId("verificationOwnDeviceAsks") + name;
}

VerificationDialogState::VerificationDialogState(std::shared_ptr<KeyVerification> request,
                                                 bool autoStart, FollowUp onVerified,
                                                 std::function<void()> onFinished, QObject *parent)
    : QObject(parent)
    , request_(std::move(request))
    , autoStart_(autoStart)
    , onVerified_(std::move(onVerified))
    , onFinished_(std::move(onFinished)) {
    const QPointer<VerificationDialogState> self(this);
    request_->onUpdate = [self] {
        if (self) {
            self->onUpdate();
        }
    };
    // The limit runs from the moment the view appears; steps do not renew it.
    timer_.setSingleShot(true);
    timer_.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(limit));
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!request_->isDone()) {
            const std::shared_ptr<KeyVerification> request = request_;
            runBusy([request] { return request->cancel(QStringLiteral("m.timeout")); });
        }
    });
    timer_.start();
    if (autoStart_) {
        const std::shared_ptr<KeyVerification> verification = request_;
        runBusy([verification]() -> QCoro::Task<void> {
            co_await verification->start();
            verification->encryption().keyVerificationManager().addRequest(verification);
        });
    } else {
        QMetaObject::invokeMethod(this, &VerificationDialogState::onUpdate, Qt::QueuedConnection);
    }
}

VerificationDialogState::~VerificationDialogState() {
    timer_.stop();
    request_->onUpdate = nullptr;
    if (!request_->isDone()) {
        runDetached(request_->cancel(QStringLiteral("m.user")));
    }
}

void VerificationDialogState::close() {
    closed_ = true;
    timer_.stop();
}

bool VerificationDialogState::showsFailure() const {
    return failed_ || request_->canceled || request_->state == KeyVerificationState::error;
}

QString VerificationDialogState::view() const {
    if (verified_) {
        return QStringLiteral("verified");
    }
    if (keysMissing_) {
        return QStringLiteral("keysMissing");
    }
    if (showsFailure()) {
        return QStringLiteral("failed");
    }
    if (restoring_) {
        return QStringLiteral("restoring");
    }
    if (request_->state == KeyVerificationState::askAccept) {
        return QStringLiteral("accept");
    }
    if (request_->state == KeyVerificationState::askSas) {
        return QStringLiteral("emoji");
    }
    return QStringLiteral("waiting");
}

QVariantList VerificationDialogState::emojis() const {
    QVariantList list;
    if (request_->state != KeyVerificationState::askSas || !request_->method) {
        return list;
    }
    try {
        for (const SasEmoji &emoji : request_->method->emojis()) {
            list.append(QVariantMap{{QStringLiteral("emoji"), emoji.emoji},
                                    {QStringLiteral("name"), sasEmojiName(emoji.name)}});
        }
    } catch (const std::exception &error) {
        Logger::instance().error(QStringLiteral("[Key Verification] No emoji to show"), error);
    }
    return list;
}

void VerificationDialogState::onUpdate() {
    if (closed_) {
        return;
    }
    emit changed();
    if (busy_ || failed_) {
        return;
    }
    if (request_->isDone()) {
        timer_.stop();
    }
    const std::shared_ptr<KeyVerification> request = request_;
    switch (request_->state) {
    case KeyVerificationState::askSSSS:
        runBusy([request] { return request->runNextAction(); });
        return;
    case KeyVerificationState::askChoice:
        if (autoStart_) {
            runBusy(
                [request] { return request->continueVerification(QStringLiteral("m.sas.v1")); });
        }
        return;
    case KeyVerificationState::done:
        if (!verified_ && !restoring_ && !keysMissing_) {
            runDetached(finish());
        }
        return;
    default:
        return;
    }
}

void VerificationDialogState::runBusy(std::function<QCoro::Task<void>()> action) {
    if (busy_ || closed_) {
        return;
    }
    runDetached(runBusyTask(std::move(action)));
}

QCoro::Task<void> VerificationDialogState::runBusyTask(std::function<QCoro::Task<void>()> action) {
    const QPointer<VerificationDialogState> self(this);
    busy_ = true;
    emit changed();
    bool threw = false;
    try {
        co_await action();
    } catch (const std::exception &error) {
        Logger::instance().error(QStringLiteral("[Key Verification] A step of the view failed"),
                                 error);
        threw = true;
    }
    if (!self || self->closed_) {
        co_return;
    }
    failed_ = failed_ || threw;
    busy_ = false;
    emit changed();
    onUpdate();
}

QCoro::Task<void> VerificationDialogState::finish() {
    const QPointer<VerificationDialogState> self(this);
    restoring_ = true;
    keysMissing_ = false;
    emit changed();
    bool threw = false;
    try {
        if (onVerified_) {
            const FollowUp followUp = onVerified_;
            co_await followUp();
        }
    } catch (const std::exception &error) {
        Logger::instance().warning(QStringLiteral("[Key Verification] The keys did not arrive"),
                                   error);
        threw = true;
    }
    if (!self || self->closed_) {
        co_return;
    }
    restoring_ = false;
    keysMissing_ = threw;
    verified_ = !threw;
    emit changed();
    if (!threw && onFinished_) {
        onFinished_();
    }
}

void VerificationDialogState::accept() {
    if (request_->state != KeyVerificationState::askAccept) {
        return;
    }
    const std::shared_ptr<KeyVerification> request = request_;
    runBusy([request] { return request->acceptVerification(); });
}

void VerificationDialogState::decline() {
    const std::shared_ptr<KeyVerification> request = request_;
    runBusy([request] { return request->cancel(QStringLiteral("m.user")); });
}

void VerificationDialogState::match() {
    if (request_->state != KeyVerificationState::askSas || !request_->method) {
        return;
    }
    const std::shared_ptr<KeyVerification> request = request_;
    runBusy([request] { return request->method->acceptSas(); });
}

void VerificationDialogState::mismatch() {
    if (request_->state != KeyVerificationState::askSas || !request_->method) {
        return;
    }
    const std::shared_ptr<KeyVerification> request = request_;
    runBusy([request] { return request->method->rejectSas(); });
}

void VerificationDialogState::retry() {
    if (keysMissing_ && !restoring_) {
        runDetached(finish());
    }
}

} // namespace zv
