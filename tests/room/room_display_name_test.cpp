#include "room/event_texts.h"
#include "room/room.h"
#include "room/room_display_name.h"
#include "signed_in_room_fixture.h"
#include "support/language_scope.h"
#include "support/room_test_access.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

const QString memberType = QStringLiteral("m.room.member");
const QString directRoom = QStringLiteral("!direct:localhost");

enum class Phrases { defaults, appEnglish, appThai };

class RoomDisplayNameTest : public SignedInRoomFixture {
protected:
    void SetUp() override {
        SignedInRoomFixture::SetUp();
        homeserver.setAccountData(alice, QStringLiteral("m.direct"),
                                  {{bob, QJsonArray{directRoom}}});
        initAndSync();
    }

    static Event state(Room &room, const QString &type, const QString &sender, QJsonObject content,
                       const QString &stateKey = {}) {
        return Event(std::move(content), type, QStringLiteral("$") + type + stateKey, sender,
                     QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC), &room, EventStatus::synced,
                     std::nullopt, stateKey);
    }

    static void addMember(Room &room, const QString &userId, const QString &membership,
                          const QString &sender = {}) {
        room.storeStateEvent(state(room, memberType, sender.isEmpty() ? userId : sender,
                                   {{QStringLiteral("membership"), membership}}, userId));
    }
};

TEST_F(RoomDisplayNameTest, NamesRooms) {
    struct Case {
        const char *name;
        QString roomName;
        QString alias;
        std::optional<QStringList> heroes;
        bool direct = false;
        QString partnerMembership = QStringLiteral("join");
        int joined = 2;
        int invited = 0;
        Membership own = Membership::join;
        QString ownMemberSender = alice;
        Phrases phrases = Phrases::defaults;
        QString expected;
    };
    const Case cases[] = {
        {"room name", "Plans", "#team:localhost", QStringList{bob}, false, "join", 2, 0,
         Membership::join, alice, Phrases::defaults, "Plans"},
        {"empty name: the alias's localpart", "", "#team:localhost", QStringList{bob}, false,
         "join", 2, 0, Membership::join, alice, Phrases::defaults, "team"},
        {"alias without a server is ignored", "", "#team", QStringList{bob}, false, "join", 2, 0,
         Membership::join, alice, Phrases::defaults, "Group with Bob"},
        {"own id among the heroes is dropped", "", "", QStringList{alice, bob}, false, "join", 2, 0,
         Membership::join, alice, Phrases::defaults, "Group with Bob"},
        {"only the own id: group with nobody", "", "", QStringList{alice}, false, "join", 2, 0,
         Membership::join, alice, Phrases::defaults, "Group with "},
        {"Thai group", "", "", QStringList{bob}, false, "join", 2, 0, Membership::join, alice,
         Phrases::appThai, "กลุ่มกับ Bob"},
        {"direct chat without heroes names the partner", "", "", std::nullopt, true, "join", 2, 0,
         Membership::join, alice, Phrases::defaults, "Bob"},
        {"direct partner left", "", "", std::nullopt, true, "leave", 1, 0, Membership::join, alice,
         Phrases::defaults, "Empty chat (was Bob)"},
        {"direct partner left, Thai", "", "", std::nullopt, true, "leave", 1, 0, Membership::join,
         alice, Phrases::appThai, "แชทว่าง (เดิมคือ Bob)"},
        {"direct partner left with someone invited", "", "", std::nullopt, true, "leave", 1, 1,
         Membership::join, alice, Phrases::defaults, "Bob"},
        {"invite by someone else, default phrases", "", "", QStringList{}, false, "join", 2, 0,
         Membership::invite, bob, Phrases::defaults, "Invited by Bob"},
        {"invite by someone else, app phrases", "", "", QStringList{}, false, "join", 2, 0,
         Membership::invite, bob, Phrases::appEnglish, "Bob"},
        {"invite sent by the own user", "", "", QStringList{}, false, "join", 2, 0,
         Membership::invite, alice, Phrases::defaults, "Empty chat"},
        {"nothing to go by, Thai", "", "", QStringList{}, false, "join", 2, 0, Membership::join,
         alice, Phrases::appThai, "แชทว่าง"},
    };
    const AppEventLocalizations app;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Room room(client.get(), c.direct ? directRoom : QStringLiteral("!group:localhost"), c.own);
        if (!c.roomName.isNull()) {
            room.storeStateEvent(
                state(room, QStringLiteral("m.room.name"), alice, {{"name", c.roomName}}));
        }
        if (!c.alias.isEmpty()) {
            room.storeStateEvent(
                state(room, QStringLiteral("m.room.canonical_alias"), alice, {{"alias", c.alias}}));
        }
        addMember(room, alice, toText(c.own), c.ownMemberSender);
        room.storeStateEvent(state(room, memberType, bob,
                                   {{"membership", c.partnerMembership}, {"displayname", "Bob"}},
                                   bob));
        testing::RoomTestAccess::summary(room).heroes = c.heroes;
        testing::RoomTestAccess::summary(room).joinedMemberCount = c.joined;
        testing::RoomTestAccess::summary(room).invitedMemberCount = c.invited;
        const testing::LanguageScope language(c.phrases == Phrases::appThai ? Language::thai
                                                                            : Language::english);
        const QString name =
            c.phrases == Phrases::defaults ? room.displayName() : room.displayName(app);
        EXPECT_EQ(name.toStdString(), c.expected.toStdString());
    }
}

TEST_F(RoomDisplayNameTest, PicturesRooms) {
    Room group(client.get(), QStringLiteral("!group:localhost"));
    EXPECT_FALSE(group.avatarUrl());
    group.storeStateEvent(
        state(group, QStringLiteral("m.room.avatar"), alice, {{"url", "mxc://localhost/room"}}));
    EXPECT_EQ(group.avatarUrl(), QUrl(QStringLiteral("mxc://localhost/room")));

    Room direct(client.get(), directRoom);
    direct.storeStateEvent(state(direct, memberType, bob, {{"membership", "leave"}}, bob));
    EXPECT_FALSE(direct.avatarUrl());
    Event left = state(direct, memberType, bob, {{"membership", "leave"}}, bob);
    left.unsignedData =
        QJsonObject{{"prev_content",
                     QJsonObject{{"membership", "join"}, {"avatar_url", "mxc://localhost/bob"}}}};
    direct.storeStateEvent(left);
    EXPECT_EQ(direct.avatarUrl(), QUrl(QStringLiteral("mxc://localhost/bob")));
}

TEST_F(RoomDisplayNameTest, MentionTexts) {
    struct Case {
        const char *name;
        std::optional<QString> displayName;
        QString userId;
        QSet<QString> expected;
    };
    // The suffix is the sum of the id's character codes modulo 10000.
    const QString tenThousand(100, QLatin1Char('d'));
    const Case cases[] = {
        {"word name: bare form", "bob_1", "@a:b", {"@bob_1", "@bob_1#317"}},
        {"space: bracket form", "Bob B", "@a:b", {"@[Bob B]", "@[Bob B]#317"}},
        {"non-ASCII letters: bracket form", "สมชาย", "@a:b", {"@[สมชาย]", "@[สมชาย]#317"}},
        {"sum wraps at 10000", "x", QString(200, QLatin1Char('z')), {"@x", "@x#4400"}},
        {"sum of exactly 10000 gives 0", "x", tenThousand, {"@x", "@x#0"}},
        {"colon: no mention texts", "a:b", "@a:b", {}},
        {"bracket: no mention texts", "a]b", "@a:b", {}},
        {"empty name", "", "@a:b", {}},
        {"no name", std::nullopt, "@a:b", {}},
    };
    Room room(client.get(), QStringLiteral("!group:localhost"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RoomMember member = RoomMember::fromProfile(c.userId, &room, QStringLiteral("join"),
                                                          std::nullopt, c.displayName);
        EXPECT_EQ(member.mentionFragments(), c.expected);
    }
    // Equal names share the typed form and differ in the suffixed one.
    const auto twin = [&](const QString &id) {
        return RoomMember::fromProfile(id, &room, QStringLiteral("join"), std::nullopt,
                                       QStringLiteral("Sam"))
            .mentionFragments();
    };
    const QSet<QString> first = twin(QStringLiteral("@sam:a.org"));
    const QSet<QString> second = twin(QStringLiteral("@sam:b.org"));
    EXPECT_EQ(first & second, QSet<QString>{QStringLiteral("@Sam")});
    EXPECT_EQ(first.size(), 2);
}

TEST(JoinWithMiddleDot, ShowsTheFirstTextOnlyWithSeveralAccounts) {
    EXPECT_EQ(joinWithMiddleDot(0, QStringLiteral("Me"), QStringLiteral("Room")), "Room");
    EXPECT_EQ(joinWithMiddleDot(1, QStringLiteral("Me"), QStringLiteral("Room")), "Room");
    EXPECT_EQ(joinWithMiddleDot(2, QStringLiteral("Me"), QStringLiteral("Room")), "Me · Room");
}

} // namespace
} // namespace zv
