#include "pages/chat/chat_search_controller.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/language_scope.h"

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

using namespace std::chrono_literals;

// A chat of `count` messages, newest first: "$m0" is the newest. Every `every`-th one matches
// a query (counting from one); a sender matches those with an even number. Pages hold `pageSize`
// messages.
struct ScriptedChat {
    int count = 0;
    int every = 1;
    int pageSize = 10;
    QList<std::tuple<QString, QString, int>> asked;

    ChatSearchSource source() {
        return [this](QString query, QString sender, int start) -> QCoro::Task<ChatSearchPage> {
            asked.append({query, sender, start});
            ChatSearchPage page;
            const int end = std::min(count, start + pageSize);
            for (int i = start; i < end; ++i) {
                const bool byText = !query.isEmpty() && (i + 1) % every == 0;
                const bool bySender = !sender.isEmpty() && i % 2 == 0;
                if ((query.isEmpty() || byText) && (sender.isEmpty() || bySender)) {
                    page.eventIds.append(QStringLiteral("$m%1").arg(i));
                }
            }
            page.next = end;
            page.more = end < count;
            co_return page;
        };
    }
};

class ChatSearchControllerTest : public ::testing::Test {
protected:
    void make(ScriptedChat &chat) {
        search = std::make_unique<ChatSearchController>(
            clock, chat.source(), [this](const QString &id) { jumps.append(id); });
        search->openSearch();
    }

    void waitIdle() {
        ASSERT_TRUE(processEventsUntil([&] { return !search->isBusy(); }));
    }

    LanguageScope english{Language::english};
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::unique_ptr<ChatSearchController> search;
    QStringList jumps;
};

TEST_F(ChatSearchControllerTest, TypingStartsOneSearchAfterTheLastLetter) {
    ScriptedChat chat;
    chat.count = 7;
    make(chat);
    search->setQueryText(QStringLiteral("h"));
    clock->advance(100ms);
    search->setQueryText(QStringLiteral("he"));
    clock->advance(100ms);
    search->setQueryText(QStringLiteral("hey"));
    clock->advance(349ms);
    EXPECT_EQ(search->searchesStarted(), 0);
    clock->advance(1ms);
    waitIdle();
    EXPECT_EQ(search->searchesStarted(), 1);
    ASSERT_EQ(chat.asked.size(), 1);
    EXPECT_EQ(std::get<0>(chat.asked[0]), QStringLiteral("hey"));
    EXPECT_EQ(search->counterText(), QStringLiteral("1 of 7")) << "all seven, nothing more";
    EXPECT_EQ(jumps, QStringList{QStringLiteral("$m0")}) << "the newest hit first";
}

TEST_F(ChatSearchControllerTest, EnterStepsOlderShiftEnterNewerAndFurtherBackSearchesMore) {
    ScriptedChat chat;
    chat.count = 100;
    chat.pageSize = 30;
    make(chat);
    search->setQueryText(QStringLiteral("word"));
    search->submit();
    waitIdle();
    EXPECT_EQ(search->searchesStarted(), 1) << "Enter starts the waiting search at once";
    EXPECT_EQ(search->counterText(), QStringLiteral("1 of 30+"));
    search->submit();
    EXPECT_EQ(search->currentHit(), QStringLiteral("$m1"));
    search->submit(true);
    EXPECT_EQ(search->currentHit(), QStringLiteral("$m0"));
    EXPECT_FALSE(search->canGoNewer());
    for (int i = 0; i < 29; ++i) {
        search->submit();
    }
    EXPECT_EQ(search->currentHit(), QStringLiteral("$m29"));
    EXPECT_TRUE(search->searchFurtherBack()) << "at the oldest hit with more to search";
    search->goOlder();
    waitIdle();
    EXPECT_EQ(search->currentHit(), QStringLiteral("$m30"));
    EXPECT_EQ(search->counterText(), QStringLiteral("31 of 60+"));
}

TEST_F(ChatSearchControllerTest, ASenderAloneFindsAllTheirMessagesAndBackspaceDropsThem) {
    ScriptedChat chat;
    chat.count = 8;
    chat.every = 100;
    make(chat);
    search->setSender(QStringLiteral("@bob:localhost"), QStringLiteral("Bob"));
    waitIdle();
    EXPECT_EQ(search->results(), (QStringList{"$m0", "$m2", "$m4", "$m6"}));
    EXPECT_EQ(std::get<1>(chat.asked.last()), QStringLiteral("@bob:localhost"));
    EXPECT_TRUE(search->backspaceInEmptyField());
    EXPECT_EQ(search->senderId(), QString());
    EXPECT_FALSE(search->backspaceInEmptyField()) << "nothing left to drop";
    EXPECT_EQ(search->counterText(), QString()) << "no query, no counter";

    search->setQueryText(QStringLiteral("zzz"));
    clock->advance(350ms);
    waitIdle();
    EXPECT_EQ(search->counterText(), QStringLiteral("Not found"));
    EXPECT_TRUE(search->close());
    EXPECT_FALSE(search->close());
    EXPECT_EQ(search->queryText(), QString());
}

} // namespace
} // namespace zv::testing
