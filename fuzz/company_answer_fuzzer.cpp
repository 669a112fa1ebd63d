// Answers of the company server read by the calls that receive them: the first byte picks
// the HTTP status, the second the call, the rest is the body. A body that is a JSON object
// is also read as a message event of the company bot's service room.

#include "api/json_text.h"
#include "company/api/company_api.h"
#include "company/api/company_ext_api.h"
#include "company/service_messages/service_message.h"
#include "company/signin/company_auth_api.h"
#include "company/signin/qr_login_api.h"
#include "fuzz_support.h"

#include <array>

using namespace zv;

namespace {

const QString baseUrl = QStringLiteral("https://company.example.org/api");

QCoro::Task<OpenIdCredentials> token(AbortTrigger) {
    OpenIdCredentials credentials;
    credentials.accessToken = QStringLiteral("openid");
    credentials.tokenType = QStringLiteral("Bearer");
    credentials.matrixServerName = QStringLiteral("example.org");
    credentials.expiresIn = 3600;
    co_return credentials;
}

void call(int which, const std::shared_ptr<fuzz::AnswerHttpClient> &http) {
    switch (which % 8) {
    case 0: {
        auto api = std::make_shared<CompanyApi>(baseUrl, http, &token);
        fuzz::runToEnd(api->whoami(true));
        break;
    }
    case 1: {
        auto api = std::make_shared<CompanyApi>(baseUrl, http, &token);
        fuzz::runToEnd(api->post(QStringLiteral("reports/list")));
        break;
    }
    case 2: {
        CompanyExtApi api(baseUrl, http);
        fuzz::runToEnd(fetchLinkedAccounts(api, QStringLiteral("openid")));
        break;
    }
    case 3: {
        CompanyAuthApi api(baseUrl, http);
        fuzz::runToEnd(api.requestLoginCode(QStringLiteral("0812345678"), LoginCodeChannel::sms,
                                            QStringLiteral("Laptop")));
        break;
    }
    case 4: {
        CompanyAuthApi api(baseUrl, http);
        fuzz::runToEnd(api.verifyLoginCode(QStringLiteral("123456"), QStringLiteral("Laptop"),
                                           QStringLiteral("request")));
        break;
    }
    case 5: {
        CompanyAuthApi api(baseUrl, http);
        LoginCodeRequest request;
        request.requestId = QStringLiteral("request");
        fuzz::runToEnd(api.pollApproval(request));
        break;
    }
    case 6: {
        QrLoginApi api(baseUrl, http);
        fuzz::runToEnd(api.create(QStringLiteral("Laptop")));
        break;
    }
    default: {
        QrLoginApi api(baseUrl, http);
        QrLoginSession session;
        session.sessionId = QStringLiteral("session");
        fuzz::runToEnd(api.poll(session));
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) {
        return -1;
    }
    static constexpr std::array<int, 8> statuses{200, 201, 400, 401, 403, 404, 429, 503};
    auto http = std::make_shared<fuzz::AnswerHttpClient>();
    http->answer.statusCode = statuses[data[0] % statuses.size()];
    http->answer.body = fuzz::inputBytes(data + 2, size - 2);
    call(data[1], http);

    QJsonObject json;
    try {
        json = decodeJsonObject(decodeUtf8Strict(http->answer.body));
    } catch (const std::exception &) {
        return 0;
    }
    try {
        const Event event = Event::fromJson(json, nullptr);
        parseServiceMessage(event, nullptr);
        LoginApprovalRequest::fromEvent(event);
    } catch (const std::exception &) {
    }
    return 0;
}
