#include "pages/sign_in/sign_in_page_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "app/clients_controller.h"
#include "app/sign_in_target.h"
#include "client/client.h"
#include "company/signin/thai_mobile_number.h"
#include "pages/sign_in/qr_login_controller.h"
#include "pages/sign_in/sign_in_code.h"
#include "services/l10n.h"

namespace zv {

namespace {

using Kind = SignInServiceErrorKind;

QCoro::Task<void> completeAfterApproval(QPointer<SignInPageController> page, SignInGrant grant) {
    if (page) {
        co_await page->loginAfterApproval(std::move(grant));
    }
}

QString minutesText(qint64 seconds) {
    return QString::number((seconds + 59) / 60);
}

} // namespace

QUrl signInHomeserverUrl(const QString &text) {
    if (text.startsWith(QStringLiteral("https://")) || text.startsWith(QStringLiteral("http://"))) {
        return QUrl(text);
    }
    return QUrl(QStringLiteral("https://") + text);
}

QCoro::Task<void> prepareSignInClient(Client &client, QString homeserver) {
    client.supportedLoginTypes().insert(loginType::jwt);
    co_await client.checkHomeserver(signInHomeserverUrl(homeserver));
}

SignInPageController::SignInPageController(SignInEnvironment environment, bool addAccount,
                                           QObject *parent)
    : QObject(parent)
    , environment_(std::move(environment))
    , addAccount_(addAccount)
    , qr_(new QrLoginController(*this, this)) {}

SignInPageController::~SignInPageController() {
    if (waiter_) {
        waiter_->dispose();
    }
}

SignInPageController::Step SignInPageController::step() const {
    switch (method_) {
    case Method::id:
        return Step::id;
    case Method::qr:
        return Step::qr;
    case Method::phone:
        break;
    }
    if (!request_) {
        return Step::phone;
    }
    return request_->channel == LoginCodeChannel::approval ? Step::approval : Step::code;
}

QString SignInPageController::title() const {
    if (method_ == Method::qr) {
        return qtTrId("signInWithQrCode");
    }
    if (method_ == Method::id || !request_) {
        return environment_.applicationName;
    }
    if (request_->channel == LoginCodeChannel::approval) {
        return {};
    }
    return qtTrId("signInEnterCode");
}

bool SignInPageController::showsLogo() const {
    const Step shown = step();
    return shown != Step::qr && shown != Step::approval;
}

QString SignInPageController::subtitle() const {
    if (method_ != Method::phone) {
        return {};
    }
    if (!request_) {
        return qtTrId("signInUseRegisteredNumber");
    }
    switch (request_->channel) {
    case LoginCodeChannel::app:
        return qtTrId("signInCodeOnOtherDevice");
    case LoginCodeChannel::sms:
        return qtTrId("signInCodeSentTo").arg(formatPhoneNumber(requestPhone_.value_or(QString())));
    case LoginCodeChannel::approval:
        break;
    }
    return {};
}

bool SignInPageController::canVerifyCode() const {
    return !busy_ && !codeLocked_ && codeText_.size() == 6 && request_ &&
           (request_->channel != LoginCodeChannel::approval ||
            (waiter_ && waiter_->status() == LoginApprovalStatus::pending));
}

QString SignInPageController::resendText() const {
    if (resendSeconds_ > 0) {
        return qtTrId("signInResendCodeIn").arg(QString::number(resendSeconds_));
    }
    return qtTrId("signInResendCode");
}

bool SignInPageController::approvalPending() const {
    return waiter_ && waiter_->status() == LoginApprovalStatus::pending;
}

QString SignInPageController::approvalStatus() const {
    if (!waiter_) {
        return {};
    }
    switch (waiter_->status()) {
    case LoginApprovalStatus::pending:
        return QStringLiteral("pending");
    case LoginApprovalStatus::approved:
        return QStringLiteral("approved");
    case LoginApprovalStatus::denied:
        return QStringLiteral("denied");
    case LoginApprovalStatus::expired:
        return QStringLiteral("expired");
    }
    return {};
}

QString SignInPageController::approvalTitle() const {
    if (!waiter_) {
        return {};
    }
    switch (waiter_->status()) {
    case LoginApprovalStatus::pending:
        return qtTrId("signInWaitingForApproval");
    case LoginApprovalStatus::approved:
        return qtTrId("signInLogin");
    case LoginApprovalStatus::denied:
        return qtTrId("signInDenied");
    case LoginApprovalStatus::expired:
        return qtTrId("signInRequestExpired");
    }
    return {};
}

QString SignInPageController::approvalMarkIcon() const {
    if (!waiter_) {
        return {};
    }
    switch (waiter_->status()) {
    case LoginApprovalStatus::pending:
        return {};
    case LoginApprovalStatus::approved:
        return busy_ ? QString() : QStringLiteral("check_circle");
    case LoginApprovalStatus::denied:
    case LoginApprovalStatus::expired:
        break;
    }
    return QStringLiteral("hourglass_disabled");
}

QString SignInPageController::approvalCountdown() const {
    if (!waiter_) {
        return {};
    }
    const int seconds = waiter_->secondsLeft();
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString SignInPageController::approvalError() const {
    if (!waiter_) {
        return {};
    }
    const bool showCodeError =
        !codeError_.isEmpty() &&
        (!adminCodeShown_ || waiter_->status() == LoginApprovalStatus::approved);
    if (!waiter_->lastError() && !showCodeError) {
        return {};
    }
    return codeError_.isEmpty() ? qtTrId("signInCannotConnect") : codeError_;
}

QString SignInPageController::maskedPhone() const {
    return requestPhone_ ? maskPhoneNumber(*requestPhone_) : QString();
}

bool SignInPageController::canLoginWithId() const {
    return !busy_ && !loginId_.trimmed().isEmpty() && QString(idCode_).remove(u'-').size() == 12;
}

void SignInPageController::setBusy(bool busy) {
    if (busy_ == busy) {
        return;
    }
    busy_ = busy;
    emit changed();
}

QString SignInPageController::signInErrorText(const SignInServiceError &error) const {
    switch (error.kind()) {
    case Kind::invalidPhone:
        return qtTrId("signInInvalidPhone");
    case Kind::notRegistered:
        return qtTrId("signInNotRegistered");
    case Kind::invalidCode: {
        const qint64 left = error.attemptsLeft().value_or(0);
        if (left == 1) {
            return qtTrId("signInIncorrectCodeOneLeft");
        }
        return qtTrId("signInIncorrectCodeAttemptsLeft").arg(QString::number(left));
    }
    case Kind::expired:
        return qtTrId("signInCodeExpired");
    case Kind::tooManyAttempts:
        return qtTrId("signInNoAttemptsLeft");
    case Kind::rateLimited:
        return qtTrId("signInTryAgainInSeconds")
            .arg(QString::number(error.retryAfter().value_or(60)));
    case Kind::smsFailed:
        return qtTrId("signInSmsFailed");
    case Kind::alreadyDecided:
        return qtTrId("signInRequestAlreadyDecided");
    case Kind::unavailable:
        break;
    }
    return qtTrId("signInCannotConnect");
}

QString SignInPageController::otherFailureText(const std::exception_ptr &error) const {
    try {
        std::rethrow_exception(error);
    } catch (const AccountLimitReachedException &) {
        return qtTrId("signInAccountLimitReached");
    } catch (const SignInUserMismatchException &) {
        return qtTrId("signInUserMismatch");
    } catch (const SignInDeniedException &) {
        return qtTrId("signInDenied");
    } catch (const SignInServiceError &serviceError) {
        return signInErrorText(serviceError);
    } catch (...) {
    }
    return qtTrId("signInCannotConnect");
}

QCoro::Task<std::shared_ptr<Client>> SignInPageController::loginClient() {
    if (loginClient_) {
        std::shared_ptr<Client> client = loginClient_;
        co_return client;
    }
    QPointer<SignInPageController> self(this);
    SignInTarget *target = environment_.target;
    std::shared_ptr<Client> client = co_await target->loginClient();
    if (self) {
        loginClient_ = client;
    }
    co_return client;
}

QCoro::Task<std::shared_ptr<CompanyAuthApi>> SignInPageController::authApi() {
    if (!authApi_) {
        QPointer<SignInPageController> self(this);
        const std::shared_ptr<Client> client = co_await loginClient();
        if (!self) {
            throw Exception(QStringLiteral("The sign-in page has closed"));
        }
        if (!authApi_) {
            authApi_ = std::make_shared<CompanyAuthApi>(environment_.otpServiceUrl,
                                                        client->httpClient, environment_.clock);
        }
    }
    std::shared_ptr<CompanyAuthApi> api = authApi_;
    co_return api;
}

QCoro::Task<std::shared_ptr<QrLoginApi>> SignInPageController::qrLoginApi() {
    if (!qrLoginApi_) {
        QPointer<SignInPageController> self(this);
        const std::shared_ptr<Client> client = co_await loginClient();
        if (!self) {
            throw Exception(QStringLiteral("The sign-in page has closed"));
        }
        if (!qrLoginApi_) {
            qrLoginApi_ = std::make_shared<QrLoginApi>(environment_.otpServiceUrl,
                                                       client->httpClient, environment_.clock);
        }
    }
    std::shared_ptr<QrLoginApi> api = qrLoginApi_;
    co_return api;
}

QCoro::Task<QString> SignInPageController::homeserverHost() {
    const QString homeserver = environment_.homeserver;
    const std::shared_ptr<Client> client = co_await loginClient();
    co_await prepareSignInClient(*client, homeserver);
    co_return client->homeserver ? client->homeserver->host() : QString();
}

void SignInPageController::selectMethod(Method method) {
    if (busy_) {
        return;
    }
    backToStart();
    method_ = method;
    emit changed();
    qr_->updateActive();
}

QString SignInPageController::editPhone(const QString &text) {
    phoneText_ = formatThaiMobileInput(text).value_or(text);
    emit changed();
    return phoneText_;
}

void SignInPageController::requestCode() {
    runDetached(requestCodeTask());
}

QCoro::Task<void> SignInPageController::requestCodeTask(std::optional<LoginCodeChannel> channel) {
    if (busy_ || (request_ && resendSeconds_ >= 1)) {
        co_return;
    }
    const std::optional<QString> number =
        request_ ? requestPhone_ : normalizeThaiMobileNumber(phoneText_);
    phoneError_ = number ? QString() : qtTrId("signInInvalidPhone");
    codeError_.clear();
    emit changed();
    if (!number) {
        co_return;
    }
    QPointer<SignInPageController> self(this);
    setBusy(true);
    std::optional<QString> failureText;
    std::optional<qint64> restartCountdown;
    try {
        const std::shared_ptr<CompanyAuthApi> api = co_await authApi();
        const LoginCodeRequest request =
            co_await api->requestLoginCode(*number, channel, environment_.deviceName);
        if (!self) {
            co_return;
        }
        if (waiter_) {
            waiter_->dispose();
            waiter_.reset();
        }
        requestPhone_ = number;
        request_ = request;
        keptGrant_.reset();
        codeLocked_ = false;
        codeText_.clear();
        adminCodeShown_ = false;
        if (request.channel == LoginCodeChannel::approval) {
            LoginApprovalWaiter::ApprovedAction onApproved = [self](SignInGrant grant) {
                return completeAfterApproval(self, std::move(grant));
            };
            waiter_ = LoginApprovalWaiter::create(api, request, std::move(onApproved),
                                                  environment_.clock);
            connect(waiter_.get(), &LoginApprovalWaiter::changed, this,
                    &SignInPageController::changed);
            connect(waiter_.get(), &LoginApprovalWaiter::secondsLeftChanged, this,
                    &SignInPageController::changed);
            emit changed();
            updateApprovalActive();
        } else {
            startResendCountdown(request.resendAfter);
            emit changed();
            emit focusCodeFieldRequested();
        }
    } catch (const SignInServiceError &error) {
        failureText = signInErrorText(error);
        if (error.kind() == Kind::rateLimited) {
            restartCountdown = error.retryAfter().value_or(60);
        }
    } catch (...) {
        failureText = otherFailureText(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    if (failureText) {
        (request_ ? codeError_ : phoneError_) = *failureText;
        if (restartCountdown && request_) {
            startResendCountdown(*restartCountdown);
        }
        emit changed();
    }
    setBusy(false);
}

QCoro::Task<void> SignInPageController::requestNewCode() {
    backToStart();
    co_await requestCodeTask();
}

void SignInPageController::onCodeChanged(const QString &text) {
    codeText_ = text;
    codeError_.clear();
    keptGrant_.reset();
    emit changed();
    if (text.size() == 6) {
        runDetached(loginWithCodeTask());
    }
}

void SignInPageController::loginWithCode() {
    runDetached(loginWithCodeTask());
}

QCoro::Task<void> SignInPageController::loginWithCodeTask() {
    if (!canVerifyCode()) {
        co_return;
    }
    QPointer<SignInPageController> self(this);
    setBusy(true);
    codeError_.clear();
    emit changed();
    std::optional<SignInServiceError> serviceError;
    std::exception_ptr otherFailure;
    try {
        if (request_->channel == LoginCodeChannel::approval) {
            const std::shared_ptr<LoginApprovalWaiter> waiter = waiter_;
            co_await waiter->verifyTypedCode(codeText_, environment_.deviceName);
        } else {
            const std::shared_ptr<CompanyAuthApi> api = co_await authApi();
            if (!keptGrant_) {
                const QString requestId = request_->requestId;
                const SignInGrant grant =
                    co_await api->verifyLoginCode(codeText_, environment_.deviceName, requestId);
                if (!self) {
                    co_return;
                }
                keptGrant_ = grant;
            }
            const SignInGrant grant = *keptGrant_;
            co_await loginWithLoginToken(grant.loginToken, grant.userId);
        }
    } catch (const SignInServiceError &error) {
        serviceError = error;
    } catch (...) {
        otherFailure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (serviceError) {
        codeError_ = signInErrorText(*serviceError);
        const Kind kind = serviceError->kind();
        if (kind == Kind::invalidCode || kind == Kind::expired || kind == Kind::tooManyAttempts) {
            codeText_.clear();
        }
        codeLocked_ = kind == Kind::expired || kind == Kind::tooManyAttempts;
        emit changed();
        if (!codeLocked_) {
            emit focusCodeFieldRequested();
        }
    } else if (otherFailure) {
        Logger::instance().warning(QStringLiteral("Unable to login with OTP"), otherFailure);
        codeError_ = otherFailureText(otherFailure);
        emit changed();
    }
    setBusy(false);
}

QCoro::Task<void> SignInPageController::loginAfterApproval(SignInGrant grant) {
    QPointer<SignInPageController> self(this);
    keptGrant_ = grant;
    setBusy(true);
    codeError_.clear();
    emit changed();
    std::exception_ptr failure;
    try {
        co_await loginWithLoginToken(grant.loginToken, grant.userId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        Logger::instance().warning(QStringLiteral("Unable to login after approval"), failure);
        codeError_ = otherFailureText(failure);
        emit changed();
    }
    setBusy(false);
}

QCoro::Task<void> SignInPageController::loginWithLoginToken(QString token,
                                                            std::optional<QString> grantedUserId) {
    QPointer<SignInPageController> self(this);
    SignInTarget *target = environment_.target;
    const QString deviceName = environment_.deviceName;
    const std::shared_ptr<Client> client = co_await loginClient();
    if (!self) {
        co_return;
    }
    co_await prepareSignInClient(*client, environment_.homeserver);
    if (!self) {
        co_return;
    }
    // The chat list shows its waiting state until the first sync's answer is stored.
    const LoginResponse response =
        co_await client->loginWithJwt(deviceName, token, /*waitForFirstSync=*/false);
    if (grantedUserId && response.userId != *grantedUserId) {
        // The grant names who the company signed in; a login as anyone else must not
        // become an account of this device.
        Logger::instance().warning(QStringLiteral("Refused a sign-in as ") + response.userId +
                                   QStringLiteral(" for a grant of ") + *grantedUserId);
        try {
            co_await client->logout();
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Unable to log out the refused session"), e);
        }
        throw SignInUserMismatchException(*grantedUserId, response.userId);
    }
    const std::shared_ptr<Client> active = co_await target->addClient(client);
    if (self) {
        loginClient_.reset();
    }
    target->goToRoute(QStringLiteral("/backup"));
    if (active == client) {
        target->onSignedIn(client, response.userId);
    }
}

QCoro::Task<void> SignInPageController::loginWithQrToken(QString token) {
    if (busy_) {
        co_return;
    }
    QPointer<SignInPageController> self(this);
    setBusy(true);
    std::exception_ptr failure;
    try {
        co_await loginWithLoginToken(std::move(token), std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        setBusy(false);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void SignInPageController::backToStart() {
    if (busy_) {
        return;
    }
    resendTimer_.reset();
    resendDeadline_.reset();
    if (waiter_) {
        waiter_->dispose();
        waiter_.reset();
    }
    request_.reset();
    codeError_.clear();
    phoneError_.clear();
    keptGrant_.reset();
    codeLocked_ = false;
    resendSeconds_ = 0;
    codeText_.clear();
    adminCodeShown_ = false;
    emit changed();
    if (method_ == Method::phone) {
        emit focusPhoneFieldRequested();
    }
}

void SignInPageController::back() {
    if (busy_) {
        return;
    }
    if (request_) {
        backToStart();
    } else if (addAccount_) {
        environment_.target->goToRoute(settingsRoute);
    }
}

bool SignInPageController::handleBackAction() {
    if (busy_) {
        return true;
    }
    if (!request_) {
        return false;
    }
    backToStart();
    return true;
}

void SignInPageController::openPrivacyPolicy() {
    if (environment_.openLink && !environment_.privacyPolicyUrl.isEmpty()) {
        environment_.openLink(environment_.privacyPolicyUrl);
    }
}

void SignInPageController::showAdminCodeEntry() {
    adminCodeShown_ = true;
    emit changed();
    if (request_ && request_->channel == LoginCodeChannel::approval) {
        emit focusCodeFieldRequested();
    }
}

void SignInPageController::retryApprovalStep() {
    if (busy_ || !waiter_) {
        return;
    }
    if (waiter_->status() == LoginApprovalStatus::approved) {
        if (keptGrant_) {
            runDetached(loginAfterApproval(*keptGrant_));
        }
    } else if (waiter_->status() != LoginApprovalStatus::pending) {
        runDetached(retryApproval());
    }
}

QCoro::Task<void> SignInPageController::retryApproval() {
    backToStart();
    co_await requestCodeTask();
}

void SignInPageController::onLoginIdChanged(const QString &text) {
    const SignInMessage message = parseSignInMessage(text);
    loginId_ = message.loginId.value_or(text);
    if (message.code) {
        idCode_ = formatSignInCode(*message.code);
    }
    emit changed();
}

SignInCodeEdit SignInPageController::editIdCode(const QString &oldText, const QString &newText,
                                                int caret, bool composing) {
    const SignInCodeEdit edit = applySignInCodeEdit(oldText, newText, caret, composing);
    if (edit.pastedId) {
        loginId_ = *edit.pastedId;
    }
    if (edit.notice == SignInCodeNotice::notLatin) {
        idError_ = qtTrId("signInCodeNotLatin");
    } else if (edit.notice == SignInCodeNotice::full) {
        idError_ = qtTrId("signInCodeFull");
    }
    idCode_ = edit.text;
    emit changed();
    return edit;
}

void SignInPageController::loginWithIdCode() {
    runDetached(loginWithIdCodeTask());
}

QCoro::Task<void> SignInPageController::loginWithIdCodeTask() {
    if (!canLoginWithId()) {
        co_return;
    }
    QPointer<SignInPageController> self(this);
    idError_.clear();
    setBusy(true);
    std::optional<QString> failureText;
    try {
        const std::shared_ptr<CompanyAuthApi> api = co_await authApi();
        const SignInGrant grant =
            co_await api->loginWithIdCode(idCode_, environment_.deviceName, loginId_);
        if (!self) {
            co_return;
        }
        co_await loginWithLoginToken(grant.loginToken, grant.userId);
    } catch (const SignInServiceError &error) {
        // A wait that is not a positive number of seconds names no minutes.
        std::optional<qint64> retryAfter = error.retryAfter();
        if (retryAfter && *retryAfter <= 0) {
            retryAfter.reset();
        }
        switch (error.kind()) {
        case Kind::invalidCode:
            failureText = qtTrId("signInWrongIdOrCode");
            break;
        case Kind::tooManyAttempts:
            failureText = retryAfter
                              ? qtTrId("signInTooManyAttemptsWait").arg(minutesText(*retryAfter))
                              : qtTrId("signInQrTooManyAttempts");
            break;
        case Kind::rateLimited:
            failureText = retryAfter
                              ? qtTrId("signInTryAgainInMinutes").arg(minutesText(*retryAfter))
                              : qtTrId("signInQrTooManyAttempts");
            break;
        default:
            failureText = qtTrId("signInCannotConnect");
            break;
        }
    } catch (...) {
        failureText = otherFailureText(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    if (failureText) {
        idError_ = *failureText;
        emit changed();
    }
    setBusy(false);
}

void SignInPageController::setApplicationActive(bool active) {
    applicationActive_ = active;
    if (active) {
        updateResendCountdown();
    }
    updateApprovalActive();
    qr_->setInForeground(active);
}

void SignInPageController::setApprovalViewVisible(bool visible) {
    approvalViewVisible_ = visible;
    updateApprovalActive();
}

void SignInPageController::updateApprovalActive() {
    if (waiter_) {
        const std::shared_ptr<LoginApprovalWaiter> waiter = waiter_;
        waiter->setActive(applicationActive_ && approvalViewVisible_ && step() == Step::approval);
    }
}

void SignInPageController::startResendCountdown(qint64 seconds) {
    resendTimer_.reset();
    resendDeadline_ = environment_.clock->now().addSecs(seconds);
    updateResendCountdown();
    if (resendSeconds_ > 0) {
        armResendTimer();
    }
}

void SignInPageController::armResendTimer() {
    QPointer<SignInPageController> self(this);
    resendTimer_ = environment_.clock->callAfter(resendTick, [self] {
        if (!self) {
            return;
        }
        self->resendTimer_.reset();
        self->updateResendCountdown();
        if (self->resendSeconds_ > 0) {
            self->armResendTimer();
        }
    });
}

void SignInPageController::updateResendCountdown() {
    if (!resendDeadline_) {
        return;
    }
    const qint64 leftMs = environment_.clock->now().msecsTo(*resendDeadline_);
    const int seconds = leftMs < 1 ? 0 : static_cast<int>((leftMs + 999) / 1000);
    if (seconds != resendSeconds_) {
        resendSeconds_ = seconds;
        emit changed();
    }
    if (seconds == 0) {
        resendTimer_.reset();
    }
}

} // namespace zv
