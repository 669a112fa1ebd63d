#include "client/client.h"
#include "support/coro.h"
#include "support/signed_in_client_fixture.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

class ClientMediaConfigTest : public testing::SignedInClientFixture {
protected:
    int configRequests() const {
        return homeserver.server().requestCount(QStringLiteral("/_matrix/client/v1/media/config"));
    }
};

TEST_F(ClientMediaConfigTest, AsksTheServerOnceForEveryCallerAndKeepsTheAnswer) {
    homeserver.setMediaUploadSize(12'345'678);
    // Two callers at once share the request; a later one uses the kept answer.
    auto first = client->getMediaConfig();
    auto second = client->maxUploadSize();
    EXPECT_EQ(await(std::move(first)).uploadSize, 12'345'678);
    EXPECT_EQ(await(std::move(second)), 12'345'678);
    EXPECT_EQ(await(client->maxUploadSize()), 12'345'678);
    EXPECT_EQ(configRequests(), 1);

    // Stored with the cached responses: a new client of the same store does not ask again.
    restartClient();
    homeserver.setMediaUploadSize(1);
    EXPECT_EQ(await(client->maxUploadSize()), 12'345'678);
    EXPECT_EQ(configRequests(), 1);
}

TEST_F(ClientMediaConfigTest, WithoutAnUploadSizeTheLimitIsAHundredMillionBytes) {
    homeserver.setMediaUploadSize(std::nullopt);
    EXPECT_EQ(await(client->getMediaConfig()).uploadSize, std::nullopt);
    EXPECT_EQ(await(client->maxUploadSize()), 100'000'000);
    EXPECT_EQ(configRequests(), 1);
}

TEST_F(ClientMediaConfigTest, AFailedRequestMeansAHundredMillionBytesAndIsAskedAgainLater) {
    homeserver.server().enqueue("GET", QStringLiteral("/_matrix/client/v1/media/config"),
                                testing::ScriptedResponse::matrixError(
                                    403, QStringLiteral("M_FORBIDDEN"), QStringLiteral("No")));
    EXPECT_EQ(await(client->maxUploadSize()), 100'000'000);
    homeserver.setMediaUploadSize(777);
    EXPECT_EQ(await(client->maxUploadSize()), 777) << "a failure is not kept";
    EXPECT_EQ(configRequests(), 2);
}

} // namespace
} // namespace zv
