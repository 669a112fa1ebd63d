/*
 * Feeds typed lines to a signed-in client and judges them mostly by the HTTP requests a test
 * homeserver records. The fixture makes one room shared by Alice and Bob and waits until the
 * client shows it as joined. From there run() sends a line through the command parser and hands
 * back the requests, result and error as one value, which the tests compare with what they expect.
 * Rows of a table share one client and one room, so what an earlier row changed is still there for
 * the later ones. A few tests go around run() and call the room or the output type directly.
 */
#include "client/slash_command.h"
#include "support/signed_in_client_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zv::testing {
namespace {

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");

// Slash commands typed in a room Alice shares with Bob, as the homeserver receives them.
class ClientCommandsTest : public SignedInClientFixture {
protected:
    void SetUp() override {
        // The base set-up has to come first, since the homeserver and the client used below belong
        // to it.
        SignedInClientFixture::SetUp();
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
        roomId = homeserver.createRoom(alice, {bob}, QStringLiteral("Plans"));
        // The new room reaches the client some time after the server made it, so the lookup is
        // repeated and the pointer tested before use. A failed ASSERT in SetUp keeps the test body
        // from running, so tests may use room without a null check.
        ASSERT_TRUE(eventually([&] {
            room = client->getRoomById(roomId);
            return room && room->membership() == Membership::join;
        }));
    }

    // The requests the server received while the command ran, and its error text.
    struct Run {
        QList<RecordedRequest> requests;
        // Empty both when the command gives no result and when it throws; error tells the two
        // apart if the exception carried a text.
        std::optional<QString> result;
        QString error;
        // Set for a CommandException alone; any other standard exception fills error and leaves
        // this false.
        bool commandError = false;
    };

    // Waits for the command to finish and turns standard exceptions into fields of the outcome, so
    // a table can hold failing and succeeding lines side by side.
    Run run(const QString &text, std::optional<Event> inReplyTo = std::nullopt) {
        // The log also holds what set-up and earlier commands sent. Its length now marks where
        // this command starts: with 5 entries before and 7 after, entries 5 and 6 are looked at.
        const qsizetype before = homeserver.server().requests().size();
        Run outcome;
        try {
            outcome.result =
                await(client->parseAndRunCommand(room, text, std::nullopt, std::move(inReplyTo)));
        } catch (const CommandException &e) {
            // Handlers are tried in the order they are written, so the specific one stands first;
            // the general one could otherwise take the exception and commandError would stay
            // false.
            outcome.commandError = true;
            outcome.error = QString::fromUtf8(e.what());
        } catch (const std::exception &e) {
            outcome.error = QString::fromUtf8(e.what());
        }
        // One copy gives the loop its bound and its entries from the same moment, even though
        // polling continues.
        const QList<RecordedRequest> all = homeserver.server().requests();
        for (qsizetype i = before; i < all.size(); ++i) {
            // The long poll goes on beside the command.
            if (!all[i].decodedPath.endsWith(QStringLiteral("/sync"))) {
                outcome.requests.append(all[i]);
            }
        }
        return outcome;
    }

    // Sends a message as Bob and returns the client's own copy of it, for use as a reply target.
    // It also serves as a barrier: once this event is the room's last one, the client has caught
    // up with the server to that point.
    Event bobsMessage() {
        const QString eventId = homeserver.sendTextMessage(roomId, bob, QStringLiteral("hi"));
        std::optional<Event> event;
        // The event id is compared because lastEvent() may still be an older event. EXPECT is used
        // since the ASSERT macros need a function that returns void.
        EXPECT_TRUE(
            eventually([&] { return room->lastEvent() && room->lastEvent()->eventId == eventId; }));
        event = room->lastEvent();
        return *event;
    }

    QString roomId;
    std::shared_ptr<Room> room;
};

// The closing slash stands before the transaction id, which differs for each send, so callers
// compare by prefix. It also stops a type from matching a longer one that begins with the same
// letters. The room id is not encoded here, so the result is meant for decodedPath.
QString sendPath(const QString &roomId, const QString &type) {
    return QStringLiteral("/_matrix/client/v3/rooms/") + roomId + QStringLiteral("/send/") + type +
           QLatin1Char('/');
}

// Rows run in order against the same room, so their effects add up. Both /op rows name the same
// user, which is why the second still expects two entries under users, with 50 replaced by 100.
// The /kick row asks the server to remove Bob, so a row that needs him as a member belongs above
// it.
TEST_F(ClientCommandsTest, CommandLinesReachTheServerAsTheirCommandsSay) {
    struct Case {
        const char *name;
        QString text;
        // The one request the command makes: method, the start of its decoded path, and
        // the keys its body must hold; no method: no request at all.
        QByteArray method;
        QString pathStart;
        QJsonObject body;
        // Where no method is given, an empty text leaves the error unchecked; where a method is
        // given, the command must end without an error.
        QString error;
    };
    // Power levels are room state with an empty state key, so nothing needs to follow the last
    // slash.
    const QString statePath = QStringLiteral("/_matrix/client/v3/rooms/") + roomId +
                              QStringLiteral("/state/m.room.power_levels/");
    const QList<Case> cases{
        {"a command word in capitals",
         QStringLiteral("/ME x"),
         "PUT",
         sendPath(roomId, QStringLiteral("m.room.message")),
         QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.emote")},
                     {QStringLiteral("body"), QStringLiteral("x")}},
         {}},
        {"two slashes send the text without the first",
         QStringLiteral("//x"),
         "PUT",
         sendPath(roomId, QStringLiteral("m.room.message")),
         QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                     {QStringLiteral("body"), QStringLiteral("/x")}},
         {}},
        {"an unknown command sends nothing", QStringLiteral("/x"), {}, {}, {}, {}},
        {"plain text goes through send",
         QStringLiteral("*hi*"),
         "PUT",
         sendPath(roomId, QStringLiteral("m.room.message")),
         QJsonObject{{QStringLiteral("body"), QStringLiteral("*hi*")},
                     {QStringLiteral("formatted_body"), QStringLiteral("<em>hi</em>")}},
         {}},
        {"plain leaves markdown alone",
         QStringLiteral("/plain *hi*"),
         "PUT",
         sendPath(roomId, QStringLiteral("m.room.message")),
         QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                     {QStringLiteral("body"), QStringLiteral("*hi*")}},
         {}},
        {"op without a level gives 50",
         QStringLiteral("/op @u:s"),
         "PUT",
         statePath,
         QJsonObject{
             {QStringLiteral("users"), QJsonObject{{alice, 100}, {QStringLiteral("@u:s"), 50}}}},
         {}},
        {"op with a level and more words",
         QStringLiteral("/op @u:s 100 more"),
         "PUT",
         statePath,
         QJsonObject{
             {QStringLiteral("users"), QJsonObject{{alice, 100}, {QStringLiteral("@u:s"), 100}}}},
         {}},
        {"op with a word for a level",
         QStringLiteral("/op @u:s x"),
         {},
         {},
         {},
         QStringLiteral("Invalid power level x when using /op")},
        {"two blanks leave the user id empty",
         QStringLiteral("/kick  @u:s"),
         {},
         {},
         {},
         QStringLiteral("You must enter a valid mxid when using /kick")},
        {"markasdm names itself",
         QStringLiteral("/markasdm bob"),
         {},
         {},
         {},
         QStringLiteral("You must enter a valid mxid when using /markasdm")},
        {"ignore needs a user id",
         QStringLiteral("/ignore"),
         {},
         {},
         {},
         QStringLiteral("Please provide a User ID")},
        {"roomupgrade needs a version",
         QStringLiteral("/roomupgrade"),
         {},
         {},
         {},
         QStringLiteral("Please provide a room version")},
        {"kick",
         QStringLiteral("/kick @bob:localhost"),
         "POST",
         QStringLiteral("/_matrix/client/v3/rooms/") + roomId + QStringLiteral("/kick"),
         QJsonObject{{QStringLiteral("user_id"), bob}},
         {}},
        {"hug",
         QStringLiteral("/hug"),
         "PUT",
         sendPath(roomId, QStringLiteral("m.room.message")),
         QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("im.dolbexchat.cute_event")},
                     {QStringLiteral("cute_type"), QStringLiteral("hug")},
                     {QStringLiteral("body"), QStringLiteral("🤗")}},
         {}},
        {"myroomnick keeps the member event",
         QStringLiteral("/myroomnick Ally"),
         "PUT",
         QStringLiteral("/_matrix/client/v3/rooms/") + roomId +
             QStringLiteral("/state/m.room.member/") + alice,
         QJsonObject{{QStringLiteral("membership"), QStringLiteral("join")},
                     {QStringLiteral("displayname"), QStringLiteral("Ally")}},
         {}},
        {"sendRaw of an array fails before sending",
         QStringLiteral("/sendRaw [1]"),
         {},
         {},
         {},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Run outcome = run(c.text);
        // A text in the row asks for a CommandException with exactly that message, not just for
        // some failure.
        if (!c.error.isEmpty()) {
            EXPECT_TRUE(outcome.commandError);
            EXPECT_EQ(outcome.error, c.error);
        }
        // This covers refused lines and also "/x" and "/sendRaw [1]", whose rows name no error:
        // for those two the test settles that nothing was sent and no result came back, and leaves
        // open whether something was thrown.
        if (c.method.isEmpty()) {
            EXPECT_TRUE(outcome.requests.isEmpty());
            EXPECT_FALSE(outcome.result);
            continue;
        }
        EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
        // A fatal check, because the lines below index entry 0. It leaves the whole test, so the
        // rows after a failing one do not run.
        ASSERT_EQ(outcome.requests.size(), 1);
        EXPECT_EQ(outcome.requests[0].method, c.method);
        EXPECT_TRUE(outcome.requests[0].decodedPath.startsWith(c.pathStart))
            << outcome.requests[0].decodedPath.toStdString();
        const QJsonObject body = outcome.requests[0].json();
        // Extra keys in the sent body are accepted, but the value of a listed key is compared
        // whole. For /op this means that users must hold Alice's 100 and the new level and nobody
        // else.
        for (auto it = c.body.constBegin(); it != c.body.constEnd(); ++it) {
            EXPECT_EQ(body.value(it.key()), it.value())
                << it.key().toStdString() << " in " << outcome.requests[0].body.toStdString();
        }
    }
}

// The raw path is compared here because decodedPath would hide the encoding. In "#a:s" the "#"
// becomes %23 and the ":" becomes %3A; a bare "#" would start the URL's fragment and cut the alias
// off the path.
TEST_F(ClientCommandsTest, JoinSendsTheAliasPercentEncoded) {
    const Run outcome = run(QStringLiteral("/join #a:s"));
    ASSERT_EQ(outcome.requests.size(), 1);
    EXPECT_EQ(outcome.requests[0].method, "POST");
    EXPECT_EQ(outcome.requests[0].path, QStringLiteral("/_matrix/client/v3/join/%23a%3As"));
}

TEST_F(ClientCommandsTest, ReactUsesTheRoomsEmotesForAnEmoteCode) {
    homeserver.appendEvent(
        roomId, alice, QStringLiteral("im.ponies.room_emotes"),
        {{QStringLiteral("images"),
          QJsonObject{{QStringLiteral("smile"),
                       QJsonObject{{QStringLiteral("url"), QStringLiteral("mxc://x/a")}}}}}},
        QStringLiteral("a"));
    homeserver.appendEvent(
        roomId, alice, QStringLiteral("im.ponies.room_emotes"),
        {{QStringLiteral("images"),
          QJsonObject{{QStringLiteral("smile"),
                       QJsonObject{{QStringLiteral("url"), QStringLiteral("mxc://x/p")}}}}}},
        QStringLiteral("p"));
    // Bob's later message arrives after the packs.
    const Event target = bobsMessage();
    struct Case {
        const char *name;
        QString text;
        QString key;
    };
    // Each row spells out Case, as a bare braced row would give the loop no type to deduce. The
    // last row is a thumb followed by a skin tone, two code points that must arrive together in
    // one key.
    for (const Case &c : {
             Case{"the first pack that has the code", QStringLiteral("/react :smile:"),
                  QStringLiteral("mxc://x/a")},
             Case{"only the named pack", QStringLiteral("/react :p~smile:"),
                  QStringLiteral("mxc://x/p")},
             Case{"a code no pack holds stays as typed", QStringLiteral("/react :nope:"),
                  QStringLiteral(":nope:")},
             Case{"an emoji sequence stays one key", QStringLiteral("/react 👍🏽"),
                  QStringLiteral("👍🏽")},
         }) {
        SCOPED_TRACE(c.name);
        const Run outcome = run(c.text, target);
        ASSERT_EQ(outcome.requests.size(), 1);
        EXPECT_TRUE(outcome.requests[0].decodedPath.startsWith(
            sendPath(roomId, QStringLiteral("m.reaction"))));
        // A missing m.relates_to gives an empty object, so the checks below fail with a readable
        // message and do not crash.
        const QJsonObject relation =
            outcome.requests[0].json().value(QStringLiteral("m.relates_to")).toObject();
        EXPECT_EQ(relation.value(QStringLiteral("key")).toString(), c.key);
        EXPECT_EQ(relation.value(QStringLiteral("event_id")).toString(), target.eventId);
        EXPECT_EQ(relation.value(QStringLiteral("rel_type")).toString(),
                  QStringLiteral("m.annotation"));
    }
    SCOPED_TRACE("no reply target");
    // Without a message to react to, the command quietly does nothing: no request, no error and no
    // result.
    const Run alone = run(QStringLiteral("/react :smile:"));
    EXPECT_TRUE(alone.requests.isEmpty());
    EXPECT_TRUE(alone.error.isEmpty());
    EXPECT_FALSE(alone.result);
}

// Both lines must give the room name "Team". Glued to the name, the flag has no effect on
// encryption, yet its text is still expected to be gone from the name.
TEST_F(ClientCommandsTest, CreateTakesTheFlagOnlyAsAWordOfItsOwn) {
    struct Case {
        const char *name;
        QString text;
        bool encrypted;
    };
    for (const Case &c :
         {Case{"flag as a word", QStringLiteral("/create Team --no-encryption"), false},
          Case{"flag glued to the name", QStringLiteral("/create Team--no-encryption"), true}}) {
        SCOPED_TRACE(c.name);
        const Run outcome = run(c.text);
        ASSERT_EQ(outcome.requests.size(), 1);
        EXPECT_EQ(outcome.requests[0].decodedPath, QStringLiteral("/_matrix/client/v3/createRoom"));
        const QJsonObject body = outcome.requests[0].json();
        EXPECT_EQ(body.value(QStringLiteral("name")).toString(), QStringLiteral("Team"));
        EXPECT_EQ(body.value(QStringLiteral("preset")).toString(), QStringLiteral("private_chat"));
        // Encryption counts as asked for when any initial state event has its type. A body without
        // initial_state gives an empty array, so the loop is skipped and the flag stays false.
        bool hasEncryption = false;
        for (const QJsonValue &state : body.value(QStringLiteral("initial_state")).toArray()) {
            hasEncryption |= state.toObject().value(QStringLiteral("type")).toString() ==
                             QStringLiteral("m.room.encryption");
        }
        EXPECT_EQ(hasEncryption, c.encrypted);
    }
}

TEST_F(ClientCommandsTest, ACuteEventWhileReplyingIsSentAsAReply) {
    const Event target = bobsMessage();
    const Run outcome = run(QStringLiteral("/hug"), target);
    ASSERT_EQ(outcome.requests.size(), 1);
    const QJsonObject body = outcome.requests[0].json();
    EXPECT_EQ(body.value(QStringLiteral("cute_type")).toString(), QStringLiteral("hug"));
    // Each step yields an empty value for a missing key, so a body without the reply relation ends
    // as an empty string and fails the comparison.
    EXPECT_EQ(body.value(QStringLiteral("m.relates_to"))
                  .toObject()
                  .value(QStringLiteral("m.in_reply_to"))
                  .toObject()
                  .value(QStringLiteral("event_id"))
                  .toString(),
              target.eventId);
    // There is no waiting here: when the command returns, the room's last event must already carry
    // the id that the command gave back.
    EXPECT_EQ(outcome.result, client->getRoomById(roomId)->lastEvent()->eventId);
}

// The room leaves every user's list of direct chats, each time it is listed; users left
// without a direct chat leave the account data.
TEST_F(ClientCommandsTest, MarkAsGroupTakesTheRoomOutOfEveryList) {
    const QString carol = QStringLiteral("@carol:localhost");
    const QString other = QStringLiteral("!other:localhost");
    // Bob has just this room, so his entry must vanish. Carol has it twice around another room, so
    // removing one occurrence would leave her with two rooms and not with the one expected.
    homeserver.setAccountData(
        alice, QStringLiteral("m.direct"),
        QJsonObject{{bob, QJsonArray{roomId}}, {carol, QJsonArray{roomId, other, roomId}}});
    // Waiting for Carol's entry is enough for Bob's too, since both are in the same account data
    // object.
    ASSERT_TRUE(eventually([&] { return client->directChats().contains(carol); }));

    const Run outcome = run(QStringLiteral("/markasgroup"));
    ASSERT_EQ(outcome.requests.size(), 1);
    EXPECT_EQ(outcome.requests[0].method, "PUT");
    EXPECT_TRUE(outcome.requests[0].decodedPath.endsWith(QStringLiteral("/account_data/m.direct")))
        << outcome.requests[0].decodedPath.toStdString();
    // The whole body is compared, which also proves that Bob's key is gone and not left with an
    // empty list. The extra parentheses keep the macro from splitting its arguments at the commas
    // inside the braces.
    EXPECT_EQ(outcome.requests[0].json(), (QJsonObject{{carol, QJsonArray{other}}}));
}

// A user id followed by more words is no user id: nothing is ignored.
TEST_F(ClientCommandsTest, IgnoreRefusesAUserIdFollowedByWords) {
    const Run outcome = run(QStringLiteral("/ignore @u:s more"));
    EXPECT_TRUE(outcome.requests.isEmpty());
    // The message quotes "@u:s more" in full: /ignore takes the rest of the line as the id,
    // whereas /op accepts further words after its level.
    EXPECT_EQ(outcome.error, QStringLiteral("@u:s more is not a valid mxid!"));
    EXPECT_FALSE(client->ignoredUsers().contains(QStringLiteral("@u:s more")));
}

// Text without a slash is run as the send command, so replacing that command also catches plain
// messages. Registering it as "SEND" shows that case does not matter.
TEST_F(ClientCommandsTest, AHandlerAddedUnderSendInAnyCaseReplacesTheBuiltIn) {
    std::optional<QString> seen;
    // The handler writes to the local variable through a reference, which holds because run()
    // waits for the handler to finish while the variable is still alive.
    client->addCommand(QStringLiteral("SEND"),
                       [&seen](CommandArgs args, QString *) -> QCoro::Task<std::optional<QString>> {
                           seen = args.msg;
                           co_return QStringLiteral("mine");
                       });
    const Run outcome = run(QStringLiteral("hello"));
    EXPECT_TRUE(outcome.requests.isEmpty());
    EXPECT_EQ(seen, QStringLiteral("hello"));
    EXPECT_EQ(outcome.result, QStringLiteral("mine"));
}

TEST_F(ClientCommandsTest, ARoomSendsThroughTheCommandsOnlyWhenAsked) {
    // The first call sets the option and the second keeps the defaults, so the same text gives an
    // emote "waves" and then a plain message "/me waves".
    SendTextMessageOptions options;
    options.parseCommands = true;
    await(room->sendTextMessage(QStringLiteral("/me waves"), options));
    await(room->sendTextMessage(QStringLiteral("/me waves")));
    QList<QJsonObject> bodies;
    // The room is new and set-up sends no message, so the two calls above account for both
    // entries, in the order they were sent.
    for (const RecordedRequest &request :
         homeserver.server().requests(sendPath(roomId, QStringLiteral("m.room.message")))) {
        bodies.append(request.json());
    }
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_EQ(bodies[0].value(QStringLiteral("msgtype")).toString(), QStringLiteral("m.emote"));
    EXPECT_EQ(bodies[0].value(QStringLiteral("body")).toString(), QStringLiteral("waves"));
    EXPECT_EQ(bodies[1].value(QStringLiteral("msgtype")).toString(), QStringLiteral("m.text"));
    EXPECT_EQ(bodies[1].value(QStringLiteral("body")).toString(), QStringLiteral("/me waves"));
}

// Only users is filled in, and the expected text has no key for rooms: an empty list is left out,
// not written as [].
TEST_F(ClientCommandsTest, TheDefaultOutputNamesRoomsAndUsersInOrder) {
    DefaultCommandOutput output;
    output.users = QStringList{bob};
    QString text;
    output.writeTo(&text);
    EXPECT_EQ(text, QStringLiteral("{\"format\":\"com.tamrisk.default_command_output\","
                                   "\"users\":[\"@bob:localhost\"]}"));
    // Adding or removing a built-in command changes this count. The names below are in lower case
    // although the table above types "/sendRaw", so lookups in commands() need the lower-case
    // form.
    EXPECT_EQ(client->commands().size(), 29);
    EXPECT_TRUE(client->commands().contains(QStringLiteral("sendraw")));
    EXPECT_TRUE(client->commands().contains(QStringLiteral("logoutall")));
}

} // namespace
} // namespace zv::testing
