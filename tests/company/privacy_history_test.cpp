#include "company/privacy/privacy_history.h"
#include "room/room.h"
#include "room/signed_in_room_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

class PrivacyHistoryTest : public SignedInRoomFixture {
protected:
    void SetUp() override {
        SignedInRoomFixture::SetUp();
        initAndSync();
    }

    Event ring(int n) const {
        return Event(QJsonObject(), QStringLiteral("org.matrix.msc4075.rtc.notification"),
                     QStringLiteral("$ring%1").arg(n), bob,
                     QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC), room.get());
    }

    int saves() const {
        int count = 0;
        for (const RecordedRequest &request :
             homeserver.server().requests("/_matrix/client/v3/user/" + alice + "/account_data/" +
                                          privacyHistoryAccountDataType)) {
            count += request.method == "PUT";
        }
        return count;
    }
};

TEST_F(PrivacyHistoryTest, TheTwoHundredFirstBlockedCallDropsTheOldestAndARepeatSavesNothing) {
    PrivacyHistory &history = PrivacyHistory::of(*client);
    for (int n = 1; n <= 201; ++n) {
        await(history.recordBlockedCall(ring(n)));
    }
    EXPECT_EQ(saves(), 201);
    const QJsonArray stored = homeserver.accountData(alice, privacyHistoryAccountDataType)
                                  .value("blocked_calls")
                                  .toArray();
    ASSERT_EQ(stored.size(), 200);
    EXPECT_EQ(stored.first().toString(), roomId + "/$ring2");
    EXPECT_EQ(stored.last().toString(), roomId + "/$ring201");
    EXPECT_FALSE(history.isBlockedCall(ring(1)));
    EXPECT_TRUE(history.isBlockedCall(ring(201)));

    await(history.recordBlockedCall(ring(201)));
    EXPECT_EQ(saves(), 201) << "the same call twice saves once";
}

} // namespace
} // namespace zv
