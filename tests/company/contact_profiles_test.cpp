#include "api/matrix_exception.h"
#include "company/contacts/contact_book.h"
#include "company/contacts/contact_profiles.h"
#include "room/room_kinds.h"
#include "support/signed_in_client_fixture.h"

#include <QJsonArray>

namespace zv::testing {
namespace {

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");
const QString carol = QStringLiteral("@carol:localhost");
const QString dave = QStringLiteral("@dave:localhost");
const QString frank = QStringLiteral("@frank:localhost");
const QString carmen = QStringLiteral("@carmen:localhost");
const QString puppet = QStringLiteral("@telegram_42:localhost");
const QString caseBot = QStringLiteral("@casebot:localhost");
const QString foreigner = QStringLiteral("@eve:other.example");

// A contact book given by the test, as the account data will hold it.
class FixedContactBooks final : public ContactBookReader {
public:
    explicit FixedContactBooks(QJsonObject content)
        : book_(std::move(content)) {}
    ContactBook contactBook(const Client &) const override { return book_; }

private:
    ContactBook book_;
};

QJsonObject entry(const QString &firstName = {}, const QString &lastName = {}) {
    return QJsonObject{{QStringLiteral("first_name"), firstName},
                       {QStringLiteral("last_name"), lastName},
                       {QStringLiteral("phone"), QString()},
                       {QStringLiteral("note"), QString()}};
}

QStringList userIds(const QList<Profile> &profiles) {
    QStringList ids;
    for (const Profile &profile : profiles) {
        ids.append(profile.userId);
    }
    return ids;
}

// Alice's direct chats with a colleague (Dave), a colleague who is also in her contact book
// (Bob), a Telegram puppet, the case bot and a user of another server; her contact book holds
// Bob, Carol, Frank (no profile on the server), the service bot, the user of the other server,
// herself and a key that is no entry.
class ContactProfilesTest : public SignedInClientFixture {
protected:
    void SetUp() override {
        SignedInClientFixture::SetUp();
        for (const auto &[id, name] :
             {std::pair{bob, "Bob"}, std::pair{carol, "Carol"}, std::pair{dave, "Dave"},
              std::pair{carmen, "Carmen"}, std::pair{puppet, "Telegram Tom"},
              std::pair{caseBot, "Cases"}, std::pair{foreigner, "Eve"}}) {
            homeserver.addUser(id, QStringLiteral("pw"), QString::fromUtf8(name));
        }
        for (const QString &partner : {dave, bob, puppet, caseBot, foreigner}) {
            directRooms.append(homeserver.createDirectChat(alice, partner));
        }
        ASSERT_TRUE(eventually([&] {
            for (const QString &roomId : std::as_const(directRooms)) {
                const auto room = client->getRoomById(roomId);
                if (!room || !room->directChatPartnerId()) {
                    return false;
                }
            }
            return true;
        }));
        contacts = std::make_unique<FixedContactBooks>(
            QJsonObject{{bob, entry(QStringLiteral("Bobby"), QStringLiteral("B"))},
                        {carol, entry()},
                        {frank, entry()},
                        {QStringLiteral("@zavivari:localhost"), entry()},
                        {foreigner, entry(QStringLiteral("Eve"))},
                        {alice, entry(QStringLiteral("Me"))},
                        {QStringLiteral("@x:localhost"), 5}});
    }

    // The people found for the query, and the requests made on the way.
    struct Lookup {
        QList<Profile> people;
        QList<RecordedRequest> requests;
    };
    Lookup look(const QString &query) {
        const qsizetype before = homeserver.server().requests().size();
        Lookup lookup;
        lookup.people = await(loadContactProfiles(*client, *contacts, query));
        const QList<RecordedRequest> all = homeserver.server().requests();
        for (qsizetype i = before; i < all.size(); ++i) {
            if (!all[i].decodedPath.endsWith(QStringLiteral("/sync"))) {
                lookup.requests.append(all[i]);
            }
        }
        return lookup;
    }

    static QList<RecordedRequest> matching(const QList<RecordedRequest> &requests,
                                           const QString &pathPart) {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : requests) {
            if (request.decodedPath.contains(pathPart)) {
                found.append(request);
            }
        }
        return found;
    }

    // The announcements room, where Alice may post only with a power level of 50.
    QString makeAnnouncementsRoom() {
        const QString roomId = homeserver.createRoom(bob, {alice}, QStringLiteral("News"));
        homeserver.appendEvent(
            roomId, bob, QStringLiteral("m.room.canonical_alias"),
            QJsonObject{{QStringLiteral("alias"), QStringLiteral("#announcements:localhost")}},
            QString());
        setAlicesLevel(roomId, 0);
        return roomId;
    }

    void setAlicesLevel(const QString &roomId, int level) {
        homeserver.appendEvent(
            roomId, bob, QStringLiteral("m.room.power_levels"),
            QJsonObject{{QStringLiteral("users"), QJsonObject{{bob, 100}, {alice, level}}},
                        {QStringLiteral("events_default"), 50},
                        {QStringLiteral("state_default"), 50}},
            QString());
        ASSERT_TRUE(eventually([&] {
            const auto room = client->getRoomById(roomId);
            if (room) {
                // Once read from the store, the room's whole state follows the syncs.
                await(room->loadRemainingStates());
            }
            const RoomEvent *levels =
                room ? room->stateEvent(QStringLiteral("m.room.power_levels")) : nullptr;
            return room && room->canonicalAlias() == QStringLiteral("#announcements:localhost") &&
                   levels &&
                   levels->content().value(QStringLiteral("events_default")).toInt() == 50 &&
                   levels->content()
                           .value(QStringLiteral("users"))
                           .toObject()
                           .value(alice)
                           .toInt(-1) == level;
        }));
    }

    QStringList directRooms;
    std::unique_ptr<FixedContactBooks> contacts;
};

TEST_F(ContactProfilesTest, ColleaguesComeSortedFromTheDirectChatsAndTheContactBook) {
    const Lookup lookup = look(QString());
    // By name, the user id standing for a missing one; Bob under his contact-book name.
    EXPECT_EQ(userIds(lookup.people), (QStringList{frank, bob, carol, dave}));
    ASSERT_EQ(lookup.people.size(), 4);
    EXPECT_FALSE(lookup.people[0].displayName) << "Frank has no profile on the server";
    EXPECT_EQ(lookup.people[1].displayName, QStringLiteral("Bobby B"));
    EXPECT_EQ(lookup.people[2].displayName, QStringLiteral("Carol"));
    EXPECT_EQ(lookup.people[3].displayName, QStringLiteral("Dave"));
    EXPECT_TRUE(matching(lookup.requests, QStringLiteral("/profile/") + bob).isEmpty())
        << "Bob, a partner, is looked up once: as the member of his chat";
    EXPECT_EQ(matching(lookup.requests, QStringLiteral("/profile/") + carol).size(), 1);
    EXPECT_EQ(matching(lookup.requests, QStringLiteral("/profile/") + frank).size(), 1);
    for (const QString &other : {puppet, caseBot, foreigner, QStringLiteral("@zavivari:localhost"),
                                 QStringLiteral("@x:localhost")}) {
        EXPECT_TRUE(matching(lookup.requests, QStringLiteral("/profile/") + other).isEmpty())
            << other.toStdString();
    }
    EXPECT_TRUE(matching(lookup.requests, QStringLiteral("/user_directory/")).isEmpty());
}

TEST_F(ContactProfilesTest, TheDirectorySearchIsOnlyForAQueryOfAUserWhoMayPostAnnouncements) {
    const QString news = makeAnnouncementsRoom();
    struct Step {
        const char *name;
        QString query;
        int level;
        bool searched;
        QStringList people;
    };
    const Step steps[] = {
        {"no posting right", QStringLiteral("car"), 0, false, {carol}},
        {"posting right", QStringLiteral(" car "), 50, true, {carmen, carol}},
        {"empty query", QString(), 50, false, {frank, bob, carol, dave}},
        {"a blank query", QStringLiteral("  "), 50, false, {frank, bob, carol, dave}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_NO_FATAL_FAILURE(setAlicesLevel(news, step.level));
        const Lookup lookup = look(step.query);
        const QList<RecordedRequest> searches =
            matching(lookup.requests, QStringLiteral("/user_directory/search"));
        ASSERT_EQ(searches.size(), step.searched ? 1 : 0);
        if (step.searched) {
            EXPECT_EQ(searches.first().json(),
                      (QJsonObject{{QStringLiteral("limit"), 1000},
                                   {QStringLiteral("search_term"), QStringLiteral("car")}}));
        }
        EXPECT_EQ(userIds(lookup.people), step.people);
    }
}

TEST_F(ContactProfilesTest, AFailedDirectorySearchFailsTheLookup) {
    const QString news = makeAnnouncementsRoom();
    ASSERT_NO_FATAL_FAILURE(setAlicesLevel(news, 50));
    homeserver.server().enqueue(
        "POST", QStringLiteral("/_matrix/client/v3/user_directory/search"),
        ScriptedResponse::matrixError(500, QStringLiteral("M_UNKNOWN"), QStringLiteral("down")));
    EXPECT_THROW(await(loadContactProfiles(*client, *contacts, QStringLiteral("car"))),
                 MatrixException);
}

TEST(ContactProfilesTypedNameTest, UserIdsAndProfileLinksGiveTheUserName) {
    const QString web = matrixPermalinkHost();
    struct Case {
        QString typed;
        std::optional<QString> name;
    };
    const Case cases[] = {
        {QStringLiteral("@alice:hs"), QStringLiteral("alice")},
        {QStringLiteral("https://") + web + QStringLiteral("/u/Alice"), QStringLiteral("alice")},
        {QStringLiteral("http://") + web + QStringLiteral("/u/Alice"), QStringLiteral("alice")},
        {QStringLiteral("https://www.") + web + QStringLiteral("/u/Alice"),
         QStringLiteral("alice")},
        {web + QStringLiteral("/u/Alice"), QStringLiteral("alice")},
        {QStringLiteral("com.zavivari.chat://chat/u/bob"), QStringLiteral("bob")},
        {QStringLiteral("u/bob"), QStringLiteral("bob")},
        {QStringLiteral("  Bob.Smith "), QStringLiteral("bob.smith")},
        {QStringLiteral("0812345678"), std::nullopt},
        {QStringLiteral("a"), std::nullopt},
        {QString(65, QLatin1Char('a')), std::nullopt},
        {QString(64, QLatin1Char('a')), QString(64, QLatin1Char('a'))},
        {QStringLiteral("two words"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(parseUserSearchInput(c.typed), c.name);
    }
}

TEST(ContactProfilesTypedNameTest, TheLookupIsOfferedOnlyForAUserNoOneFoundIs) {
    const ContactBook book(
        QJsonObject{{QStringLiteral("@dana:localhost"),
                     QJsonObject{{QStringLiteral("first_name"), QStringLiteral("Dana")},
                                 {QStringLiteral("last_name"), QStringLiteral("Lee")}}}});
    const QList<Profile> found{Profile{std::nullopt, QStringLiteral("Robert"), bob}};
    struct Case {
        const char *name;
        QString query;
        bool offered;
    };
    const Case cases[] = {
        {"a new valid name", QStringLiteral("erin"), true},
        {"the found user's name", QStringLiteral("bob"), false},
        {"the found user's id", QStringLiteral("@bob:localhost"), false},
        {"the found user's display name", QStringLiteral(" Robert "), false},
        {"a contact's user name", QStringLiteral("@dana"), false},
        {"a contact's name", QStringLiteral("dana lee"), false},
        {"digits only", QStringLiteral("1234"), false},
        {"one character", QStringLiteral("e"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shouldOfferLookup(found, c.query, book), c.offered);
    }
}

// A contact the book renamed is still found by the name its profile gave: typing that name
// offers no look-up.
TEST(ContactProfilesTypedNameTest, AContactsNameBeforeTheBooksOffersNoLookup) {
    const ContactBook book(QJsonObject{{bob, entry(QStringLiteral("Bobby"))}});
    const QList<Profile> found{Profile{std::nullopt, QStringLiteral("robbie"), bob}};
    AlternativeNames alternativeNames;
    const QList<Profile> people = filterAndSortPeople(found, alice, QStringLiteral("Robbie"), book,
                                                      {}, {}, &alternativeNames);
    ASSERT_EQ(userIds(people), QStringList{bob});
    EXPECT_EQ(alternativeNames.value(bob), QStringLiteral("robbie"));
    EXPECT_FALSE(shouldOfferLookup(people, QStringLiteral(" Robbie "), book, alternativeNames));
    EXPECT_TRUE(shouldOfferLookup(people, QStringLiteral("robbie2"), book, alternativeNames));
}

TEST(ContactProfilesMergeTest, TheQueryMatchesNamesIdsAndTypedUserNames) {
    const ContactBook book(QJsonObject{{bob, entry(QStringLiteral("Bobby"))}});
    const QList<Profile> found{Profile{std::nullopt, QStringLiteral("Robert"), bob},
                               Profile{std::nullopt, QStringLiteral("Carol"), carol},
                               Profile{std::nullopt, std::nullopt, dave}};
    struct Case {
        const char *name;
        QString query;
        QStringList people;
    };
    const Case cases[] = {
        {"the contact-book name", QStringLiteral("BOBBY"), {bob}},
        {"the name before the contact book's", QStringLiteral("robert"), {bob}},
        {"a part of the user id", QStringLiteral("dav"), {dave}},
        {"a whole user id names its user", QStringLiteral("@carol:elsewhere"), {carol}},
        {"a profile link",
         QStringLiteral("https://") + matrixPermalinkHost() + QStringLiteral("/u/dave"),
         {dave}},
        {"nothing", QStringLiteral("zed"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(userIds(filterAndSortPeople(found, alice, c.query, book)), c.people);
    }
}

TEST(ContactProfilesMergeTest, OnlinePeopleComeFirstThenTheRecentlyActive) {
    const QList<Profile> found{Profile{std::nullopt, QStringLiteral("Ann"), carol},
                               Profile{std::nullopt, QStringLiteral("Ben"), dave},
                               Profile{std::nullopt, QStringLiteral("Cy"), frank},
                               Profile{std::nullopt, QStringLiteral("Di"), carmen}};
    QMap<QString, CachedPresence> presences;
    CachedPresence online = CachedPresence::neverSeen(carmen);
    online.presence = PresenceType::online;
    presences.insert(carmen, online);
    CachedPresence recent = CachedPresence::neverSeen(frank);
    recent.lastActiveTimestamp = QDateTime::fromMSecsSinceEpoch(2'000);
    presences.insert(frank, recent);
    CachedPresence older = CachedPresence::neverSeen(dave);
    older.lastActiveTimestamp = QDateTime::fromMSecsSinceEpoch(1'000);
    presences.insert(dave, older);
    EXPECT_EQ(userIds(filterAndSortPeople(found, alice, QString(), ContactBook(), {}, presences)),
              (QStringList{carmen, frank, dave, carol}));
}

TEST(ContactProfilesMergeTest, ColleaguesArePeopleOfTheOwnServer) {
    struct Case {
        const char *name;
        QString userId;
        bool colleague;
    };
    const Case cases[] = {
        {"a person of the own server", bob, true},
        {"the own user", alice, false},
        {"another server", foreigner, false},
        {"a Telegram puppet", puppet, false},
        {"the Telegram bot", QStringLiteral("@telegrambot:localhost"), false},
        {"the case bot", caseBot, false},
        {"the sign-in bot", QStringLiteral("@otpbot:localhost"), false},
        {"the service bot", QStringLiteral("@zavivari:localhost"), false},
        {"no user id", QStringLiteral("bob"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matrixIdIsColleague(c.userId, alice), c.colleague);
    }
}

} // namespace
} // namespace zv::testing
