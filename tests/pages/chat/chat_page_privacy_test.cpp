#include "pages/chat/chat_page_test_fixture.h"
#include "room/room.h"

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString bob = QStringLiteral("@bob:localhost");

// A direct chat with a colleague whose privacy lets only their contacts write.
class ChatPagePrivacyTest : public ChatPageFixture {
protected:
    void SetUp() override {
        ChatPageFixture::SetUp();
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
        directId = homeserver.createDirectChat(*client->userID(), bob);
        homeserver.sendTextMessage(directId, bob, QStringLiteral("hi"));
        ASSERT_TRUE(settle([&] {
            const std::shared_ptr<Room> room = client->getRoomById(directId);
            return room && room->directChatPartnerId() == bob;
        }));
    }

    ChatPageController &openWith(bool accepts) {
        page = std::make_unique<ChatPageController>(
            [&] {
                ChatPageEnvironment environment = pageEnvironment();
                environment.partnerAcceptsMessages = [this, accepts](const QString &userId) {
                    asked.append(userId);
                    return answer(accepts);
                };
                return environment;
            }(),
            directId, QString());
        await(page->waitUntilLoaded());
        return *page;
    }

    static QCoro::Task<bool> answer(bool accepts) { co_return accepts; }

    QString directId;
    QStringList asked;
};

TEST_F(ChatPagePrivacyTest, APartnerWhoTakesOnlyContactsReplacesTheComposerWithANotice) {
    openWith(false);
    ASSERT_TRUE(settle([&] { return !page->canSend(); }));
    EXPECT_EQ(asked, QStringList{bob});
    EXPECT_EQ(page->writeRefusal(), "Bob only accepts messages from their contacts");
    closePage();

    openWith(true);
    EXPECT_TRUE(page->canSend());
    EXPECT_EQ(page->writeRefusal(), QString());
}

} // namespace
} // namespace zv::testing
