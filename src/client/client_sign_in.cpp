// Homeserver discovery, token login, cached server answers and the client's small helpers.

#include "api/json_reads.h"
#include "api/json_text.h"
#include "api/matrix_exception.h"
#include "api/matrix_id.h"
#include "client/bad_server_login_types_exception.h"
#include "client/client.h"
#include "client/jwt_sign_in.h"

#include <QRandomGenerator>

namespace zv {

namespace {

// Finds a homeserver, logs in with a token and answers small questions from cached server data.
// checkHomeserver sets the shared homeserver member that loginWithJwt requires, so a sign-in runs
// the check first, and a failed check leaves that member empty. The well-known document and the
// version list go through cachedRequest, which both the check and the later media query rely on.
// The version list here decides only whether a warning is logged.
const QStringList compatibleVersions = {
    QStringLiteral("v1.1"),  QStringLiteral("v1.2"),  QStringLiteral("v1.3"),
    QStringLiteral("v1.4"),  QStringLiteral("v1.5"),  QStringLiteral("v1.6"),
    QStringLiteral("v1.7"),  QStringLiteral("v1.8"),  QStringLiteral("v1.9"),
    QStringLiteral("v1.10"), QStringLiteral("v1.11"), QStringLiteral("v1.12"),
    QStringLiteral("v1.13"), QStringLiteral("v1.14"),
};

} // namespace

QCoro::Task<std::optional<CachedResponse>> Client::readCachedResponse(const QString &name) {
    co_return co_await getCachedResponse(*database_, name);
}

QCoro::Task<void> Client::writeCachedResponse(const QString &name, QJsonObject content) {
    co_await storeCachedResponse(*database_, name, std::move(content), clock().now());
}

// The server part of a valid user id wins over the configured homeserver, because the two may
// differ: for a user on example.org whose homeserver is matrix.example.org, the document is
// requested from example.org. Throws when neither source is available.
QCoro::Task<WellKnownInfo> Client::fetchWellKnown() {
    std::optional<QString> server;
    if (userId_ && isValidMatrixId(*userId_)) {
        server = matrixIdServer(*userId_);
    }
    if (!server) {
        if (!homeserver) {
            throw Exception(QStringLiteral("No homeserver specified."));
        }
        // Only the host is taken, so a port or path in the homeserver URL plays no part in the
        // lookup.
        server = homeserver->host();
    }
    HttpRequest request;
    request.method = "GET";
    request.url =
        QUrl(QStringLiteral("https://") + *server + QStringLiteral("/.well-known/matrix/client"));
    // This copy keeps the HTTP client alive while the coroutine is suspended, even if the member
    // is replaced meanwhile.
    const std::shared_ptr<HttpClient> client = httpClient;
    const HttpResponse response = co_await client->send(std::move(request));
    // Whatever the status, only a readable document counts.
    co_return WellKnownInfo::fromJson(decodeJsonObject(decodeUtf8Strict(response.body)));
}

// The two converters must mirror each other: a field that toJson drops is absent from an answer
// rebuilt by fromJson.
QCoro::Task<WellKnownInfo> Client::getWellKnownCached() {
    co_return co_await cachedRequest<WellKnownInfo>(
        QStringLiteral("well_known"), [this] { return fetchWellKnown(); },
        [](const WellKnownInfo &info) { return info.toJson(); }, &WellKnownInfo::fromJson);
}

QCoro::Task<VersionsResponse> Client::getVersionsCached() {
    co_return co_await cachedRequest<VersionsResponse>(
        QStringLiteral("get_versions"), [this] { return getVersions(); },
        [](const VersionsResponse &versions) { return versions.toJson(); },
        &VersionsResponse::fromJson);
}

QCoro::Task<HomeserverCheckResult> Client::checkHomeserver(QUrl homeserverUri) {
    try {
        // Set before discovery, since fetchWellKnown falls back to this host when there is no
        // usable user id. It also remains the address in use if discovery fails.
        homeserver = withoutTrailingSlash(homeserverUri);
        HomeserverCheckResult result;
        try {
            result.wellKnown = co_await getWellKnownCached();
            homeserver = withoutTrailingSlash(result.wellKnown->mHomeserver.baseUrl);
        } catch (const std::exception &e) {
            result.wellKnown.reset();
            Logger::instance().verbose(QStringLiteral("Found no well known information"), e);
        }

        result.versions = co_await getVersionsCached();
        // One shared version is enough: a server listing v1.14 and v1.15 passes. No match only
        // logs a warning, and the check goes on.
        const bool compatible =
            std::any_of(result.versions.versions.begin(), result.versions.versions.end(),
                        [](const QString &v) { return compatibleVersions.contains(v); });
        if (!compatible) {
            Logger::instance().warning(
                QStringLiteral("Server supports the versions: [") +
                result.versions.versions.join(QStringLiteral(", ")) +
                QStringLiteral("] but this application is only compatible with {") +
                compatibleVersions.join(QStringLiteral(", ")) + QStringLiteral("}."));
        }

        // Only a refusal by the server is swallowed here. Other exceptions, such as a lost
        // connection, reach the outer handler and fail the check.
        try {
            result.loginFlows = (co_await getLoginFlows()).value_or(QList<LoginFlow>());
        } catch (const MatrixException &) {
            // A server that refuses to list its flows may still accept the login.
            result.loginFlows.clear();
        }
        QSet<QString> serverTypes;
        for (const LoginFlow &flow : std::as_const(result.loginFlows)) {
            serverTypes.insert(flow.type);
        }
        // An empty flow list skips this test, so a server that hid its flows is not rejected.
        // Otherwise a single common type suffices.
        if (!result.loginFlows.isEmpty() && !serverTypes.intersects(supportedLoginTypes())) {
            throw BadServerLoginTypesException(serverTypes, supportedLoginTypes());
        }
        co_return result;
    } catch (...) {
        // Also drops an address that was set before this call, so after a failure loginWithJwt
        // throws until a homeserver is set again.
        homeserver.reset();
        throw;
    }
}

QCoro::Task<LoginResponse> Client::loginWithJwt(QString deviceDisplayName, QString token,
                                                bool waitForFirstSync) {
    if (!homeserver) {
        throw Exception(QStringLiteral("No homeserver specified!"));
    }
    const bool wantsRefreshToken = bool(options_.onSoftLogout);
    const LoginResponse response =
        co_await login(deviceDisplayName, wantsRefreshToken, token, deviceId_);
    // Checked again because a checkHomeserver failing during the login request may have reset the
    // member.
    if (!homeserver) {
        throw Exception(QStringLiteral("Registered but homerserver is null."));
    }
    ClientInitParameters parameters;
    parameters.token = response.accessToken;
    if (response.expiresInMs) {
        // The server sends a duration, turned here into a point in time on the client's clock:
        // 3600000 means one hour after the answer arrived. Without a duration the expiry stays
        // unset.
        parameters.tokenExpiresAt = clock().now().addMSecs(*response.expiresInMs);
    }
    parameters.homeserver = homeserver;
    parameters.userId = response.userId;
    parameters.deviceName = deviceDisplayName;
    parameters.deviceId = response.deviceId;
    parameters.refreshToken = response.refreshToken;
    parameters.waitForFirstSync = waitForFirstSync;
    co_await init(std::move(parameters));
    co_return response;
}

QCoro::Task<bool> Client::supportsAuthenticatedMedia() {
    const VersionsResponse versions = co_await getVersionsCached();
    if (std::any_of(versions.versions.begin(), versions.versions.end(), &serverSupportsVersion)) {
        co_return true;
    }
    // A server without the unstable feature list, or without this entry in it, counts as not
    // supporting it.
    co_return versions.unstableFeatures &&versions.unstableFeatures->value(
        QStringLiteral("org.matrix.msc3916.stable"), false);
}

QString Client::generateUniqueTransactionId() {
    if (transactionPrefix_.isEmpty()) {
        // The account name is no part of it: it holds blanks and brackets, and would put
        // the device's name into every request path.
        QByteArray random(9, Qt::Uninitialized);
        // Nine random bytes encode to exactly twelve Base64 characters. The prefix is drawn once
        // per client object and then reused.
        QRandomGenerator::system()->generate(random.begin(), random.end());
        transactionPrefix_ = QString::fromLatin1(
            random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }
    // The counter keeps ids apart within one millisecond: two calls at clock value 5000 end in
    // -1-5000 and -2-5000.
    ++transactionCounter_;
    return transactionPrefix_ + QLatin1Char('-') + QString::number(transactionCounter_) +
           QLatin1Char('-') + QString::number(clock().nowMs());
}

// Reads the account data held in memory, which processSync updates, and sends no request. A
// missing event and a malformed one both give an empty list.
QStringList Client::ignoredUsers() const {
    const auto found = accountData_.constFind(QStringLiteral("m.ignored_user_list"));
    if (found == accountData_.constEnd()) {
        return {};
    }
    const auto ignored = tryGetMap<QJsonValue>(found->content, QStringLiteral("ignored_users"));
    if (!ignored) {
        return {};
    }
    // The user ids are the keys of the map; the values are not looked at.
    return ignored->keys();
}

} // namespace zv
