#include "pages/chat/chat_page_test_fixture.h"
#include "room/room.h"
#include "support/language_scope.h"

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

using namespace std::chrono_literals;

const QString roomId = QStringLiteral("!search:localhost");
const QString bob = QStringLiteral("@bob:localhost");

class ChatPageSearchTest : public ChatPageFixture {
protected:
    void SetUp() override {
        ChatPageFixture::SetUp();
        RoomSyncBuilder &room = sync.joined(roomId);
        room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
            .member(bob, QStringLiteral("join"), QStringLiteral("Bob"));
        room.message(bob, QStringLiteral("Lunch at noon?"));
        lunch = room.lastEventId();
        room.message(sync.ownUserId(), QStringLiteral("Sure"));
        sure = room.lastEventId();
        room.message(bob, QStringLiteral("See you"));
        seeYou = room.lastEventId();
        room.message(bob, QStringLiteral("lunch is ready"));
        ready = room.lastEventId();
        sync.applyTo(*client);
    }

    LanguageScope english{Language::english};
    QString lunch, sure, seeYou, ready;
};

TEST_F(ChatPageSearchTest, FindsStoredMessagesByWordsOrPersonAndEscapeCloses) {
    openPage(roomId);
    ChatSearchController &search = *page->search();
    page->openSearch();
    EXPECT_TRUE(search.isOpen());
    search.setQueryText(QStringLiteral("LUNCH"));
    clock->advance(350ms);
    ASSERT_TRUE(settle([&] { return !search.isBusy() && !search.results().isEmpty(); }));
    EXPECT_EQ(search.results(), (QStringList{ready, lunch})) << "newest first, in any case";
    EXPECT_EQ(search.counterText(), QStringLiteral("1 of 2"));
    EXPECT_EQ(search.currentHit(), ready);
    search.submit();
    EXPECT_EQ(search.currentHit(), lunch);

    search.setQueryText(QString());
    search.setSender(bob, QStringLiteral("Bob"));
    ASSERT_TRUE(settle([&] { return !search.isBusy(); }));
    EXPECT_EQ(search.results(), (QStringList{ready, seeYou, lunch}));

    EXPECT_TRUE(page->escape()) << "Escape closes the search";
    EXPECT_FALSE(search.isOpen());
    EXPECT_EQ(search.senderId(), QString());
}

} // namespace
} // namespace zv::testing
