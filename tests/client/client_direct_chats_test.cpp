#include "api/format_exception.h"
#include "api/network_http_client.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "room/room.h"
#include "support/coro.h"
#include "support/fake_homeserver.h"
#include "support/stored_session.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");
const QString carol = QStringLiteral("@carol:localhost");

// The own member event of an invite: who sent it and what it says.
struct Invitation {
    QString sender;
    QJsonValue isDirect;
};

struct RoomSpec {
    RoomSpec(QString id, Membership membership, std::optional<qint64> lastEventMs,
             std::optional<Invitation> invitation = std::nullopt)
        : id(std::move(id))
        , membership(membership)
        , lastEventMs(lastEventMs)
        , invitation(std::move(invitation)) {}

    QString id;
    Membership membership;
    std::optional<qint64> lastEventMs;
    std::optional<Invitation> invitation;
};

// A client signed in as alice against the fake homeserver, its first sync done.
class ClientDirectChatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        homeserver.addUser(alice, QStringLiteral("pw"));
        const auto session = homeserver.createSession(alice, QStringLiteral("DEV"));
        environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
        environment.notifier = std::make_shared<RecordingPlainNotifier>();
        environment.supportDirectory = dir.path();
        environment.cacheDirectory = dir.path();
        auto database = await(openClientDatabase(QStringLiteral("alice"), environment));
        await(database->insertClient(storedSession(homeserver, session)));
        ClientOptions options;
        options.httpClient = std::make_shared<NetworkHttpClient>();
        client = std::make_unique<Client>(QStringLiteral("alice"), std::move(database), options);
        await(client->init());
        ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount() == 1; }));
    }

    void TearDown() override { await(client->dispose()); }

    void setDirectContent(QJsonObject content) {
        SyncUpdate update;
        update.nextBatch = QStringLiteral("s1");
        update.accountData = QList<BasicEvent>{BasicEvent(QStringLiteral("m.direct"), content)};
        await(client->handleSync(update));
    }

    void setRooms(const QList<RoomSpec> &specs) {
        client->rooms.clear();
        for (const RoomSpec &spec : specs) {
            std::optional<Event> lastEvent;
            if (spec.lastEventMs) {
                lastEvent =
                    Event(QJsonObject{{QStringLiteral("body"), QStringLiteral("hi")}},
                          QStringLiteral("m.room.message"), QStringLiteral("$") + spec.id, bob,
                          QDateTime::fromMSecsSinceEpoch(*spec.lastEventMs, Qt::UTC), nullptr);
            }
            auto room = std::make_shared<Room>(client.get(), spec.id, spec.membership, 0, 0,
                                               std::nullopt, RoomSummary(), lastEvent);
            if (spec.invitation) {
                QJsonObject content{{QStringLiteral("membership"), QStringLiteral("invite")}};
                if (!spec.invitation->isDirect.isUndefined()) {
                    content.insert(QStringLiteral("is_direct"), spec.invitation->isDirect);
                }
                room->storeStateEvent(StrippedStateEvent(QStringLiteral("m.room.member"), content,
                                                         spec.invitation->sender, alice));
            }
            client->rooms.append(room);
        }
    }

    QTemporaryDir dir;
    testing::FakeHomeserver homeserver;
    ClientDatabaseEnvironment environment;
    std::unique_ptr<Client> client;
};

TEST_F(ClientDirectChatsTest, DirectChatsReadTheAccountData) {
    EXPECT_TRUE(client->directChats().isEmpty());

    setDirectContent({{bob, QJsonArray{"!a:localhost", "!b:localhost"}},
                      {carol, "!c:localhost"},
                      {QStringLiteral("@dave:localhost"), 5}});
    const QMap<QString, QStringList> expected{{bob, {"!a:localhost", "!b:localhost"}},
                                              {carol, {}},
                                              {QStringLiteral("@dave:localhost"), {}}};
    EXPECT_EQ(client->directChats(), expected);

    setDirectContent({{bob, QJsonArray{"!a:localhost", 7}}});
    EXPECT_THROW(client->directChats(), FormatException);
}

TEST_F(ClientDirectChatsTest, FindDirectChatRoomPrefersLatestJoinedRoomThenDirectInvite) {
    const Membership join = Membership::join;
    const Membership invite = Membership::invite;
    const Membership leave = Membership::leave;
    const Invitation fromBob{bob, true};
    struct Case {
        const char *name;
        QJsonObject direct;
        QList<RoomSpec> rooms;
        std::optional<QString> expected;
    };
    const QList<Case> cases = {
        {"newer preview wins",
         {{bob, QJsonArray{"!old", "!new"}}},
         {{"!old", join, 100}, {"!new", join, 200}},
         "!new"},
        {"equal times: earlier in the list wins",
         {{bob, QJsonArray{"!b", "!a"}}},
         {{"!a", join, 100}, {"!b", join, 100}},
         "!b"},
        {"left room and unknown id passed over",
         {{bob, QJsonArray{"!left", "!gone", "!joined"}}},
         {{"!left", leave, 900}, {"!joined", join, 100}},
         "!joined"},
        {"joined room without preview counts as the epoch",
         {{bob, QJsonArray{"!bare", "!dated"}}},
         {{"!bare", join, {}}, {"!dated", join, 1}},
         "!dated"},
        {"joined room of another user is not used",
         {{carol, QJsonArray{"!carol"}}},
         {{"!carol", join, 100}},
         std::nullopt},
        {"without entry: the direct invite of the user",
         {},
         {{"!plain", invite, {}, Invitation{bob, {}}}, {"!direct", invite, {}, fromBob}},
         "!direct"},
        {"no joined room: the first direct invite",
         {{bob, QJsonArray{"!left"}}},
         {{"!left", leave, 100}, {"!first", invite, {}, fromBob}, {"!second", invite, {}, fromBob}},
         "!first"},
        {"invite from another user, or not quite direct",
         {{bob, QJsonArray()}},
         {{"!carol", invite, {}, Invitation{carol, true}},
          {"!text", invite, {}, Invitation{bob, "true"}},
          {"!false", invite, {}, Invitation{bob, false}}},
         std::nullopt},
        {"joined room with the invite's marks but not in the list",
         {},
         {{"!joined", join, 100, fromBob}},
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setDirectContent(c.direct);
        setRooms(c.rooms);
        const QString none = QStringLiteral("none");
        EXPECT_EQ(client->findDirectChatRoom(bob).value_or(none).toStdString(),
                  c.expected.value_or(none).toStdString());
    }
}

} // namespace
} // namespace zv
