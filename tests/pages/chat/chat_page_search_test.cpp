#include "pages/chat/chat_page_test_fixture.h"
#include "room/room.h"
#include "support/language_scope.h"
#include "support/signal_recorder.h"

#include <QVariantMap>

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

// The people of the person picker as "userId name" texts.
QStringList peopleOf(const QVariantList &people) {
    QStringList out;
    for (const QVariant &person : people) {
        const QVariantMap map = person.toMap();
        out << map.value(QStringLiteral("userId")).toString() + u' ' +
                   map.value(QStringLiteral("name")).toString();
    }
    return out;
}

TEST_F(ChatPageSearchTest, ThePersonPickerListsTheJoinedMembersByNameAndNarrowsTheSearch) {
    // The server knows a member the client has not heard of yet, and one who left.
    const QString carol = QStringLiteral("@carol:localhost");
    const QString dave = QStringLiteral("@dave:localhost");
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    homeserver.addUser(carol, QStringLiteral("pw"), QStringLiteral("carol"));
    homeserver.addUser(dave, QStringLiteral("pw"), QStringLiteral("Dave"));
    const QString serverRoom =
        homeserver.createRoom(bob, {sync.ownUserId(), carol, dave}, QStringLiteral("Team"));
    homeserver.appendEvent(serverRoom, dave, QStringLiteral("m.room.member"),
                           {{"membership", "leave"}}, dave);
    const QString hello = homeserver.sendTextMessage(serverRoom, bob, QStringLiteral("hello"));
    ASSERT_TRUE(settle([&] {
        const std::shared_ptr<Room> room = client->getRoomById(serverRoom);
        return room && room->lastEvent() && room->lastEvent()->eventId == hello;
    }));
    openPage(serverRoom);
    page->openSearch();
    const auto ready = recordSignal(page.get(), &ChatPageController::searchPeopleReady);
    page->pickSearchSender();
    ASSERT_TRUE(settle([&] { return ready->size() == 1; }));
    EXPECT_EQ(peopleOf(page->searchPeople(QString())),
              (QStringList{sync.ownUserId() + QStringLiteral(" Alice"),
                           bob + QStringLiteral(" Bob"), carol + QStringLiteral(" carol")}))
        << "joined members only, by name in any case";
    EXPECT_EQ(peopleOf(page->searchPeople(QStringLiteral(" CAR "))),
              QStringList{carol + QStringLiteral(" carol")});
    EXPECT_EQ(peopleOf(page->searchPeople(QStringLiteral("@bob:"))),
              QStringList{bob + QStringLiteral(" Bob")})
        << "the user id matches too";
    EXPECT_TRUE(page->searchPeople(QStringLiteral("zed")).isEmpty());

    ChatSearchController &search = *page->search();
    search.setSender(bob, QStringLiteral("Bob"));
    ASSERT_TRUE(settle([&] { return !search.isBusy(); }));
    EXPECT_EQ(search.results(), QStringList{hello});
}

TEST_F(ChatPageSearchTest, ThePersonPickerFallsBackToTheMembersInMemory) {
    // The server does not know the room the client was told of.
    openPage(roomId);
    const auto ready = recordSignal(page.get(), &ChatPageController::searchPeopleReady);
    page->pickSearchSender();
    ASSERT_TRUE(settle([&] { return ready->size() == 1; }));
    EXPECT_EQ(
        peopleOf(page->searchPeople(QString())),
        (QStringList{sync.ownUserId() + QStringLiteral(" Alice"), bob + QStringLiteral(" Bob")}));
}

} // namespace
} // namespace zv::testing
