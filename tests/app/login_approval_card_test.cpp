/*
 * Drives the sign-in approval card through a synced client, a fake homeserver, a fake company
 * server and a fake bot, and checks what the approver reads and what reaches approval/decide. A
 * request becomes a room message of the bot, and the card gets it from an open timeline, a message
 * display or the notice prompt. The decision carries an OpenID token that the homeserver resolves
 * back to a user. One test clock feeds the company server and the request times, so advancing it
 * moves the countdown without real waiting. The service room has to be synced before a card can be
 * opened.
 */
#include "app/app_router.h"
#include "app/login_approval_card.h"
#include "app/qml_views.h"
#include "app/service_message_prompt.h"
#include "app/settings_service_message_preferences.h"
#include "company/service_messages/service_message_center.h"
#include "company/signin/login_approval_waiter.h"
#include "room/timeline.h"
#include "services/settings_store.h"
#include "support/fake_company_bot.h"
#include "support/fake_company_server.h"
#include "support/signed_in_client_fixture.h"

#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::processEventsUntil;

// The same number goes into addEmployee, setApprovalRequired and requestLoginCode; that match is
// what puts Bob's sign-in on the approval channel.
const QString approvalPhone = QStringLiteral("0812345678");
const QString waitingUser = QStringLiteral("@bob:localhost");

// Answers yes to both account questions and no to the hidden-room question, so routing in the
// notice dialog test does not depend on real account state.
class AllSignedIn : public RouteEnvironment {
public:
    bool anyClientSignedIn() const override { return true; }
    bool hasClientNamed(const QString &) const override { return true; }
    void activateClientNamed(const QString &) override {}
    QCoro::Task<bool> isHiddenServiceRoom(std::optional<QString>, QString) override {
        co_return false;
    }
    void startCall(std::optional<QString>, QString) override {}
};

// Alice approves sign-ins: the company bot posts each request into her service room on the
// fake homeserver, and the card decides it with the fake company server over loopback.
class LoginApprovalCardTest : public testing::SignedInClientFixture {
protected:
    // The base SetUp runs first because the clock, session, homeserver and client used below come
    // from it. The language belongs to a shared instance, so it is set again for each test before
    // English texts are compared.
    void SetUp() override {
        SignedInClientFixture::SetUp();
        L10n::instance().setLanguage(Language::english);
        // Request expiry is judged by the clock that the tests advance, not by the time of day.
        company.setClock([this] { return clock->now(); });
        company.setOpenIdVerifier(
            [this](const QString &token) { return homeserver.openIdUserId(token); });
        company.setCompanyRoles(session.userId, false, true);
        company.addEmployee(approvalPhone, waitingUser);
        company.setApprovalRequired(approvalPhone);
        homeserver.addUser(waitingUser, QStringLiteral("pw"));
        bot = std::make_unique<testing::FakeCompanyBot>(homeserver, company);
        bot->addApprover(session.userId);
        serviceRoom = bot->serviceRoomOf(session.userId);
        // The room exists on the server at once but reaches the client by sync. openCard
        // dereferences getRoomById, so no test may start before the client knows the room.
        ASSERT_TRUE(eventually([&] { return client->getRoomById(serviceRoom) != nullptr; }));
    }

    // The card is dropped first because it was given the timeline, and the subscriptions end while
    // the client still exists. The null check covers tests that opened no timeline or reset it
    // themselves.
    void TearDown() override {
        card.reset();
        if (timeline) {
            timeline->cancelSubscriptions();
        }
        SignedInClientFixture::TearDown();
    }

    // A pending request of Bob's new laptop, posted by the bot and synced to Alice.
    QString postRequest(qint64 expiresInMs = 300'000) {
        testing::FakeCompanyServer::ApprovalRecord record;
        // The counter is raised before use and starts at zero in each test's fixture, so the first
        // request is req-1, the id that the approve test expects in the body.
        record.requestId = QStringLiteral("req-%1").arg(++requests);
        record.userId = waitingUser;
        record.displayName = QStringLiteral("Bob");
        record.phoneMasked = QStringLiteral("081-xxx-5678");
        record.deviceName = QStringLiteral("Bob's laptop");
        // 120'000 ms before now is what the card words as "2 minutes ago".
        record.createdAtMs = clock->now().toMSecsSinceEpoch() - 120'000;
        // The lifetime counts from the test clock: 299'000 ms is 4 × 60 + 59 seconds and shows as
        // 04:59.
        record.expiresAtMs = clock->now().toMSecsSinceEpoch() + expiresInMs;
        company.addApprovalRequest(record);
        return record.requestId;
    }

    // The card of the bot's message of the request, in an open timeline of the service room.
    void openCard(const QString &requestId) {
        const QString eventId = bot->messageOf(session.userId, requestId);
        Room *room = client->getRoomById(serviceRoom).get();
        // The timeline is opened only after the bot's message has become the room's last event, so
        // that the message can be found in it.
        ASSERT_TRUE(processEventsUntil(
            [&] { return room->lastEvent() && room->lastEvent()->eventId == eventId; }));
        // The callback counts the timeline's updates, which lets a test tell that an edit arrived
        // without looking into the events.
        timeline = await(room->openTimeline(30, std::nullopt, [this](int) { ++changes; }));
        const int index = timeline->indexOfEvent(eventId);
        // Guards the at() call below against an index past the end. ASSERT macros need a void
        // function, which is why the result is left in the card member instead of being returned.
        ASSERT_LT(index, timeline->chunk.events.size());
        card = std::make_unique<LoginApprovalCard>();
        // Decisions go to this loopback address, where the fake company server records them.
        card->setServiceUrl(company.baseUrl().toString());
        card->setSource(timeline->chunk.events.at(index), timeline);
    }

    std::unique_ptr<testing::FakeCompanyBot> bot;
    testing::FakeCompanyServer company;
    QString serviceRoom;
    std::shared_ptr<Timeline> timeline;
    std::unique_ptr<LoginApprovalCard> card;
    int requests = 0;
    // Runs on over the whole test, so it is useful only as a difference between two readings.
    int changes = 0;
};

TEST_F(LoginApprovalCardTest, ShowsTheRequestWithATwoDigitCountdown) {
    openCard(postRequest(299'000));
    EXPECT_EQ(card->title(), "Sign-in request");
    EXPECT_EQ(card->displayName(), "Bob");
    EXPECT_EQ(card->initial(), "B");
    EXPECT_EQ(card->phoneMasked(), "081-xxx-5678");
    EXPECT_EQ(card->deviceName(), "Bob's laptop");
    EXPECT_EQ(card->ip(), "203.0.113.9");
    EXPECT_EQ(card->timeAgo(), "2 minutes ago");
    EXPECT_EQ(card->statusText(), "04:59");
    EXPECT_TRUE(card->pending());

    // Off screen the countdown stands still; back on screen it shows the time as it is.
    clock->advance(300s);
    // The clock now stands 1 s past the expiry (300 s against 299 s), yet the old text stays: the
    // card has not been put on screen, so nothing has recomputed it.
    EXPECT_EQ(card->statusText(), "04:59");
    // Being on screen is not enough while the application is hidden; the card needs both before it
    // ticks.
    card->onLifecycleChanged(Qt::ApplicationHidden);
    card->setOnScreen(true);
    // Gives a countdown started by mistake the chance to run before the checks that nothing moved.
    QCoreApplication::processEvents();
    EXPECT_FALSE(card->ticking());
    EXPECT_EQ(card->statusText(), "04:59");
    card->onLifecycleChanged(Qt::ApplicationActive);
    // Becoming active recomputes the time left. As none is left, the request stops pending and the
    // countdown has no reason to go on.
    ASSERT_TRUE(processEventsUntil([&] { return !card->pending(); }));
    EXPECT_EQ(card->statusText(), "Request expired");
    EXPECT_FALSE(card->ticking());
}

// In the chat the card counts down only while its page is the current one; pushed under
// another page it stands still, and back on top it shows the time as it is.
TEST_F(LoginApprovalCardTest, TheCountdownTicksOnlyWhileTheChatsPageIsCurrent) {
    const QString requestId = postRequest(299'000);
    openCard(requestId);
    MessageDisplay display;
    display.setTimeline(timeline);
    // openCard is wanted here for its timeline. Its card took the event directly, while this one
    // finds it through the display, which also carries the page's current state.
    card = std::make_unique<LoginApprovalCard>();
    card->setServiceUrl(company.baseUrl().toString());
    card->onLifecycleChanged(Qt::ApplicationActive);
    card->setDisplay(&display);
    card->setEventId(bot->messageOf(session.userId, requestId));
    ASSERT_EQ(card->statusText(), "04:59");
    card->setOnScreen(true);
    ASSERT_TRUE(processEventsUntil([&] { return card->ticking(); })) << "on screen, current";

    display.setPageCurrent(false);
    ASSERT_TRUE(processEventsUntil([&] { return !card->ticking(); })) << "covered";
    // A minute passes while the page is covered. The text must hold at 04:59 now and jump to 299 −
    // 60 = 239 s, or 03:59, once the page is current again.
    clock->advance(60s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(card->ticking());
    EXPECT_EQ(card->statusText(), "04:59");

    display.setPageCurrent(true);
    ASSERT_TRUE(processEventsUntil([&] { return card->ticking(); })) << "current again";
    EXPECT_EQ(card->statusText(), "03:59");
    // The display is a local that goes before TearDown runs, so the card pointing at it has to go
    // first.
    card.reset();
}

TEST_F(LoginApprovalCardTest, ApproveTwiceSendsOneDecisionAndShowsTheOwnName) {
    openCard(postRequest());
    // The first call makes the card busy before any event is processed, and the second is dropped
    // because of that. The request count of 1 below proves it.
    card->approve();
    card->approve();
    EXPECT_TRUE(card->busy());
    ASSERT_TRUE(processEventsUntil([&] { return !card->busy(); }));
    ASSERT_EQ(company.requestCount(QStringLiteral("approval/decide")), 1);
    const QJsonObject body = company.lastRequest(QStringLiteral("approval/decide")).json();
    EXPECT_EQ(body.value("request_id").toString(), "req-1");
    EXPECT_EQ(body.value("decision").toString(), "approve");
    // The token is resolved through the homeserver instead of being compared as text, which shows
    // that the decision was made in Alice's name.
    EXPECT_EQ(homeserver.openIdUserId(body.value("openid_token").toString()), session.userId);
    // Before the bot's edit arrives: the own decision, without buttons.
    EXPECT_FALSE(card->pending());
    EXPECT_EQ(card->statusText(), "Approved by alice");
}

TEST_F(LoginApprovalCardTest, DecisionAnswersByStatus) {
    // One scripted server answer with its expected outcome. An empty status means that the text is
    // not compared, as a request still pending shows a running countdown there.
    struct Case {
        const char *name;
        testing::ScriptedResponse answer;
        // What the card says afterwards, and the short message shown ("" for none).
        const char *status;
        const char *message;
        bool stillPending;
    };
    // A 410 ends the request without a message. A 429 repeats the server's retry_after, 17 here,
    // and falls back to 60 when the field is absent. After a 429 or a 500 the request stays
    // pending, so the user can try again.
    const Case cases[] = {
        {"gone", testing::ScriptedResponse::json(QJsonObject{{"error", "expired"}}, 410),
         "Request expired", "", false},
        {"rate limited with seconds",
         testing::ScriptedResponse::json(
             QJsonObject{{"error", "rate_limited"}, {"retry_after", 17}}, 429),
         "", "Try again in 17 s", true},
        {"rate limited without seconds",
         testing::ScriptedResponse::json(QJsonObject{{"error", "rate_limited"}}, 429), "",
         "Try again in 60 s", true},
        {"server error", testing::ScriptedResponse::json(QJsonObject{{"error", "internal"}}, 500),
         "", "Cannot connect. Check your connection and try again.", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass needs a fresh request and card, since an answer such as 410 leaves the card
        // decided for good.
        openCard(postRequest());
        // The queued answer replaces the fake's own handling of the next decision, so the outcome
        // depends on the status code alone.
        company.enqueue(QStringLiteral("approval/decide"), c.answer);
        QStringList messages;
        QObject::connect(card.get(), &LoginApprovalCard::shortMessage,
                         [&](const QString &text) { messages.append(text); });
        // Awaiting decide returns after the answer has been handled, so the checks need no further
        // event processing.
        await(card->decide(ApprovalDecision::deny));
        EXPECT_FALSE(card->busy());
        EXPECT_EQ(card->pending(), c.stillPending);
        if (*c.status) {
            EXPECT_EQ(card->statusText(), QString::fromUtf8(c.status));
        }
        // The whole list is compared, so a repeated message fails as well as a missing or wrong
        // one.
        EXPECT_EQ(messages, *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        // The next pass overwrites the timeline member and TearDown sees just the last one, so
        // each pass ends its own subscriptions.
        timeline->cancelSubscriptions();
        timeline.reset();
    }
}

TEST_F(LoginApprovalCardTest, RateLimitIsToldInThaiWithTheServersSeconds) {
    // Set before the card is opened, so every text it builds is Thai from the start.
    L10n::instance().setLanguage(Language::thai);
    openCard(postRequest());
    company.enqueue(QStringLiteral("approval/decide"),
                    testing::ScriptedResponse::json(
                        QJsonObject{{"error", "rate_limited"}, {"retry_after", 42}}, 429));
    QStringList messages;
    QObject::connect(card.get(), &LoginApprovalCard::shortMessage,
                     [&](const QString &text) { messages.append(text); });
    await(card->decide(ApprovalDecision::approve));
    EXPECT_EQ(messages, QStringList{QString::fromUtf8("ลองใหม่ได้ใน 42 วินาที")});
    // The language outlives this fixture, so English is put back for tests that do not set it
    // themselves.
    L10n::instance().setLanguage(Language::english);
}

TEST_F(LoginApprovalCardTest, AlreadyDecidedFetchesTheEditsWithoutAMessage) {
    const QString requestId = postRequest();
    openCard(requestId);
    // Another approver denied it; Alice's sync has not brought the bot's edit yet.
    homeserver.setSyncAnswersHeld(true);
    // Carol is created and joins while sync is held, so Alice's client cannot have learned of her
    // from sync.
    homeserver.addUser(QStringLiteral("@carol:localhost"), QStringLiteral("pw"),
                       QStringLiteral("Carol"));
    homeserver.appendEvent(serviceRoom, QStringLiteral("@carol:localhost"),
                           QStringLiteral("m.room.member"),
                           QJsonObject{{"membership", "join"}, {"displayname", "Carol C."}},
                           QStringLiteral("@carol:localhost"));
    // The record is copied out, changed and stored again under the same id, so the company server
    // already holds a denial when Alice approves.
    auto decided = *company.approvalRequest(requestId);
    decided.status = QStringLiteral("denied");
    decided.decidedBy = QStringLiteral("@carol:localhost");
    company.addApprovalRequest(decided);
    QStringList messages;
    QObject::connect(card.get(), &LoginApprovalCard::shortMessage,
                     [&](const QString &text) { messages.append(text); });
    // Opening the timeline may already have counted updates, so only growth from here on says
    // anything.
    const int changesBefore = changes;
    await(card->decide(ApprovalDecision::approve));
    EXPECT_TRUE(messages.isEmpty());
    // With sync still held, a new update can come only from the card fetching the edit after the
    // server's answer.
    EXPECT_GT(changes, changesBefore);
    EXPECT_FALSE(card->pending());
    // Alice pressed approve, but the card ends on the stored denial: the earlier decision wins.
    EXPECT_EQ(card->request().status, LoginApprovalStatus::denied);
    EXPECT_TRUE(card->statusText().startsWith("Denied by "));
    // Lets the held sync finish, so the client is not left waiting when the fixture is torn down.
    homeserver.setSyncAnswersHeld(false);
}

// The approver's notice dialog shows the bot's request of a colleague's new sign-in;
// Approve decides it and the colleague's device signs in.
TEST_F(LoginApprovalCardTest, ApprovingFromTheNoticeDialogSignsTheColleagueIn) {
    auto store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
    SettingsServiceMessagePreferences preferences(*store);
    // Stored before attachClient, so the center finds the flag already set when it takes on the
    // client.
    await(preferences.setBool(serviceMessagesHistoryKey(*client), true));
    ServiceMessageCenter center(preferences, clock);
    AllSignedIn accounts;
    AppRouter router(accounts);
    await(router.goTo(QStringLiteral("/rooms")));
    auto clients = std::make_shared<ClientList>();
    // The fixture keeps ownership of the client. The empty deleter lets the list share the pointer
    // without deleting it a second time.
    clients->append(std::shared_ptr<Client>(client.get(), [](Client *) {}));
    ServiceMessagePrompt::Environment environment;
    environment.center = &center;
    environment.router = &router;
    environment.clients = clients;
    environment.clock = clock;
    ServiceMessagePrompt prompt(std::move(environment));
    center.attachClient(*client);
    prompt.onLifecycleChanged(Qt::ApplicationActive);

    // Bob's second device asks to sign in with approval and waits.
    auto auth =
        std::make_shared<CompanyAuthApi>(company.baseUrl().toString(), client->httpClient, clock);
    const LoginCodeRequest request =
        await(auth->requestLoginCode(approvalPhone, std::nullopt, QStringLiteral("Bob's laptop")));
    // Follows from setApprovalRequired in SetUp. The waiter below makes sense only for this
    // channel, so the test stops if another was chosen.
    ASSERT_EQ(request.channel, LoginCodeChannel::approval);
    // The callback writes here by reference, so the variable must outlive the waiter's activity;
    // dispose at the end of the test closes that span.
    std::optional<SignInGrant> granted;
    auto waiter = LoginApprovalWaiter::create(
        auth, request,
        [&](SignInGrant grant) -> QCoro::Task<void> {
            granted = grant;
            co_return;
        },
        clock);
    waiter->setActive(true);

    // The request travels from the company server through the bot, the service room, Alice's sync
    // and the center before the dialog opens, hence a wait on the final effect.
    ASSERT_TRUE(eventually([&] { return prompt.dialogOpen() && prompt.hasMessage(); }));
    EXPECT_EQ(prompt.kind(), "loginApproval");
    LoginApprovalCard shown;
    shown.setServiceUrl(company.baseUrl().toString());
    shown.setPrompt(&prompt);
    // This request comes from the company server's own sign-in handling and not from postRequest,
    // so the name reads "bob" and not "Bob".
    EXPECT_EQ(shown.displayName(), "bob");
    EXPECT_EQ(shown.deviceName(), "Bob's laptop");
    EXPECT_TRUE(shown.pending());

    shown.approve();
    ASSERT_TRUE(processEventsUntil([&] { return !shown.busy(); }));
    const QJsonObject body = company.lastRequest(QStringLiteral("approval/decide")).json();
    // Compared with the id that Bob's device received, which ties the approval to that very
    // sign-in.
    EXPECT_EQ(body.value("request_id").toString(), request.requestId);
    EXPECT_EQ(body.value("decision").toString(), "approve");
    EXPECT_FALSE(body.value("openid_token").toString().isEmpty());
    EXPECT_EQ(shown.statusText(), "Approved by alice");
    EXPECT_FALSE(shown.pending());

    // The colleague's device gets its sign-in, and the bot's edit keeps the card decided.
    ASSERT_TRUE(eventually([&] { return granted.has_value(); }));
    EXPECT_EQ(granted->userId, waitingUser);
    // statusText already shows the local decision, so it cannot tell whether the edit came. The
    // status in request() turns approved once the bot's edited message is in.
    ASSERT_TRUE(
        eventually([&] { return shown.request().status == LoginApprovalStatus::approved; }));
    EXPECT_EQ(shown.statusText(), "Approved by alice");
    // Both are stopped while the objects they refer to, such as the grant, the center and the
    // router, still exist.
    waiter->dispose();
    prompt.dispose();
}

// The timeline draws the bot's request as the approval card, and the same message from anyone
// else as text.
TEST_F(LoginApprovalCardTest, OnlyTheBotsRequestIsDrawnAsTheCard) {
    const QString requestId = postRequest();
    const QString botMessage = bot->messageOf(session.userId, requestId);
    // The content is built from the same record as the bot's message, so the sender is the one
    // thing that can make the tiles differ. Even Alice, an approver, does not count as the bot.
    const QString forged = homeserver.appendEvent(
        serviceRoom, session.userId, QStringLiteral("m.room.message"),
        testing::FakeCompanyServer::loginApprovalContent(*company.approvalRequest(requestId)));
    Room *room = client->getRoomById(serviceRoom).get();
    // The forged message was sent last, so once it is in, the bot's earlier one is too.
    ASSERT_TRUE(processEventsUntil(
        [&] { return room->lastEvent() && room->lastEvent()->eventId == forged; }));
    timeline = await(room->openTimeline());
    MessageDisplay display;
    display.setTimeline(timeline);
    const auto tileOf = [&](const QString &eventId) {
        return display.item(eventId, {}, {}, false, QColor(), QColor(), 320).tile;
    };
    EXPECT_EQ(tileOf(botMessage), MessageTile::LoginApproval);
    EXPECT_EQ(tileOf(forged), MessageTile::Text);
}

// The card's view, loaded offscreen: the texts the user reads, and Approve deciding it.
TEST_F(LoginApprovalCardTest, TheViewShowsTheRequestAndApproves) {
    openCard(postRequest(299'000));
    QQmlEngine engine;
    // Collects QML errors raised at run time, such as failed bindings, which would otherwise go
    // unnoticed while the texts still look right.
    QStringList warnings;
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors) {
            warnings.append(error.toString());
        }
    });
    const QUrl url(
        QStringLiteral("qrc:/qt/qml/ZaviVari/qml/message_view/LoginApprovalCardView.qml"));
    QQmlComponent component(&engine, url);
    // The card is given at creation, so the bindings never run without one and cause warnings of
    // their own.
    std::unique_ptr<QObject> view(component.createWithInitialProperties(
        {{QStringLiteral("card"), QVariant::fromValue<QObject *>(card.get())}}));
    ASSERT_TRUE(view) << component.errorString().toStdString();
    const auto textOf = [&](const char *name) {
        auto *item = view->findChild<QObject *>(QString::fromLatin1(name));
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    };
    EXPECT_EQ(textOf("login_approval_title"), "Sign-in request");
    EXPECT_EQ(textOf("login_approval_name"), "Bob");
    EXPECT_EQ(textOf("login_approval_status"), "04:59");
    auto *approve = view->findChild<QObject *>(QStringLiteral("approve_login"));
    ASSERT_NE(approve, nullptr);
    EXPECT_EQ(approve->property("text").toString(), "Approve");
    EXPECT_TRUE(view->findChild<QQuickItem *>(QStringLiteral("deny_login"))->isVisible());
    // The view has no window to receive a mouse event, so the button's signal is raised directly.
    QMetaObject::invokeMethod(approve, "clicked");
    ASSERT_TRUE(
        processEventsUntil([&] { return textOf("login_approval_status") == "Approved by alice"; }));
    EXPECT_FALSE(view->findChild<QQuickItem *>(QStringLiteral("approve_login"))->isVisible());
    EXPECT_EQ(company.requestCount(QStringLiteral("approval/decide")), 1);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

// The card's countdown ticks only while some of the card is inside the list it stands in.
TEST_F(LoginApprovalCardTest, TheCountdownTicksOnlyWhileTheCardOverlapsItsList) {
    openCard(postRequest());
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQmlComponent component(&engine);
    // The list is 300 high and the card starts at y 500. At contentY 0 the visible span is 0 to
    // 300 and misses the card; at 400 it is 400 to 700 and the card's top lies inside.
    component.setData(R"(
import QtQuick
import ZaviVari
Flickable {
    width: 400; height: 300; contentHeight: 2000
    property alias card: cardView.card
    LoginApprovalCardView { id: cardView; y: 500 }
}
)",
                      QUrl(QStringLiteral("qrc:/login_approval_list.qml")));
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{QStringLiteral("card"), QVariant::fromValue<QObject *>(card.get())}}));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *list = qobject_cast<QQuickItem *>(root.get());
    QQuickWindow window;
    window.resize(400, 300);
    // Sets the visual parent only; root still owns the list, and the window, declared later, is
    // destroyed before it.
    list->setParentItem(window.contentItem());
    window.show();
    // Waits for both values together, so a card that notices the scroll but does not start or stop
    // its countdown fails.
    const auto ticksWhen = [&](bool expected) {
        return processEventsUntil(
            [&] { return card->onScreen() == expected && card->ticking() == expected; });
    };
    EXPECT_TRUE(ticksWhen(false)) << "below the list";
    list->setProperty("contentY", 400);
    EXPECT_TRUE(ticksWhen(true)) << "scrolled into the list";
    list->setProperty("contentY", 0);
    EXPECT_TRUE(ticksWhen(false)) << "scrolled out again";
}

} // namespace
} // namespace zv
