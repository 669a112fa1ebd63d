#include "app/app_transition.h"
#include "pages/chat_list/chat_list_controller.h"
#include "pages/chat_list/chat_list_item_actions.h"
#include "support/coro.h"

#include <QElapsedTimer>
#include <QPointer>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::processEventsUntil;

TEST(ChatListItemActions, OpeningAnotherRowClosesTheFirst) {
    ChatListController list(ChatListEnvironment{});
    QObject view;
    ChatListItemActions *first = list.createItemActions(QStringLiteral("!a"), &view);
    ChatListItemActions *second = list.createItemActions(QStringLiteral("!b"), &view);
    first->open();
    EXPECT_EQ(list.openItemActions(), first);
    ASSERT_TRUE(processEventsUntil([&] { return first->openness() == 1.0; }));
    second->open();
    EXPECT_EQ(list.openItemActions(), second);
    EXPECT_FALSE(first->isOpen());
    ASSERT_TRUE(processEventsUntil([&] { return first->openness() == 0.0; }));
}

TEST(ChatListItemActions, DisposingTheListWithARowOpenClearsTheHolderAndAnimatesItShut) {
    QObject view;
    auto list = std::make_unique<ChatListController>(ChatListEnvironment{});
    QPointer<ChatListItemActions> actions = list->createItemActions(QStringLiteral("!a"), &view);
    actions->drag(1.0);
    ASSERT_EQ(list->openItemActions(), actions);
    ASSERT_EQ(actions->openness(), 1.0);

    QElapsedTimer elapsed;
    elapsed.start();
    list->dispose();
    EXPECT_EQ(list->openItemActions(), nullptr);
    EXPECT_FALSE(actions->isOpen());
    const QVariantAnimation *animation = actions->animation();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->duration(), 240);
    EXPECT_EQ(animation->easingCurve(), transitionCurve(false));
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    ASSERT_TRUE(processEventsUntil([&] { return actions->openness() == 0.0; }));
    EXPECT_GE(elapsed.elapsed(), 200) << "shut at once, not animated";

    // The list going away after that leaves the row as it is.
    list.reset();
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->openness(), 0.0);
}

TEST(ChatListItemActions, ARowDisposedWhileHeldClearsTheListsHolder) {
    ChatListController list(ChatListEnvironment{});
    QObject view;
    ChatListItemActions *other = list.createItemActions(QStringLiteral("!b"), &view);
    ChatListItemActions *actions = list.createItemActions(QStringLiteral("!a"), &view);
    actions->drag(0.5);
    ASSERT_EQ(list.openItemActions(), actions);
    other->dispose();
    EXPECT_EQ(list.openItemActions(), actions);
    actions->dispose();
    EXPECT_EQ(list.openItemActions(), nullptr);
    actions->open();
    EXPECT_EQ(list.openItemActions(), nullptr) << "a disposed row opened again";
}

} // namespace
} // namespace zv
