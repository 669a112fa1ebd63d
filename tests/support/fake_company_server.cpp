#include "fake_company_server.h"

#include "fake_jwt.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace zv::testing {

namespace {

ScriptedResponse companyError(int status, const QString &error, QJsonObject extra = {}) {
    extra.insert(QStringLiteral("error"), error);
    return ScriptedResponse::json(extra, status);
}

} // namespace

FakeCompanyServer::FakeCompanyServer(quint16 port, QString basePath, QObject *parent)
    : QObject(parent)
    , server_(port)
    , basePath_(std::move(basePath))
    , jwtSecret_(defaultJwtSecret()) {
    while (basePath_.endsWith(u'/')) {
        basePath_.chop(1);
    }
    server_.route("*", basePath_ + QStringLiteral("/*"), [](const RecordedRequest &) {
        return companyError(404, QStringLiteral("not_found"));
    });
    server_.route("GET", QString::fromLatin1(updateFeedPath), [this](const RecordedRequest &) {
        return updateFeed_ ? ScriptedResponse::json(*updateFeed_)
                           : companyError(404, QStringLiteral("not_found"));
    });
    server_.route(
        "GET", QStringLiteral("/app/files/{name}"), [this](const RecordedRequest &request) {
            const auto file = updateFiles_.constFind(request.params.value(QStringLiteral("name")));
            return file == updateFiles_.constEnd()
                       ? companyError(404, QStringLiteral("not_found"))
                       : ScriptedResponse::raw(*file, "application/octet-stream");
        });
    route(QStringLiteral("request"),
          [this](const RecordedRequest &request) { return requestLoginCode(request); });
    route(QStringLiteral("verify"),
          [this](const RecordedRequest &request) { return verifyLoginCode(request); });
    server_.routeDeferred("POST", endpointPath(QStringLiteral("login/id")),
                          [this](const RecordedRequest &request, Responder responder) {
                              ScriptedResponse answer = loginWithId(request);
                              if (loginIdAnswersHeld_) {
                                  heldLoginIdAnswers_.append({responder, std::move(answer)});
                              } else {
                                  responder.respond(std::move(answer));
                              }
                          });
    route(QStringLiteral("approval/poll"),
          [this](const RecordedRequest &request) { return pollApproval(request); });
    route(QStringLiteral("qr/create"),
          [this](const RecordedRequest &request) { return createQrSession(request); });
    route(QStringLiteral("qr/poll"),
          [this](const RecordedRequest &request) { return pollQrSession(request); });
    routeWithOpenId(
        QStringLiteral("admin/whoami"), [this](const RecordedRequest &, const QString &userId) {
            const Roles roles = roles_.value(userId);
            return ScriptedResponse::json(
                QJsonObject{{QStringLiteral("user_id"), userId},
                            {QStringLiteral("is_admin"), roles.isAdmin},
                            {QStringLiteral("is_approver"), roles.isApprover},
                            {QStringLiteral("is_owner"), userId == ownerId_},
                            {QStringLiteral("open_reports"), roles.isAdmin ? reports_.size() : 0}});
        });
    routeAdministration();
    // The requests an approver sees: the open ones, then the decided ones, newest first.
    routeWithOpenId(
        QStringLiteral("admin/approvals"), [this](const RecordedRequest &, const QString &userId) {
            if (!roles_.value(userId).isApprover && !roles_.value(userId).isAdmin) {
                return companyError(403, QStringLiteral("forbidden"));
            }
            QJsonArray pending;
            QJsonArray recent;
            for (auto id = approvalOrder_.crbegin(); id != approvalOrder_.crend(); ++id) {
                const ApprovalRecord &record = approvals_[*id];
                const bool open =
                    record.status == QLatin1String("pending") && nowMs() < record.expiresAtMs;
                QJsonObject entry = loginApprovalContent(record)
                                        .value(QStringLiteral("com.zavivari.login_approval"))
                                        .toObject();
                if (open) {
                    entry.insert(QStringLiteral("can_decide"), roles_.value(userId).isApprover);
                    pending.append(entry);
                } else {
                    recent.append(QJsonObject{
                        {QStringLiteral("request_id"), record.requestId},
                        {QStringLiteral("user_id"), record.userId},
                        {QStringLiteral("display_name"), record.displayName},
                        {QStringLiteral("decision"), record.status == QLatin1String("pending")
                                                         ? QStringLiteral("expired")
                                                         : record.status},
                        {QStringLiteral("decided_by"), record.decidedBy.isEmpty()
                                                           ? QJsonValue(QJsonValue::Null)
                                                           : QJsonValue(record.decidedBy)}});
                }
            }
            return ScriptedResponse::json(QJsonObject{{QStringLiteral("pending"), pending},
                                                      {QStringLiteral("recent"), recent}});
        });
    routeWithOpenId(QStringLiteral("approval/decide"),
                    [this](const RecordedRequest &request, const QString &userId) {
                        return decideApproval(request, userId);
                    });
    // Signing devices out of the account; the devices go through the sign-out hook.
    routeWithOpenId(QStringLiteral("devices/delete"),
                    [this](const RecordedRequest &request, const QString &userId) {
                        const QJsonValue ids = request.json().value(QStringLiteral("device_ids"));
                        if (!ids.isArray()) {
                            return companyError(400, QStringLiteral("device_ids must be a list"));
                        }
                        QStringList deviceIds;
                        for (const QJsonValue &id : ids.toArray()) {
                            deviceIds.append(id.toString());
                        }
                        if (deviceSignOut_) {
                            deviceSignOut_(userId, deviceIds);
                        }
                        return ScriptedResponse::json(QJsonObject());
                    });
}

FakeCompanyServer::~FakeCompanyServer() = default;

QUrl FakeCompanyServer::baseUrl() const {
    QUrl url = server_.baseUrl();
    url.setPath(basePath_);
    return url;
}

QString FakeCompanyServer::endpointPath(const QString &endpoint) const {
    return basePath_ + u'/' + endpoint;
}

void FakeCompanyServer::route(const QString &endpoint, FakeHttpServer::Handler handler) {
    server_.route("POST", endpointPath(endpoint), std::move(handler));
}

void FakeCompanyServer::enqueue(const QString &endpoint, ScriptedResponse response) {
    server_.enqueue("POST", endpointPath(endpoint), std::move(response));
}

QList<RecordedRequest> FakeCompanyServer::requests(const QString &endpoint) const {
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : server_.requests(basePath_ + u'/')) {
        if (endpoint.isEmpty() || request.decodedPath == endpointPath(endpoint)) {
            found.append(request);
        }
    }
    return found;
}

int FakeCompanyServer::requestCount(const QString &endpoint) const {
    return static_cast<int>(requests(endpoint).size());
}

RecordedRequest FakeCompanyServer::lastRequest(const QString &endpoint) const {
    const QList<RecordedRequest> found = requests(endpoint);
    return found.isEmpty() ? RecordedRequest() : found.last();
}

void FakeCompanyServer::addEmployee(const QString &phone, const QString &userId) {
    employees_.insert(normalizePhone(phone), userId);
}

QString FakeCompanyServer::issueLoginToken(const QString &userId) const {
    return signTestJwt(jwtSecret_, userId);
}

QString FakeCompanyServer::normalizePhone(const QString &phone) {
    QString digits = phone;
    digits.remove(u' ').remove(u'-');
    if (digits.startsWith(QStringLiteral("+66"))) {
        digits = u'0' + digits.mid(3);
    } else if (digits.startsWith(QStringLiteral("66"))) {
        digits = u'0' + digits.mid(2);
    } else if (digits.size() == 9 && QStringLiteral("689").contains(digits.front())) {
        digits = u'0' + digits;
    }
    static const QRegularExpression mobile(QStringLiteral("^0[689]\\d{8}$"));
    return mobile.match(digits).hasMatch() ? digits : QString();
}

ScriptedResponse FakeCompanyServer::requestLoginCode(const RecordedRequest &request) {
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    const QString phone =
        normalizePhone(document.object().value(QStringLiteral("phone")).toString());
    if (phone.isEmpty()) {
        return companyError(400, QStringLiteral("invalid_phone"));
    }
    const auto employee = employees_.constFind(phone);
    if (employee == employees_.constEnd()) {
        return companyError(400, QStringLiteral("invalid_phone"),
                            {{QStringLiteral("reason"), QStringLiteral("not_registered")}});
    }
    const QString requestId = QStringLiteral("req-%1").arg(++counter_);
    lastRequestId_ = requestId;
    if (approvalPhones_.contains(phone)) {
        const QString pollToken = QStringLiteral("poll-%1").arg(counter_);
        pendingCodes_.insert(requestId,
                             PendingCode{*employee, 0, QStringLiteral("pending"), pollToken});
        ApprovalRecord approval;
        approval.requestId = requestId;
        approval.userId = *employee;
        approval.displayName = employee->section(u':', 0, 0).mid(1);
        approval.phoneMasked = phone.left(3) + QStringLiteral("-xxx-") + phone.right(4);
        approval.deviceName = document.object().value(QStringLiteral("device_name")).toString();
        approval.createdAtMs = nowMs();
        approval.expiresAtMs = approval.createdAtMs + 300'000;
        addApprovalRequest(approval);
        return ScriptedResponse::json(
            QJsonObject{{QStringLiteral("request_id"), requestId},
                        {QStringLiteral("channel"), QStringLiteral("approval")},
                        {QStringLiteral("poll_token"), pollToken},
                        {QStringLiteral("expires_in"), 300}});
    }
    pendingCodes_.insert(requestId, PendingCode{*employee, 0, {}, {}});
    return ScriptedResponse::json(QJsonObject{{QStringLiteral("request_id"), requestId},
                                              {QStringLiteral("resend_after"), 60},
                                              {QStringLiteral("channel"), QStringLiteral("sms")},
                                              {QStringLiteral("expires_in"), 300}});
}

ScriptedResponse FakeCompanyServer::verifyLoginCode(const RecordedRequest &request) {
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const auto pending = pendingCodes_.find(body.value(QStringLiteral("request_id")).toString());
    if (pending == pendingCodes_.end()) {
        return companyError(410, QStringLiteral("expired"));
    }
    if (body.value(QStringLiteral("code")).toString() != loginCode_) {
        ++pending->failedAttempts;
        const int left = maxCodeAttempts - pending->failedAttempts;
        if (left <= 0) {
            pendingCodes_.erase(pending);
            return companyError(429, QStringLiteral("too_many_attempts"));
        }
        return companyError(400, QStringLiteral("invalid_code"),
                            {{QStringLiteral("attempts_left"), left}});
    }
    const QString userId = pending->userId;
    pendingCodes_.erase(pending);
    return grantFor(userId);
}

ScriptedResponse FakeCompanyServer::grantFor(const QString &userId) const {
    return ScriptedResponse::json(
        QJsonObject{{QStringLiteral("login_token"), issueLoginToken(userId)},
                    {QStringLiteral("user_id"), userId}});
}

void FakeCompanyServer::setApprovalRequired(const QString &phone, bool required) {
    if (required) {
        approvalPhones_.insert(normalizePhone(phone));
    } else {
        approvalPhones_.remove(normalizePhone(phone));
    }
}

void FakeCompanyServer::grantApproval(const QString &requestId) {
    if (auto pending = pendingCodes_.find(requestId); pending != pendingCodes_.end()) {
        pending->approval = QStringLiteral("approved");
    }
}

void FakeCompanyServer::denyApproval(const QString &requestId) {
    if (auto pending = pendingCodes_.find(requestId); pending != pendingCodes_.end()) {
        pending->approval = QStringLiteral("denied");
    }
}

ScriptedResponse FakeCompanyServer::pollApproval(const RecordedRequest &request) {
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const auto pending =
        pendingCodes_.constFind(body.value(QStringLiteral("request_id")).toString());
    if (pending == pendingCodes_.constEnd() || pending->approval.isEmpty()) {
        return companyError(410, QStringLiteral("expired"));
    }
    if (body.value(QStringLiteral("poll_token")).toString() != pending->pollToken) {
        return companyError(403, QStringLiteral("forbidden"));
    }
    if (pending->approval == QLatin1String("approved")) {
        ScriptedResponse answer = grantFor(pending->userId);
        QJsonObject object = QJsonDocument::fromJson(answer.body).object();
        object.insert(QStringLiteral("status"), QStringLiteral("approved"));
        return ScriptedResponse::json(object);
    }
    return ScriptedResponse::json(QJsonObject{{QStringLiteral("status"), pending->approval}});
}

void FakeCompanyServer::addLoginId(const QString &loginId, const QString &code,
                                   const QString &userId) {
    QString plain = code.toLower();
    plain.remove(u'-');
    loginIds_.insert(loginId.toLower(), IssuedLoginId{plain, userId});
}

ScriptedResponse FakeCompanyServer::loginWithId(const RecordedRequest &request) {
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const auto issued =
        loginIds_.constFind(body.value(QStringLiteral("login_id")).toString().toLower());
    QString code = body.value(QStringLiteral("code")).toString().toLower();
    code.remove(u'-');
    if (issued == loginIds_.constEnd() || issued->code != code) {
        return companyError(400, QStringLiteral("invalid_code"));
    }
    return grantFor(issued->userId);
}

bool FakeCompanyServer::heldLoginIdAnswersConnected() const {
    return std::any_of(heldLoginIdAnswers_.cbegin(), heldLoginIdAnswers_.cend(),
                       [](const auto &held) { return held.first.connected(); });
}

void FakeCompanyServer::releaseLoginIdAnswers() {
    // Kept, so that a test can wait for their clients to go.
    for (const auto &[responder, answer] : std::as_const(heldLoginIdAnswers_)) {
        responder.respond(answer);
    }
}

void FakeCompanyServer::claimQrSession(const QString &sessionId) {
    if (auto session = qrSessions_.find(sessionId); session != qrSessions_.end()) {
        session->status = QStringLiteral("claimed");
    }
}

void FakeCompanyServer::approveQrSession(const QString &sessionId, const QString &userId) {
    if (auto session = qrSessions_.find(sessionId); session != qrSessions_.end()) {
        session->status = QStringLiteral("approved");
        session->userId = userId;
    }
}

void FakeCompanyServer::rejectQrSession(const QString &sessionId) {
    if (auto session = qrSessions_.find(sessionId); session != qrSessions_.end()) {
        session->status = QStringLiteral("rejected");
    }
}

ScriptedResponse FakeCompanyServer::createQrSession(const RecordedRequest &) {
    const QString sessionId = QStringLiteral("qr-%1").arg(++counter_);
    const QString pollToken = QStringLiteral("qr-poll-%1").arg(counter_);
    qrSessions_.insert(sessionId, QrSession{pollToken, QStringLiteral("pending"), {}});
    qrSessionOrder_.append(sessionId);
    return ScriptedResponse::json(QJsonObject{{QStringLiteral("session_id"), sessionId},
                                              {QStringLiteral("poll_token"), pollToken},
                                              {QStringLiteral("expires_in"), qrLifetimeSeconds_}});
}

ScriptedResponse FakeCompanyServer::pollQrSession(const RecordedRequest &request) {
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const auto session = qrSessions_.constFind(body.value(QStringLiteral("session_id")).toString());
    if (session == qrSessions_.constEnd()) {
        return companyError(410, QStringLiteral("expired"));
    }
    if (body.value(QStringLiteral("poll_token")).toString() != session->pollToken) {
        return companyError(403, QStringLiteral("forbidden"));
    }
    QJsonObject answer{{QStringLiteral("status"), session->status}};
    if (session->status == QLatin1String("approved")) {
        answer.insert(QStringLiteral("login_token"), issueLoginToken(session->userId));
    }
    return ScriptedResponse::json(answer);
}

void FakeCompanyServer::serveCallModeration(CallModeration act) {
    routeWithOpenId(
        QStringLiteral("calls/moderate"),
        [act = std::move(act)](const RecordedRequest &request, const QString &caller) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            const std::optional<int> affected = act ? act(caller, body) : 0;
            if (!affected) {
                return companyError(403, QStringLiteral("forbidden"));
            }
            return ScriptedResponse::json(QJsonObject{{QStringLiteral("affected"), *affected}});
        });
}

void FakeCompanyServer::routeWithOpenId(const QString &endpoint, AuthedHandler handler) {
    route(endpoint, [this, handler = std::move(handler)](const RecordedRequest &request) {
        const QString token = QJsonDocument::fromJson(request.body)
                                  .object()
                                  .value(QStringLiteral("openid_token"))
                                  .toString();
        const std::optional<QString> userId =
            openIdVerifier_ && !token.isEmpty() ? openIdVerifier_(token) : std::nullopt;
        if (!userId) {
            return companyError(401, QStringLiteral("unauthorized"));
        }
        return handler(request, *userId);
    });
}

void FakeCompanyServer::allowIdentityReset(const QString &userId, const QString &password) {
    resetPasswords_.insert(userId, password);
    routeWithOpenId(QStringLiteral("keys/recovery/allow-reset"), [this](const RecordedRequest &,
                                                                        const QString &user) {
        const QString password = resetPasswords_.value(user);
        if (password.isEmpty()) {
            return companyError(403, QStringLiteral("reset_not_allowed"));
        }
        return ScriptedResponse::json(QJsonObject{{QStringLiteral("password"), password}});
    });
}

void FakeCompanyServer::setCompanyRoles(const QString &userId, bool isAdmin, bool isApprover) {
    roles_.insert(userId, Roles{isAdmin, isApprover});
}

QUrl FakeCompanyServer::updateFeedUrl() const {
    QUrl url = server_.baseUrl();
    url.setPath(QString::fromLatin1(updateFeedPath));
    return url;
}

QUrl FakeCompanyServer::publishUpdateFile(const QString &name, QByteArray bytes) {
    updateFiles_.insert(name, std::move(bytes));
    QUrl url = server_.baseUrl();
    url.setPath(QStringLiteral("/app/files/") + name);
    return url;
}

QJsonObject FakeCompanyServer::updateDownloadEntry(const QString &name) const {
    const QByteArray bytes = updateFiles_.value(name);
    QUrl url = server_.baseUrl();
    url.setPath(QStringLiteral("/app/files/") + name);
    return QJsonObject{
        {QStringLiteral("url"), url.toString()},
        {QStringLiteral("sha256"),
         QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())},
        {QStringLiteral("size"), double(bytes.size())}};
}

qint64 FakeCompanyServer::nowMs() const {
    return (clock_ ? clock_() : QDateTime::currentDateTimeUtc()).toMSecsSinceEpoch();
}

void FakeCompanyServer::addApprovalRequest(ApprovalRecord record) {
    if (!approvals_.contains(record.requestId)) {
        approvalOrder_.append(record.requestId);
    }
    approvals_.insert(record.requestId, record);
    if (approvalListener_) {
        approvalListener_(record);
    }
}

std::optional<FakeCompanyServer::ApprovalRecord>
FakeCompanyServer::approvalRequest(const QString &requestId) const {
    const auto found = approvals_.constFind(requestId);
    return found == approvals_.constEnd() ? std::nullopt : std::optional(*found);
}

QJsonObject FakeCompanyServer::loginApprovalContent(const ApprovalRecord &record) {
    QJsonObject approval{{QStringLiteral("request_id"), record.requestId},
                         {QStringLiteral("user_id"), record.userId},
                         {QStringLiteral("display_name"), record.displayName},
                         {QStringLiteral("phone_masked"), record.phoneMasked},
                         {QStringLiteral("device_name"), record.deviceName},
                         {QStringLiteral("ip"), record.ip},
                         {QStringLiteral("created_at"), record.createdAtMs},
                         {QStringLiteral("expires_at"), record.expiresAtMs},
                         {QStringLiteral("status"), record.status}};
    if (!record.decidedBy.isEmpty()) {
        approval.insert(QStringLiteral("decided_by"), record.decidedBy);
    }
    return QJsonObject{
        {QStringLiteral("msgtype"), QStringLiteral("com.zavivari.login_approval")},
        {QStringLiteral("body"),
         QString(record.displayName + QStringLiteral(" wants to sign in on ") + record.deviceName)},
        {QStringLiteral("com.zavivari.login_approval"), approval}};
}

ScriptedResponse FakeCompanyServer::decideApproval(const RecordedRequest &request,
                                                   const QString &userId) {
    const QJsonObject body = request.json();
    if (!roles_.value(userId).isApprover) {
        return companyError(403, QStringLiteral("forbidden"));
    }
    const QString decision = body.value(QStringLiteral("decision")).toString();
    if (decision != QLatin1String("approve") && decision != QLatin1String("deny")) {
        return companyError(400, QStringLiteral("invalid_decision"));
    }
    auto found = approvals_.find(body.value(QStringLiteral("request_id")).toString());
    if (found == approvals_.end()) {
        return companyError(410, QStringLiteral("expired"));
    }
    if (found->status != QLatin1String("pending")) {
        return companyError(409, QStringLiteral("already_decided"));
    }
    if (nowMs() >= found->expiresAtMs) {
        return companyError(410, QStringLiteral("expired"));
    }
    found->status = decision == QLatin1String("approve") ? QStringLiteral("approved")
                                                         : QStringLiteral("denied");
    found->decidedBy = userId;
    if (found->status == QLatin1String("approved")) {
        grantApproval(found->requestId);
    } else {
        denyApproval(found->requestId);
    }
    const ApprovalRecord record = *found;
    if (approvalListener_) {
        approvalListener_(record);
    }
    return ScriptedResponse::json(QJsonObject{{QStringLiteral("status"), record.status}});
}

void FakeCompanyServer::addAdminEmployee(QJsonObject employee) {
    const QString userId = employee.value(QStringLiteral("user_id")).toString();
    if (!adminEmployees_.contains(userId)) {
        adminEmployeeOrder_.append(userId);
    }
    adminEmployees_.insert(userId, employee);
}

void FakeCompanyServer::addReport(QJsonObject report) {
    reports_.append(report);
}

void FakeCompanyServer::routeAdministration() {
    const auto admin = [this](const QString &endpoint,
                              std::function<ScriptedResponse(const QJsonObject &)> handler) {
        routeWithOpenId(endpoint,
                        [this, handler](const RecordedRequest &request, const QString &userId) {
                            if (!roles_.value(userId).isAdmin) {
                                return companyError(403, QStringLiteral("forbidden"));
                            }
                            return handler(request.json());
                        });
    };
    admin(QStringLiteral("admin/users"), [this](const QJsonObject &body) {
        const QString query = body.value(QStringLiteral("query")).toString().toLower();
        const bool deactivated = body.value(QStringLiteral("include_deactivated")).toBool();
        QJsonArray users;
        for (const QString &id : std::as_const(adminEmployeeOrder_)) {
            QJsonObject user = adminEmployees_.value(id);
            user.remove(QStringLiteral("device_list"));
            if (!deactivated && user.value(QStringLiteral("deactivated")).toBool()) {
                continue;
            }
            const QString name = user.value(QStringLiteral("display_name")).toString().toLower();
            if (!query.isEmpty() && !name.contains(query) && !id.toLower().contains(query)) {
                continue;
            }
            users.append(user);
        }
        return ScriptedResponse::json(QJsonObject{{QStringLiteral("users"), users}});
    });
    admin(QStringLiteral("admin/roles/set"), [this](const QJsonObject &body) {
        const QString id = body.value(QStringLiteral("user_id")).toString();
        if (!adminEmployees_.contains(id)) {
            return companyError(404, QStringLiteral("not_found"));
        }
        QJsonObject &user = adminEmployees_[id];
        QJsonArray roles = user.value(QStringLiteral("roles")).toArray();
        const QJsonValue role = body.value(QStringLiteral("role"));
        for (qsizetype i = roles.size() - 1; i >= 0; --i) {
            if (roles.at(i) == role) {
                roles.removeAt(i);
            }
        }
        if (body.value(QStringLiteral("enabled")).toBool()) {
            roles.append(role);
        }
        user.insert(QStringLiteral("roles"), roles);
        return ScriptedResponse::json(QJsonObject{{QStringLiteral("roles"), roles}});
    });
    admin(QStringLiteral("admin/users/set-admin"), [this](const QJsonObject &body) {
        const QString id = body.value(QStringLiteral("user_id")).toString();
        if (!adminEmployees_.contains(id)) {
            return companyError(404, QStringLiteral("not_found"));
        }
        const bool value = body.value(QStringLiteral("admin")).toBool();
        adminEmployees_[id].insert(QStringLiteral("admin"), value);
        return ScriptedResponse::json(QJsonObject{{QStringLiteral("admin"), value}});
    });
    admin(QStringLiteral("admin/users/devices"), [this](const QJsonObject &body) {
        const QJsonObject user =
            adminEmployees_.value(body.value(QStringLiteral("user_id")).toString());
        return ScriptedResponse::json(
            QJsonObject{{QStringLiteral("devices"), user.value(QStringLiteral("device_list"))}});
    });
    admin(QStringLiteral("admin/users/logout"), [this](const QJsonObject &body) {
        const QString id = body.value(QStringLiteral("user_id")).toString();
        QStringList deviceIds;
        if (body.contains(QStringLiteral("device_ids"))) {
            for (const QJsonValue &device : body.value(QStringLiteral("device_ids")).toArray()) {
                deviceIds.append(device.toString());
            }
        } else {
            for (const QJsonValue &device :
                 adminEmployees_.value(id).value(QStringLiteral("device_list")).toArray()) {
                deviceIds.append(device.toObject().value(QStringLiteral("device_id")).toString());
            }
        }
        if (deviceSignOut_) {
            deviceSignOut_(id, deviceIds);
        }
        // The devices signed out leave the employee's list.
        if (adminEmployees_.contains(id)) {
            QJsonObject &user = adminEmployees_[id];
            QJsonArray kept;
            for (const QJsonValue &device : user.value(QStringLiteral("device_list")).toArray()) {
                if (!deviceIds.contains(
                        device.toObject().value(QStringLiteral("device_id")).toString())) {
                    kept.append(device);
                }
            }
            if (user.contains(QStringLiteral("device_list"))) {
                user.insert(QStringLiteral("device_list"), kept);
                user.insert(QStringLiteral("devices"), kept.size());
            }
        }
        return ScriptedResponse::json(QJsonObject());
    });
    admin(QStringLiteral("admin/users/create"), [this](const QJsonObject &body) {
        const QJsonValue phone = body.value(QStringLiteral("phone"));
        for (const QJsonObject &user : std::as_const(adminEmployees_)) {
            if (user.value(QStringLiteral("phone")) == phone) {
                return companyError(409, QStringLiteral("phone_taken"));
            }
        }
        const QString id = QStringLiteral("@new%1:localhost").arg(adminEmployeeOrder_.size());
        addAdminEmployee(QJsonObject{
            {QStringLiteral("user_id"), id},
            {QStringLiteral("display_name"), body.value(QStringLiteral("display_name"))},
            {QStringLiteral("phone"), phone},
            {QStringLiteral("roles"), body.value(QStringLiteral("roles"))}});
        return ScriptedResponse::json(QJsonObject{{QStringLiteral("user_id"), id}});
    });
    admin(QStringLiteral("admin/users/generate"), [this](const QJsonObject &body) {
        const QString login = QStringLiteral("id%1").arg(adminEmployeeOrder_.size());
        const QString id = QStringLiteral("@%1:localhost").arg(login);
        addAdminEmployee(
            QJsonObject{{QStringLiteral("user_id"), id},
                        {QStringLiteral("login_id"), login},
                        {QStringLiteral("admin"), body.value(QStringLiteral("admin"))},
                        {QStringLiteral("roles"), body.value(QStringLiteral("roles"))}});
        return ScriptedResponse::json(
            QJsonObject{{QStringLiteral("user_id"), id},
                        {QStringLiteral("login_id"), login},
                        {QStringLiteral("code"), QStringLiteral("482913")},
                        {QStringLiteral("admin"), body.value(QStringLiteral("admin"))},
                        {QStringLiteral("roles"), body.value(QStringLiteral("roles"))}});
    });
    admin(QStringLiteral("admin/users/deactivate"), [this](const QJsonObject &body) {
        const QString id = body.value(QStringLiteral("user_id")).toString();
        if (!adminEmployees_.contains(id)) {
            return companyError(404, QStringLiteral("not_found"));
        }
        QJsonObject &user = adminEmployees_[id];
        user.insert(QStringLiteral("deactivated"), true);
        user.insert(QStringLiteral("devices"), 0);
        user.remove(QStringLiteral("device_list"));
        return ScriptedResponse::json(QJsonObject());
    });
    admin(QStringLiteral("admin/users/reset-code"), [this](const QJsonObject &body) {
        const QString id = body.value(QStringLiteral("user_id")).toString();
        if (!adminEmployees_.contains(id)) {
            return companyError(404, QStringLiteral("not_found"));
        }
        QJsonObject &user = adminEmployees_[id];
        user.insert(QStringLiteral("has_id_code"), true);
        return ScriptedResponse::json(
            QJsonObject{{QStringLiteral("user_id"), id},
                        {QStringLiteral("login_id"), user.value(QStringLiteral("login_id"))},
                        {QStringLiteral("code"), QStringLiteral("Q7XK2M9PLR4T")},
                        {QStringLiteral("admin"), user.value(QStringLiteral("admin"))},
                        {QStringLiteral("roles"), user.value(QStringLiteral("roles"))}});
    });
    admin(QStringLiteral("admin/users/login-code"), [this](const QJsonObject &body) {
        if (!adminEmployees_.contains(body.value(QStringLiteral("user_id")).toString())) {
            return companyError(404, QStringLiteral("not_found"));
        }
        return ScriptedResponse::json(
            QJsonObject{{QStringLiteral("code"), QStringLiteral("731904")}});
    });
    admin(QStringLiteral("admin/reports"), [this](const QJsonObject &) {
        QJsonArray reports;
        for (const QJsonObject &report : std::as_const(reports_)) {
            reports.append(report);
        }
        return ScriptedResponse::json(QJsonObject{{QStringLiteral("reports"), reports},
                                                  {QStringLiteral("total"), reports.size()}});
    });
    admin(QStringLiteral("admin/reports/handle"), [this](const QJsonObject &body) {
        const QJsonValue id = body.value(QStringLiteral("report_id"));
        for (qsizetype i = 0; i < reports_.size(); ++i) {
            if (reports_[i].value(QStringLiteral("report_id")) == id) {
                reports_.removeAt(i);
                return ScriptedResponse::json(QJsonObject());
            }
        }
        return companyError(404, QStringLiteral("not_found"));
    });
}

} // namespace zv::testing
