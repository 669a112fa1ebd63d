/*
 * Checks what closing a chat page does to the bytes cached for its room and to its emoji button.
 * The fixture is extended with two joined rooms, so that one chat can close while the other room's
 * images serve as the control. The image cache is a single shared instance, so whatever a test
 * puts there outlives its page unless something evicts it.
 */
#include "media/image_bytes_cache.h"
#include "pages/chat/chat_page_test_fixture.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

const QString roomId = QStringLiteral("!closing:localhost");
const QString otherRoomId = QStringLiteral("!other:localhost");

class ChatPageLifecycleTest : public ChatPageFixture {
protected:
    void SetUp() override {
        ChatPageFixture::SetUp();
        sync.joined(roomId).member(sync.ownUserId(), QStringLiteral("join"),
                                   QStringLiteral("Alice"));
        sync.joined(otherRoomId)
            .member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"));
        sync.applyTo(*client);
    }

    void TearDown() override {
        // The group with the empty name holds the avatar, which belongs to no room. Without
        // evicting it here, its bytes would still be cached when the next test of the same process
        // starts.
        for (const QString &group : {roomId, otherRoomId, QString()}) {
            ImageBytesCache::instance().evictGroup(group);
        }
        ChatPageFixture::TearDown();
    }
};

TEST_F(ChatPageLifecycleTest, ClosingAChatEvictsItsRoomsImagesOnly) {
    ImageBytesCache &cache = ImageBytesCache::instance();
    openPage(roomId);
    cache.put(roomId, QStringLiteral("mxc://localhost/a"), QByteArray("a"));
    cache.put(roomId, QStringLiteral("mxc://localhost/b"), QByteArray("b"));
    cache.put(otherRoomId, QStringLiteral("mxc://localhost/c"), QByteArray("c"));
    cache.put(QString(), QStringLiteral("mxc://localhost/avatar"), QByteArray("d"));

    closePage();
    EXPECT_FALSE(cache.get(roomId, QStringLiteral("mxc://localhost/a")));
    EXPECT_FALSE(cache.get(roomId, QStringLiteral("mxc://localhost/b")));
    EXPECT_EQ(cache.get(otherRoomId, QStringLiteral("mxc://localhost/c")), QByteArray("c"));
    EXPECT_EQ(cache.get(QString(), QStringLiteral("mxc://localhost/avatar")), QByteArray("d"));
}

TEST_F(ChatPageLifecycleTest, ASecondCloseDoesNothingAndTheEmojiButtonStopsActing) {
    openPage(roomId);
    int stateChanges = 0;
    QObject::connect(page.get(), &ChatPageController::stateChanged, [&] { ++stateChanges; });
    page->emojiButton().setHoverMode(true);
    page->emojiButton().pointerEntered(EmojiButtonState::Area::button);
    // Asserted so that the later check means something: the opening has to be pending before
    // closing can be seen to drop it.
    ASSERT_TRUE(page->emojiButton().openPending());

    page->close();
    EXPECT_TRUE(page->disposed());
    EXPECT_FALSE(page->emojiButton().openPending());
    // The first close may emit any number of changes. Only a count that still rises after this
    // point fails the test.
    const int afterFirst = stateChanges;
    page->close();
    page->dispose();
    EXPECT_EQ(stateChanges, afterFirst);

    // Gives an opening that still waits on the clock the time to happen before the press is tried.
    clock->advance(std::chrono::seconds(1));
    page->emojiButton().pressed();
    EXPECT_FALSE(page->emojiPanelShown());
}

} // namespace
} // namespace zv
