#include "pages/chat_list/chat_list_fixture.h"
#include "support/language_scope.h"

#include <QJsonArray>

namespace zv::testing {
namespace {

// Invitations from colleagues on the same server, as a real homeserver sends them.
class ChatListInvitesTest : public ChatListFixture {
protected:
    void SetUp() override {
        ChatListFixture::SetUp();
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    }

    int joinRequests(const QString &roomId) const {
        return int(homeserver.server()
                       .requests(QStringLiteral("/_matrix/client/v3/rooms/") + roomId +
                                 QStringLiteral("/join"))
                       .size());
    }

    // The room's row as the page shows it now, or none.
    std::optional<ChatListRow> shownRow(ChatListController &page, const QString &roomId) {
        const ChatListRow *row = rowOf(page, roomId);
        return row ? std::optional<ChatListRow>(*row) : std::nullopt;
    }

    const QString alice = QStringLiteral("@alice:localhost");
    const QString bob = QStringLiteral("@bob:localhost");
};

TEST_F(ChatListInvitesTest, AColleaguesInvitationBecomesAJoinedChatByItself) {
    ChatListController &page = openPage();
    const QString roomId = homeserver.createRoom(bob, {}, QStringLiteral("Project"));
    homeserver.sendTextMessage(roomId, bob, QStringLiteral("welcome"));
    homeserver.invite(roomId, bob, alice);

    EXPECT_TRUE(eventually([&] {
        const std::optional<ChatListRow> row = shownRow(page, roomId);
        return row && !row->invite;
    })) << "the invitation was not joined";
    EXPECT_EQ(homeserver.membership(roomId, alice), QStringLiteral("join"));
    EXPECT_EQ(shownRow(page, roomId)->name, QStringLiteral("Project"));
    EXPECT_EQ(client->getRoomById(roomId)->membership(), Membership::join);
    // Every sync while the join ran asked for it again; one request went out.
    EXPECT_EQ(joinRequests(roomId), 1);
    EXPECT_TRUE(routes.isEmpty());
}

TEST_F(ChatListInvitesTest, ADirectInvitationIsJoinedAndListedAsADirectChat) {
    ChatListController &page = openPage();
    const QString roomId = homeserver.createRoom(bob);
    homeserver.sendTextMessage(roomId, bob, QStringLiteral("hi Alice"));
    homeserver.invite(roomId, bob, alice, true);

    ASSERT_TRUE(eventually([&] {
        const std::optional<ChatListRow> row = shownRow(page, roomId);
        return row && !row->invite && row->direct;
    })) << "the direct invitation was not joined as a direct chat";
    EXPECT_EQ(homeserver.accountData(alice, QStringLiteral("m.direct")).value(bob).toArray(),
              QJsonArray({roomId}));
    page.setActiveFilter(ActiveFilter::messages);
    EXPECT_TRUE(shownRow(page, roomId).has_value());
    page.setActiveFilter(ActiveFilter::groups);
    EXPECT_FALSE(shownRow(page, roomId).has_value());
}

TEST_F(ChatListInvitesTest, AnInvitationWhoseJoinFailsShowsARowToAcceptOrDecline) {
    const LanguageScope language(Language::english);
    ChatListController &page = openPage();
    homeserver.setJoinRefusal(QStringLiteral("M_FORBIDDEN"));
    const QString declined = homeserver.createRoom(bob, {}, QStringLiteral("Declined"));
    const QString accepted = homeserver.createRoom(bob, {}, QStringLiteral("Accepted"));
    homeserver.invite(declined, bob, alice);
    homeserver.invite(accepted, bob, alice);

    // Both joins ran and failed; the invitations stay as rows.
    ASSERT_TRUE(eventually([&] {
        const std::optional<ChatListRow> first = shownRow(page, declined);
        const std::optional<ChatListRow> second = shownRow(page, accepted);
        return joinRequests(declined) >= 1 && joinRequests(accepted) >= 1 && first &&
               first->invite && !first->joining && second && second->invite && !second->joining;
    })) << "no invitation rows after the failed joins";
    EXPECT_EQ(shownRow(page, declined)->name, QStringLiteral("Declined"));
    EXPECT_EQ(shownRow(page, declined)->preview, QStringLiteral("📨 Group chat invite"));

    page.declineInvite(declined);
    EXPECT_TRUE(eventually([&] { return !shownRow(page, declined); }));
    EXPECT_EQ(homeserver.membership(declined, alice), QStringLiteral("leave"));

    homeserver.setJoinRefusal({});
    page.acceptInvite(accepted);
    ASSERT_TRUE(eventually([&] { return !routes.isEmpty(); }));
    EXPECT_EQ(routes, QStringList{QStringLiteral("/rooms/") + accepted});
    EXPECT_EQ(homeserver.membership(accepted, alice), QStringLiteral("join"));
    EXPECT_TRUE(
        eventually([&] { return shownRow(page, accepted) && !shownRow(page, accepted)->invite; }));
    EXPECT_TRUE(messages.isEmpty());
}

// The watcher's join, sent before the user tapped, is refused by a server that has let the
// user in since: the tap still joins and opens the chat.
TEST_F(ChatListInvitesTest, AnAcceptThatSharedARefusedEarlierJoinJoinsOnItsOwn) {
    const LanguageScope language(Language::english);
    ChatListController &page = openPage();
    homeserver.setJoinRefusal(QStringLiteral("M_FORBIDDEN"));
    homeserver.setJoinAnswersHeld(true);
    const QString roomId = homeserver.createRoom(bob, {}, QStringLiteral("Project"));
    homeserver.invite(roomId, bob, alice);
    ASSERT_TRUE(eventually([&] { return homeserver.heldJoinAnswerCount() == 1; }))
        << "the watcher did not try to join";

    page.acceptInvite(roomId);
    homeserver.setJoinRefusal({});
    homeserver.setJoinAnswersHeld(false);
    homeserver.releaseJoinAnswers();

    ASSERT_TRUE(eventually([&] { return !routes.isEmpty() || !messages.isEmpty(); }));
    EXPECT_EQ(routes, QStringList{QStringLiteral("/rooms/") + roomId});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(homeserver.membership(roomId, alice), QStringLiteral("join"));
    EXPECT_GE(joinRequests(roomId), 2);
}

// A partner of another company asks for a direct chat: the invitation waits in the list
// until accepted, then opens as a direct chat that the server's "m.direct" holds.
TEST_F(ChatListInvitesTest, APartnersDirectInvitationWaitsUntilAcceptedAndBecomesADirectChat) {
    ChatListController &page = openPage();
    const QString nok = QStringLiteral("@nok:partner.example");
    homeserver.addUser(nok, QStringLiteral("pw"), QStringLiteral("Nok"));
    const QString roomId =
        homeserver.createRoom(nok, {}, {}, QStringLiteral("!partnerchat:partner.example"));
    homeserver.sendTextMessage(roomId, nok, QStringLiteral("Hello from Partner Co."));
    homeserver.invite(roomId, nok, alice, true);
    ASSERT_TRUE(eventually([&] {
        const std::optional<ChatListRow> row = shownRow(page, roomId);
        return row && row->invite;
    })) << "the invitation is listed";
    EXPECT_EQ(joinRequests(roomId), 0) << "not joined by itself";

    page.acceptInvite(roomId);
    // The row turns direct and the page opens the chat: both, in either order.
    ASSERT_TRUE(eventually([&] {
        const std::optional<ChatListRow> row = shownRow(page, roomId);
        return row && !row->invite && row->direct && !routes.isEmpty();
    }));
    EXPECT_EQ(joinRequests(roomId), 1);
    EXPECT_EQ(routes, QStringList{QStringLiteral("/rooms/") + roomId});
    EXPECT_EQ(homeserver.accountData(alice, QStringLiteral("m.direct")).value(nok).toArray(),
              QJsonArray({roomId}));
    page.setActiveFilter(ActiveFilter::messages);
    EXPECT_TRUE(shownRow(page, roomId).has_value()) << "listed under Direct";
}

TEST_F(ChatListInvitesTest, AnAcceptedInvitationTheServerCannotJoinNowStaysAndSaysWhy) {
    const LanguageScope language(Language::english);
    ChatListController &page = openPage();
    // From another server: only the user's tap joins it.
    const QString dave = QStringLiteral("@dave:elsewhere.example");
    homeserver.addUser(dave, QStringLiteral("pw"), QStringLiteral("Dave"));
    const QString roomId = homeserver.createRoom(dave, {}, QStringLiteral("Busy"));
    homeserver.invite(roomId, dave, alice, true);
    ASSERT_TRUE(eventually([&] {
        const std::optional<ChatListRow> row = shownRow(page, roomId);
        return row && row->invite;
    }));
    ASSERT_EQ(joinRequests(roomId), 0);
    homeserver.server().enqueue(
        "POST", QStringLiteral("/_matrix/client/v3/rooms/") + roomId + QStringLiteral("/join"),
        ScriptedResponse::json(
            QJsonObject{{QStringLiteral("errcode"), QStringLiteral("M_LIMIT_EXCEEDED")},
                        {QStringLiteral("error"), QStringLiteral("Too many requests")}},
            429));
    page.acceptInvite(roomId);
    ASSERT_TRUE(eventually([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages.last(), qtTrId("tooManyRequests"));
    EXPECT_EQ(joinRequests(roomId), 1);
    EXPECT_TRUE(routes.isEmpty());
    EXPECT_EQ(homeserver.membership(roomId, alice), QStringLiteral("invite"));
    EXPECT_TRUE(shownRow(page, roomId) && shownRow(page, roomId)->invite);
}

} // namespace
} // namespace zv::testing
