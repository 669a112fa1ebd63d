#include "pages/sign_in/qr_login_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "pages/sign_in/qr_code_image.h"
#include "pages/sign_in/sign_in_page_controller.h"
#include "services/l10n.h"

#include <QPointer>

namespace zv {

QrLoginController::QrLoginController(SignInPageController &page, QObject *parent)
    : QObject(parent)
    , page_(page)
    , deadline_(page.environment().clock->now().addSecs(showingTime.count())) {}

QrLoginController::~QrLoginController() = default;

QString QrLoginController::image() const {
    return qrCodeImageUrl(payload_);
}

void QrLoginController::setViewVisible(bool visible) {
    viewVisible_ = visible;
    updateActive();
}

void QrLoginController::setInForeground(bool inForeground) {
    inForeground_ = inForeground;
    updateActive();
}

void QrLoginController::updateActive() {
    const bool active =
        inForeground_ && viewVisible_ && page_.method() == SignInPageController::Method::qr;
    if (active == active_) {
        return;
    }
    active_ = active;
    timer_.reset();
    if (active_ && !busy_) {
        runDetached(run());
    }
}

void QrLoginController::scheduleRun(std::chrono::milliseconds delay) {
    timer_.reset();
    if (!active_ || stopped_) {
        return;
    }
    QPointer<QrLoginController> self(this);
    timer_ = page_.environment().clock->callAfter(delay, [self] {
        if (self) {
            self->timer_.reset();
            runDetached(self->run());
        }
    });
}

void QrLoginController::markExpired(bool expired) {
    session_.reset();
    payload_.clear();
    expired_ = expired;
    error_ = expired ? QString() : qtTrId("signInQrInvalid");
    emit changed();
    scheduleRun(endedSessionDelay);
}

void QrLoginController::restart() {
    if (busy_) {
        return;
    }
    session_.reset();
    payload_.clear();
    error_.clear();
    expired_ = false;
    stopped_ = false;
    deadline_ = page_.environment().clock->now().addSecs(showingTime.count());
    emit changed();
    runDetached(run());
}

QString QrLoginController::failureText(const std::exception_ptr &failure) const {
    try {
        std::rethrow_exception(failure);
    } catch (const QrLoginError &error) {
        switch (error.kind()) {
        case QrLoginErrorKind::invalid:
            return qtTrId("signInQrInvalid");
        case QrLoginErrorKind::expired:
            return qtTrId("signInQrExpired");
        case QrLoginErrorKind::rateLimited:
            return qtTrId("signInQrTooManyAttempts");
        case QrLoginErrorKind::unavailable:
            break;
        }
    } catch (...) {
        return page_.otherFailureText(failure);
    }
    return qtTrId("signInCannotConnect");
}

QCoro::Task<void> QrLoginController::run() {
    if (!active_ || page_.method() != SignInPageController::Method::qr || busy_ || stopped_) {
        co_return;
    }
    QPointer<QrLoginController> self(this);
    const std::shared_ptr<Clock> clockHolder = page_.environment().clock;
    Clock &clock = *clockHolder;
    if (!pendingToken_ && clock.now() >= deadline_) {
        stopped_ = true;
        session_.reset();
        payload_.clear();
        expired_ = false;
        emit changed();
        co_return;
    }
    busy_ = true;
    emit changed();
    std::exception_ptr failure;
    try {
        if (pendingToken_) {
            const QString token = *pendingToken_;
            pendingToken_.reset();
            co_await page_.loginWithQrToken(token);
        } else if (!session_) {
            const QString host = co_await page_.homeserverHost();
            if (!self) {
                co_return;
            }
            const std::shared_ptr<QrLoginApi> api = co_await page_.qrLoginApi();
            if (!self) {
                co_return;
            }
            if (!active_) {
                busy_ = false;
                emit changed();
                co_return;
            }
            const QString deviceName = page_.environment().deviceName;
            const QrLoginSession session = co_await api->create(deviceName);
            if (!self) {
                co_return;
            }
            session_ = session;
            sessionExpiry_ = clock.now().addSecs(session.expiresIn);
            payload_ = qrLoginPayload(session.sessionId, host);
            status_ = QrLoginStatus::pending;
            expired_ = false;
            error_.clear();
            emit changed();
            scheduleRun();
        } else if (clock.now() >= sessionExpiry_) {
            markExpired(true);
        } else {
            const QrLoginSession session = *session_;
            const std::shared_ptr<QrLoginApi> api = co_await page_.qrLoginApi();
            if (!self) {
                co_return;
            }
            const QrLoginPollResult result = co_await api->poll(session);
            if (!self) {
                co_return;
            }
            status_ = result.status;
            emit changed();
            switch (result.status) {
            case QrLoginStatus::claimed:
                deadline_ = clock.now().addSecs(showingTime.count());
                scheduleRun();
                break;
            case QrLoginStatus::pending:
                scheduleRun();
                break;
            case QrLoginStatus::approved:
                if (active_) {
                    co_await page_.loginWithQrToken(*result.loginToken);
                } else {
                    pendingToken_ = result.loginToken;
                }
                break;
            case QrLoginStatus::rejected:
                markExpired(false);
                break;
            case QrLoginStatus::expired:
                markExpired(true);
                break;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        Logger::instance().warning(QStringLiteral("QR login failed"), failure);
        error_ = failureText(failure);
    }
    busy_ = false;
    emit changed();
    if (active_ && error_.isEmpty() && !timer_ && (!session_ || pendingToken_)) {
        scheduleRun();
    }
}

} // namespace zv
