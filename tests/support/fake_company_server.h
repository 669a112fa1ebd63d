#pragma once

#include "fake_http_server.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zv::testing {

// The company server for tests and the development server: JSON POST endpoints under a
// base path, each one scripted by a route or a queued answer, with the sign-in endpoints
// "request", "verify", "login/id", "approval/poll", "qr/create", "qr/poll" and
// "admin/whoami" working out of the box. Their login tokens are accepted by a
// FakeHomeserver that shares the JWT secret (both default to defaultJwtSecret()).
class FakeCompanyServer : public QObject {
    Q_OBJECT

public:
    static constexpr const char *defaultLoginCode = "123456";
    static constexpr int maxCodeAttempts = 5;

    explicit FakeCompanyServer(quint16 port = 0, QString basePath = QStringLiteral("/company/v1"),
                               QObject *parent = nullptr);
    ~FakeCompanyServer() override;

    FakeHttpServer &server() { return server_; }
    const FakeHttpServer &server() const { return server_; }
    // The server's address with the base path, no trailing "/" (the otpServiceUrl).
    QUrl baseUrl() const;
    QString basePath() const { return basePath_; }

    // Endpoints are named relative to the base path, e.g. "admin/whoami"; all are POST.
    // Later routes take precedence; queued answers go first, in order.
    void route(const QString &endpoint, FakeHttpServer::Handler handler);
    void enqueue(const QString &endpoint, ScriptedResponse response);
    // Requests to one endpoint, or to every endpoint when empty, in arrival order.
    QList<RecordedRequest> requests(const QString &endpoint = {}) const;
    int requestCount(const QString &endpoint = {}) const;
    RecordedRequest lastRequest(const QString &endpoint = {}) const;

    // Sign-in state. Phone numbers are kept as ten digits beginning with 0.
    void addEmployee(const QString &phone, const QString &userId);
    void setLoginCode(QString code) { loginCode_ = std::move(code); }
    QString loginCode() const { return loginCode_; }
    void setJwtSecret(QByteArray secret) { jwtSecret_ = std::move(secret); }
    QString issueLoginToken(const QString &userId) const;

    // "0812345678" for "+66 81-234-5678", "66812345678" or "812345678"; empty when the
    // text is no Thai mobile number.
    static QString normalizePhone(const QString &phone);

    // Code requests for this employee answer with the channel "approval": "approval/poll"
    // stays "pending" until the test grants or denies the request (the typed code is
    // accepted by "verify" as well).
    void setApprovalRequired(const QString &phone, bool required = true);
    // The request id of the newest code request, empty before the first.
    QString lastRequestId() const { return lastRequestId_; }
    // Decides an approval request: a grant answers the next poll with a login token.
    void grantApproval(const QString &requestId);
    void denyApproval(const QString &requestId);

    // The sign-in requests approvers decide: one opens with each code request of an employee
    // who needs approval (or is added), "pending" until "approval/decide" (OpenID, approvers
    // only) decides it (409 when decided, 410 when unknown or past its expiry, 400 for another
    // decision); an approval lets the waiting device sign in. The listener hears of each new
    // request and of each decision, as the company bot that posts and edits its message.
    struct ApprovalRecord {
        QString requestId;
        QString userId;
        QString displayName;
        QString phoneMasked;
        QString deviceName;
        QString ip = QStringLiteral("203.0.113.9");
        qint64 createdAtMs = 0;
        qint64 expiresAtMs = 0;
        // "pending", "approved", "denied" or "expired".
        QString status = QStringLiteral("pending");
        QString decidedBy;
    };
    using ApprovalListener = std::function<void(const ApprovalRecord &)>;
    void setApprovalListener(ApprovalListener listener) { approvalListener_ = std::move(listener); }
    void addApprovalRequest(ApprovalRecord record);
    std::optional<ApprovalRecord> approvalRequest(const QString &requestId) const;
    QStringList approvalRequestIds() const { return approvalOrder_; }
    // The content of the bot's "com.zavivari.login_approval" message for the request.
    static QJsonObject loginApprovalContent(const ApprovalRecord &record);
    // The time the server goes by (the system clock unless set).
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

    // The administration endpoints for administrators (setCompanyRoles): "admin/users" (with
    // "query" matching the name or user id, and "include_deactivated"), "admin/roles/set",
    // "admin/users/set-admin", "admin/users/devices" (the employee's "device_list"),
    // "admin/users/logout" (through the device sign-out), "admin/users/deactivate",
    // "admin/users/reset-code" (code "Q7XK2M9PLR4T"), "admin/users/login-code" (code
    // "731904"), "admin/reports" and
    // "admin/reports/handle" (404 "not_found" for an unknown report).
    void addAdminEmployee(QJsonObject employee);
    QJsonObject adminEmployee(const QString &userId) const { return adminEmployees_.value(userId); }
    void addReport(QJsonObject report);

    // "login/id": the login ID and the 12-character code an administrator issued.
    void addLoginId(const QString &loginId, const QString &code, const QString &userId);
    // While held, a "login/id" answer is decided when the request arrives but waits, with the
    // connection open, for releaseLoginIdAnswers().
    void setLoginIdAnswersHeld(bool held) { loginIdAnswersHeld_ = held; }
    int heldLoginIdAnswerCount() const { return int(heldLoginIdAnswers_.size()); }
    // Whether a client of a held (or released) answer is still connected.
    bool heldLoginIdAnswersConnected() const;
    // Sends the held answers; they stay counted.
    void releaseLoginIdAnswers();

    // "qr/create" and "qr/poll". Sessions start "pending"; the test plays the phone.
    void setQrSessionLifetime(int seconds) { qrLifetimeSeconds_ = seconds; }
    QStringList qrSessionIds() const { return qrSessionOrder_; }
    void claimQrSession(const QString &sessionId);
    void approveQrSession(const QString &sessionId, const QString &userId);
    void rejectQrSession(const QString &sessionId);

    // The OpenID check of endpoints for signed-in accounts: the user an "openid_token"
    // stands for (e.g. FakeHomeserver::openIdUserId), none for a token it does not know.
    using OpenIdVerifier = std::function<std::optional<QString>(const QString &token)>;
    void setOpenIdVerifier(OpenIdVerifier verifier) { openIdVerifier_ = std::move(verifier); }
    // A route whose handler runs only for a valid "openid_token"; others get 401
    // {"error": "unauthorized"}.
    using AuthedHandler =
        std::function<ScriptedResponse(const RecordedRequest &, const QString &userId)>;
    void routeWithOpenId(const QString &endpoint, AuthedHandler handler);
    // "keys/recovery/allow-reset" (with the OpenID check) gives this password for an identity
    // reset, the one the homeserver takes for the user's "m.login.password"; an empty one
    // answers 403 {"error": "reset_not_allowed"}.
    void allowIdentityReset(const QString &userId, const QString &password);
    // "devices/delete" (with the OpenID check) hands the user's listed devices to this, as
    // the company server signs them out of the homeserver (FakeHomeserver::signOutDevice).
    using DeviceSignOut = std::function<void(const QString &userId, const QStringList &deviceIds)>;
    void setDeviceSignOut(DeviceSignOut signOut) { deviceSignOut_ = std::move(signOut); }
    // The roles "admin/whoami" reports.
    void setCompanyRoles(const QString &userId, bool isAdmin, bool isApprover);
    // "is_owner" of "admin/whoami": the company's owner (none unless set).
    void setCompanyOwner(const QString &userId) { ownerId_ = userId; }

    // The update feed: GET "/app/version.json" answers with the document set here (404 before
    // one is set), and GET "/app/files/<name>" with a published file.
    static constexpr const char *updateFeedPath = "/app/version.json";
    void setUpdateFeed(const QJsonObject &feed) { updateFeed_ = feed; }
    QUrl updateFeedUrl() const;
    // Publishes the bytes and gives the address the feed names for them.
    QUrl publishUpdateFile(const QString &name, QByteArray bytes);
    // A feed entry for a published file: its address, SHA-256 and size.
    QJsonObject updateDownloadEntry(const QString &name) const;

    // The map endpoints (fake_company_maps.cpp): "map/session" (with the OpenID check) answers
    // a tile template on this server with a fresh token and the lifetime, and GET
    // "/otp/map/tiles/{z}/{x}/{y}.png?t=<token>" a drawn 256 px tile (404 for another token or
    // a tile outside the world).
    void serveMaps(int expiresInSeconds = 3600);
    int mapTileRequests() const;

    // The contacts endpoints (fake_company_contacts.cpp), all with the OpenID check:
    // "contacts/added" puts the caller into the named colleague's pending list (404
    // "not_found" for a user the server does not know), "contacts/pending" answers the
    // caller's list and "contacts/pending/ack" removes the named ids from it; "lookup"
    // answers the colleague of a login ID (404 "not_found" for none); "privacy/check"
    // answers whether the asked user accepts messages and calls (both unless set).
    void serveContacts();
    void addColleague(const QString &loginId, const QString &userId, const QString &displayName,
                      const QString &avatarUrl = {});
    void addPendingContact(const QString &userId, const QString &adderId,
                           const QString &displayName = {});
    QStringList pendingContacts(const QString &userId) const;
    void setPrivacyAnswer(const QString &userId, bool messages, bool calls);
    // Told the caller of each "contacts/pending" before it is answered: a pick-up of the
    // caller's app, which has taken in the contact requests it found, asks for its adds.
    std::function<void(const QString &userId)> onPendingContactsAsked;

    // "calls/moderate" with the OpenID check: the action carries out what the media server
    // would (the caller, the request's object) and answers the affected count, or none to
    // refuse the caller with 403 "forbidden".
    using CallModeration =
        std::function<std::optional<int>(const QString &callerId, const QJsonObject &body)>;
    void serveCallModeration(CallModeration act);

private:
    struct Colleague {
        QString userId;
        QString displayName;
        QString avatarUrl;
    };
    QHash<QString, Colleague> colleagues_;
    QHash<QString, QList<QJsonObject>> pendingContacts_;
    QHash<QString, std::pair<bool, bool>> privacyAnswers_;

    struct PendingCode {
        QString userId;
        int failedAttempts = 0;
        // For approval requests: "pending", "approved" or "denied".
        QString approval;
        QString pollToken;
    };
    struct QrSession {
        QString pollToken;
        QString status = QStringLiteral("pending");
        QString userId;
    };
    struct Roles {
        bool isAdmin = false;
        bool isApprover = false;
    };

    QString endpointPath(const QString &endpoint) const;
    ScriptedResponse requestLoginCode(const RecordedRequest &request);
    ScriptedResponse verifyLoginCode(const RecordedRequest &request);
    ScriptedResponse loginWithId(const RecordedRequest &request);
    bool loginIdAnswersHeld_ = false;
    QList<std::pair<Responder, ScriptedResponse>> heldLoginIdAnswers_;
    ScriptedResponse pollApproval(const RecordedRequest &request);
    ScriptedResponse createQrSession(const RecordedRequest &request);
    ScriptedResponse pollQrSession(const RecordedRequest &request);
    ScriptedResponse grantFor(const QString &userId) const;
    ScriptedResponse decideApproval(const RecordedRequest &request, const QString &userId);
    qint64 nowMs() const;

    FakeHttpServer server_;
    QString basePath_;
    QString loginCode_ = QString::fromLatin1(defaultLoginCode);
    QByteArray jwtSecret_;
    QHash<QString, QString> employees_;
    QHash<QString, PendingCode> pendingCodes_;
    QSet<QString> approvalPhones_;
    QString lastRequestId_;
    struct IssuedLoginId {
        QString code;
        QString userId;
    };
    QHash<QString, IssuedLoginId> loginIds_;
    int qrLifetimeSeconds_ = 120;
    QHash<QString, QrSession> qrSessions_;
    QStringList qrSessionOrder_;
    OpenIdVerifier openIdVerifier_;
    DeviceSignOut deviceSignOut_;
    QHash<QString, Roles> roles_;
    QHash<QString, QString> resetPasswords_;
    QString ownerId_;
    std::optional<QJsonObject> updateFeed_;
    QHash<QString, QByteArray> updateFiles_;
    int counter_ = 0;
    QHash<QString, ApprovalRecord> approvals_;
    QHash<QString, QJsonObject> adminEmployees_;
    QStringList adminEmployeeOrder_;
    QList<QJsonObject> reports_;
    void routeAdministration();
    QStringList approvalOrder_;
    ApprovalListener approvalListener_;
    QSet<QString> mapTokens_;
    std::function<QDateTime()> clock_;
};

} // namespace zv::testing
