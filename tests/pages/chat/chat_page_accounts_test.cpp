/*
 * Runs one chat page for two signed-in accounts that share a room, and checks which of them edits,
 * types and searches. Alice is the fixture's client; Bob gets a client and database of his own in
 * SetUp(). applyToBoth() gives both the same events, and openBothPage() opens a page whose
 * environment lists both accounts. Starting an edit of Bob's message makes him the sending account
 * and loads the timeline again, so the tests wait for the page before they read it. Access tokens
 * on the recorded requests tell the two apart.
 */
#include "client/hidden_events.h"
#include "client/open_client_database.h"
#include "pages/chat/chat_page_test_fixture.h"
#include "room/room.h"
#include "room/timeline.h"
#include "support/stored_session.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString roomId = QStringLiteral("!both:localhost");
const QString bob = QStringLiteral("@bob:localhost");

// Alice and Bob are both signed in on this computer and share a room on the homeserver.
class ChatPageAccountsTest : public ChatPageFixture {
protected:
    void SetUp() override {
        ChatPageFixture::SetUp();
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
        bobSession = homeserver.createSession(bob, QStringLiteral("BOBDEV"));
        std::unique_ptr<ClientDatabase> database =
            await(openClientDatabase(QStringLiteral("bob"), environment));
        // The session is in the database before the client is built on it, so init() starts Bob
        // signed in without a login.
        await(database->insertClient(storedSession(homeserver, bobSession)));
        bobClient =
            std::make_unique<Client>(QStringLiteral("bob"), std::move(database), clientOptions());
        await(bobClient->init());
        homeserver.createRoom(sync.ownUserId(), {bob}, {}, roomId);
        // The room is created once both clients run, so each has to learn of it from the
        // homeserver before a test may use it.
        ASSERT_TRUE(settle([&] {
            return client->getRoomById(roomId) != nullptr &&
                   bobClient->getRoomById(roomId) != nullptr;
        }));
    }

    void TearDown() override {
        // The page goes first, because its environment holds a pointer to Bob's client that does
        // not keep the client alive.
        page.reset();
        // SetUp() can stop before Bob's client exists, and TearDown() runs all the same.
        if (bobClient) {
            await(bobClient->dispose());
            bobClient.reset();
        }
        ChatPageFixture::TearDown();
    }

    // Runs the same sync answer through both clients, so both hold the same events.
    void applyToBoth() {
        const SyncUpdate update = sync.takeUpdate();
        for (Client *account : {client.get(), bobClient.get()}) {
            // Account and update are captured by value, so the work does not depend on the loop's
            // variables. Each account's sync is handled in a transaction of its own database.
            auto work = [account, update](StoreTransaction &t) -> QCoro::Task<void> {
                co_await account->handleSync(update, std::nullopt, &t);
            };
            await(account->database().transaction(std::move(work)));
        }
    }

    void openBothPage() {
        page = std::make_unique<ChatPageController>(pageEnvironment(), roomId, QString());
        ChatPageController *opened = page.get();
        // Takes the part of the view, which would report that a requested scroll has ended. The
        // connection is queued, so the answer comes after the emitting code has returned, and it
        // ends with the page, which is its context object.
        QObject::connect(
            opened, &ChatPageController::scrollToRowRequested, opened,
            [opened] { opened->scrollSettled(); }, Qt::QueuedConnection);
        await(page->waitUntilLoaded());
        QCoreApplication::processEvents();
    }

    ChatPageEnvironment pageEnvironment() {
        ChatPageEnvironment environment = ChatPageFixture::pageEnvironment();
        environment.typingNotifications = true;
        std::shared_ptr<Client> alice = sharedClient();
        // The deleter does nothing because bobClient, a unique_ptr, remains the owner; deleting
        // here as well would free the client twice.
        std::shared_ptr<Client> other(bobClient.get(), [](Client *) {});
        environment.accounts = [alice, other] {
            return QList<std::shared_ptr<Client>>{alice, other};
        };
        return environment;
    }

    // The message sends the homeserver got with the token.
    QList<RecordedRequest> sendsWith(const QString &token) const {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request :
             requests(QStringLiteral("/send/m.room.message/"), "PUT")) {
            if (request.accessToken() == token) {
                found.append(request);
            }
        }
        return found;
    }

    FakeSession bobSession;
    std::unique_ptr<Client> bobClient;
};

TEST_F(ChatPageAccountsTest, AnotherAccountsMessageIsEditedAsThatAccount) {
    RoomSyncBuilder &room = sync.joined(roomId);
    room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .message(bob, QStringLiteral("from bob"));
    const QString bobMessage = room.lastEventId();
    room.message(sync.ownUserId(), QStringLiteral("from alice"));
    const QString aliceMessage = room.lastEventId();
    applyToBoth();
    openBothPage();
    ASSERT_TRUE(page->timeline());
    EXPECT_EQ(page->accountsInRoom(), (QStringList{sync.ownUserId(), bob}));

    // An own message keeps the client, the loaded timeline and so the scroll place.
    const std::shared_ptr<Timeline> opened = page->timeline();
    page->startEdit(aliceMessage);
    ASSERT_TRUE(page->composer().editing());
    EXPECT_EQ(page->sendingClient().get(), client.get());
    EXPECT_EQ(page->timeline(), opened) << "the timeline is not loaded again";
    page->cancelEdit();

    page->startEdit(bobMessage);
    ASSERT_TRUE(page->composer().editing());
    EXPECT_EQ(page->sendingClient().get(), bobClient.get());
    EXPECT_EQ(page->composer().text(), QStringLiteral("from bob"));
    // The switch of account loads the room's timeline again; the checks below need the new one.
    await(page->waitUntilLoaded());
    ASSERT_TRUE(page->timeline());
    EXPECT_NE(page->timeline(), opened);
    EXPECT_EQ(page->timeline()->room, bobClient->getRoomById(roomId).get())
        << "the page reads the room as Bob";

    page->composer().setValue(QStringLiteral("from bob, better"));
    page->send();
    ASSERT_TRUE(settle([&] { return !sendsWith(bobSession.accessToken).isEmpty(); }));
    const QJsonObject content = sendsWith(bobSession.accessToken).first().json();
    // In a Matrix edit the new text stands under m.new_content, and m.relates_to names the message
    // it replaces.
    EXPECT_EQ(content.value(QStringLiteral("m.new_content"))
                  .toObject()
                  .value(QStringLiteral("body"))
                  .toString(),
              QStringLiteral("from bob, better"));
    EXPECT_EQ(content.value(QStringLiteral("m.relates_to"))
                  .toObject()
                  .value(QStringLiteral("event_id"))
                  .toString(),
              bobMessage);
    EXPECT_TRUE(sendsWith(session.accessToken).isEmpty()) << "nothing went out as Alice";

    // Bob stays the sending account after the edit; editing Alice's message switches back.
    EXPECT_EQ(page->sendingClient().get(), bobClient.get());
    page->startEdit(aliceMessage);
    EXPECT_EQ(page->sendingClient().get(), client.get());
    // Switching back starts another load, which is left to finish before the page is torn down.
    await(page->waitUntilLoaded());
}

TEST_F(ChatPageAccountsTest, TypingIsWithdrawnAsTheOldAccountAndAnnouncedAsTheNewOne) {
    RoomSyncBuilder &room = sync.joined(roomId);
    room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .message(bob, QStringLiteral("from bob"));
    const QString bobMessage = room.lastEventId();
    applyToBoth();
    openBothPage();
    // A request counts if both its token and the user id at the end of its path belong to the
    // account, so a notice sent for one user with the other's token is not taken for either.
    const auto typingAs = [this](const FakeSession &who) {
        QList<QJsonObject> bodies;
        for (const RecordedRequest &request : requests(QStringLiteral("/typing/"), "PUT")) {
            if (request.accessToken() == who.accessToken &&
                request.decodedPath.endsWith(QStringLiteral("/typing/") + who.userId)) {
                bodies.append(request.json());
            }
        }
        return bodies;
    };
    const auto typingFlags = [&](const FakeSession &who) {
        QList<bool> flags;
        for (const QJsonObject &body : typingAs(who)) {
            flags.append(body.value(QStringLiteral("typing")).toBool());
        }
        return flags;
    };

    page->onInputChanged(QStringLiteral("a"));
    // The whole list is compared, so a repeated or missing notice fails the test as well as a
    // wrong one.
    ASSERT_TRUE(settle([&] { return typingFlags(session) == QList<bool>{true}; }));

    page->startEdit(bobMessage);
    ASSERT_EQ(page->sendingClient().get(), bobClient.get());
    ASSERT_TRUE(settle([&] {
        return typingFlags(session) == (QList<bool>{true, false});
    })) << "the old account says it stopped typing";
    await(page->waitUntilLoaded());
    EXPECT_TRUE(typingFlags(bobSession).isEmpty()) << "a switch alone announces nothing";

    page->onInputChanged(QStringLiteral("from bob!"));
    ASSERT_TRUE(settle([&] { return typingFlags(bobSession) == QList<bool>{true}; }))
        << "typing goes out as the account that now sends";
    // The server is told 30000 ms, but the page withdraws the notice itself: two seconds on its
    // clock without further input are enough for typing=false to go out.
    EXPECT_EQ(typingAs(bobSession).first().value(QStringLiteral("timeout")).toInt(), 30000);
    clock->advance(std::chrono::seconds(2));
    ASSERT_TRUE(settle([&] { return typingFlags(bobSession) == (QList<bool>{true, false}); }));
    EXPECT_EQ(typingFlags(session), (QList<bool>{true, false})) << "nothing more as Alice";
}

TEST_F(ChatPageAccountsTest, TheInChatSearchReadsTheRoomAsTheAccountThatNowSends) {
    RoomSyncBuilder &room = sync.joined(roomId);
    room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .message(bob, QStringLiteral("lunch from bob"));
    const QString bobMessage = room.lastEventId();
    applyToBoth();
    // Alice deleted Bob's message for herself; Bob did not.
    HiddenEvents::of(*client).apply(HiddenEvents::IdMap{{roomId, QStringList{bobMessage}}});
    openBothPage();
    // The search made before the switch.
    ChatSearchController &search = *page->search();
    page->startEdit(bobMessage);
    ASSERT_EQ(page->sendingClient().get(), bobClient.get());
    await(page->waitUntilLoaded());
    // Ending the edit leaves Bob as the sending account, which the search below relies on.
    page->cancelEdit();

    page->openSearch();
    search.setQueryText(QStringLiteral("lunch"));
    search.submit();
    ASSERT_TRUE(settle([&] { return !search.isBusy(); }));
    EXPECT_EQ(search.results(), QStringList{bobMessage}) << "searched as Bob, who sees it";
    search.close();
}

TEST_F(ChatPageAccountsTest, AnAlbumIsEditedThroughItsCaptionedItem) {
    struct Case {
        const char *name;
        // The index of the item whose body differs from its file name; empty when no item has a
        // caption.
        std::optional<int> captioned;
        int edited;
    };
    const Case cases[] = {
        {"the third item carries the caption", 2, 2},
        {"no caption: the last item", std::nullopt, 3},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RoomSyncBuilder &room = sync.joined(roomId);
        room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"));
        // A new id for each round, "album0" and then "album1", keeps the photos of the second
        // round out of the first album in the same room.
        const QString album = QStringLiteral("album%1").arg(round++);
        QStringList ids;
        // Sent newest index first, so the album's order is not the order of arrival.
        for (int index = 3; index >= 0; --index) {
            const QString file = QStringLiteral("photo%1.jpg").arg(index);
            // An empty optional equals no index, so in the second case each body is the item's own
            // file name, which counts as no caption. In the first case, index 2 has the body "our
            // trip" beside the file name "photo2.jpg".
            const QString body = c.captioned == index ? QStringLiteral("our trip") : file;
            room.event(QStringLiteral("m.room.message"), sync.ownUserId(),
                       QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.image")},
                                   {QStringLiteral("body"), body},
                                   {QStringLiteral("filename"), file},
                                   {QStringLiteral("url"),
                                    QStringLiteral("mxc://localhost/p%1").arg(index)},
                                   {QStringLiteral("com.zavivari.album"),
                                    QJsonObject{{QStringLiteral("id"), album},
                                                {QStringLiteral("index"), index},
                                                {QStringLiteral("count"), 4}}}});
            // Items are sent as 3, 2, 1, 0 and each id is put in front, so ids.at(n) is the item
            // with index n.
            ids.prepend(room.lastEventId());
        }
        applyToBoth();
        openBothPage();
        // Whichever photo the edit starts from, it has to land on the same item.
        for (const QString &id : ids) {
            page->startEdit(id);
            ASSERT_TRUE(page->composer().editing());
            EXPECT_EQ(page->composer().editTarget()->eventId, ids.at(c.edited));
            // Without a caption the composer starts empty and does not offer the file name as
            // text.
            EXPECT_EQ(page->composer().text(),
                      c.captioned ? QStringLiteral("our trip") : QString());
            page->cancelEdit();
        }
        closePage();
    }
}

} // namespace
} // namespace zv::testing
