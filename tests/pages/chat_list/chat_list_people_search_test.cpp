#include "api/matrix_permalink.h"
#include "pages/chat_list/chat_list_fixture.h"

#include <QSignalSpy>

namespace zv::testing {
namespace {

using namespace std::chrono_literals;

const QString bob = QStringLiteral("@bob:localhost");
const QString carol = QStringLiteral("@carol:elsewhere.example");

class ChatListPeopleSearchTest : public ChatListFixture {
protected:
    // A direct chat with Bob, one with Carol of another server, and a group.
    void seedChats() {
        sync.joined(QStringLiteral("bob_dm"))
            .create(QStringLiteral("@alice:localhost"))
            .member(QStringLiteral("@alice:localhost"), QStringLiteral("join"),
                    QStringLiteral("Alice"))
            .member(bob, QStringLiteral("join"), QStringLiteral("Bob Builder"));
        sync.direct(bob, roomId(QStringLiteral("bob_dm")));
        sync.joined(QStringLiteral("carol_dm"))
            .create(QStringLiteral("@alice:localhost"))
            .member(QStringLiteral("@alice:localhost"), QStringLiteral("join"),
                    QStringLiteral("Alice"))
            .member(carol, QStringLiteral("join"), QStringLiteral("Bob of elsewhere"));
        sync.direct(carol, roomId(QStringLiteral("carol_dm")));
        sync.joined(QStringLiteral("team"))
            .create(bob)
            .name(QStringLiteral("Team"))
            .member(bob, QStringLiteral("join"), QStringLiteral("Bob Builder"));
        sync.applyTo(*client);
    }

    static QList<ChatListRow> people(ChatListController &page) {
        QList<ChatListRow> found;
        for (const ChatListRow &row : page.model().rows()) {
            if (row.kind == ChatListRow::Kind::person) {
                found.append(row);
            }
        }
        return found;
    }

    static bool showsNothingFound(ChatListController &page) {
        for (const ChatListRow &row : page.model().rows()) {
            if (row.kind == ChatListRow::Kind::messageResultsEnd && !row.name.isEmpty()) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(ChatListPeopleSearchTest, FindsColleaguesAfterThePauseAndOpensTheirDirectChat) {
    seedChats();
    ChatListController &page = openPage();

    // "@bob" names no chat and no message, only Bob's user.
    page.search(QStringLiteral("@bob"));
    clock->advance(499ms);
    settle();
    EXPECT_TRUE(people(page).isEmpty()) << "nobody is searched before the pause";
    clock->advance(1ms);
    ASSERT_TRUE(eventually([&] { return !page.userSearchLoading() && !people(page).isEmpty(); }));
    const QList<ChatListRow> found = people(page);
    ASSERT_EQ(found.size(), 1) << "Carol of another server never shows";
    EXPECT_EQ(found[0].name, QStringLiteral("Bob Builder"));
    EXPECT_EQ(found[0].snippetBefore, bob);
    const QStringList keys = rowKeys(page);
    ASSERT_GE(keys.indexOf(QStringLiteral("people_section_header")), 0);
    EXPECT_LT(keys.indexOf(QStringLiteral("people_section_header")), keys.indexOf(found[0].key));
    ASSERT_TRUE(eventually([&] { return !page.messageSearchBusy(); }));
    EXPECT_FALSE(showsNothingFound(page)) << "a person was found";

    page.activateRow(int(rowKeys(page).indexOf(found[0].key)));
    ASSERT_TRUE(eventually([&] { return !routes.isEmpty(); }));
    EXPECT_EQ(routes.last(), QStringLiteral("/rooms/") + roomId(QStringLiteral("bob_dm")))
        << "the existing direct chat opens; no new room";

    page.cancelSearch();
    settle();
    EXPECT_TRUE(people(page).isEmpty());
    EXPECT_EQ(rowKeys(page).indexOf(QStringLiteral("people_section_header")), -1);
}

// The look-up row keeps the text as typed (trimmed), which the contact sheet opens with, and
// names the user it reads from it.
TEST_F(ChatListPeopleSearchTest, AUserNameNobodyFoundIsOfferedForTheContactSheetAsTyped) {
    seedChats();
    ChatListController &page = openPage();
    QSignalSpy sheets(&page, &ChatListController::contactSheetRequested);
    const auto lookupRow = [&]() -> std::optional<ChatListRow> {
        for (const ChatListRow &row : page.model().rows()) {
            if (row.kind == ChatListRow::Kind::userLookup) {
                return row;
            }
        }
        return std::nullopt;
    };
    const QString host = matrixPermalinkHost();
    struct Case {
        QString typed;
        // The sheet's text and the user name the row names; none: no look-up row.
        std::optional<QString> sheetText;
        std::optional<QString> username;
    };
    const Case cases[] = {
        {QStringLiteral("@Newbie:localhost"), QStringLiteral("@Newbie:localhost"),
         QStringLiteral("newbie")},
        {QStringLiteral("  newbie  "), QStringLiteral("newbie"), QStringLiteral("newbie")},
        {QStringLiteral("https://") + host + QStringLiteral("/u/Carla"),
         QStringLiteral("https://") + host + QStringLiteral("/u/Carla"), QStringLiteral("carla")},
        {QStringLiteral("http://www.") + host + QStringLiteral("/u/@dora"),
         QStringLiteral("http://www.") + host + QStringLiteral("/u/@dora"), QStringLiteral("dora")},
        {host + QStringLiteral("/u/erin"), host + QStringLiteral("/u/erin"),
         QStringLiteral("erin")},
        {QStringLiteral("com.zavivari.chat://chat/u/Finn"),
         QStringLiteral("com.zavivari.chat://chat/u/Finn"), QStringLiteral("finn")},
        {QStringLiteral("u/gus"), QStringLiteral("u/gus"), QStringLiteral("gus")},
        {QStringLiteral("bob"), std::nullopt, std::nullopt},
        {QStringLiteral("@bob:localhost"), std::nullopt, std::nullopt},
        {QStringLiteral("12345"), std::nullopt, std::nullopt},
        {QStringLiteral("x"), std::nullopt, std::nullopt},
        {QString(65, QLatin1Char('a')), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        sheets.clear();
        page.search(c.typed);
        clock->advance(500ms);
        ASSERT_TRUE(eventually([&] { return !page.userSearchLoading(); }));
        const std::optional<ChatListRow> row = lookupRow();
        if (!c.sheetText) {
            EXPECT_FALSE(row.has_value());
            continue;
        }
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->name, *c.sheetText);
        EXPECT_EQ(row->snippetBefore, qtTrId("chatListFindUsername").arg(*c.username));
        EXPECT_LT(rowKeys(page).indexOf(QStringLiteral("people_section_header")),
                  rowKeys(page).indexOf(row->key));
        page.activateRow(int(rowKeys(page).indexOf(row->key)));
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets[0][0].toString(), *c.sheetText);
    }
}

TEST_F(ChatListPeopleSearchTest, NothingFoundWaitsForThePeopleAndAnOlderAnswerIsDropped) {
    // Alice may post announcements, so each search asks the user directory too.
    sync.joined(QStringLiteral("news"))
        .create(bob)
        .name(QStringLiteral("News"))
        .canonicalAlias(QStringLiteral("#announcements:localhost"))
        .member(bob, QStringLiteral("join"))
        .member(QStringLiteral("@alice:localhost"), QStringLiteral("join"))
        .state(QStringLiteral("m.room.power_levels"), QString(),
               QJsonObject{{QStringLiteral("users"),
                            QJsonObject{{bob, 100}, {QStringLiteral("@alice:localhost"), 50}}},
                           {QStringLiteral("events_default"), 50}});
    seedChats();
    QList<Responder> held;
    homeserver.routeAuthedDeferred("POST",
                                   QStringLiteral("/_matrix/client/v3/user_directory/search"),
                                   [&held](const RecordedRequest &, const FakeSession &,
                                           Responder responder) { held.append(responder); });
    const QJsonObject noOne{{QStringLiteral("limited"), false},
                            {QStringLiteral("results"), QJsonArray()}};
    ChatListController &page = openPage();

    page.search(QStringLiteral("bob"));
    clock->advance(500ms);
    ASSERT_TRUE(eventually([&] { return held.size() == 1; }));
    page.search(QStringLiteral("zzz"));
    clock->advance(500ms);
    ASSERT_TRUE(eventually([&] { return held.size() == 2; }));
    EXPECT_TRUE(page.userSearchLoading());

    // The answer for "bob" comes after "zzz" was typed: Bob is not shown.
    held[0].respond(ScriptedResponse::json(noOne));
    ASSERT_TRUE(eventually([&] { return page.runningUserSearches() == 1; }));
    EXPECT_TRUE(people(page).isEmpty()) << "the answer for \"bob\" came too late";
    EXPECT_TRUE(page.userSearchLoading());
    ASSERT_TRUE(eventually([&] { return !page.messageSearchBusy(); }));
    EXPECT_FALSE(showsNothingFound(page)) << "the people search may still find someone";

    held[1].respond(ScriptedResponse::json(noOne));
    ASSERT_TRUE(eventually([&] {
        return page.runningUserSearches() == 0 && !page.userSearchLoading() &&
               showsNothingFound(page);
    }));
    EXPECT_TRUE(people(page).isEmpty());
}

} // namespace
} // namespace zv::testing
