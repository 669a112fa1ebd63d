#include "pages/chat/chat_search_controller.h"
#include "services/message_search_engine.h"
#include "support/coro.h"
#include "support/event_json.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/language_scope.h"

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

using namespace std::chrono_literals;

// A chat of `count` messages, newest first: "$m0" is the newest. Every `every`-th one matches
// a query (counting from one); "@bob:localhost" sent those with an even number.
struct ScriptedChat {
    int count = 0;
    int every = 1;
    // Per page asked: the sender of the search and where the page starts.
    QList<std::pair<QString, int>> asked;
    QString lastQuery;
    // When set, every page waits for it to open.
    Gate *hold = nullptr;
    int answered = 0;

    class Source : public MessageSearchSource {
    public:
        Source(ScriptedChat &chat, std::optional<QString> sender)
            : chat_(chat)
            , sender_(std::move(sender)) {}

        QString roomId() const override { return QStringLiteral("!chat:localhost"); }
        QDateTime latestEventTime() const override { return QDateTime::fromMSecsSinceEpoch(0); }
        std::optional<QString> prevBatch() const override { return std::nullopt; }
        QCoro::Task<SearchFetchResult> searchLocal(int offset, int limit,
                                                   std::shared_ptr<SearchCancelToken>) override {
            chat_.asked.append({sender_.value_or(QString()), offset});
            if (chat_.hold) {
                co_await chat_.hold->wait();
            }
            SearchFetchResult page;
            const int end = std::min(chat_.count, offset + limit);
            for (int i = offset; i < end; ++i) {
                page.events.append(Event(textContent(QStringLiteral("m%1").arg(i)),
                                         QStringLiteral("m.room.message"),
                                         QStringLiteral("$m%1").arg(i),
                                         i % 2 == 0 ? QStringLiteral("@bob:localhost")
                                                    : QStringLiteral("@carol:localhost"),
                                         QDateTime::fromMSecsSinceEpoch(1'000'000 - i), nullptr));
            }
            page.exhausted = end >= chat_.count;
            ++chat_.answered;
            co_return page;
        }
        QCoro::Task<SearchFetchResult> searchServer(QString, int,
                                                    std::shared_ptr<SearchCancelToken>) override {
            co_return SearchFetchResult{.events = {}, .nextToken = {}, .exhausted = true};
        }
        std::optional<SearchSnippet> matchEvent(const Event &event, const QString &query) override {
            chat_.lastQuery = query;
            const int i = event.eventId.mid(2).toInt();
            const bool byText = !query.isEmpty() && (i + 1) % chat_.every == 0;
            if ((query.isEmpty() || byText) && (!sender_ || event.sender == *sender_)) {
                return SearchSnippet{};
            }
            return std::nullopt;
        }

    private:
        ScriptedChat &chat_;
        std::optional<QString> sender_;
    };

    ChatSearchSourceFactory sources() {
        return [this](std::optional<QString> sender) {
            return std::make_shared<Source>(*this, std::move(sender));
        };
    }
};

class ChatSearchControllerTest : public ::testing::Test {
protected:
    void make(ScriptedChat &chat) {
        search = std::make_unique<ChatSearchController>(
            clock, chat.sources(), [this](const QString &id) { jumps.append(id); });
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
    EXPECT_EQ(chat.lastQuery, QStringLiteral("hey"));
    EXPECT_EQ(search->counterText(), QStringLiteral("1 of 7")) << "all seven, nothing more";
    EXPECT_EQ(jumps, QStringList{QStringLiteral("$m0")}) << "the newest hit first";
}

TEST_F(ChatSearchControllerTest, EnterStepsOlderShiftEnterNewerAndFurtherBackSearchesMore) {
    ScriptedChat chat;
    chat.count = 100;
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
    EXPECT_EQ(chat.asked.last().first, QStringLiteral("@bob:localhost"));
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

// The bar turns compact only while open, in a column below 430 + 70 × the text scale, of
// which the wide layout keeps 16 pixels as padding.
TEST_F(ChatSearchControllerTest, TheBarIsCompactOnlyWhileOpenInANarrowColumn) {
    ScriptedChat chat;
    make(chat);
    search->close();
    EXPECT_FALSE(search->compactIn(300, false)) << "closed";
    search->openSearch();
    struct Case {
        double width;
        bool wide;
        double textScale;
        bool compact;
    };
    const Case cases[] = {
        {499, false, 1.0, true}, {500, false, 1.0, false}, {515, true, 1.0, true},
        {516, true, 1.0, false}, {569, false, 2.0, true},  {570, false, 2.0, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(search->compactIn(c.width, c.wide, c.textScale), c.compact)
            << c.width << " wide " << c.wide << " scale " << c.textScale;
    }
    search->close();
    EXPECT_FALSE(search->compactIn(300, false)) << "closed again";
}

// The page closes while a page of the history is being searched: the engine's loop asks for
// no page after it, no change waits for the next frame and typing starts nothing.
TEST_F(ChatSearchControllerTest, DisposingWhileASearchRunsStopsTheEnginesLoop) {
    ScriptedChat chat;
    chat.count = 5000;
    chat.every = 100000;
    Gate hold;
    chat.hold = &hold;
    make(chat);
    search->setQueryText(QStringLiteral("hey"));
    clock->advance(350ms);
    ASSERT_TRUE(processEventsUntil([&] { return chat.asked.size() == 1; }));
    ASSERT_TRUE(search->engine().isBusy());

    search->dispose();
    EXPECT_TRUE(search->isDisposed());
    EXPECT_TRUE(search->engine().isDisposed());
    EXPECT_FALSE(search->engine().notifyScheduled());
    hold.open();
    ASSERT_TRUE(processEventsUntil([&] { return chat.answered == 1; }));
    EXPECT_EQ(chat.asked.size(), 1) << "no page after the one under way";
    EXPECT_FALSE(search->engine().notifyScheduled());

    search->setQueryText(QStringLiteral("other"));
    clock->advance(1s);
    EXPECT_EQ(search->searchesStarted(), 1);
    EXPECT_EQ(chat.asked.size(), 1);
}

} // namespace
} // namespace zv::testing
