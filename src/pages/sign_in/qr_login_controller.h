#pragma once

#include "company/signin/qr_login_api.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace zv {

class SignInPageController;

// The QR step of the sign-in page: shows a QR sign-in session as a code, polls it every
// 2 s while the view is active and signs in once a phone approved it. Expired codes are
// replaced for 5 minutes after the start or the last scan; then the loop stops until the
// user restarts it.
class QrLoginController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the sign-in page controller")
    Q_PROPERTY(QString payload READ payload NOTIFY changed)
    // The payload's QR code as an image URL, empty without a payload.
    Q_PROPERTY(QString image READ image NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // A phone scanned the code: its approval is awaited or the sign-in runs.
    Q_PROPERTY(bool confirming READ confirming NOTIFY changed)
    Q_PROPERTY(bool expired READ expired NOTIFY changed)
    Q_PROPERTY(bool stopped READ stopped NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds stepDelay{2000};
    static constexpr std::chrono::milliseconds endedSessionDelay{900};
    static constexpr std::chrono::seconds showingTime{300};

    QrLoginController(SignInPageController &page, QObject *parent = nullptr);
    ~QrLoginController() override;

    const QString &payload() const { return payload_; }
    QString image() const;
    const QString &error() const { return error_; }
    QrLoginStatus status() const { return status_; }
    bool confirming() const {
        return status_ == QrLoginStatus::claimed || status_ == QrLoginStatus::approved;
    }
    bool expired() const { return expired_; }
    bool stopped() const { return stopped_; }
    bool busy() const { return busy_; }
    bool active() const { return active_; }
    const std::optional<QrLoginSession> &session() const { return session_; }
    const QDateTime &deadline() const { return deadline_; }
    const std::optional<QString> &pendingToken() const { return pendingToken_; }

    // The view is on screen (and its route current).
    Q_INVOKABLE void setViewVisible(bool visible);
    void setInForeground(bool inForeground);
    void updateActive();
    Q_INVOKABLE void restart();

    // One step of the loop.
    QCoro::Task<void> run();
    void scheduleRun(std::chrono::milliseconds delay = stepDelay);
    void markExpired(bool expired);

signals:
    void changed();

private:
    QString failureText(const std::exception_ptr &failure) const;

    SignInPageController &page_;
    std::optional<QrLoginSession> session_;
    QDateTime sessionExpiry_;
    QString payload_;
    QString error_;
    std::optional<QString> pendingToken_;
    QrLoginStatus status_ = QrLoginStatus::pending;
    std::shared_ptr<void> timer_;
    bool inForeground_ = true;
    bool viewVisible_ = false;
    bool active_ = false;
    bool busy_ = false;
    bool expired_ = false;
    bool stopped_ = false;
    QDateTime deadline_;
};

} // namespace zv
