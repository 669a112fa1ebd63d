/*
 * Drives a real client and room against a fake homeserver and checks the outcome of a send in
 * three places: the requests the server recorded, the events the client's stream emitted and the
 * rows in the client's database. The fixture prepares users, a session and an environment, and
 * start() then creates a room, opens the database and syncs the client into it. Tests that depend
 * on timing hold back the server's answers to sends or move a fake clock by hand, so that each
 * stage of a send can be looked at while it lasts. Tests about mentions, emoticons and fallbacks
 * compare the message content instead, some of them without sending it.
 */
#include "api/encryption_unavailable_exception.h"
#include "api/matrix_exception.h"
#include "api/matrix_permalink.h"
#include "api/network_http_client.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "room/mention_capture_room.h"
#include "room/room.h"
#include "store/tuple_key.h"
#include "support/coro.h"
#include "support/event_json.h"
#include "support/fake_clock.h"
#include "support/fake_homeserver.h"
#include "support/passive_client_encryption.h"
#include "support/room_test_access.h"
#include "support/send_outcome.h"
#include "support/stored_session.h"
#include "support/test_json.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::jsonObject;
using testing::processEventsUntil;

// Alice is the signed-in user and Bob and Carol are the other members. The part after the colon
// has to match the server name that SetUp gives the homeserver.
const QString alice = QStringLiteral("@alice:example.org");
const QString bob = QStringLiteral("@bob:example.org");
const QString carol = QStringLiteral("@carol:example.org");

using testing::SendOutcome;
using testing::startSend;

using testing::textContent;

// An encryption manager with a ready account that encrypts, or (encrypts false) hands
// the content back unchanged.
class FakeEncryption : public testing::PassiveClientEncryption {
public:
    explicit FakeEncryption(bool encrypts)
        : encrypts_(encrypts) {}

    // The arguments come by value, so the coroutine frame holds its own copies for as long as the
    // task lives.
    QCoro::Task<QJsonObject> encryptGroupMessagePayload(QString roomId, QJsonObject content,
                                                        QString type) override {
        // The unchanged content is what the room has to recognise as not encrypted and refuse to
        // send.
        if (!encrypts_) {
            co_return content;
        }
        // The ciphertext is merely the Base64 of the wrapped event. That is enough for the tests
        // here: Base64 has no spaces, so a search of the request body for "secret plan" finds
        // nothing.
        const QJsonObject plain{{QStringLiteral("room_id"), roomId},
                                {QStringLiteral("type"), type},
                                {QStringLiteral("content"), content}};
        co_return QJsonObject{
            {QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")},
            {QStringLiteral("ciphertext"),
             QString::fromLatin1(QJsonDocument(plain).toJson(QJsonDocument::Compact).toBase64())},
            {QStringLiteral("device_id"), QStringLiteral("DEV")},
            {QStringLiteral("sender_key"), QStringLiteral("key")},
            {QStringLiteral("session_id"), QStringLiteral("session")}};
    }

private:
    bool encrypts_;
};

// A signed-in client on a real store, talking to the fake homeserver over loopback.
class RoomSendingTest : public ::testing::Test {
protected:
    // Prepares everything up to the client but opens no database and creates no room. A test can
    // therefore still add account data or rooms, or change the support directory, before it calls
    // start().
    void SetUp() override {
        homeserver.setServerName(QStringLiteral("example.org"));
        homeserver.addUser(alice, QStringLiteral("pw"), QStringLiteral("Alice"));
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
        homeserver.addUser(carol, QStringLiteral("pw"), QStringLiteral("Carol Lee"));
        session = homeserver.createSession(alice, QStringLiteral("DEV"));
        environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
        environment.notifier = std::make_shared<RecordingPlainNotifier>();
        environment.supportDirectory = dir.path();
        environment.cacheDirectory = dir.path();
    }

    // The client stays null until start() has run. Disposing is asynchronous and has to finish
    // while the homeserver and the directory still exist, hence the await.
    void TearDown() override {
        if (client) {
            await(client->dispose());
        }
    }

    // The client synced into a room with Bob and Carol.
    std::shared_ptr<Room>
    start(bool encrypted = false,
          std::function<std::unique_ptr<ClientEncryption>(Client &)> createEncryption = {}) {
        // The room and its encryption state are on the server before the client exists, so the
        // first sync already brings both and no test has to wait for them.
        const QString roomId = homeserver.createRoom(alice, {bob, carol}, QStringLiteral("Plans"));
        if (encrypted) {
            homeserver.appendEvent(
                roomId, alice, QStringLiteral("m.room.encryption"),
                {{QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")}}, QString());
        }
        // The stored session has to be in the database before init() runs, as the client is never
        // asked to log in. It is inserted here because the database is handed over to the client
        // below.
        auto database = await(openClientDatabase(QStringLiteral("alice"), environment));
        await(database->insertClient(storedSession(homeserver, session)));
        ClientOptions options;
        options.httpClient = std::make_shared<NetworkHttpClient>();
        options.clock = clock;
        // Among these are the types whose state the tests read back through encryptionAlgorithm(),
        // members() and imagePacks().
        options.importantStateEvents = {
            QStringLiteral("m.room.encryption"), QStringLiteral("m.room.member"),
            QStringLiteral("m.room.create"), QStringLiteral("im.ponies.room_emotes")};
        options.roomPreviewLastEvents = {QStringLiteral("m.room.message")};
        // With the default, empty function the client gets no encryption manager, which one case
        // of the encryption test relies on.
        options.createEncryption = std::move(createEncryption);
        client = std::make_unique<Client>(QStringLiteral("alice"), std::move(database), options);
        await(client->init());
        // The server holds a sync that it has nothing new for, so by now the client has taken in
        // the first one and getRoomById() can find the room. This is EXPECT and not ASSERT because
        // ASSERT macros need a function that returns void.
        EXPECT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount() == 1; }));
        subscription = client->onTimelineEvent.listen(
            client.get(), [this](const Event &event) { seen.append(event); });
        return client->getRoomById(roomId);
    }

    // Matches on the path up to "/send/", so events of every type and transaction in this room
    // count, in the order they arrived. The list grows for the whole test; loops that reuse one
    // room compare it with the size before the case.
    QList<testing::RecordedRequest> puts(const Room &room) const {
        return homeserver.server().requests(QStringLiteral("/_matrix/client/v3/rooms/") +
                                            room.id() + QStringLiteral("/send/"));
    }

    // Reads the row from the database and not from the room's memory. The key changes during a
    // send: a local echo is stored under its transaction id, the sent or synced event under the id
    // the server gave it. Looking up the old key afterwards shows whether the echo is gone.
    std::optional<Event> stored(const Room &room, const QString &eventId) {
        const auto json = await(client->database().eventsBox().get(TupleKey(room.id(), eventId)));
        if (!json) {
            return std::nullopt;
        }
        return Event::fromJson(*json, nullptr);
    }

    // The statuses the client's event stream showed for the event of one transaction.
    QList<EventStatus> statusesOf(const QString &txid) const {
        QList<EventStatus> statuses;
        for (const Event &event : seen) {
            // Both tests are needed to follow one message through: the echo has the transaction id
            // as its event id, while the server's copy has an id of its own and carries the
            // transaction id separately.
            if (event.transactionId() == txid || event.eventId == txid) {
                statuses.append(event.status);
            }
        }
        return statuses;
    }

    // Returns the earliest match, so for a message that was emitted several times this is its
    // first appearance, the local echo. It helps where the room picked the transaction id and the
    // test doesn't know it.
    std::optional<Event> seenWithBody(const QString &body) const {
        for (const Event &event : seen) {
            if (event.content.value(QStringLiteral("body")).toString() == body) {
                return event;
            }
        }
        return std::nullopt;
    }

    // Members are destroyed in reverse order, so the subscription goes before the client it
    // listens to, and the client before the homeserver and the directory that holds its database.
    QTemporaryDir dir;
    testing::FakeHomeserver homeserver;
    testing::FakeSession session;
    // Shared with the client. Retry waits and the sync throttle run on this clock, so they end
    // when a test calls advance() and not with real time.
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    ClientDatabaseEnvironment environment;
    std::unique_ptr<Client> client;
    Subscription subscription;
    // Every event the stream emitted, in order. It is not cleared when a test replaces the client.
    QList<Event> seen;
};

// Holding the server's answers keeps the first send open at will, which leaves time to see that
// the second message is already shown and stored while its request has not gone out.
TEST_F(RoomSendingTest, ASecondMessageShowsAtOnceButLeavesAfterTheFirst) {
    const auto room = start();
    ASSERT_TRUE(room);
    homeserver.setSendAnswersHeld(true);

    const auto first = startSend(room->sendTextMessage(QStringLiteral("first")));
    // The first request must have reached the server before the second send starts; otherwise the
    // order of the two would not be settled.
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSendAnswerCount() == 1; }));
    const auto second = startSend(room->sendTextMessage(QStringLiteral("second")));

    ASSERT_TRUE(
        processEventsUntil([&] { return seenWithBody(QStringLiteral("second")).has_value(); }));
    // The room chose this transaction id itself. The echo's event id reveals it, and further down
    // the path of the second PUT has to end with the same id.
    const Event echo = *seenWithBody(QStringLiteral("second"));
    EXPECT_EQ(echo.status, EventStatus::sending);
    ASSERT_TRUE(stored(*room, echo.eventId));
    EXPECT_EQ(stored(*room, echo.eventId)->status, EventStatus::sending);
    // Give a wrongly started second PUT the time to arrive.
    processEventsUntil([] { return false; }, 50);
    // The server records a request when it arrives, even if its answer is held, so a PUT that had
    // overtaken the queue would make this 2.
    EXPECT_EQ(puts(*room).size(), 1);
    EXPECT_FALSE(first->done);

    homeserver.releaseSendAnswers();
    ASSERT_TRUE(processEventsUntil([&] { return first->done; }));
    // A release frees the answers held at that moment, and holding stays switched on. The second
    // PUT, which leaves once the first is answered, is therefore held in turn and needs a release
    // of its own.
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSendAnswerCount() == 1; }));
    homeserver.releaseSendAnswers();
    ASSERT_TRUE(processEventsUntil([&] { return second->done; }));

    const auto sent = puts(*room);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].json().value(QStringLiteral("body")).toString(), "first");
    EXPECT_EQ(sent[1].json().value(QStringLiteral("body")).toString(), "second");
    EXPECT_TRUE(sent[1].decodedPath.endsWith(echo.eventId));
    EXPECT_TRUE(first->eventId && second->eventId);
    // Both the queue and the list of transactions in progress have to be empty again, or later
    // sends would still find these two in their way.
    EXPECT_TRUE(testing::RoomTestAccess::sendQueueEmpty(*room));
    EXPECT_TRUE(room->sendingTransactionIds().isEmpty());
}

// Sync is stopped for the send, which keeps "sent" and "synced" apart; with it running, the
// server's copy could arrive before the answer to the PUT.
TEST_F(RoomSendingTest, AMessageGoesFromSendingToSentToSynced) {
    const auto room = start();
    ASSERT_TRUE(room);
    // The server's copy comes with the next sync round, after the send has ended.
    await(client->abortSync());
    const QString txid = QStringLiteral("txn-1");
    SendEventOptions options;
    options.txid = txid;
    const auto eventId = await(room->sendEvent(textContent(QStringLiteral("hello")), options));
    ASSERT_TRUE(eventId);
    // The row is looked up under the server's event id, so this also shows that the echo has moved
    // there from the transaction id.
    EXPECT_EQ(stored(*room, *eventId)->status, EventStatus::sent);

    // The next sync round waits for the throttle on the fake clock, so without the advance it
    // would not start and the wait below would run out.
    client->setBackgroundSync(true);
    clock->advance(Client::syncThrottle);
    ASSERT_TRUE(processEventsUntil([&] { return statusesOf(txid).contains(EventStatus::synced); }));
    // Compares the whole list, so a status that is skipped, repeated or out of order fails, and
    // not just a wrong last one.
    EXPECT_EQ(statusesOf(txid),
              (QList<EventStatus>{EventStatus::sending, EventStatus::sent, EventStatus::synced}));
    const auto copy = stored(*room, *eventId);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->status, EventStatus::synced);
    EXPECT_EQ(copy->transactionId(), txid);
    EXPECT_FALSE(stored(*room, txid)) << "the echo gives way to the server's copy";
}

// The reverse order of the test above: sync goes on while the answer to the PUT is held, so the
// server's copy is there before the send learns its event id.
TEST_F(RoomSendingTest, ALateSentAfterSyncedStaysSynced) {
    const auto room = start();
    ASSERT_TRUE(room);
    homeserver.setSendAnswersHeld(true);
    const QString txid = QStringLiteral("txn-late");
    SendEventOptions options;
    options.txid = txid;
    const auto outcome = startSend(room->sendEvent(textContent(QStringLiteral("late")), options));
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSendAnswerCount() == 1; }));
    ASSERT_TRUE(processEventsUntil([&] { return statusesOf(txid).contains(EventStatus::synced); }));

    // Now the answer arrives for an event that is already synced. Writing "sent" at this point
    // would set the status back, and writing it under the transaction id would bring the echo back
    // as a second row.
    homeserver.releaseSendAnswers();
    ASSERT_TRUE(processEventsUntil([&] { return outcome->done; }));
    ASSERT_TRUE(outcome->eventId);
    const auto copy = stored(*room, *outcome->eventId);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->status, EventStatus::synced);
    EXPECT_FALSE(stored(*room, txid));
}

TEST_F(RoomSendingTest, FailuresAreRetriedWhileTheSendTimeoutLasts) {
    // The ways a send can end: with an event id, with neither id nor exception (none), or with an
    // exception for a refusal by the server or for a message that is too large.
    enum class Result { eventId, none, forbidden, tooLarge };
    struct Case {
        const char *name;
        // The answer to the first PUT. Without one the homeserver answers as usual.
        std::optional<testing::ScriptedResponse> firstAnswer;
        qsizetype bodySize;
        // The wait the send asks for before its next attempt; 0: none.
        int waitMs;
        int expectedPuts;
        Result result;
        EventStatus status;
    };
    // Builds the 429 answer; retry_after_ms is the wait the server asks for, in milliseconds.
    const auto rateLimited = [](int retryAfterMs) {
        return testing::ScriptedResponse::json(
            QJsonObject{{QStringLiteral("errcode"), QStringLiteral("M_LIMIT_EXCEEDED")},
                        {QStringLiteral("error"), QStringLiteral("Too many requests")},
                        {QStringLiteral("retry_after_ms"), retryAfterMs}},
            429);
    };
    // A wait of 5000 ms fits into the send timeout and leads to a second PUT, while 120000 ms does
    // not, so the send ends at once without an id. A 502 is retried after 1000 ms, a 403 is not
    // retried but thrown. The 60001 characters are refused before any request is made, hence 0
    // PUTs and no scripted answer.
    const Case cases[] = {
        {"rate limited with time left", rateLimited(5000), 5, 5000, 2, Result::eventId,
         EventStatus::sent},
        {"rate limited beyond the send timeout", rateLimited(120000), 5, 0, 1, Result::none,
         EventStatus::error},
        {"forbidden",
         testing::ScriptedResponse::matrixError(403, QStringLiteral("M_FORBIDDEN"),
                                                QStringLiteral("Not allowed")),
         5, 0, 1, Result::forbidden, EventStatus::error},
        {"bad gateway", testing::ScriptedResponse::raw("Bad gateway", "text/plain", 502), 5, 1000,
         2, Result::eventId, EventStatus::sent},
        {"too large", std::nullopt, 60001, 0, 0, Result::tooLarge, EventStatus::error},
    };
    const auto room = start();
    ASSERT_TRUE(room);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own id, retry-1 to retry-5, so that neither the stored rows nor the
        // scripted answers of two cases can meet.
        const QString txid = QStringLiteral("retry-%1").arg(++n);
        if (c.firstAnswer) {
            // The answer is queued once for the exact path, which ends in the transaction id. A
            // retry uses the same path, finds the queue empty and gets the homeserver's normal
            // answer.
            homeserver.server().enqueue("PUT",
                                        QStringLiteral("/_matrix/client/v3/rooms/") + room->id() +
                                            QStringLiteral("/send/m.room.message/") + txid,
                                        *c.firstAnswer);
        }
        const qsizetype putsBefore = puts(*room).size();
        SendEventOptions options;
        options.txid = txid;
        const auto outcome =
            startSend(room->sendEvent(textContent(QString(c.bodySize, QLatin1Char('x'))), options));
        if (c.waitMs > 0) {
            // The send has to be asleep on the clock before time moves. An advance made earlier
            // would be lost, and the sleep would then last longer than the steps below allow for.
            ASSERT_TRUE(processEventsUntil([&] { return clock->sleepers() == 1; }));
            EXPECT_EQ(puts(*room).size() - putsBefore, 1);
            // Stops 1 ms short of the end. For 5000 ms the clock moves by 4999, there must still
            // be one PUT, and the last millisecond sets off the second.
            clock->advance(std::chrono::milliseconds(c.waitMs - 1));
            processEventsUntil([] { return false; }, 20);
            EXPECT_EQ(puts(*room).size() - putsBefore, 1) << "waits the whole time";
            clock->advance(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(processEventsUntil([&] { return outcome->done; }));
        EXPECT_EQ(puts(*room).size() - putsBefore, c.expectedPuts);
        switch (c.result) {
        case Result::eventId:
            EXPECT_TRUE(outcome->eventId);
            EXPECT_FALSE(outcome->failure);
            break;
        case Result::none:
            EXPECT_FALSE(outcome->eventId);
            EXPECT_FALSE(outcome->failure);
            break;
        case Result::forbidden:
            ASSERT_TRUE(outcome->failure);
            // The exception is rethrown by hand because the error code matters as well as the
            // type, and EXPECT_THROW checks the type alone.
            try {
                std::rethrow_exception(outcome->failure);
            } catch (const MatrixException &e) {
                EXPECT_EQ(e.errcode(), "M_FORBIDDEN");
            } catch (...) {
                ADD_FAILURE() << "not a MatrixException";
            }
            break;
        case Result::tooLarge:
            ASSERT_TRUE(outcome->failure);
            EXPECT_THROW(std::rethrow_exception(outcome->failure), EventTooLargeException);
            break;
        }
        // A send that succeeded is stored under the server's event id; one that failed keeps its
        // echo under the transaction id.
        const QString key = outcome->eventId ? *outcome->eventId : txid;
        const auto echo = stored(*room, key);
        ASSERT_TRUE(echo);
        // Sync is running during this test, so the server's copy may already have turned "sent"
        // into "synced". An exact comparison would depend on which came first.
        if (c.status == EventStatus::sent) {
            EXPECT_TRUE(isSent(echo->status));
        } else {
            EXPECT_EQ(echo->status, c.status);
        }
        // A failed send has to leave the queue too, or the next case, which uses the same room,
        // would wait behind it.
        EXPECT_TRUE(testing::RoomTestAccess::sendQueueEmpty(*room));
    }
}

// A room with encryption on must refuse to send when there is no manager, and also when the
// manager returns the content as it was. The second case shows that having a manager is not
// enough.
TEST_F(RoomSendingTest, AnEncryptedRoomNeverGetsItsEventsInTheClear) {
    struct Case {
        const char *name;
        std::function<std::unique_ptr<ClientEncryption>(Client &)> createEncryption;
        bool sent;
    };
    const Case cases[] = {
        {"no encryption manager", {}, false},
        {"a manager that encrypts", [](Client &) { return std::make_unique<FakeEncryption>(true); },
         true},
        {"a manager that hands the content back",
         [](Client &) { return std::make_unique<FakeEncryption>(false); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // From the second case on, the old client is replaced. The subscription is dropped first,
        // since it listens to that client, and disposing has to finish before the object is freed.
        if (client) {
            subscription = {};
            await(client->dispose());
            client.reset();
        }
        // A store of its own for each client.
        environment.supportDirectory = dir.filePath(QString::fromUtf8(c.name));
        // The directory is named after the case and does not exist yet inside the temporary one.
        QDir().mkpath(*environment.supportDirectory);
        // start() also creates a new room for each case, so puts() begins at zero although all
        // cases use the same transaction id.
        const auto room = start(true, c.createEncryption);
        ASSERT_TRUE(room);
        // Without this the refusals below would prove nothing, as the room might not know that it
        // is encrypted.
        ASSERT_TRUE(room->encryptionAlgorithm());
        const QString txid = QStringLiteral("secret-1");
        SendEventOptions options;
        options.txid = txid;
        const auto outcome =
            startSend(room->sendEvent(textContent(QStringLiteral("the secret plan")), options));
        ASSERT_TRUE(processEventsUntil([&] { return outcome->done; }));
        const auto sent = puts(*room);
        if (c.sent) {
            ASSERT_TRUE(outcome->eventId);
            ASSERT_EQ(sent.size(), 1);
            // The event type is part of the path, so it too has to be the encrypted one; the
            // content alone would not show this.
            EXPECT_TRUE(sent[0].decodedPath.contains("/send/m.room.encrypted/"));
            EXPECT_FALSE(sent[0].body.contains("secret plan"));
            EXPECT_TRUE(sent[0].json().contains(QStringLiteral("ciphertext")));
            continue;
        }
        EXPECT_TRUE(sent.isEmpty());
        ASSERT_TRUE(outcome->failure);
        EXPECT_THROW(std::rethrow_exception(outcome->failure), EncryptionUnavailableException);
        // The refused message is not lost: its echo stays under the transaction id with the error
        // status.
        ASSERT_TRUE(stored(*room, txid));
        EXPECT_EQ(stored(*room, txid)->status, EventStatus::error);
    }
}

// Works on textMessageContent() alone, so nothing is sent and one room serves all cases.
TEST_F(RoomSendingTest, MentionsListEachUserOnce) {
    struct Case {
        const char *name;
        QString text;
        // The sender of the message replied to, if the case is a reply.
        std::optional<QString> replyTo;
        const char *mentions; // "" when the content has none
        // Whether the HTML form goes along; none: not the point of the case.
        std::optional<bool> formatted;
    };
    // Mentions come from the text and from the sender replied to, and a user found both ways is
    // listed once. Typing one's own id gives a link in the HTML but no mention, whereas replying
    // to one's own message does list Alice. "@Bobby" must not match Bob, while a comma, bracket or
    // full stop after a name ends it.
    const Case cases[] = {
        {"@room twice", "@room and @room again", {}, R"({"room":true})", false},
        {"display name in brackets",
         "hi @[Carol Lee]!",
         {},
         R"({"user_ids":["@carol:example.org"]})",
         true},
        {"bare display name", "@Bob look", {}, R"({"user_ids":["@bob:example.org"]})", true},
        {"bare display name before a comma",
         "@Bob, look",
         {},
         R"({"user_ids":["@bob:example.org"]})",
         true},
        {"bare display name in parentheses",
         "ask (@Bob)?",
         {},
         R"({"user_ids":["@bob:example.org"]})",
         true},
        {"a longer word is no display name", "@Bobby, look", {}, "", false},
        {"full id before a comma",
         "@bob:example.org, look",
         {},
         R"({"user_ids":["@bob:example.org"]})",
         true},
        {"full id before a full stop",
         "ask @carol:example.org.",
         {},
         R"({"user_ids":["@carol:example.org"]})",
         true},
        {"the same user twice",
         "@bob:example.org and @Bob",
         {},
         R"({"user_ids":["@bob:example.org"]})",
         true},
        {"oneself", "@alice:example.org note to self", {}, "", true},
        {"reply to someone already mentioned", "@bob:example.org ok", bob,
         R"({"user_ids":["@bob:example.org"]})", true},
        {"reply to oneself", "thanks", alice, R"({"user_ids":["@alice:example.org"]})", false},
        {"an unknown name", "@nobody hi", {}, "", false},
        {"an ampersand only", "Tom & Jerry", {}, "", false},
    };
    const auto room = start();
    ASSERT_TRUE(room);
    // Names are looked up among the members. With Bob or Carol not loaded, the display name cases
    // would fail for a reason unrelated to parsing.
    ASSERT_EQ(room->members().size(), 3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SendTextMessageOptions options;
        if (c.replyTo) {
            options.inReplyTo =
                Event(textContent(QStringLiteral("earlier")), QStringLiteral("m.room.message"),
                      QStringLiteral("$earlier"), *c.replyTo, clock->now(), room.get());
        }
        const QJsonObject content = room->textMessageContent(c.text, options);
        // With nobody to mention the key has to be missing altogether; an empty object would fail
        // here.
        if (QByteArray(c.mentions).isEmpty()) {
            EXPECT_FALSE(content.contains(QStringLiteral("m.mentions")))
                << testing::compactJson(content).toStdString();
        } else {
            EXPECT_EQ(content.value(QStringLiteral("m.mentions")).toObject(),
                      jsonObject(c.mentions))
                << testing::compactJson(content).toStdString();
        }
        if (c.formatted) {
            EXPECT_EQ(content.contains(QStringLiteral("formatted_body")), *c.formatted);
            EXPECT_EQ(content.contains(QStringLiteral("format")), *c.formatted);
        }
        // The body stays as typed, even in replies: the quoted text is not part of what
        // textMessageContent() returns.
        EXPECT_EQ(content.value(QStringLiteral("body")).toString(), c.text);
    }
}

// Each case is really sent, and the JSON the server received is compared as a whole, so an extra
// key fails as well as a missing one.
TEST_F(RoomSendingTest, RepliesAndEditsCarryTheirFallbacksAndRelations) {
    struct Case {
        const char *name;
        QString text;
        bool reply;
        // The replied event's content; the reply comes from Bob as "$replied".
        const char *repliedContent;
        // The event to replace. An edit puts the full new content into m.new_content and repeats
        // it outside with "* " in front. When the edit is also a reply, the reply relation goes
        // inside and the outer relation is the replacement.
        std::optional<QString> editEventId;
        // {prefix} stands for the permalink prefix, {room} for the room id.
        const char *golden;
        // Last and with a default, so that the other cases can leave it out. In a thread the
        // relation names the root and sets is_falling_back, with no m.in_reply_to beside it.
        std::optional<QString> threadRoot = std::nullopt;
    };
    // The quote puts "> " before each line and the sender before the first: "Lunch…\nOK?" becomes
    // "> <@bob:example.org> Lunch…" and "> OK?", then a blank line and the answer. If the quoted
    // message is itself a reply, its old quote is dropped, and @room in the plain body gets a
    // zero-width space after the @ so that it doesn't call everyone again. The third message looks
    // like a reply but has no relation, so its leading quote is its own text and is kept.
    const Case cases[] = {
        {"reply",
         "Sounds good",
         true,
         R"({"msgtype":"m.text","body":"Lunch at <noon> & then?\nOK?"})",
         {},
         R"({"msgtype":"m.text",
             "body":"> <@bob:example.org> Lunch at <noon> & then?\n> OK?\n\nSounds good",
             "format":"org.matrix.custom.html",
             "formatted_body":"<mx-reply><blockquote><a href=\"{prefix}{room}/$replied\">In reply to</a> <a href=\"{prefix}@bob:example.org\">@bob:example.org</a><br>Lunch at &lt;noon&gt; &amp; then?<br>OK?</blockquote></mx-reply>Sounds good",
             "m.relates_to":{"m.in_reply_to":{"event_id":"$replied"}},
             "m.mentions":{"user_ids":["@bob:example.org"]}})"},
        {"reply to a reply",
         "Great",
         true,
         R"({"msgtype":"m.text",
             "body":"> <@alice:example.org> Lunch @room?\n> \n\nYes, at noon @room",
             "format":"org.matrix.custom.html",
             "formatted_body":"<mx-reply><blockquote><a href=\"x\">In reply to</a></blockquote></mx-reply>Yes, <b>at noon</b> @room",
             "m.relates_to":{"m.in_reply_to":{"event_id":"$lunch"}}})",
         {},
         R"({"msgtype":"m.text",
             "body":"> <@bob:example.org> Yes, at noon @\u200Broom\n\nGreat",
             "format":"org.matrix.custom.html",
             "formatted_body":"<mx-reply><blockquote><a href=\"{prefix}{room}/$replied\">In reply to</a> <a href=\"{prefix}@bob:example.org\">@bob:example.org</a><br>Yes, <b>at noon</b> @room</blockquote></mx-reply>Great",
             "m.relates_to":{"m.in_reply_to":{"event_id":"$replied"}},
             "m.mentions":{"user_ids":["@bob:example.org"]}})"},
        {"reply to a message that begins with a quote",
         "Agreed",
         true,
         R"({"msgtype":"m.text",
             "body":"> <@carol:example.org> Tea?\n\nNo, coffee",
             "format":"org.matrix.custom.html",
             "formatted_body":"<mx-reply>Tea?</mx-reply>No, coffee"})",
         {},
         R"({"msgtype":"m.text",
             "body":"> <@bob:example.org> > <@carol:example.org> Tea?\n> \n> No, coffee\n\nAgreed",
             "format":"org.matrix.custom.html",
             "formatted_body":"<mx-reply><blockquote><a href=\"{prefix}{room}/$replied\">In reply to</a> <a href=\"{prefix}@bob:example.org\">@bob:example.org</a><br><mx-reply>Tea?</mx-reply>No, coffee</blockquote></mx-reply>Agreed",
             "m.relates_to":{"m.in_reply_to":{"event_id":"$replied"}},
             "m.mentions":{"user_ids":["@bob:example.org"]}})"},
        {"edit", "Fixed **typo**", false, nullptr, QStringLiteral("$mine"),
         R"({"msgtype":"m.text",
             "body":"* Fixed **typo**",
             "format":"org.matrix.custom.html",
             "formatted_body":"* Fixed <strong>typo</strong>",
             "m.new_content":{"msgtype":"m.text","body":"Fixed **typo**",
                              "format":"org.matrix.custom.html",
                              "formatted_body":"Fixed <strong>typo</strong>"},
             "m.relates_to":{"event_id":"$mine","rel_type":"m.replace"}})"},
        {"edit of a reply", "Fine @room", true, R"({"msgtype":"m.text","body":"Lunch?"})",
         QStringLiteral("$mine"),
         R"({"msgtype":"m.text",
             "body":"* > <@bob:example.org> Lunch?\n\nFine @room",
             "format":"org.matrix.custom.html",
             "formatted_body":"* <mx-reply><blockquote><a href=\"{prefix}{room}/$replied\">In reply to</a> <a href=\"{prefix}@bob:example.org\">@bob:example.org</a><br>Lunch?</blockquote></mx-reply>Fine @room",
             "m.mentions":{"room":true,"user_ids":["@bob:example.org"]},
             "m.new_content":{"msgtype":"m.text",
                              "body":"> <@bob:example.org> Lunch?\n\nFine @room",
                              "format":"org.matrix.custom.html",
                              "formatted_body":"<mx-reply><blockquote><a href=\"{prefix}{room}/$replied\">In reply to</a> <a href=\"{prefix}@bob:example.org\">@bob:example.org</a><br>Lunch?</blockquote></mx-reply>Fine @room",
                              "m.mentions":{"room":true,"user_ids":["@bob:example.org"]},
                              "m.relates_to":{"m.in_reply_to":{"event_id":"$replied"}}},
             "m.relates_to":{"event_id":"$mine","rel_type":"m.replace"}})"},
        {"reply in a thread",
         "Me too",
         true,
         R"({"msgtype":"m.text","body":"Tea?"})",
         {},
         R"({"msgtype":"m.text",
             "body":"> <@bob:example.org> Tea?\n\nMe too",
             "format":"org.matrix.custom.html",
             "formatted_body":"<mx-reply><blockquote><a href=\"{prefix}{room}/$replied\">In reply to</a> <a href=\"{prefix}@bob:example.org\">@bob:example.org</a><br>Tea?</blockquote></mx-reply>Me too",
             "m.mentions":{"user_ids":["@bob:example.org"]},
             "m.relates_to":{"event_id":"$root","rel_type":"m.thread","is_falling_back":true}})",
         QStringLiteral("$root")},
    };
    const auto room = start();
    ASSERT_TRUE(room);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SendTextMessageOptions options;
        if (c.reply) {
            options.inReplyTo =
                Event(jsonObject(c.repliedContent), QStringLiteral("m.room.message"),
                      QStringLiteral("$replied"), bob, clock->now(), room.get());
        }
        options.editEventId = c.editEventId;
        const qsizetype before = puts(*room).size();
        // The thread root is an option of sendEvent(), so here content and sending are separate
        // steps. The replied event goes into both: textMessageContent() takes the mention from it,
        // and sendEvent() adds the quote and the relation.
        if (c.threadRoot) {
            SendEventOptions sendOptions;
            sendOptions.inReplyTo = options.inReplyTo;
            sendOptions.threadRootEventId = c.threadRoot;
            ASSERT_TRUE(
                await(room->sendEvent(room->textMessageContent(c.text, options), sendOptions)));
        } else {
            ASSERT_TRUE(await(room->sendTextMessage(c.text, options)));
        }
        const auto sent = puts(*room);
        ASSERT_EQ(sent.size(), before + 1);
        // The room id is new in each run, so the expected text carries placeholders that are
        // filled in before it is parsed.
        const QString golden = QString::fromUtf8(c.golden)
                                   .replace(QStringLiteral("{prefix}"), matrixPermalinkPrefix())
                                   .replace(QStringLiteral("{room}"), room->id());
        EXPECT_EQ(sent.last().json(), jsonObject(golden.toUtf8().constData()))
            << sent.last().body.toStdString();
    }
}

// The user's pack comes before the room's, and an image address offered by an earlier pack is left
// out of later ones. The comparison is by address, not by shortcode, so both packs can have a
// "wave".
TEST_F(RoomSendingTest, EmoticonsComeFromTheFirstPackThatOffersTheImage) {
    homeserver.setAccountData(alice, QStringLiteral("im.ponies.user_emotes"), jsonObject(R"({
        "images":{"wave":{"url":"mxc://example.org/user-wave"}}})"));
    // The room with the pack has to exist before start(), so that the first sync brings it.
    // start() returns the room it creates itself, which is not wanted here, so this one is fetched
    // by its id.
    const auto room = [&] {
        const QString roomId = homeserver.createRoom(alice, {bob}, QStringLiteral("Packs"));
        homeserver.appendEvent(roomId, alice, QStringLiteral("im.ponies.room_emotes"),
                               jsonObject(R"({"pack":{"display_name":"Our faces"},
            "images":{"wave":{"url":"mxc://example.org/room-wave"},
                      "copy":{"url":"mxc://example.org/user-wave"},
                      "dog":{"url":"mxc://example.org/dog","usage":["sticker"]}}})"),
                               QString());
        start();
        return client->getRoomById(roomId);
    }();
    ASSERT_TRUE(room);

    const EmotePacks packs = room->emoticons();
    ASSERT_EQ(packs.size(), 2);
    EXPECT_EQ(packs[0].name, "user");
    EXPECT_EQ(packs[0].emotes, (QMap<QString, QString>{{"wave", "mxc://example.org/user-wave"}}));
    EXPECT_EQ(packs[1].name, "room");
    // Of the room's three images one is left: "copy" has the address of the user's "wave", and
    // "dog" is meant for stickers.
    EXPECT_EQ(packs[1].emotes, (QMap<QString, QString>{{"wave", "mxc://example.org/room-wave"}}));
    const auto stickers = room->imagePacks(ImagePackUsage::sticker);
    // The user's pack holds just one image with no usage given and still appears among the
    // stickers, so such an image counts for both uses.
    ASSERT_EQ(stickers.size(), 2);
    EXPECT_EQ(stickers[1].second.pack.displayName, "Our faces");
    EXPECT_TRUE(stickers[1].second.images.contains(QStringLiteral("dog")));

    // A bare shortcode takes the first pack that has it, here the user's. A pack name and "~" in
    // front choose a certain pack, and an unknown code stays in the text as typed.
    const QString html =
        room->textMessageContent(QStringLiteral("hi :wave: :room~wave: :nope:"), {})
            .value(QStringLiteral("formatted_body"))
            .toString();
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"mxc://example.org/user-wave\"")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"mxc://example.org/room-wave\"")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral(":nope:"))) << html.toStdString();
}

// The capture room builds the content a send would have and keeps it, which lets a caller read it
// without a request being made.
TEST_F(RoomSendingTest, TheCaptureRoomGivesTheContentWithTheMentionsInPlace) {
    const auto room = start();
    ASSERT_TRUE(room);
    // Maps a placeholder in the text to the name to show and the user it means. The angle brackets
    // in the name are there to test the escaping.
    MentionCaptureRoom capture(
        *room, {{QStringLiteral("@zvmention1"), {QStringLiteral("@Carol <Lee>"), carol}}});
    // Not awaited: the call returns an empty result directly, and the outcome is in
    // capture.content.
    EXPECT_FALSE(capture.sendTextMessage(QStringLiteral("hi @zvmention1 and @Bob")));
    ASSERT_TRUE(capture.content);
    const QJsonObject &content = *capture.content;
    // The body shows the name in place of the placeholder, while the mentions hold user ids in the
    // order of the text, Carol and then Bob.
    EXPECT_EQ(content.value(QStringLiteral("body")).toString(), "hi @Carol <Lee> and @Bob");
    EXPECT_EQ(content.value(QStringLiteral("m.mentions")).toObject(),
              jsonObject(R"({"user_ids":["@carol:example.org","@bob:example.org"]})"));
    const QString html = content.value(QStringLiteral("formatted_body")).toString();
    EXPECT_TRUE(html.contains(QStringLiteral("@carol:example.org\">@Carol &lt;Lee&gt;</a>")))
        << html.toStdString();
    EXPECT_TRUE(puts(*room).isEmpty());
}

TEST_F(RoomSendingTest, TheReplyFallbackEscapesTheIdsItQuotes) {
    const auto room = start();
    ASSERT_TRUE(room);
    // The quote mark would end the href attribute and the tags would become part of the page if
    // the id were copied into the HTML as it is. The event id below has the same kinds of
    // characters.
    const QString sender = QStringLiteral("@eve\"><script>x</script>:example.org");
    SendTextMessageOptions options;
    options.inReplyTo = Event(textContent(QStringLiteral("hi")), QStringLiteral("m.room.message"),
                              QStringLiteral("$a\"b<i>"), sender, clock->now(), room.get());
    // With Markdown off and a plain "ok" as text, the HTML comes from the reply quote alone.
    options.parseMarkdown = false;
    const QJsonObject content = room->textMessageContent(QStringLiteral("ok"), options);
    SendEventOptions sendOptions;
    sendOptions.inReplyTo = options.inReplyTo;
    ASSERT_TRUE(await(room->sendEvent(content, sendOptions)));
    const QString html =
        puts(*room).last().json().value(QStringLiteral("formatted_body")).toString();
    EXPECT_FALSE(html.contains(QStringLiteral("<script>"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("<i>"))) << html.toStdString();
    // The event id is checked inside the link address, where the quote mark matters, and the
    // sender further down in the link text, where its slash is escaped as well.
    EXPECT_TRUE(html.contains(QStringLiteral("$a&quot;b&lt;i&gt;\">In reply to</a>")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;x&lt;&#47;script&gt;:example.org</a>")))
        << html.toStdString();
}

} // namespace
} // namespace zv
