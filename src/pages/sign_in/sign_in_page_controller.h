#pragma once

#include "api/cached_stream_controller.h"
#include "api/clock.h"
#include "company/signin/company_auth_api.h"
#include "company/signin/login_approval_waiter.h"
#include "company/signin/qr_login_api.h"
#include "pages/sign_in/sign_in_code.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

Q_MOC_INCLUDE("pages/sign_in/qr_login_controller.h")

namespace zv {

class Client;
class QrLoginController;
class SignInTarget;

// What the sign-in page needs of the app.
struct SignInEnvironment {
    SignInTarget *target = nullptr;
    // The company sign-in service (setting otpServiceUrl).
    QString otpServiceUrl;
    // The homeserver to sign in to: a host (with port), or an address with its scheme.
    QString homeserver;
    QString deviceName;
    QString applicationName;
    // The setting privacyPolicy, opened in the browser by "Privacy".
    QString privacyPolicyUrl;
    std::function<void(const QString &)> openLink;
    std::shared_ptr<Clock> clock = Clock::system();
};

// The homeserver address to sign in to: the text as given when it names "http://" or
// "https://", else "https://" in front.
QUrl signInHomeserverUrl(const QString &text);

// Readies the client for the company token login: the homeserver checked, the login type
// "org.matrix.login.jwt" allowed.
QCoro::Task<void> prepareSignInClient(Client &client, QString homeserver);

// The Matrix login logged in another user than the grant was issued for.
class SignInUserMismatchException : public Exception {
public:
    SignInUserMismatchException(const QString &granted, const QString &signedIn)
        : Exception(QStringLiteral("The login signed in ") + signedIn + QStringLiteral(", not ") +
                    granted) {}
};

// The state of the sign-in page: by login ID and code, by phone number and one-time code
// (or a wait for approval), or by QR code. Every method ends by logging the client in
// with the granted login token, handing it to the multi-account controller and going on
// to "/backup".
class SignInPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ChatApp.createSignInPage")
    // Method and Step share value names: views name them by their enum.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    Q_PROPERTY(bool addAccount READ addAccount CONSTANT)
    Q_PROPERTY(zv::SignInPageController::Method method READ method NOTIFY changed)
    Q_PROPERTY(zv::SignInPageController::Step step READ step NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // The app bar's back button: while a code is requested, and in add-account mode.
    Q_PROPERTY(bool hasBackButton READ hasBackButton NOTIFY changed)
    // The logo stands above every step but the QR code and the wait for approval.
    Q_PROPERTY(bool showsLogo READ showsLogo NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString phoneText READ phoneText NOTIFY changed)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY changed)
    Q_PROPERTY(QString codeText READ codeText NOTIFY changed)
    Q_PROPERTY(QString codeError READ codeError NOTIFY changed)
    Q_PROPERTY(bool codeLocked READ codeLocked NOTIFY changed)
    Q_PROPERTY(bool canVerifyCode READ canVerifyCode NOTIFY changed)
    Q_PROPERTY(int resendSeconds READ resendSeconds NOTIFY changed)
    Q_PROPERTY(QString resendText READ resendText NOTIFY changed)
    Q_PROPERTY(bool adminCodeShown READ adminCodeShown NOTIFY changed)
    // The approval is still awaited.
    Q_PROPERTY(bool approvalPending READ approvalPending NOTIFY changed)
    Q_PROPERTY(QString approvalTitle READ approvalTitle NOTIFY changed)
    // The approval card's status mark: the icon's name, or empty for a progress ring.
    Q_PROPERTY(QString approvalMarkIcon READ approvalMarkIcon NOTIFY changed)
    Q_PROPERTY(QString approvalCountdown READ approvalCountdown NOTIFY changed)
    Q_PROPERTY(QString approvalError READ approvalError NOTIFY changed)
    Q_PROPERTY(QString maskedPhone READ maskedPhone NOTIFY changed)
    Q_PROPERTY(QString loginId READ loginId NOTIFY changed)
    Q_PROPERTY(QString idCode READ idCode NOTIFY changed)
    Q_PROPERTY(QString idError READ idError NOTIFY changed)
    Q_PROPERTY(bool canLoginWithId READ canLoginWithId NOTIFY changed)
    Q_PROPERTY(zv::QrLoginController *qr READ qrController CONSTANT)

public:
    enum class Method { id, phone, qr };
    Q_ENUM(Method)
    // What the page shows: the login ID form, the phone number form, the one-time code, the
    // wait for approval or the QR code.
    enum class Step { id, phone, code, approval, qr };
    Q_ENUM(Step)

    static constexpr std::chrono::seconds resendTick{1};
    // Where the add-account page's back button leads.
    static inline const QString settingsRoute = QStringLiteral("/rooms/settings");

    SignInPageController(SignInEnvironment environment, bool addAccount = false,
                         QObject *parent = nullptr);
    ~SignInPageController() override;

    bool addAccount() const { return addAccount_; }
    Method method() const { return method_; }
    Step step() const;
    bool busy() const { return busy_; }
    QString title() const;
    bool hasBackButton() const { return request_.has_value() || addAccount_; }
    bool showsLogo() const;
    QString subtitle() const;
    QString phoneText() const { return phoneText_; }
    QString phoneError() const { return phoneError_; }
    QString codeText() const { return codeText_; }
    QString codeError() const { return codeError_; }
    bool codeLocked() const { return codeLocked_; }
    bool canVerifyCode() const;
    int resendSeconds() const { return resendSeconds_; }
    QString resendText() const;
    bool adminCodeShown() const { return adminCodeShown_; }
    // "pending", "approved", "denied", "expired", or "" before a wait.
    QString approvalStatus() const;
    bool approvalPending() const;
    QString approvalTitle() const;
    QString approvalMarkIcon() const;
    QString approvalCountdown() const;
    QString approvalError() const;
    QString maskedPhone() const;
    QString loginId() const { return loginId_; }
    QString idCode() const { return idCode_; }
    QString idError() const { return idError_; }
    bool canLoginWithId() const;
    QrLoginController *qrController() const { return qr_; }
    QrLoginController &qr() const { return *qr_; }

    const std::optional<LoginCodeRequest> &request() const { return request_; }
    const std::optional<QString> &requestPhone() const { return requestPhone_; }
    const std::shared_ptr<LoginApprovalWaiter> &waiter() const { return waiter_; }
    const std::optional<SignInGrant> &keptGrant() const { return keptGrant_; }
    const SignInEnvironment &environment() const { return environment_; }

    // Actions of the view.
    Q_INVOKABLE void selectMethod(zv::SignInPageController::Method method);
    // The phone field's edit; gives the text the field shows.
    Q_INVOKABLE QString editPhone(const QString &text);
    Q_INVOKABLE void requestCode();
    Q_INVOKABLE void onCodeChanged(const QString &text);
    Q_INVOKABLE void loginWithCode();
    Q_INVOKABLE void backToStart();
    // The app bar's back button: the first step again while a code is requested, else out
    // of the add-account page to the settings.
    Q_INVOKABLE void back();
    // The back action (Escape, the mouse's back button): true when the page used it, which
    // it does while a request exists (going back a step) or while busy; the page may be left
    // only from its first step.
    bool handleBackAction();
    Q_INVOKABLE void openPrivacyPolicy();
    Q_INVOKABLE void showAdminCodeEntry();
    // "Try again" of the approval card.
    Q_INVOKABLE void retryApprovalStep();
    Q_INVOKABLE void onLoginIdChanged(const QString &text);
    // The code field's edit; gives the field's text and caret.
    Q_INVOKABLE zv::SignInCodeEdit editIdCode(const QString &oldText, const QString &newText,
                                              int caret, bool composing);
    Q_INVOKABLE void loginWithIdCode();
    // The application came to the foreground (true) or left it.
    Q_INVOKABLE void setApplicationActive(bool active);
    // The approval card is on screen.
    Q_INVOKABLE void setApprovalViewVisible(bool visible);

    // The same actions as tasks, for callers that wait for them.
    QCoro::Task<void> requestCodeTask(std::optional<LoginCodeChannel> channel = std::nullopt);
    QCoro::Task<void> requestNewCode();
    QCoro::Task<void> loginWithCodeTask();
    QCoro::Task<void> loginAfterApproval(SignInGrant grant);
    QCoro::Task<void> loginWithIdCodeTask();
    QCoro::Task<void> retryApproval();
    // The completion of every method. With a granted user id, a login as anyone else is
    // refused.
    QCoro::Task<void> loginWithLoginToken(QString token, std::optional<QString> grantedUserId);
    // The QR step's sign-in: only while not busy; busy meanwhile.
    QCoro::Task<void> loginWithQrToken(QString token);
    // The homeserver host after preparing the sign-in client.
    QCoro::Task<QString> homeserverHost();
    // Made once, over the sign-in client's HTTP client.
    QCoro::Task<std::shared_ptr<CompanyAuthApi>> authApi();
    QCoro::Task<std::shared_ptr<QrLoginApi>> qrLoginApi();
    QCoro::Task<std::shared_ptr<Client>> loginClient();

    void startResendCountdown(qint64 seconds);
    void updateResendCountdown();

    void holdSubscription(Subscription subscription) { held_.push_back(std::move(subscription)); }

    QString signInErrorText(const SignInServiceError &error) const;
    // The text of a failure that is no SignInServiceError.
    QString otherFailureText(const std::exception_ptr &error) const;

signals:
    void changed();
    void focusCodeFieldRequested();
    void focusPhoneFieldRequested();

private:
    void setBusy(bool busy);
    void updateApprovalActive();
    void armResendTimer();

    SignInEnvironment environment_;
    bool addAccount_;
    Method method_ = Method::id;
    bool busy_ = false;
    QString phoneText_;
    QString phoneError_;
    QString codeText_;
    QString codeError_;
    bool codeLocked_ = false;
    int resendSeconds_ = 0;
    std::optional<QDateTime> resendDeadline_;
    std::shared_ptr<void> resendTimer_;
    std::optional<LoginCodeRequest> request_;
    std::optional<QString> requestPhone_;
    std::shared_ptr<LoginApprovalWaiter> waiter_;
    bool adminCodeShown_ = false;
    std::optional<SignInGrant> keptGrant_;
    std::shared_ptr<Client> loginClient_;
    std::shared_ptr<CompanyAuthApi> authApi_;
    std::shared_ptr<QrLoginApi> qrLoginApi_;
    QString loginId_;
    QString idCode_;
    QString idError_;
    bool applicationActive_ = true;
    bool approvalViewVisible_ = false;
    QrLoginController *qr_;
    std::vector<Subscription> held_;
};

} // namespace zv
