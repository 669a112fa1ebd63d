#include "fake_telegram_bridge.h"

#include <QJsonArray>
#include <QTimer>

namespace zv::testing {

namespace {

ScriptedResponse bridgeError(int status, const QString &errcode, const QString &error) {
    return ScriptedResponse::json(
        QJsonObject{{QStringLiteral("errcode"), errcode}, {QStringLiteral("error"), error}},
        status);
}

QJsonObject loginJson(const FakeTelegramBridge::Login &login) {
    QJsonObject profile;
    if (!login.phone.isEmpty()) {
        profile.insert(QStringLiteral("phone"), login.phone);
    }
    if (!login.username.isEmpty()) {
        profile.insert(QStringLiteral("username"), login.username);
    }
    if (!login.profileName.isEmpty()) {
        profile.insert(QStringLiteral("name"), login.profileName);
    }
    QJsonObject json{
        {QStringLiteral("id"), login.id},
        {QStringLiteral("name"), login.name},
        {QStringLiteral("profile"), profile},
        {QStringLiteral("state"), QJsonObject{{QStringLiteral("state_event"), login.state}}}};
    if (!login.spaceRoom.isEmpty()) {
        json.insert(QStringLiteral("space_room"), login.spaceRoom);
    }
    return json;
}

QJsonObject fieldJson(const QString &id, const QString &type, const QString &name) {
    return QJsonObject{
        {QStringLiteral("id"), id}, {QStringLiteral("type"), type}, {QStringLiteral("name"), name}};
}

} // namespace

FakeTelegramBridge::FakeTelegramBridge(quint16 port, QString basePath, QObject *parent)
    : QObject(parent)
    , own_(std::make_unique<FakeHttpServer>(port))
    , server_(own_.get())
    , basePath_(std::move(basePath))
    , tokenCheck_([](const QString &token, const QString &) { return !token.isEmpty(); }) {
    installRoutes();
}

FakeTelegramBridge::FakeTelegramBridge(FakeHttpServer &shared, QString basePath, QObject *parent)
    : QObject(parent)
    , server_(&shared)
    , basePath_(std::move(basePath))
    , tokenCheck_([](const QString &token, const QString &) { return !token.isEmpty(); }) {
    installRoutes();
}

void FakeTelegramBridge::installRoutes() {
    while (basePath_.endsWith(u'/')) {
        basePath_.chop(1);
    }
    const auto guarded =
        [this](std::function<ScriptedResponse(const RecordedRequest &, const QString &)> handler) {
            return [this, handler](const RecordedRequest &request) {
                if (!authorised(request)) {
                    return bridgeError(401, QStringLiteral("M_UNKNOWN_TOKEN"),
                                       QStringLiteral("Unknown token"));
                }
                return handler(request, request.queryValue(QStringLiteral("user_id")));
            };
        };
    server_->route("*", path(QStringLiteral("*")), [](const RecordedRequest &) {
        return bridgeError(404, QStringLiteral("M_NOT_FOUND"), QStringLiteral("Unknown endpoint"));
    });
    server_->route("GET", path(QStringLiteral("whoami")),
                   guarded([this](const RecordedRequest &, const QString &userId) {
                       return ScriptedResponse::json(whoami(userId));
                   }));
    server_->route(
        "POST", path(QStringLiteral("login/start/{flow}")),
        guarded([this](const RecordedRequest &request, const QString &userId) {
            const QString flow = request.params.value(QStringLiteral("flow"));
            if (flow != QLatin1String("qr") && flow != QLatin1String("phone")) {
                return bridgeError(400, QStringLiteral("M_BAD_FLOW"),
                                   QStringLiteral("Unknown login flow"));
            }
            const QString id = QStringLiteral("process%1").arg(++serial_);
            processes_.insert(id, LoginProcess{userId, flow, 0, {}, 0});
            if (flow == QLatin1String("qr")) {
                return ScriptedResponse::json(qrStep(id));
            }
            return ScriptedResponse::json(QJsonObject{
                {QStringLiteral("type"), QStringLiteral("user_input")},
                {QStringLiteral("step_id"), QStringLiteral("phone")},
                {QStringLiteral("login_id"), id},
                {QStringLiteral("instructions"), QStringLiteral("Enter your phone number")},
                {QStringLiteral("user_input"),
                 QJsonObject{{QStringLiteral("fields"),
                              QJsonArray{fieldJson(QStringLiteral("phone_number"),
                                                   QStringLiteral("phone_number"), QString())}}}}});
        }));
    server_->routeDeferred("POST", path(QStringLiteral("login/step/{process}/{step}/{kind}")),
                           [this](const RecordedRequest &request, Responder responder) {
                               if (!authorised(request)) {
                                   responder.respond(bridgeError(401,
                                                                 QStringLiteral("M_UNKNOWN_TOKEN"),
                                                                 QStringLiteral("Unknown token")));
                                   return;
                               }
                               handleStep(request, std::move(responder));
                           });
    server_->route("POST", path(QStringLiteral("logout/{login}")),
                   guarded([this](const RecordedRequest &request, const QString &userId) {
                       const QString id = request.params.value(QStringLiteral("login"));
                       QList<Login> &list = logins_[userId];
                       const qsizetype before = list.size();
                       list.removeIf([&](const Login &login) { return login.id == id; });
                       if (list.size() == before) {
                           return bridgeError(404, QStringLiteral("M_NOT_FOUND"),
                                              QStringLiteral("Login not found"));
                       }
                       return ScriptedResponse::json(QJsonObject());
                   }));
    server_->route(
        "GET", path(QStringLiteral("contacts")),
        guarded([this](const RecordedRequest &, const QString &) {
            QJsonArray list;
            for (const QJsonObject &contact : contacts_) {
                list.append(contact);
            }
            return ScriptedResponse::json(QJsonObject{{QStringLiteral("contacts"), list}});
        }));
    server_->route(
        "POST", path(QStringLiteral("search_users")),
        guarded([this](const RecordedRequest &request, const QString &) {
            QString query = request.json().value(QStringLiteral("query")).toString();
            // "@name" searches for the name, as Telegram's own search does.
            if (query.startsWith(QLatin1Char('@'))) {
                query.remove(0, 1);
            }
            QJsonArray list;
            for (const QJsonObject &contact : contacts_) {
                if (contact.value(QStringLiteral("name"))
                        .toString()
                        .contains(query, Qt::CaseInsensitive)) {
                    list.append(contact);
                }
            }
            return ScriptedResponse::json(QJsonObject{{QStringLiteral("results"), list}});
        }));
    server_->route("GET", path(QStringLiteral("resolve_identifier/{identifier}")),
                   guarded([this](const RecordedRequest &request, const QString &) {
                       const QString wanted = request.params.value(QStringLiteral("identifier"));
                       for (const QJsonObject &contact : contacts_) {
                           if (contact.value(QStringLiteral("id")).toString() == wanted ||
                               contact.value(QStringLiteral("identifiers"))
                                   .toArray()
                                   .contains(QJsonValue(wanted))) {
                               return ScriptedResponse::json(contact);
                           }
                       }
                       return bridgeError(404, QStringLiteral("M_NOT_FOUND"),
                                          QStringLiteral("User not found"));
                   }));
    server_->route(
        "POST", path(QStringLiteral("create_dm/{identifier}")),
        guarded([this](const RecordedRequest &request, const QString &userId) {
            const QString id = request.params.value(QStringLiteral("identifier"));
            const QString room =
                onCreateDm ? onCreateDm(userId, id) : QStringLiteral("!tg_dm_%1:localhost").arg(id);
            return ScriptedResponse::json(QJsonObject{{QStringLiteral("dm_room_mxid"), room}});
        }));
    server_->route("POST", path(QStringLiteral("create_group/group")),
                   guarded([this](const RecordedRequest &request, const QString &userId) {
                       const int n = ++serial_;
                       const QJsonObject body = request.json();
                       QStringList participants;
                       for (const QJsonValue &participant :
                            body.value(QStringLiteral("participants")).toArray()) {
                           participants.append(participant.toString());
                       }
                       const QString name = body.value(QStringLiteral("name"))
                                                .toObject()
                                                .value(QStringLiteral("name"))
                                                .toString();
                       const QString room = onCreateGroup
                                                ? onCreateGroup(userId, name, participants)
                                                : QStringLiteral("!tg_group_%1:localhost").arg(n);
                       return ScriptedResponse::json(
                           QJsonObject{{QStringLiteral("id"), QStringLiteral("chat:%1").arg(n)},
                                       {QStringLiteral("mxid"), room}});
                   }));
}

FakeTelegramBridge::~FakeTelegramBridge() {
    // Held waits are answered, so that no client is left waiting on a closed server.
    const QList<QrWait> waits = std::exchange(qrWaits_, {});
    for (const QrWait &wait : waits) {
        wait.responder.respond(bridgeError(503, QStringLiteral("M_UNAVAILABLE"),
                                           QStringLiteral("Bridge shutting down")));
    }
}

QUrl FakeTelegramBridge::baseUrl() const {
    QUrl url = server_->baseUrl();
    url.setPath(basePath_);
    return url;
}

QString FakeTelegramBridge::path(const QString &endpoint) const {
    return basePath_ + QLatin1Char('/') + endpoint;
}

bool FakeTelegramBridge::authorised(const RecordedRequest &request) const {
    const QString userId = request.queryValue(QStringLiteral("user_id"));
    const QByteArray header = request.headers.value("authorization").value_or(QByteArray());
    if (userId.isEmpty() || !header.startsWith("Bearer ")) {
        return false;
    }
    return tokenCheck_(QString::fromUtf8(header.mid(7)), userId);
}

void FakeTelegramBridge::addLogin(const QString &userId, Login login) {
    logins_[userId].append(std::move(login));
}

void FakeTelegramBridge::setLoginState(const QString &userId, const QString &loginId,
                                       const QString &state) {
    for (Login &login : logins_[userId]) {
        if (login.id == loginId) {
            login.state = state;
        }
    }
}

QJsonObject FakeTelegramBridge::whoami(const QString &userId) const {
    QJsonArray logins;
    for (const Login &login : logins_.value(userId)) {
        logins.append(loginJson(login));
    }
    const QJsonArray flows{QJsonObject{{QStringLiteral("id"), QStringLiteral("qr")},
                                       {QStringLiteral("name"), QStringLiteral("QR code")}},
                           QJsonObject{{QStringLiteral("id"), QStringLiteral("phone")},
                                       {QStringLiteral("name"), QStringLiteral("Phone number")}}};
    return QJsonObject{{QStringLiteral("logins"), logins}, {QStringLiteral("login_flows"), flows}};
}

QJsonObject FakeTelegramBridge::qrStep(const QString &processId) {
    LoginProcess &process = processes_[processId];
    ++process.codeSerial;
    return QJsonObject{
        {QStringLiteral("type"), QStringLiteral("display_and_wait")},
        {QStringLiteral("step_id"), QStringLiteral("qr")},
        {QStringLiteral("login_id"), processId},
        {QStringLiteral("instructions"), QStringLiteral("Scan the code with Telegram")},
        {QStringLiteral("display_and_wait"),
         QJsonObject{
             {QStringLiteral("type"), QStringLiteral("qr")},
             {QStringLiteral("data"),
              QStringLiteral("tg://login?token=%1-%2").arg(processId).arg(process.codeSerial)}}}};
}

QJsonObject FakeTelegramBridge::completeStep(const QString &processId) {
    const LoginProcess process = processes_.take(processId);
    Login login;
    login.id = QStringLiteral("tg%1").arg(++serial_);
    login.name = QStringLiteral("Telegram account %1").arg(serial_);
    login.phone = process.phone.isEmpty() ? QStringLiteral("66812345678") : process.phone;
    login.profileName = QStringLiteral("Telegram user %1").arg(serial_);
    login.state = QStringLiteral("CONNECTING");
    if (onLinked) {
        login = onLinked(process.userId, login);
    }
    logins_[process.userId].append(login);
    return QJsonObject{
        {QStringLiteral("type"), QStringLiteral("complete")},
        {QStringLiteral("step_id"), QStringLiteral("complete")},
        {QStringLiteral("login_id"), processId},
        {QStringLiteral("complete"), QJsonObject{{QStringLiteral("user_login_id"), login.id}}}};
}

void FakeTelegramBridge::handleStep(const RecordedRequest &request, Responder responder) {
    const QString id = request.params.value(QStringLiteral("process"));
    const QString kind = request.params.value(QStringLiteral("kind"));
    const auto found = processes_.find(id);
    if (found == processes_.end() ||
        found->userId != request.queryValue(QStringLiteral("user_id"))) {
        responder.respond(bridgeError(404, QStringLiteral("M_NOT_FOUND"),
                                      QStringLiteral("Login process not found")));
        return;
    }
    if (found->flow == QLatin1String("qr")) {
        if (kind != QLatin1String("display_and_wait")) {
            responder.respond(
                bridgeError(400, QStringLiteral("M_BAD_STEP"), QStringLiteral("Unexpected step")));
            return;
        }
        qrWaits_.append(QrWait{found->userId, id, responder});
        if (autoScanDelayMs_ >= 0) {
            QTimer::singleShot(autoScanDelayMs_, this, [this] { scanQrCode(); });
        }
        return;
    }
    const QJsonObject values = request.json();
    LoginProcess &process = *found;
    const auto input = [&](const QString &step, const QString &instructions, QJsonObject field,
                           const QString &error) {
        QJsonObject step_{{QStringLiteral("type"), QStringLiteral("user_input")},
                          {QStringLiteral("step_id"), step},
                          {QStringLiteral("login_id"), id},
                          {QStringLiteral("instructions"), instructions},
                          {QStringLiteral("user_input"),
                           QJsonObject{{QStringLiteral("fields"), QJsonArray{std::move(field)}}}}};
        if (!error.isEmpty()) {
            responder.respond(bridgeError(400, QStringLiteral("M_BAD_INPUT"), error));
            return;
        }
        responder.respond(ScriptedResponse::json(step_));
    };
    if (process.stage == 0) {
        process.phone = values.value(QStringLiteral("phone_number")).toString();
        if (process.phone.isEmpty()) {
            input({}, {}, {}, QStringLiteral("Enter a phone number"));
            return;
        }
        process.stage = 1;
        input(QStringLiteral("code"), QStringLiteral("Enter the code Telegram sent you"),
              fieldJson(QStringLiteral("code"), QStringLiteral("2fa_code"), QStringLiteral("Code")),
              {});
        return;
    }
    if (process.stage == 1) {
        if (values.value(QStringLiteral("code")).toString() != QLatin1String(loginCode)) {
            input({}, {}, {}, QStringLiteral("Wrong code"));
            return;
        }
        process.stage = 2;
        input(QStringLiteral("password"), QStringLiteral("Enter your two-step password"),
              fieldJson(QStringLiteral("password"), QStringLiteral("password"), QString()), {});
        return;
    }
    if (values.value(QStringLiteral("password")).toString() != QLatin1String(twoFactorPassword)) {
        input({}, {}, {}, QStringLiteral("Wrong password"));
        return;
    }
    responder.respond(ScriptedResponse::json(completeStep(id)));
}

void FakeTelegramBridge::scanQrCode() {
    const QList<QrWait> waits = std::exchange(qrWaits_, {});
    for (const QrWait &wait : waits) {
        if (!wait.responder.connected() || !processes_.contains(wait.loginProcess)) {
            continue;
        }
        wait.responder.respond(ScriptedResponse::json(completeStep(wait.loginProcess)));
    }
}

void FakeTelegramBridge::renewQrCode() {
    const QList<QrWait> waits = std::exchange(qrWaits_, {});
    for (const QrWait &wait : waits) {
        if (wait.responder.connected() && processes_.contains(wait.loginProcess)) {
            wait.responder.respond(ScriptedResponse::json(qrStep(wait.loginProcess)));
        }
    }
}

QList<RecordedRequest> FakeTelegramBridge::requests(const QString &endpoint) const {
    return server_->requests(endpoint.isEmpty() ? basePath_ : path(endpoint));
}

int FakeTelegramBridge::requestCount(const QString &endpoint) const {
    return int(requests(endpoint).size());
}

} // namespace zv::testing
