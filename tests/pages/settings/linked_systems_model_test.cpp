/*
 * Runs one LinkedSystemsModel over HTTP against a fake homeserver and a fake company server: a
 * first load that succeeds, then one whose token request fails. The model gets its token from the
 * homeserver and sends it to the company server, which answers with links when the token is
 * alice's.
 */
#include "api/matrix_api.h"
#include "api/network_http_client.h"
#include "pages/settings/linked_systems_model.h"
#include "support/coro.h"
#include "support/fake_company_server.h"
#include "support/fake_homeserver.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::RecordedRequest;
using testing::ScriptedResponse;

TEST(LinkedSystemsModelTest, LoadsWithAFreshOpenIdTokenAndKeepsTheListOnFailure) {
    const QString alice = QStringLiteral("@alice:localhost");
    testing::FakeHomeserver homeserver;
    testing::FakeCompanyServer company;
    homeserver.addUser(alice, QStringLiteral("pw"));
    MatrixApi account(std::make_shared<NetworkHttpClient>(), homeserver.baseUrl(),
                      homeserver.createSession(alice).accessToken);
    company.route(QStringLiteral("ext/links"), [&](const RecordedRequest &request) {
        // A wrong or absent token gets 401, so a filled list shows that the model fetched a valid
        // one first.
        if (homeserver.openIdUserId(request.json().value("openid_token").toString()) != alice) {
            return ScriptedResponse::json(QJsonObject(), 401);
        }
        const QJsonArray links{QJsonObject{{"site", "erp"},
                                           {"site_name", "ERP"},
                                           {"account", "alice"},
                                           {"linked_at", "2026-03-01T08:00:00Z"},
                                           {"last_login_at", "2026-03-02T09:30:00Z"}}};
        return ScriptedResponse::json(QJsonObject{{"links", links}});
    });
    // The two trailing slashes must not reach the request: the path checked below has a single
    // slash before ext/links.
    LinkedSystemsModel model(account, alice, company.baseUrl().toString() + QStringLiteral("//"));
    int changes = 0;
    QObject::connect(&model, &LinkedSystemsModel::changed, [&] { ++changes; });

    await(model.load());
    ASSERT_TRUE(model.accounts());
    ASSERT_EQ(model.accounts()->size(), 1);
    EXPECT_EQ(model.accounts()->at(0).account, "alice");
    EXPECT_TRUE(model.accounts()->at(0).lastLoginAt);
    EXPECT_EQ(company.lastRequest(QStringLiteral("ext/links")).path,
              company.basePath() + QStringLiteral("/ext/links"));

    // A failed token request keeps the list and still notifies.
    homeserver.server().enqueue(
        "POST", QStringLiteral("/_matrix/client/v3/user/@alice:localhost/openid/request_token"),
        ScriptedResponse::matrixError(500, "M_UNKNOWN", "down"));
    // The count of changed signals is 2 after both loads, the failed one included, and the list
    // still has the link from the first load.
    await(model.load());
    EXPECT_EQ(model.accounts()->size(), 1);
    EXPECT_EQ(changes, 2);
}

} // namespace
} // namespace zv
