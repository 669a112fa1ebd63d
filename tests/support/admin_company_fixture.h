#pragma once

#include "api/matrix_api.h"
#include "api/network_http_client.h"
#include "company/api/company_api.h"
#include "support/fake_clock.h"
#include "support/fake_company_server.h"
#include "support/fake_homeserver.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <memory>

namespace zv::testing {

// One element of "admin/users": a developer with a phone, two devices and a last-seen time.
inline QJsonObject adminEmployeeJson(const QString &userId, const QString &name) {
    return QJsonObject{{"user_id", userId},
                       {"display_name", name},
                       {"phone", "0812345678"},
                       {"login_id", userId.mid(1, 3)},
                       {"has_phone", true},
                       {"has_id_code", false},
                       {"admin", false},
                       {"owner", false},
                       {"deactivated", false},
                       {"roles", QJsonArray{"developer"}},
                       {"last_seen_ts", qint64(1'700'000'000'000)},
                       {"devices", 2}};
}

// Alice, an administrator, with her company API against the fake company server; her
// OpenID tokens come from the fake homeserver.
class AdminCompanyFixture : public ::testing::Test {
protected:
    static inline const QString alice = QStringLiteral("@alice:localhost");

    void SetUp() override {
        homeserver.addUser(alice, QStringLiteral("pw"));
        matrix = std::make_shared<MatrixApi>(http, homeserver.baseUrl(),
                                             homeserver.createSession(alice).accessToken);
        company.setOpenIdVerifier(
            [this](const QString &token) { return homeserver.openIdUserId(token); });
        company.setCompanyRoles(alice, true, false);
        std::shared_ptr<MatrixApi> account = matrix;
        api = std::make_shared<CompanyApi>(
            company.baseUrl().toString(), http,
            [account](AbortTrigger abort) {
                return account->requestOpenIdToken(alice, {}, std::move(abort));
            },
            clock);
    }

    // What the gate stores for Alice.
    static CompanyWhoami aliceAsAdmin() {
        CompanyWhoami whoami;
        whoami.userId = alice;
        whoami.isAdmin = true;
        return whoami;
    }

    std::shared_ptr<HttpClient> http = std::make_shared<NetworkHttpClient>();
    FakeHomeserver homeserver;
    FakeCompanyServer company;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<MatrixApi> matrix;
    std::shared_ptr<CompanyApi> api;
};

} // namespace zv::testing
