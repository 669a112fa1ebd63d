#include "pages/chat_list/chat_context_menu.h"
#include "pages/chat_list/chat_list_fixture.h"
#include "pages/chat_list/pinned_chat_order.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "services/l10n.h"

#include <cmath>
#include <gtest/gtest.h>

namespace zv {
namespace {

QStringList described(const QList<ChatRowMenuEntry> &entries) {
    QStringList texts;
    for (const ChatRowMenuEntry &entry : entries) {
        texts.append((entry.dividerBefore ? QStringLiteral("| ") : QString()) + entry.actionName() +
                     QLatin1Char(':') + entry.label +
                     (entry.destructive ? QStringLiteral("!") : QString()));
    }
    return texts;
}

struct MenuCase {
    const char *name;
    ChatRowFacts facts;
    QStringList leading;
    QStringList trailing;
    bool noSwipeRow;
    QStringList menu;
};

ChatRowFacts joinedGroup() {
    ChatRowFacts facts;
    facts.joined = true;
    facts.canLeave = true;
    return facts;
}

TEST(ChatContextMenu, EachKindOfChatOffersItsEntriesWithTheirLabels) {
    L10n::instance().setLanguage(Language::english);
    ChatRowFacts group = joinedGroup();
    ChatRowFacts direct = joinedGroup();
    direct.direct = true;
    direct.unread = true;
    direct.favourite = true;
    direct.muted = true;
    direct.archived = true;
    ChatRowFacts developers = joinedGroup();
    developers.developers = true;
    developers.canLeave = false;
    ChatRowFacts saved = joinedGroup();
    saved.savedMessages = true;
    ChatRowFacts managed99 = joinedGroup();
    managed99.canLeave = false;
    ChatRowFacts colleague;
    colleague.invite = true;
    colleague.colleagueInvite = true;
    colleague.canLeave = true;
    ChatRowFacts external;
    external.invite = true;
    external.canLeave = true;

    const QList<MenuCase> cases{
        {"joined group",
         group,
         {"markUnread:Mark as unread", "favorite:Pin"},
         {"mute:Mute chat", "leave:Leave group", "archive:Archive"},
         false,
         {"favorite:Pin", "markUnread:Mark as unread", "mute:Mute chat", "archive:Archive",
          "showMore:More", "| leave:Leave group!"}},
        {"direct chat, unread, pinned, muted and archived",
         direct,
         {"markUnread:Mark as read", "favorite:Unpin"},
         {"mute:Unmute", "delete:Delete chat", "unarchive:Unarchive"},
         false,
         {"favorite:Unpin", "markUnread:Mark as read", "mute:Unmute chat", "unarchive:Unarchive",
          "block:Block", "showMore:More", "| delete:Delete chat!"}},
        {"developers room",
         developers,
         {"markUnread:Mark as unread"},
         {"mute:Mute chat"},
         false,
         {"markUnread:Mark as unread", "mute:Mute chat", "showMore:More"}},
        {"saved messages",
         saved,
         {"markUnread:Mark as unread", "favorite:Pin"},
         {"mute:Mute chat", "leave:Leave group"},
         false,
         {"favorite:Pin", "markUnread:Mark as unread", "mute:Mute chat", "showMore:More",
          "| leave:Leave group!"}},
        {"managed room below power 100",
         managed99,
         {"markUnread:Mark as unread", "favorite:Pin"},
         {"mute:Mute chat", "archive:Archive"},
         false,
         {"favorite:Pin", "markUnread:Mark as unread", "mute:Mute chat", "archive:Archive",
          "showMore:More"}},
        {"managed room at power 100",
         group,
         {"markUnread:Mark as unread", "favorite:Pin"},
         {"mute:Mute chat", "leave:Leave group", "archive:Archive"},
         false,
         described(chatMenuEntries(group))},
        {"colleague invite", colleague, {}, {}, true, {}},
        {"external invite",
         external,
         {},
         {"decline:Decline invitation"},
         false,
         {"accept:Accept", "| decline:Decline invitation!"}},
    };
    for (const MenuCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ChatSwipeEntries swipe = chatSwipeEntries(c.facts);
        EXPECT_EQ(swipe.none, c.noSwipeRow);
        EXPECT_EQ(described(swipe.leading), c.leading);
        EXPECT_EQ(described(swipe.trailing), c.trailing);
        if (!c.noSwipeRow) {
            EXPECT_EQ(described(chatMenuEntries(c.facts)), c.menu);
        }
    }
}

class ChatContextMenuOfRoom : public testing::ChatListFixture {
protected:
    // The app keeps the managed-room state of every room in memory.
    ClientOptions clientOptions() override {
        ClientOptions options = ChatListFixture::clientOptions();
        options.importantStateEvents.insert(managedRoomType);
        return options;
    }

    const QString managedRoomType = QStringLiteral("com.zavivari.managed_room");
};

TEST_F(ChatContextMenuOfRoom, AManagedRoomOffersLeavingFromOwnPower100) {
    L10n::instance().setLanguage(Language::english);
    struct LevelCase {
        const char *name;
        bool managed;
        int ownLevel;
        bool mayLeave;
    };
    const QList<LevelCase> cases{
        {"managed, own power 99", true, 99, false},
        {"managed, own power 100", true, 100, true},
        {"not managed, own power 0", false, 0, true},
    };
    for (const LevelCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = roomId(QStringLiteral("level%1%2").arg(c.ownLevel).arg(c.managed));
        testing::RoomSyncBuilder &room = sync.joined(id);
        room.create(QStringLiteral("@bob:localhost"))
            .member(QStringLiteral("@alice:localhost"), QStringLiteral("join"),
                    QStringLiteral("Alice"))
            .member(QStringLiteral("@bob:localhost"), QStringLiteral("join"), QStringLiteral("Bob"))
            .name(QStringLiteral("Company room"))
            .state(QStringLiteral("m.room.power_levels"), {},
                   QJsonObject{{QStringLiteral("users"),
                                QJsonObject{{QStringLiteral("@alice:localhost"), c.ownLevel},
                                            {QStringLiteral("@bob:localhost"), 100}}},
                               {QStringLiteral("users_default"), 0}});
        if (c.managed) {
            room.state(managedRoomType, {}, QJsonObject());
        }
        sync.applyTo(*client);
        const std::shared_ptr<Room> shown = client->getRoomById(id);
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->ownPowerLevel(), c.ownLevel);
        EXPECT_EQ(canLeaveRoom(*shown), c.mayLeave);

        const ChatRowFacts facts = chatRowFactsOf(*shown);
        const QStringList trailing =
            c.mayLeave ? QStringList{"mute:Mute chat", "leave:Leave group", "archive:Archive"}
                       : QStringList{"mute:Mute chat", "archive:Archive"};
        QStringList menu{"favorite:Pin", "markUnread:Mark as unread", "mute:Mute chat",
                         "archive:Archive", "showMore:More"};
        if (c.mayLeave) {
            menu.append(QStringLiteral("| leave:Leave group!"));
        }
        EXPECT_EQ(described(chatSwipeEntries(facts).trailing), trailing);
        EXPECT_EQ(described(chatMenuEntries(facts)), menu);
    }
}

TEST(ChatContextMenu, MoreOffersTheFolderEntryAlone) {
    L10n::instance().setLanguage(Language::english);
    EXPECT_EQ(described(chatMenuEntries(joinedGroup(), true, false)),
              QStringList{"addTag:Add to folder"});
    EXPECT_EQ(described(chatMenuEntries(joinedGroup(), true, true)),
              QStringList{"removeTag:Remove from folder"});
    L10n::instance().setLanguage(Language::thai);
    EXPECT_EQ(chatMenuEntries(joinedGroup(), true, true).value(0).label,
              QStringLiteral("เอาออกจากโฟลเดอร์"));
    L10n::instance().setLanguage(Language::english);
}

TEST(ChatContextMenu, ActionNamesReadBack) {
    for (const char *name :
         {"favorite", "addTag", "removeTag", "markUnread", "mute", "archive", "unarchive", "leave",
          "delete", "accept", "decline", "block", "showMore"}) {
        const std::optional<ChatContextAction> action =
            chatContextActionFromName(QString::fromLatin1(name));
        ASSERT_TRUE(action) << name;
        EXPECT_EQ(chatContextActionName(*action), QString::fromLatin1(name));
    }
    EXPECT_FALSE(chatContextActionFromName(QStringLiteral("Delete")));
}

TEST(SwipeGeometry, EntriesTakeAThirdOfANarrowRowAndReleasesSnapByShareOrFling) {
    EXPECT_EQ(swipeEntryWidth(180), 60);
    EXPECT_EQ(swipeEntryWidth(600), 88);
    const double leading = 2 * swipeEntryWidth(180);
    const double trailing = 3 * swipeEntryWidth(180);
    struct Release {
        double offset;
        double velocity;
        double rest;
    };
    const QList<Release> releases{
        {0.30 * leading, 0, 0},
        {0.40 * leading, 0, leading},
        {-0.30 * trailing, 0, 0},
        {-0.40 * trailing, 0, -trailing},
        {4, 600, leading},
        {4, -650, -trailing},
        {-0.9 * trailing, 599, -trailing},
        {0.5 * leading, -300, leading},
    };
    for (const Release &release : releases) {
        EXPECT_EQ(swipeRestingOffset(release.offset, release.velocity, leading, trailing),
                  release.rest)
            << release.offset << " at " << release.velocity;
    }
    // A side without entries never opens.
    EXPECT_EQ(swipeRestingOffset(50, 900, 0, trailing), 0);
}

TEST(PinnedChatOrder, TheMovedChatTakesTheMiddleOfItsNeighboursOrAllAreRenumbered) {
    using Orders = QList<std::optional<double>>;
    struct Case {
        const char *name;
        Orders orders;
        int moved;
        QMap<int, double> expected;
    };
    const QMap<int, double> even{{0, 0.25}, {1, 0.5}, {2, 0.75}};
    const double close = 0.3;
    const QList<Case> cases{
        {"last moved to the top", {0.6, 0.2, 0.4}, 0, {{0, 0.1}}},
        {"pinned first before 0.5", {std::nullopt, 0.5, 0.7}, 0, {{0, 0.25}}},
        {"moved to the end", {0.2, 0.4, 0.1}, 2, {{2, 0.7}}},
        {"a missing order", {0.2, std::nullopt, 0.6}, 0, even},
        {"falling orders", {0.7, 0.5, 0.3}, 1, even},
        {"out of range", {0.1, 0.2, 1.5}, 0, even},
        {"neighbours too close", {close, 0.9, std::nextafter(close, 1.0)}, 1, even},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(favouriteOrderUpdate(c.orders, c.moved), c.expected);
    }
}

TEST(PinnedChatOrder, AMoveWithinTheShownPinsLandsNextToItsShownNeighbour) {
    const QStringList full{"a", "b", "c", "d"};
    EXPECT_EQ(mergeVisibleReorder({"b", "d"}, full, 1, 0), (QStringList{"a", "d", "b", "c"}));
    EXPECT_EQ(mergeVisibleReorder({"b", "d"}, full, 0, 1), (QStringList{"a", "c", "d", "b"}));
    // One place down ends one place lower.
    EXPECT_EQ(mergeVisibleReorder(full, full, 0, 1), (QStringList{"b", "a", "c", "d"}));
    EXPECT_EQ(mergeVisibleReorder(full, full, 2, 2), full);
}

} // namespace
} // namespace zv
