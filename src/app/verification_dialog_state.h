#pragma once

#include "encryption/key_verification.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace zv {

class Encryption;

// What to do with a verification request that arrives: show it when another device of the
// user asks that this device does not know as verified; cancel it ("m.user") when another
// user, this device itself or an already verified own device asks.
enum class IncomingVerificationAnswer { prompt, cancel };
IncomingVerificationAnswer answerIncomingVerification(const QString &ownUserId,
                                                      const QString &ownDeviceId,
                                                      const QString &fromUserId,
                                                      const std::optional<QString> &fromDeviceId,
                                                      bool fromVerifiedDevice);

// Carries one key verification through to its end on screen: what it waits for, the user's
// answers (accept or decline, the emoji match or not), the automatic steps, the follow-up
// once it is done, and a cancel when the view is left or after two minutes.
class VerificationDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Verification views are opened by the app")
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool restoring READ restoring NOTIFY changed)
    Q_PROPERTY(bool verified READ verified NOTIFY changed)
    Q_PROPERTY(bool failed READ showsFailure NOTIFY changed)
    Q_PROPERTY(bool keysMissing READ keysMissing NOTIFY changed)
    // "accept", "emoji", "waiting", "verified", "keysMissing", "failed", "restoring".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    // {emoji, name} of the seven emoji while they are compared.
    Q_PROPERTY(QVariantList emojis READ emojis NOTIFY changed)
    // "Another device of yours wants to verify: <name>" for a request of an own device; empty
    // for other views.
    Q_PROPERTY(QString promptText READ promptText CONSTANT)

public:
    static constexpr std::chrono::minutes limit{2};
    using FollowUp = std::function<QCoro::Task<void>()>;

    VerificationDialogState(std::shared_ptr<KeyVerification> request, bool autoStart,
                            FollowUp onVerified, std::function<void()> onFinished = {},
                            QObject *parent = nullptr);
    // Leaving the view cancels an unfinished verification with "m.user".
    ~VerificationDialogState() override;

    bool busy() const { return busy_; }
    bool restoring() const { return restoring_; }
    bool verified() const { return verified_; }
    bool keysMissing() const { return keysMissing_; }
    bool showsFailure() const;
    QString view() const;
    QVariantList emojis() const;
    const std::shared_ptr<KeyVerification> &request() const { return request_; }
    QString promptText() const { return promptText_; }
    // Names the asking own device (its name from its keys, else its device id).
    void setAskingDeviceName(const QString &name);

    Q_INVOKABLE void accept();
    Q_INVOKABLE void decline();
    Q_INVOKABLE void match();
    Q_INVOKABLE void mismatch();
    // Runs the follow-up again after it failed.
    Q_INVOKABLE void retry();

    // Restarts the limit with another length.
    void setLimit(std::chrono::milliseconds length) { timer_.start(length); }
    // Cancels the view's timer (for tests and the owner); after this the view is over.
    void close();

signals:
    void changed();

private:
    void onUpdate();
    void runBusy(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> runBusyTask(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> finish();

    std::shared_ptr<KeyVerification> request_;
    bool autoStart_ = false;
    FollowUp onVerified_;
    std::function<void()> onFinished_;
    bool busy_ = false;
    bool restoring_ = false;
    bool verified_ = false;
    bool failed_ = false;
    bool keysMissing_ = false;
    bool closed_ = false;
    QString promptText_;
    QTimer timer_;
};

} // namespace zv
