#include "fake_company_server.h"

#include "fake_jwt.h"

#include <QJsonDocument>
#include <QRegularExpression>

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
    route(QStringLiteral("request"),
          [this](const RecordedRequest &request) { return requestLoginCode(request); });
    route(QStringLiteral("verify"),
          [this](const RecordedRequest &request) { return verifyLoginCode(request); });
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
    pendingCodes_.insert(requestId, PendingCode{*employee, 0});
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
    return ScriptedResponse::json(
        QJsonObject{{QStringLiteral("login_token"), issueLoginToken(userId)},
                    {QStringLiteral("user_id"), userId}});
}

} // namespace zv::testing
