#include "support/signed_in_client_fixture.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::ScriptedResponse;

using ClientDevicesTest = testing::SignedInClientFixture;

const QString devicesPath = QStringLiteral("/_matrix/client/v3/devices");

TEST_F(ClientDevicesTest, OwnDeviceCount) {
    homeserver.createSession(ownUserId(), QStringLiteral("PHONE"));
    homeserver.addUser(QStringLiteral("@bob:localhost"), QStringLiteral("pw"));
    homeserver.createSession(QStringLiteral("@bob:localhost"), QStringLiteral("BOB"));
    EXPECT_EQ(await(client->fetchOwnDeviceCount()), 2);

    struct Case {
        const char *name;
        ScriptedResponse answer;
    };
    const Case failing[] = {
        {"no device list", ScriptedResponse::json(QJsonObject())},
        {"server error", ScriptedResponse::matrixError(500, QStringLiteral("M_UNKNOWN"),
                                                       QStringLiteral("Internal error"))},
    };
    for (const Case &c : failing) {
        SCOPED_TRACE(c.name);
        homeserver.server().enqueue("GET", devicesPath, c.answer);
        EXPECT_EQ(await(client->fetchOwnDeviceCount()), std::nullopt);
    }
}

TEST_F(ClientDevicesTest, SignedOutCountsNothingAndAsksNothing) {
    await(client->logout());
    homeserver.server().clearRequests();
    EXPECT_EQ(await(client->fetchOwnDeviceCount()), std::nullopt);
    EXPECT_EQ(homeserver.server().requestCount(devicesPath), 0);
}

} // namespace
} // namespace zv
