/*
 * Drives PageState through a small recording subclass: late fields, timers, queued work, tickets
 * and the change of the active client. The fixture supplies two clients, each mapped to its own
 * notifier, and a clock that the tests advance by hand. The subclass writes its releases to a log,
 * so the tests can check their order as well as their number. Since callbacks arrive through the
 * event loop, tests that expect nothing to happen drain the queue before they look.
 */
#include "app/page_state.h"
#include "support/client_test_fixture.h"
#include "support/gate.h"

#include <QString>

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::processEventsUntil;

// A state as a page would write one: a late field, two timers, a listener on a notifier of
// the active client, and the releases of its row logged in order.
class RecordingState : public PageState {
public:
    RecordingState(std::shared_ptr<Clock> clock,
                   std::map<const Client *, CachedStreamController<int> *> notifiers)
        : clock_(std::move(clock))
        , notifiers_(std::move(notifiers)) {}
    // Disposal runs here because release() is virtual: once the base destructor runs, this
    // override and the fields it uses are gone. After an explicit dispose() the call does nothing
    // more.
    ~RecordingState() override { dispose(); }

    LateField<QString> filter;
    std::shared_ptr<void> pollTimer;
    std::shared_ptr<void> retryTimer;
    HeldListener clientListener;
    std::vector<std::string> log;
    // Counts the calls of onActiveClientChanged, whereas heard counts values that arrived through
    // the listener.
    int clientStarts = 0;
    int heard = 0;

protected:
    void onInit() override {
        filter.set(QStringLiteral("allChats"));
        // The fields are handed over while still empty; the timers assigned below are nevertheless
        // the ones dispose() drops.
        holdTimer(pollTimer);
        holdTimer(retryTimer);
        pollTimer = clock_->callAfter(1s, [this] { log.push_back("poll fired"); });
        retryTimer = clock_->callAfter(2s, [this] { log.push_back("retry fired"); });
    }

    void onActiveClientChanged(const std::shared_ptr<Client> &) override {
        ++clientStarts;
        // The old listener goes first, also when there is no new client. activeClient() already
        // gives the new client here, so the old notifier can only be reached through what the held
        // listener remembers.
        clientListener.release();
        if (!activeClient()) {
            return;
        }
        // at() throws for a client that is not in the map, so a state built with an empty map must
        // not be given one.
        CachedStreamController<int> *notifier = notifiers_.at(activeClient().get());
        clientListener.attach(notifier, notifier->listen(this, [this](int) { ++heard; }));
    }

    void release() override {
        // Records whether both timer fields were already empty when the release began.
        log.push_back(pollTimer || retryTimer ? "release with a live timer" : "timers cancelled");
        log.push_back("search engine");
        clientListener.release();
        log.push_back("client listener");
    }

private:
    std::shared_ptr<Clock> clock_;
    std::map<const Client *, CachedStreamController<int> *> notifiers_;
};

class PageStateTest : public testing::ClientTestFixture {
protected:
    void SetUp() override {
        ClientTestFixture::SetUp();
        // The fixture's client passes to this class, which is why TearDown disposes both clients
        // itself.
        first = std::shared_ptr<Client>(std::move(client));
        second = std::make_shared<Client>(
            QStringLiteral("bob"), await(openClientDatabase(QStringLiteral("bob"), environment)),
            clientOptions());
        state = std::make_unique<RecordingState>(
            clock, std::map<const Client *, CachedStreamController<int> *>{
                       {first.get(), &firstNotifier}, {second.get(), &secondNotifier}});
        state->init();
    }

    void TearDown() override {
        // The state goes first, so that it lets go of its listener before the clients are
        // disposed.
        state.reset();
        await(first->dispose());
        await(second->dispose());
    }

    // Every event queued before now has been handled.
    static void drainQueued() {
        // Qt delivers queued calls of equal priority in the order they were posted, so once this
        // marker has run, the calls posted before it have run too.
        bool reached = false;
        QObject context;
        QMetaObject::invokeMethod(
            &context, [&] { reached = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(processEventsUntil([&] { return reached; }));
    }

    CachedStreamController<int> firstNotifier;
    CachedStreamController<int> secondNotifier;
    std::shared_ptr<Client> first;
    std::shared_ptr<Client> second;
    std::unique_ptr<RecordingState> state;
};

TEST_F(PageStateTest, ALateFieldSetTwiceIsAnError) {
    EXPECT_EQ(*state->filter, QStringLiteral("allChats"));
    EXPECT_THROW(state->filter.set(QStringLiteral("groups")), LateFieldError);
    EXPECT_EQ(*state->filter, QStringLiteral("allChats"));
    LateField<int> unset;
    EXPECT_FALSE(unset.isSet());
    EXPECT_THROW(unset.get(), LateFieldError);
}

TEST_F(PageStateTest, InitRunsOnce) {
    // SetUp has already called init(). A second run of onInit would set the late field filter
    // again and throw, so the absence of an exception shows that it was skipped.
    state->init();
    EXPECT_NO_THROW(state->init());
    EXPECT_TRUE(state->initialised());
}

TEST_F(PageStateTest, DisposeCancelsTimersFirstThenReleasesInOrderOnce) {
    state->dispose();
    const std::vector<std::string> released{"timers cancelled", "search engine", "client listener"};
    EXPECT_EQ(state->log, released);
    state->dispose();
    EXPECT_EQ(state->log, released);
    // Five seconds lie past both due times, 1 s and 2 s.
    clock->advance(5s);
    drainQueued();
    EXPECT_EQ(state->log, released) << "a cancelled timer fired";
    EXPECT_FALSE(state->mounted());
}

TEST_F(PageStateTest, WorkThatEndsAfterDisposeOrAGenerationBumpIsDropped) {
    struct Case {
        const char *name;
        std::function<void(PageState &)> between;
        bool applied;
    };
    const Case cases[] = {
        {"still current", [](PageState &) {}, true},
        {"disposed", [](PageState &s) { s.dispose(); }, false},
        {"generation bumped", [](PageState &s) { s.bumpGeneration(); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each case, since a disposed one cannot be used again. It is never given
        // a client, so the empty map is enough.
        RecordingState local(clock, {});
        local.init();

        bool frameRan = false;
        // Queued before the state changes, so this covers work already under way, like the ticket
        // below.
        local.afterFrame([&] { frameRan = true; });

        testing::Gate answer;
        std::optional<bool> awaitedApplied;
        // The lambda captures nothing and takes pointers: parameters are kept in the coroutine
        // frame, while captures would live in the lambda object.
        auto load = [](PageState *s, testing::Gate *gate,
                       std::optional<bool> *applied) -> QCoro::Task<void> {
            // The ticket has to be taken before the wait; one taken afterwards would belong to the
            // new generation and count as current.
            const PageState::Ticket ticket = s->ticket();
            co_await gate->wait();
            *applied = ticket.current();
        };
        QCoro::Task<void> running = load(&local, &answer, &awaitedApplied);

        c.between(local);
        answer.open();
        ASSERT_TRUE(processEventsUntil([&] { return awaitedApplied.has_value(); }));
        // Without draining, frameRan could be false merely because the callback had not had its
        // turn.
        drainQueued();
        EXPECT_EQ(frameRan, c.applied);
        EXPECT_EQ(*awaitedApplied, c.applied);
    }
}

TEST_F(PageStateTest, AfterFrameWorkWaitsForTheNextTurn) {
    bool ran = false;
    state->afterFrame([&] { ran = true; });
    EXPECT_FALSE(ran);
    ASSERT_TRUE(processEventsUntil([&] { return ran; }));
}

TEST_F(PageStateTest, AnotherClientRestartsClientWorkOnceAndTheSameObjectNothing) {
    state->setActiveClient(first);
    EXPECT_EQ(state->clientStarts, 1);
    state->setActiveClient(first);
    EXPECT_EQ(state->clientStarts, 1);
    state->setActiveClient(second);
    EXPECT_EQ(state->clientStarts, 2);
    state->setActiveClient(second);
    EXPECT_EQ(state->clientStarts, 2);
}

TEST_F(PageStateTest, AListenerMovedWithTheActiveClientIsRemovedFromTheNewObject) {
    state->setActiveClient(first);
    EXPECT_TRUE(firstNotifier.hasListeners());
    state->setActiveClient(second);
    EXPECT_FALSE(firstNotifier.hasListeners());
    EXPECT_TRUE(secondNotifier.hasListeners());
    EXPECT_EQ(state->clientListener.object(), &secondNotifier);

    // The value arrives through the event loop, so the test waits for it; this also proves that
    // the listener works before its removal is tested.
    secondNotifier.add(1);
    ASSERT_TRUE(processEventsUntil([&] { return state->heard == 1; }));

    state->dispose();
    EXPECT_FALSE(secondNotifier.hasListeners());
    EXPECT_FALSE(firstNotifier.hasListeners());
    secondNotifier.add(2);
    drainQueued();
    EXPECT_EQ(state->heard, 1);
}

TEST_F(PageStateTest, InputChangedKeepsTheNewValueOnlyWhenItDiffers) {
    // held is passed by reference: an equal value leaves it alone, a different one is written into
    // it.
    QString held = QStringLiteral("!a");
    EXPECT_FALSE(PageState::inputChanged(held, QStringLiteral("!a")));
    EXPECT_TRUE(PageState::inputChanged(held, QStringLiteral("!b")));
    EXPECT_EQ(held, QStringLiteral("!b"));
}

} // namespace
} // namespace zv
