/*
 * Covers what surrounds the messages of an open chat: muting, leaving and clearing, starting
 * calls, the bar of pinned messages, read avatars, selection, editing and the member line. A room
 * is usually described with the sync builder and reaches the client through applyTo; after that
 * the page is opened, and its signals or the requests recorded by the fake server are compared.
 * Tests that need their own hooks, such as a company API, a call starter or a dialog host, build
 * the controller from pageEnvironment and wait until it has loaded. Requests finish in the event
 * loop, so settle stands between an action and the check of its effect.
 */
#include "app/run_with_loading_dialog.h"
#include "company/api/company_api.h"
#include "message_view/mxc_media.h"
#include "pages/chat/call_ring_mode.h"
#include "pages/chat/chat_page_test_fixture.h"
#include "room/room.h"
#include "room/timed_mute.h"
#include "support/fake_company_server.h"
#include "support/language_scope.h"
#include "support/next_signal.h"
#include "support/signal_recorder.h"

#include <QJsonArray>

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString groupId = QStringLiteral("!group:localhost");
const QString directId = QStringLiteral("!direct:localhost");
const QString bob = QStringLiteral("@bob:localhost");

// The process's time zone for a test; the old one comes back at its end.
class TimeZoneScope {
public:
    // Remembers the zone in force and switches to the one given. The old value is copied, because
    // the pointer from getenv may become invalid once the variable is changed.
    explicit TimeZoneScope(const char *zone) {
        if (const char *old = std::getenv("TZ")) {
            old_ = QByteArray(old);
        }
        qputenv("TZ", zone);
        // The C library keeps the zone it has read; tzset makes it read the variable again.
        tzset();
    }
    ~TimeZoneScope() {
        // A variable that was not set is removed again and not set to an empty value, since an
        // empty TZ is not the same as the system's own zone.
        if (old_) {
            qputenv("TZ", *old_);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }

private:
    // Empty means that TZ was not set at all, which differs from being set to an empty text.
    std::optional<QByteArray> old_;
};

// State events need level 50 here. With an own level of 100 the user may change pins and other
// state, with 0 she may not, while ordinary messages are open to both.
QJsonObject powerLevels(const QString &own, int ownLevel) {
    return QJsonObject{{QStringLiteral("users"), QJsonObject{{own, ownLevel}}},
                       {QStringLiteral("users_default"), 0},
                       {QStringLiteral("state_default"), 50},
                       {QStringLiteral("events_default"), 0}};
}

class ChatPageFurnitureTest : public ChatPageFixture {
protected:
    void SetUp() override {
        ChatPageFixture::SetUp();
        // The push rules the mute jobs write.
        for (const QByteArray &method : {QByteArray("PUT"), QByteArray("DELETE")}) {
            // The replies are empty objects; what matters is that the requests succeed and are
            // recorded, so that tests can look at their paths and bodies.
            homeserver.routeAuthed(
                method, QStringLiteral("/_matrix/client/v3/pushrules/global/{kind}/{ruleId}"),
                [](const RecordedRequest &, const FakeSession &) {
                    return ScriptedResponse::json(QJsonObject());
                });
        }
        homeserver.routeAuthed("POST", QStringLiteral("/_matrix/client/v3/rooms/{roomId}/forget"),
                               [](const RecordedRequest &, const FakeSession &) {
                                   return ScriptedResponse::json(QJsonObject());
                               });
    }

    // A group of Alice (who may change everything), Bob and the members given.
    RoomSyncBuilder &group(const QStringList &others = {}) {
        // Returns the builder so that a test can chain more events onto the room. Nothing reaches
        // the client until the test calls applyTo. The extra members get no display name.
        RoomSyncBuilder &room = sync.joined(groupId);
        room.state(QStringLiteral("m.room.power_levels"), {}, powerLevels(sync.ownUserId(), 100))
            .member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
            .member(bob, QStringLiteral("join"), QStringLiteral("Bob"));
        for (const QString &other : others) {
            room.member(other, QStringLiteral("join"));
        }
        return room;
    }

    // The company server's API as the page of Alice's client uses it.
    std::shared_ptr<CompanyApi> companyApiOf(const FakeCompanyServer &company) {
        // The API talks to the fake server through the client's own HTTP client and the test's
        // clock. Its token source is a coroutine that hands out a fixed token without asking the
        // homeserver, and the lambda captures nothing that could be gone when it runs.
        return std::make_shared<CompanyApi>(
            company.baseUrl().toString(), client->httpClient,
            [](AbortTrigger) -> QCoro::Task<OpenIdCredentials> {
                OpenIdCredentials token;
                token.accessToken = QStringLiteral("openid");
                token.tokenType = QStringLiteral("Bearer");
                token.matrixServerName = QStringLiteral("localhost");
                token.expiresIn = 3600;
                co_return token;
            },
            clock);
    }

    // Alice made the announcements room: she is the company's owner. An ordinary group offers
    // her no clearing; the developers room does.
    void ownerWithDevelopersRoom() {
        // Three rooms are described and then applied together in one sync, so that the page finds
        // the owner's role and both kinds of group from the start.
        sync.joined(QStringLiteral("!announcements:localhost"))
            .create(sync.ownUserId())
            .canonicalAlias(QStringLiteral("#announcements:localhost"))
            .member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"));
        group();
        RoomSyncBuilder &developers = sync.joined(QStringLiteral("!developers:localhost"));
        developers.canonicalAlias(QStringLiteral("#developers:localhost"))
            .member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"));
        sync.applyTo(*client);
    }

    // Asks the page anew on each call, so the texts reflect the state at that moment. Tests look
    // for a label and do not depend on its position.
    QStringList menuTexts() const {
        QStringList texts;
        for (const ChatMenuItem &item : page->menuEntries()) {
            texts.append(item.text);
        }
        return texts;
    }
};

TEST_F(ChatPageFurnitureTest, ATimedMuteStoresItsEndInUtcMillisecondsWhateverTheZone) {
    // Bangkok is seven hours ahead of UTC. An end computed from local time would be off by
    // 25,200,000 milliseconds and fail the comparison below.
    const TimeZoneScope zone("Asia/Bangkok");
    group().message(bob, QStringLiteral("hello"));
    sync.applyTo(*client);
    openPage(groupId);
    // Taken from the fixture's clock, so the expected end can be compared to the millisecond.
    const qint64 now = clock->nowMs();

    page->muteFor(3'600'000);
    ASSERT_TRUE(
        settle([&] { return !requests(QStringLiteral("/account_data/"), "PUT").isEmpty(); }));
    const QList<RecordedRequest> writes = requests(QStringLiteral("/account_data/"), "PUT");
    ASSERT_EQ(writes.size(), 1);
    EXPECT_TRUE(writes.first().decodedPath.endsWith(
        QStringLiteral("/rooms/") + groupId + QStringLiteral("/account_data/") + muteUntilType));
    // JSON numbers are doubles in Qt. Milliseconds since 1970 are far below 2 to the power of 53,
    // so the value is kept exactly.
    const QJsonObject expected{{QStringLiteral("until"), double(now + 3'600'000)}};
    EXPECT_EQ(writes.first().json(), expected);
    // The wait above was for the account data; the push rule must have been written by then, which
    // fixes the order of the two requests.
    const QList<RecordedRequest> rules = requests(QStringLiteral("/pushrules/global/room/"), "PUT");
    ASSERT_EQ(rules.size(), 1) << "muted down to mentions first";
    EXPECT_TRUE(settle([&] { return muteUntil(*client->getRoomById(groupId)).has_value(); }))
        << "known at once, before sync brings it back";
    // The value is read from the client's room although no sync has delivered it, so the mute must
    // update the local copy too.
    EXPECT_EQ(muteUntil(*client->getRoomById(groupId)), now + 3'600'000);
}

TEST_F(ChatPageFurnitureTest, TheSheetsEightHoursMuteDownToMentionsUntilEightHoursFromNow) {
    group().message(bob, QStringLiteral("hello"));
    sync.applyTo(*client);
    openPage(groupId);
    const qint64 now = clock->nowMs();

    page->muteChosen(MuteDuration::eightHours);
    ASSERT_TRUE(
        settle([&] { return !requests(QStringLiteral("/account_data/"), "PUT").isEmpty(); }));
    // Eight hours are 28,800,000 milliseconds after the moment of choosing.
    const QJsonObject expected{{QStringLiteral("until"), double(now + 8 * 3'600'000)}};
    EXPECT_EQ(requests(QStringLiteral("/account_data/"), "PUT").first().json(), expected);
    // Mentions only: a room rule that leaves no action.
    const QList<RecordedRequest> rules = requests(QStringLiteral("/pushrules/global/room/"), "PUT");
    ASSERT_EQ(rules.size(), 1);
    EXPECT_TRUE(
        rules.first().decodedPath.endsWith(QStringLiteral("/pushrules/global/room/") + groupId));
    // A room rule without actions silences ordinary messages, while the rules for mentions are
    // looked at earlier and still apply.
    EXPECT_EQ(rules.first().json().value(QStringLiteral("actions")), QJsonArray());
    // An override rule for the room would silence mentions as well, so none may be written.
    EXPECT_TRUE(requests(QStringLiteral("/pushrules/global/override/"), "PUT").isEmpty());
}

TEST(MuteDuration, EachChoiceMutesForItsLength) {
    using namespace std::chrono_literals;
    EXPECT_EQ(muteDurationLength(MuteDuration::hour), std::chrono::milliseconds(1h));
    EXPECT_EQ(muteDurationLength(MuteDuration::eightHours), std::chrono::milliseconds(8h));
    EXPECT_EQ(muteDurationLength(MuteDuration::day), std::chrono::milliseconds(24h));
    EXPECT_EQ(muteDurationLength(MuteDuration::week), std::chrono::milliseconds(168h));
    // A mute without an end has no length. Callers get an empty optional and must not treat it as
    // zero.
    EXPECT_EQ(muteDurationLength(MuteDuration::forever_), std::nullopt);
}

TEST_F(ChatPageFurnitureTest, AMutedChatUnmutesWithoutTheSheet) {
    group();
    // The room rule with an empty action list is what makes the chat count as muted; the account
    // data below adds the end of that mute.
    sync.accountData(
        QStringLiteral("m.push_rules"),
        QJsonObject{
            {QStringLiteral("global"),
             QJsonObject{{QStringLiteral("room"),
                          QJsonArray{QJsonObject{{QStringLiteral("rule_id"), groupId},
                                                 {QStringLiteral("default"), false},
                                                 {QStringLiteral("enabled"), true},
                                                 {QStringLiteral("actions"), QJsonArray()}}}}}}});
    sync.joined(groupId).roomAccountData(
        muteUntilType, QJsonObject{{QStringLiteral("until"), 1'900'000'000'000.0}});
    sync.applyTo(*client);
    openPage(groupId);
    ASSERT_TRUE(menuTexts().contains(QStringLiteral("Unmute")))
        << menuTexts().join(", ").toStdString();
    // Connected before the menu entry is chosen, so that a sheet opened during the call would be
    // seen.
    const auto sheets = recordSignal(page.get(), &ChatPageController::muteOptionsRequested);

    page->chooseMenuEntry(ChatMenuEntry::mute);
    ASSERT_TRUE(
        settle([&] { return !requests(QStringLiteral("/account_data/"), "PUT").isEmpty(); }));
    EXPECT_TRUE(sheets->isEmpty());
    // Unmuting deletes the room's push rule, and by the time the account data is written that
    // request must be there.
    EXPECT_EQ(requests(QStringLiteral("/pushrules/global/room/"), "DELETE").size(), 1);
    // The stored end is cleared by writing an empty object in its place. If it stayed, the room
    // would still carry an end for a mute that is over.
    EXPECT_EQ(requests(QStringLiteral("/account_data/"), "PUT").first().json(), QJsonObject())
        << "the leftover end of the mute goes";
}

TEST_F(ChatPageFurnitureTest, LeavingAGroupLeavesAndADirectChatIsForgottenToo) {
    struct Case {
        const char *name;
        bool direct;
        QString title;
        int forgets;
    };
    // Both cases leave the room on the server; the direct chat is also forgotten, and its question
    // has a title of its own.
    const Case cases[] = {
        {"a group", false, QStringLiteral("Leave group"), 0},
        {"a direct chat", true, QStringLiteral("Delete chat"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString roomId = c.direct ? directId : groupId;
        // The room must exist on the homeserver as well as in the sync, because leaving is a real
        // request to that server.
        homeserver.createRoom(sync.ownUserId(), {}, {}, roomId);
        ASSERT_NO_FATAL_FAILURE(settleServerRoom(roomId));
        RoomSyncBuilder &room = sync.joined(roomId);
        room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
            .member(bob, QStringLiteral("join"), QStringLiteral("Bob"));
        // This entry in the account data makes the room a direct chat; the members are the same in
        // both rounds.
        if (c.direct) {
            sync.direct(bob, roomId);
        }
        sync.applyTo(*client);
        openPage(roomId);
        // The recorders belong to one page object, so they are made again after each opening.
        const auto questions =
            recordSignal(page.get(), &ChatPageController::leaveConfirmationRequested);
        const auto left = recordSignal(page.get(), &ChatPageController::leftChat);
        page->chooseMenuEntry(ChatMenuEntry::leave);
        // Choosing the entry just asks the question. The leaving starts with leaveChat, which
        // stands for the user's confirmation.
        ASSERT_EQ(questions->size(), 1);
        EXPECT_EQ(questions->first().value(0).toString(), c.title);

        page->leaveChat();
        ASSERT_TRUE(settle([&] { return !left->isEmpty(); }));
        // The paths contain the room id, so the requests of the first round do not count in the
        // second.
        EXPECT_EQ(requests(roomId + QStringLiteral("/leave"), "POST").size(), 1);
        EXPECT_EQ(requests(roomId + QStringLiteral("/forget"), "POST").size(), c.forgets);
        closePage();
    }
}

TEST_F(ChatPageFurnitureTest, TheDevelopersChatIsClearedThroughTheCompanyServer) {
    const testing::LanguageScope language(Language::english);
    FakeCompanyServer company;
    company.route(QStringLiteral("admin/developers/clear"), [](const RecordedRequest &) {
        return ScriptedResponse::json(QJsonObject{{QStringLiteral("ok"), true}});
    });
    const std::shared_ptr<CompanyApi> api = companyApiOf(company);
    ownerWithDevelopersRoom();
    openPage(groupId);
    // Being the owner is not enough: in an ordinary group the entry is missing even for her.
    EXPECT_FALSE(menuTexts().contains(QStringLiteral("Clear chat")));
    closePage();

    ChatPageEnvironment environment = pageEnvironment();
    // The hook is a function that returns the API; it holds a share, so the API lives as long as
    // the environment's copies do.
    environment.companyApi = [api] { return api; };
    page =
        std::make_unique<ChatPageController>(environment, QStringLiteral("!developers:localhost"));
    // A page built by hand is not awaited by openPage, so the test has to wait here before it asks
    // for permissions.
    await(page->waitUntilLoaded());
    ASSERT_TRUE(page->clearAllowed());
    EXPECT_TRUE(menuTexts().contains(QStringLiteral("Clear chat")));
    const auto errors = recordSignal(page.get(), &ChatPageController::errorReported);
    page->clearDevelopersChat();
    // Waits for the page as well as the server: the request is counted before its reply has been
    // handled, and clearing again while the first run is active does nothing.
    ASSERT_TRUE(settle([&] {
        return company.requestCount(QStringLiteral("admin/developers/clear")) == 1 &&
               !page->clearingChat();
    }));
    EXPECT_TRUE(errors->isEmpty());

    // Queues one refusal with status 403 for the next request to the same path.
    company.enqueue(QStringLiteral("admin/developers/clear"),
                    ScriptedResponse::json(
                        QJsonObject{{QStringLiteral("error"), QStringLiteral("forbidden")}}, 403));
    settleBriefly();
    page->clearDevelopersChat();
    ASSERT_TRUE(settle([&] { return !errors->isEmpty(); }));
    // The user gets a general text that invites another try; the server's own word "forbidden" is
    // not passed on.
    EXPECT_EQ(errors->first().value(0).toString(),
              QStringLiteral("Could not clear chat. Try again."));
}

// Counts the loading dialogs shown and keeps each up until it is told to close.
class CountingDialogHost : public DialogHost {
public:
    bool isMounted() const override { return true; }
    // The coroutine counts a dialog when it starts and once more when it has been asked to close.
    // Between the two it stays suspended, as a visible dialog would.
    QCoro::Task<void> showLoadingDialog(LoadingDialog &dialog) override {
        ++shown;
        co_await nextSignal(&dialog, &LoadingDialog::closeRequested);
        ++ended;
    }
    // Alerts are answered at once, so they cannot hold up a test.
    QCoro::Task<void> showAlertDialog(AlertDialog &) override { co_return; }

    // While a dialog is up, this is one ahead of ended; equal counts mean that none is left open.
    int shown = 0;
    int ended = 0;
};

TEST_F(ChatPageFurnitureTest, ClearingTheDevelopersChatShowsTheLoadingDialogWhileItRuns) {
    FakeCompanyServer company;
    // Holds the reply to the request, which keeps the clearing running until the test decides to
    // answer.
    std::optional<Responder> held;
    company.server().routeDeferred(
        "POST", company.basePath() + QStringLiteral("/admin/developers/clear"),
        [&held](const RecordedRequest &, Responder responder) { held = std::move(responder); });
    const std::shared_ptr<CompanyApi> api = companyApiOf(company);
    ownerWithDevelopersRoom();
    CountingDialogHost host;
    ChatPageEnvironment environment = pageEnvironment();
    environment.companyApi = [api] { return api; };
    environment.dialogs = &host;
    page =
        std::make_unique<ChatPageController>(environment, QStringLiteral("!developers:localhost"));
    await(page->waitUntilLoaded());
    ASSERT_TRUE(page->clearAllowed());
    const auto errors = recordSignal(page.get(), &ChatPageController::errorReported);

    page->clearDevelopersChat();
    ASSERT_TRUE(settle([&] {
        // Code that sleeps on the test's clock goes on when that clock is moved. Each pass
        // advances it by 100 milliseconds while somebody sleeps, so the test does not need to know
        // how long the delay before the dialog is.
        if (clock->sleepers() > 0) {
            clock->advance(std::chrono::milliseconds(100));
        }
        return held.has_value() && host.shown == 1;
    }));
    EXPECT_TRUE(page->clearingChat());
    // The second call falls into the running first one. It must open no further dialog, and the
    // request count at the end shows that it sent nothing either.
    page->clearDevelopersChat();
    EXPECT_EQ(host.shown, 1) << "one clearing at a time";
    held->respond(ScriptedResponse::json(QJsonObject{{QStringLiteral("ok"), true}}));
    ASSERT_TRUE(settle([&] { return !page->clearingChat(); }));
    // The dialog was closed together with the clearing, and not left standing after success.
    EXPECT_EQ(host.ended, 1);
    EXPECT_TRUE(errors->isEmpty());
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/developers/clear")), 1);
}

TEST_F(ChatPageFurnitureTest, TheRingChoiceCountsOnlyPeople) {
    struct Case {
        const char *name;
        QString roomId;
        QStringList others;
        // The sheet asked for this many; none: started quietly at once.
        std::optional<int> asked;
    };
    const QString casebot = QStringLiteral("@casebot:localhost");
    const QString carol = QStringLiteral("@carol:localhost");
    const QString telegrambot = QStringLiteral("@telegrambot:localhost");
    // The users must be known to the homeserver before rooms are created with them.
    for (const QString &user : {bob, casebot, carol, telegrambot}) {
        homeserver.addUser(user, QStringLiteral("pw"));
    }
    // Bots and the user herself are left out of the count: Bob with a bot gives 1, Bob with Carol
    // gives 2. If no person is left there is nobody to ring, so no question is asked.
    const Case cases[] = {
        {"Bob and a bot: Bob is asked about",
         QStringLiteral("!bobbot:localhost"),
         {bob, casebot},
         1},
        {"Bob and Carol", QStringLiteral("!bobcarol:localhost"), {bob, carol}, 2},
        {"only bots beside the user",
         QStringLiteral("!bots:localhost"),
         {casebot, telegrambot},
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        homeserver.createRoom(sync.ownUserId(), c.others, QStringLiteral("Call"), c.roomId);
        ASSERT_NO_FATAL_FAILURE(settleServerRoom(c.roomId));
        RoomSyncBuilder &room = sync.joined(c.roomId);
        room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"));
        for (const QString &other : c.others) {
            room.member(other, QStringLiteral("join"));
        }
        sync.applyTo(*client);
        QStringList started;
        ChatPageEnvironment environment = pageEnvironment();
        // Records the room instead of starting a call, which lets the test see whether and when
        // the page would start one.
        environment.startCall = [&started](const QString &roomId, CallIntent) {
            started.append(roomId);
        };
        page = std::make_unique<ChatPageController>(environment, c.roomId);
        await(page->waitUntilLoaded());
        const auto asked = recordSignal(page.get(), &ChatPageController::ringChoiceRequested);
        page->voiceCall();
        // Either outcome ends the wait, so a wrong one is reported by the checks below and not by
        // a timeout.
        ASSERT_TRUE(settle([&] { return !asked->isEmpty() || !started.isEmpty(); }));
        if (!c.asked) {
            EXPECT_TRUE(asked->isEmpty());
            EXPECT_EQ(started, QStringList{c.roomId});
            // The hook has no parameter for ringing; the page leaves the mode under the room's id,
            // where it is picked up here.
            EXPECT_EQ(takeCallRingMode(c.roomId), CallRingMode::quiet);
            closePage();
            continue;
        }
        ASSERT_EQ(asked->size(), 1);
        EXPECT_EQ(asked->first().value(0).toInt(), *c.asked);
        // As long as the sheet is unanswered the call must not begin.
        EXPECT_TRUE(started.isEmpty());
        page->ringChosen(true);
        EXPECT_EQ(started, QStringList{c.roomId});
        EXPECT_EQ(takeCallRingMode(c.roomId), CallRingMode::ringEveryone);
        // A dismissed sheet starts nothing.
        started.clear();
        page->voiceCall();
        // The recorder still holds the first question, so the second one brings the size to 2.
        ASSERT_TRUE(settle([&] { return asked->size() == 2; }));
        page->ringDismissed();
        // There is no signal to wait for when nothing should happen, so the event loop gets a
        // short time in which a wrong start would show.
        settleBriefly();
        EXPECT_TRUE(started.isEmpty());
        closePage();
    }
}

// The ring chooser's "Ring everyone" row names the people it rings, up to the 50 that are rung
// at once; above that it says so and cannot be chosen.
TEST(RingEveryoneChoiceTest, NamesThePeopleUpToFiftyAndRefusesMore) {
    struct Case {
        Language language;
        int people;
        const char *detail;
        bool enabled;
    };
    // The edge lies between 50 and 51: 50 people can still be rung, 51 cannot. English has its own
    // form for one person, while the Thai text keeps the same form for any number.
    const Case cases[] = {
        {Language::english, 1, "Ring 1 person", true},
        {Language::english, 2, "Ring 2 people", true},
        {Language::english, 50, "Ring 50 people", true},
        {Language::english, 51, "More than 50 people to ring", false},
        {Language::thai, 1, "โทรเรียก 1 คน", true},
        {Language::thai, 50, "โทรเรียก 50 คน", true},
        {Language::thai, 51, "มีคนให้โทรเรียกเกิน 50 คน", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.detail);
        // The language holds for one round and is given back at its end, before the next row sets
        // its own.
        const LanguageScope language(c.language);
        EXPECT_EQ(ringEveryoneChoice(c.people),
                  (RingEveryoneChoice{QString::fromUtf8(c.detail), c.enabled}));
    }
}

TEST_F(ChatPageFurnitureTest, AGroupOfMoreThanFiftyPeopleCanOnlyStartQuietly) {
    const testing::LanguageScope language(Language::english);
    QStringList others;
    // Makes 51 people beside the user, one more than can be rung at once.
    for (int i = 1; i <= 51; ++i) {
        others.append(QStringLiteral("@person%1:localhost").arg(i));
        homeserver.addUser(others.last(), QStringLiteral("pw"));
    }
    const QString roomId = QStringLiteral("!crowd:localhost");
    homeserver.createRoom(sync.ownUserId(), others, QStringLiteral("Crowd"), roomId);
    ASSERT_NO_FATAL_FAILURE(settleServerRoom(roomId));
    RoomSyncBuilder &room = sync.joined(roomId);
    room.member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"));
    for (const QString &other : others) {
        room.member(other, QStringLiteral("join"));
    }
    sync.applyTo(*client);
    QStringList started;
    ChatPageEnvironment environment = pageEnvironment();
    environment.startCall = [&started](const QString &id, CallIntent) { started.append(id); };
    page = std::make_unique<ChatPageController>(environment, roomId);
    await(page->waitUntilLoaded());
    const auto asked = recordSignal(page.get(), &ChatPageController::ringChoiceRequested);
    page->voiceCall();
    ASSERT_TRUE(settle([&] { return !asked->isEmpty(); }));
    // The full number is passed to the sheet and is not cut off at 50, because the sheet needs it
    // to explain why ringing is not possible.
    EXPECT_EQ(asked->first().value(0).toInt(), 51);
    EXPECT_EQ(page->ringEveryoneDetail(51), QStringLiteral("More than 50 people to ring"));
    EXPECT_FALSE(page->ringEveryoneEnabled(51));
    // The page checks the limit itself and does not rely on the view having disabled the row.
    page->ringChosen(true);
    EXPECT_TRUE(started.isEmpty()) << "ringing everyone is no answer here";
    // The refused answer has not used up the question: the quiet start is still accepted
    // afterwards.
    page->ringChosen(false);
    EXPECT_EQ(started, QStringList{roomId});
    EXPECT_EQ(takeCallRingMode(roomId), CallRingMode::quiet);
    closePage();
}

// A tap on a call message opens the room's call as the kind of call it was.
TEST_F(ChatPageFurnitureTest, ACallMessageOpensItsCallAsVideoOrVoice) {
    RoomSyncBuilder &room = group();
    const QString notification = QStringLiteral("org.matrix.msc4075.rtc.notification");
    // The two notifications differ in their intent alone, so the kind of call can come from
    // nowhere else. The event's "audio" corresponds to the voice call of the app.
    room.event(notification, bob,
               {{"notification_type", "ring"}, {"m.call.intent", "video"}, {"lifetime", 30000}});
    const QString video = room.lastEventId();
    room.event(notification, bob,
               {{"notification_type", "ring"}, {"m.call.intent", "audio"}, {"lifetime", 30000}});
    const QString voice = room.lastEventId();
    sync.applyTo(*client);
    QList<std::pair<QString, CallIntent>> started;
    ChatPageEnvironment environment = pageEnvironment();
    environment.startCall = [&started](const QString &roomId, CallIntent intent) {
        started.append({roomId, intent});
    };
    page = std::make_unique<ChatPageController>(environment, groupId);
    await(page->waitUntilLoaded());
    page->openCall(video);
    page->openCall(voice);
    // The pairs are compared in order: each message opens the same room, the first as video and
    // the second as voice.
    EXPECT_EQ(started, (QList<std::pair<QString, CallIntent>>{{groupId, CallIntent::video},
                                                              {groupId, CallIntent::voice}}));
    closePage();
}

TEST_F(ChatPageFurnitureTest, ThePinnedBarWalksThePinsAndFollowsUnpinning) {
    const testing::LanguageScope language(Language::english);
    RoomSyncBuilder &room = group();
    room.message(bob, QStringLiteral("first pin"));
    const QString a = room.lastEventId();
    room.message(bob, QStringLiteral("second pin"));
    const QString b = room.lastEventId();
    room.message(bob, QStringLiteral("third pin"));
    const QString c = room.lastEventId();
    // The pins are listed from oldest to newest. The last id belongs to no event of the room,
    // which makes the newest pin one that cannot be loaded.
    room.state(QStringLiteral("m.room.pinned_events"), {},
               QJsonObject{{QStringLiteral("pinned"),
                            QJsonArray{a, b, c, QStringLiteral("$gone:localhost")}}});
    sync.applyTo(*client);
    openPage(groupId);
    ASSERT_TRUE(page->pinnedBarShown());
    // The bar begins with the newest pin, the last one in the state event, even though its content
    // is unknown.
    EXPECT_EQ(page->pinnedShownId(), QStringLiteral("$gone:localhost"));
    // The placeholder shows that loading is still under way; a failed load must replace it too, or
    // the bar would claim to be loading forever.
    ASSERT_TRUE(settle([&] { return page->pinnedPreview() != QStringLiteral("Loading…"); }));
    EXPECT_EQ(page->pinnedPreview(), QStringLiteral("Pinned message")) << "it cannot be loaded";
    // The newest pin carries no number. The older ones are numbered by their place in the list, so
    // that "third pin" becomes #3.
    EXPECT_EQ(page->pinnedTitle(), QStringLiteral("Pinned message"));

    struct Step {
        QString shown;
        QString title;
        QString preview;
        int segment;
    };
    // Each tap moves to the next older pin. The segments do not match the pins one to one: with
    // four pins, the third and the second both mark segment 1, and the oldest marks segment 0.
    const Step steps[] = {
        {c, QStringLiteral("Pinned message #3"), QStringLiteral("third pin"), 1},
        {b, QStringLiteral("Pinned message #2"), QStringLiteral("second pin"), 1},
        {a, QStringLiteral("Pinned message #1"), QStringLiteral("first pin"), 0},
    };
    for (const Step &step : steps) {
        page->pinnedBarTapped();
        EXPECT_EQ(page->pinnedShownId(), step.shown);
        EXPECT_EQ(page->pinnedTitle(), step.title);
        // The preview may arrive after the tap, whereas the shown id and the title change at once.
        EXPECT_TRUE(settle([&] { return page->pinnedPreview() == step.preview; }))
            << page->pinnedPreview().toStdString();
        EXPECT_EQ(page->pinnedActiveSegment(), step.segment);
    }
    // The list is turned round compared with the state event, so the last pinned id comes first.
    const QVariantList list = page->pinnedList();
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list.first().toMap().value(QStringLiteral("eventId")).toString(),
              QStringLiteral("$gone:localhost"))
        << "newest first";

    // Unpinning the shown pin through the server: the bar falls back to the newest.
    page->unpinEvent(a);
    ASSERT_TRUE(settle(
        [&] { return !requests(QStringLiteral("/state/m.room.pinned_events"), "PUT").isEmpty(); }));
    // A state event is replaced as a whole, so the request has to contain all remaining pins in
    // their old order, including the one that could not be loaded.
    EXPECT_EQ(requests(QStringLiteral("/state/m.room.pinned_events"), "PUT").first().json(),
              (QJsonObject{{QStringLiteral("pinned"),
                            QJsonArray{b, c, QStringLiteral("$gone:localhost")}}}));
    // The test plays the server's part here and delivers the new state through sync, after which
    // the pin shown by the bar no longer exists.
    sync.joined(groupId).state(QStringLiteral("m.room.pinned_events"), {},
                               QJsonObject{{QStringLiteral("pinned"),
                                            QJsonArray{b, c, QStringLiteral("$gone:localhost")}}});
    sync.applyTo(*client);
    ASSERT_TRUE(settle([&] { return page->pinnedShownId() == QStringLiteral("$gone:localhost"); }));
}

TEST_F(ChatPageFurnitureTest, PinnedPicturesShowTheirThumbnail) {
    const QJsonObject thumbnailInfo{
        {QStringLiteral("thumbnail_url"), QStringLiteral("mxc://localhost/thumb")}};
    struct Case {
        const char *name;
        QJsonObject content;
        bool thumbnail;
    };
    // A picture can stand in for its own thumbnail, but a video without one shows nothing, since
    // its url is no image. A file gets no picture even though its info names a thumbnail.
    const Case cases[] = {
        {"an image with its thumbnail",
         {{QStringLiteral("msgtype"), QStringLiteral("m.image")},
          {QStringLiteral("body"), QStringLiteral("a.png")},
          {QStringLiteral("url"), QStringLiteral("mxc://localhost/a")},
          {QStringLiteral("info"), thumbnailInfo}},
         true},
        {"an image without one shows itself",
         {{QStringLiteral("msgtype"), QStringLiteral("m.image")},
          {QStringLiteral("body"), QStringLiteral("b.png")},
          {QStringLiteral("url"), QStringLiteral("mxc://localhost/b")}},
         true},
        {"a video with its thumbnail",
         {{QStringLiteral("msgtype"), QStringLiteral("m.video")},
          {QStringLiteral("body"), QStringLiteral("c.mp4")},
          {QStringLiteral("url"), QStringLiteral("mxc://localhost/c")},
          {QStringLiteral("info"), thumbnailInfo}},
         true},
        {"a video without one",
         {{QStringLiteral("msgtype"), QStringLiteral("m.video")},
          {QStringLiteral("body"), QStringLiteral("d.mp4")},
          {QStringLiteral("url"), QStringLiteral("mxc://localhost/d")}},
         false},
        {"a file",
         {{QStringLiteral("msgtype"), QStringLiteral("m.file")},
          {QStringLiteral("body"), QStringLiteral("e.pdf")},
          {QStringLiteral("url"), QStringLiteral("mxc://localhost/e")},
          {QStringLiteral("info"), thumbnailInfo}},
         false},
        {"a text",
         {{QStringLiteral("msgtype"), QStringLiteral("m.text")},
          {QStringLiteral("body"), QStringLiteral("hi")}},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rounds use the same room. Each adds one message and replaces the pinned list by it,
        // so just the current case is pinned.
        RoomSyncBuilder &room = group();
        room.event(QStringLiteral("m.room.message"), bob, c.content);
        const QString pinned = room.lastEventId();
        room.state(QStringLiteral("m.room.pinned_events"), {},
                   QJsonObject{{QStringLiteral("pinned"), QJsonArray{pinned}}});
        sync.applyTo(*client);
        openPage(groupId);
        ASSERT_TRUE(settle([&] { return page->pinnedPreview() != QStringLiteral("Loading…"); }));
        // The source names the room and the event and not the media address, so the same form is
        // expected whether the picture has its own thumbnail or shows itself.
        const QString expected = c.thumbnail ? eventPictureSource(groupId, pinned, true) +
                                                   QStringLiteral("&corner=0.1667")
                                             : QString();
        EXPECT_EQ(page->pinnedThumbnail(), expected);
        // The list loads its entries separately from the bar, so its preview and thumbnail are
        // awaited and compared a second time.
        page->loadPinnedList();
        ASSERT_TRUE(settle([&] {
            return page->pinnedList().value(0).toMap().value(QStringLiteral("preview")) !=
                   QStringLiteral("Loading…");
        }));
        EXPECT_EQ(page->pinnedList().value(0).toMap().value(QStringLiteral("thumbnail")).toString(),
                  expected);
        closePage();
    }
}

TEST_F(ChatPageFurnitureTest, WithoutPowerOverPinsNothingUnpins) {
    // At level 0 the user is below the 50 needed for state events, and pins are such a state.
    sync.joined(groupId)
        .state(QStringLiteral("m.room.power_levels"), {}, powerLevels(sync.ownUserId(), 0))
        .member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
        .member(bob, QStringLiteral("join"), QStringLiteral("Bob"))
        .message(bob, QStringLiteral("pinned"));
    // The builder for a room can be fetched again before applyTo and still knows its last event,
    // so the pin refers to the message added above.
    const QString pinned = sync.joined(groupId).lastEventId();
    sync.joined(groupId).state(QStringLiteral("m.room.pinned_events"), {},
                               QJsonObject{{QStringLiteral("pinned"), QJsonArray{pinned}}});
    sync.applyTo(*client);
    openPage(groupId);
    // Seeing the pins needs no power; the bar is there, and just changing them is refused.
    ASSERT_TRUE(page->pinnedBarShown());
    EXPECT_FALSE(page->mayChangePins());
    const auto asked = recordSignal(page.get(), &ChatPageController::unpinConfirmationRequested);
    // Both ways to unpin are tried, the long press on the bar and the choice in the list. Neither
    // may even ask for a confirmation.
    page->pinnedBarLongPressed();
    page->pinnedListChosen(pinned, true);
    EXPECT_TRUE(asked->isEmpty());
}

TEST_F(ChatPageFurnitureTest, NineReadersShowSevenAvatarsAndTheRestCounted) {
    QStringList readers;
    for (int i = 0; i < 9; ++i) {
        readers.append(QStringLiteral("@reader%1:localhost").arg(i));
    }
    RoomSyncBuilder &room = group(readers);
    room.message(bob, QStringLiteral("read by many"));
    const QString newest = room.lastEventId();
    sync.applyTo(*client);
    openPage(groupId);
    // The receipts come in a second sync while the page is open, so the avatars have to appear
    // without opening the chat again.
    RoomSyncBuilder &receipts = sync.joined(groupId);
    for (const QString &reader : readers) {
        receipts.receipt(newest, reader);
    }
    // Adds receipts for the user and for the message's sender, two that must not be shown as
    // readers.
    receipts.receipt(newest, sync.ownUserId()).receipt(newest, bob);
    sync.applyTo(*client);
    const TimelineModel &model = page->model();
    ASSERT_TRUE(settle([&] { return !model.seenByAvatars().isEmpty(); }));
    QStringList shown;
    for (const QVariant &avatar : model.seenByAvatars()) {
        shown.append(avatar.toMap().value(QStringLiteral("userId")).toString());
    }
    EXPECT_EQ(shown.size(), 7);
    EXPECT_FALSE(shown.contains(sync.ownUserId()));
    EXPECT_FALSE(shown.contains(bob)) << "the sender is no reader";
    // Nine readers less seven avatars leave 2. If the user and the sender were counted as well,
    // this would be 4.
    EXPECT_EQ(model.seenByMore(), 2);
    EXPECT_FALSE(model.seenByOwnMessage()) << "Bob's message: the row sits on the left";
}

TEST_F(ChatPageFurnitureTest, MessageInfoAndTheSelectionActionsOfOneEvent) {
    const testing::LanguageScope language(Language::english);
    RoomSyncBuilder &room = group();
    room.message(bob, QStringLiteral("from Bob"));
    const QString bobs = room.lastEventId();
    room.message(sync.ownUserId(), QStringLiteral("mine"));
    const QString mine = room.lastEventId();
    room.state(QStringLiteral("m.room.pinned_events"), {},
               QJsonObject{{QStringLiteral("pinned"), QJsonArray{bobs}}});
    sync.applyTo(*client);
    openPage(groupId);

    const QVariantMap info = page->messageInfo(bobs);
    EXPECT_EQ(info.value(QStringLiteral("senderName")).toString(), QStringLiteral("Bob"));
    EXPECT_EQ(info.value(QStringLiteral("status")).toString(), QStringLiteral("Sent"));
    EXPECT_FALSE(info.value(QStringLiteral("time")).toString().isEmpty());

    // Selection mode begins with nothing selected, and then none of the actions checked here is
    // offered.
    page->selection().enterMode();
    ChatSelectionActions actions = page->selectionActions();
    EXPECT_FALSE(actions.copyEnabled);
    EXPECT_FALSE(actions.edit || actions.remove || actions.more);

    page->selection().toggle(mine);
    actions = page->selectionActions();
    // A single message of her own allows all of these at once; the conditions are joined, so one
    // missing action fails the check.
    EXPECT_TRUE(actions.edit && actions.copyEnabled && actions.remove && actions.more &&
                actions.pin);
    EXPECT_TRUE(page->canEditSelection());
    // A second toggle takes the message out again, so that Bob's message is the only one selected
    // below.
    page->selection().toggle(mine);

    // A pinned event: the More menu's "Pin" unpins it.
    page->selection().toggle(bobs);
    actions = page->selectionActions();
    // A message of somebody else cannot be edited, but with enough power it can be pinned or
    // unpinned.
    EXPECT_FALSE(actions.edit);
    EXPECT_TRUE(actions.pin);
    page->togglePinSelectedEvents();
    ASSERT_TRUE(settle(
        [&] { return !requests(QStringLiteral("/state/m.room.pinned_events"), "PUT").isEmpty(); }));
    // Bob's message was the one pin, so taking it out writes an empty list instead of adding the
    // event a second time.
    EXPECT_EQ(requests(QStringLiteral("/state/m.room.pinned_events"), "PUT").first().json(),
              (QJsonObject{{QStringLiteral("pinned"), QJsonArray()}}));
}

TEST_F(ChatPageFurnitureTest, CancellingAnEditGivesBackTheEarlierTextAndCloseClearsBoth) {
    RoomSyncBuilder &room = group();
    room.message(bob, QStringLiteral("question"));
    const QString bobs = room.lastEventId();
    room.message(sync.ownUserId(), QStringLiteral("my answer"));
    const QString mine = room.lastEventId();
    sync.applyTo(*client);
    openPage(groupId);
    // The text is ten characters long, so the caret stands at its end.
    page->composerEdited(QStringLiteral("half typed"), 10);

    // Starting an edit puts the message's text into the field. The half typed text has to be set
    // aside first, or the cancel below could not bring it back.
    page->startEdit(mine);
    ASSERT_TRUE(page->composer().editTarget());
    EXPECT_EQ(page->composer().text(), QStringLiteral("my answer"));
    // Replying while an edit is open does not end the edit: both targets exist together, and one
    // cancel has to clear them both.
    page->replyAction(bobs);
    ASSERT_TRUE(page->composer().replyTarget());

    page->cancelReplyAndEdit();
    EXPECT_FALSE(page->composer().editTarget());
    EXPECT_FALSE(page->composer().replyTarget());
    EXPECT_EQ(page->composer().text(), QStringLiteral("half typed"));
    EXPECT_EQ(page->composer().selectionStart(), 10) << "the caret at its end";

    page->replyAction(bobs);
    // Now there is a reply but no edit, so no earlier text is waiting and the cancel must not put
    // back the older "half typed".
    page->composerEdited(QStringLiteral("half typed more"), 15);
    page->cancelReplyAndEdit();
    EXPECT_FALSE(page->composer().replyTarget());
    EXPECT_EQ(page->composer().text(), QStringLiteral("half typed more"))
        << "a reply leaves the text as it is";
}

TEST_F(ChatPageFurnitureTest, TheMemberLineCountsInvitedMembersAndTheOthersOnline) {
    const testing::LanguageScope language(Language::english);
    const QStringList others{QStringLiteral("@carol:localhost"), QStringLiteral("@dave:localhost"),
                             QStringLiteral("@erin:localhost")};
    // Alice, Bob and the three others make 5 joined members. The summary adds 1 invited, which
    // gives the 6 of the member line.
    group(others).summary({bob}, 5, 1).message(bob, QStringLiteral("hi"));
    sync.applyTo(*client);
    openPage(groupId);
    EXPECT_EQ(page->subtitle(), QStringLiteral("6 members"));

    // Three people are online, but the user is one of them; Bob and Carol remain, so the line says
    // 2.
    sync.presence(bob, QStringLiteral("online"))
        .presence(others.first(), QStringLiteral("online"))
        .presence(sync.ownUserId(), QStringLiteral("online"));
    sync.applyTo(*client);
    EXPECT_TRUE(settle([&] { return page->subtitle() == QStringLiteral("6 members, 2 online"); }))
        << page->subtitle().toStdString() << ": the user never counts";
}

// Opening a chat reads who is online: in a group every joined member's presence, in a direct
// chat the partner's, all asked at once; a presence known already is not asked again.
TEST_F(ChatPageFurnitureTest, OpeningAChatLoadsTheMembersPresences) {
    const testing::LanguageScope language(Language::english);
    const QString carol = QStringLiteral("@carol:localhost");
    const QString dave = QStringLiteral("@dave:localhost");
    // Dave is "unavailable" and the user does not count herself, so two of the four members are
    // online.
    const QMap<QString, QString> presences{
        {bob, QStringLiteral("online")},
        {carol, QStringLiteral("online")},
        {dave, QStringLiteral("unavailable")},
        {sync.ownUserId(), QStringLiteral("online")},
    };
    homeserver.routeAuthed(
        "GET", QStringLiteral("/_matrix/client/v3/presence/{userId}/status"),
        [presences](const RecordedRequest &request, const FakeSession &) {
            // The answer depends on the user in the path; anybody missing from the table is
            // reported as offline.
            const QString userId = request.params.value(QStringLiteral("userId"));
            return ScriptedResponse::json(QJsonObject{
                {QStringLiteral("presence"), presences.value(userId, QStringLiteral("offline"))}});
        });
    group({carol, dave}).message(bob, QStringLiteral("hi"));
    sync.joined(directId)
        .member(sync.ownUserId(), QStringLiteral("join"), QStringLiteral("Alice"))
        .member(QStringLiteral("@erin:localhost"), QStringLiteral("join"), QStringLiteral("Erin"))
        .message(QStringLiteral("@erin:localhost"), QStringLiteral("hello"));
    sync.direct(QStringLiteral("@erin:localhost"), directId);
    sync.applyTo(*client);

    openPage(groupId);
    EXPECT_TRUE(settle([&] { return page->subtitle() == QStringLiteral("4 members, 2 online"); }))
        << page->subtitle().toStdString();
    QStringList asked;
    for (const RecordedRequest &request : requests(QStringLiteral("/presence/"), "GET")) {
        asked.append(request.params.value(QStringLiteral("userId")));
    }
    // The requests may arrive in any order, so the ids are sorted before they are compared.
    asked.sort();
    // The user's own presence is asked for too, although the member line leaves her out.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("@alice:localhost"), bob, carol, dave}));

    // Known now: another opening asks nothing.
    closePage();
    openPage(groupId);
    EXPECT_TRUE(settle([&] { return page->subtitle() == QStringLiteral("4 members, 2 online"); }));
    // Still the 4 requests of the first opening: the presences are kept beyond the page that asked
    // for them.
    EXPECT_EQ(requests(QStringLiteral("/presence/"), "GET").size(), 4);
    closePage();

    // A direct chat asks for its partner only.
    homeserver.routeAuthed("GET", QStringLiteral("/_matrix/client/v3/presence/{userId}/status"),
                           [](const RecordedRequest &, const FakeSession &) {
                               // From here on everybody is online and active, which the direct
                               // chat shows as the single word "Online".
                               return ScriptedResponse::json(QJsonObject{
                                   {QStringLiteral("presence"), QStringLiteral("online")},
                                   {QStringLiteral("currently_active"), true}});
                           });
    openPage(directId);
    EXPECT_TRUE(settle([&] { return page->subtitle() == QStringLiteral("Online"); }))
        << page->subtitle().toStdString();
    const QList<RecordedRequest> all = requests(QStringLiteral("/presence/"), "GET");
    // The four requests of the group and one for the partner. The user herself is not asked about
    // again.
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all.last().params.value(QStringLiteral("userId")), QStringLiteral("@erin:localhost"));
}

TEST_F(ChatPageFurnitureTest, AtEightHundredFortyPixelsTheMenuHoldsTheCall) {
    const testing::LanguageScope language(Language::english);
    group().message(bob, QStringLiteral("hi"));
    sync.applyTo(*client);
    ChatPageEnvironment environment = pageEnvironment();
    environment.startCall = [](const QString &, CallIntent) {};
    page = std::make_unique<ChatPageController>(environment, groupId);
    await(page->waitUntilLoaded());
    page->setWindowWidth(840);
    // The window is narrow enough, so the missing entry is due to calls not being available; both
    // conditions have to hold.
    EXPECT_FALSE(menuTexts().contains(QStringLiteral("Voice call"))) << "calls are not offered yet";
    page->setCallsAvailable(true);
    EXPECT_TRUE(menuTexts().contains(QStringLiteral("Voice call"))) << "840 is narrow";
    // One pixel more makes the window wide. The entry leaves the menu, so the call is not offered
    // in two places.
    page->setWindowWidth(841);
    EXPECT_FALSE(menuTexts().contains(QStringLiteral("Voice call"))) << "the app bar has it";
}

} // namespace
} // namespace zv::testing
