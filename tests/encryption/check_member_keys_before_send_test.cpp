#include "encryption/check_member_keys_before_send.h"
#include "room/room.h"
#include "room/signed_in_room_fixture.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

// The encrypted case, where the others' identities get pinned, runs through the chat page's
// send (ChatPageEncryptedSendTest).
class CheckMemberKeysBeforeSendTest : public SignedInRoomFixture {};

TEST_F(CheckMemberKeysBeforeSendTest, AnUnencryptedRoomLoadsNoMembersAndPasses) {
    initAndSync();
    ASSERT_FALSE(room->encryptionAlgorithm());
    const int membersBefore = requestsTo(QStringLiteral("/rooms/") + roomId + "/members");
    EXPECT_TRUE(await(checkMemberKeysBeforeSend(room)));
    EXPECT_EQ(requestsTo(QStringLiteral("/rooms/") + roomId + "/members"), membersBefore);
    EXPECT_TRUE(await(checkMemberKeysBeforeSend(nullptr)));
}

} // namespace
} // namespace zv
