#include "app/app_router.h"
#include "app/back_navigation_scope.h"
#include "pages/sign_in/sign_in_page_factory.h"
#include "pages/sign_in/sign_in_page_fixture.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using namespace zv::testing;

TEST_F(SignInPageControllerTest, EveryWayOfWritingTheNumberRequestsTheSameOne) {
    struct Case {
        const char *typed;
        bool valid;
    };
    const Case cases[] = {
        {"+66 81 234 5678", true}, {"66812345678", true}, {"812345678", true},
        {"0812345678", true},      {"0212345678", false}, {"08123456", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        page->backToStart();
        const int before = requests(QStringLiteral("request"));
        requestCodeFor(QString::fromUtf8(c.typed));
        if (c.valid) {
            EXPECT_EQ(page->step(), SignInPageController::Step::code);
            EXPECT_EQ(page->requestPhone(), phone);
            EXPECT_EQ(company.lastRequest(QStringLiteral("request")).json().value("phone"), phone);
            EXPECT_EQ(page->subtitle(), QStringLiteral("6-digit code sent to 081-234-5678"));
        } else {
            EXPECT_EQ(page->step(), SignInPageController::Step::phone);
            EXPECT_EQ(page->phoneError(), QStringLiteral("Invalid mobile number"));
            EXPECT_EQ(requests(QStringLiteral("request")), before);
        }
    }
}

TEST_F(SignInPageControllerTest, TheSixthDigitSignsInThroughTheCompanyAndTheHomeserver) {
    int focusRequests = 0;
    QObject::connect(page.get(), &SignInPageController::focusCodeFieldRequested,
                     [&] { ++focusRequests; });
    requestCodeFor(QStringLiteral("+66 81-234-5678"));
    EXPECT_EQ(focusRequests, 1);
    EXPECT_EQ(page->resendSeconds(), 60);
    page->onCodeChanged(QStringLiteral("12345"));
    settle();
    EXPECT_EQ(requests(QStringLiteral("verify")), 0);

    page->onCodeChanged(QStringLiteral("123456"));
    ASSERT_TRUE(processEventsUntil([&] { return signedIn(); }));
    EXPECT_FALSE(page->busy());

    const QJsonObject verify = company.lastRequest(QStringLiteral("verify")).json();
    EXPECT_EQ(verify.value("code"), "123456");
    EXPECT_EQ(verify.value("request_id"), page->request()->requestId);
    EXPECT_EQ(verify.value("device_name"), "ZaviVari desk (windows)");
    const QJsonObject login = homeserver.server().requests(loginPath).last().json();
    EXPECT_EQ(login.value("type"), "org.matrix.login.jwt");
    ASSERT_EQ(target.added.size(), 1);
    EXPECT_EQ(target.added[0]->userID(), alice);
    EXPECT_TRUE(target.added[0]->isLogged());
}

TEST_F(SignInPageControllerTest, ThePageIsLeftBeforeTheFirstSyncAnswers) {
    // A big account's first answer takes the server many seconds; the account is added and
    // the page left as soon as the login is granted, and the answer is stored when it comes.
    homeserver.setSyncAnswersHeld(true);
    requestCodeFor(phone);
    page->onCodeChanged(QStringLiteral("123456"));
    ASSERT_TRUE(processEventsUntil([&] { return signedIn(); }));
    ASSERT_EQ(target.added.size(), 1);
    const std::shared_ptr<Client> client = target.added[0];
    EXPECT_TRUE(client->isLogged());
    EXPECT_FALSE(client->prevBatch());
    EXPECT_FALSE(page->busy());
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount(alice) == 1; }));
    EXPECT_FALSE(client->prevBatch());

    homeserver.setSyncAnswersHeld(false);
    ASSERT_TRUE(processEventsUntil([&] { return client->prevBatch().has_value(); }));
    int initialSyncs = 0;
    for (const RecordedRequest &request :
         homeserver.server().requests(QStringLiteral("/_matrix/client/v3/sync"))) {
        initialSyncs += request.query.hasQueryItem(QStringLiteral("since")) ? 0 : 1;
    }
    EXPECT_EQ(initialSyncs, 1);
}

TEST_F(SignInPageControllerTest, CodeAnswersShowTheirTextsAndLockTheInput) {
    struct Case {
        const char *name;
        ScriptedResponse answer;
        QString error;
        bool locked;
        bool codeCleared;
    };
    const Case cases[] = {
        {"expired", ScriptedResponse::json(QJsonObject{{"error", "expired"}}, 410),
         "Code expired. Get a new code.", true, true},
        {"too many", ScriptedResponse::json(QJsonObject{{"error", "too_many_attempts"}}, 429),
         "No attempts left. Get a new code.", true, true},
        {"one left",
         ScriptedResponse::json(QJsonObject{{"error", "invalid_code"}, {"attempts_left", 1}}, 400),
         "Incorrect code. 1 attempt left.", false, true},
        {"three left",
         ScriptedResponse::json(QJsonObject{{"error", "invalid_code"}, {"attempts_left", 3}}, 400),
         "Incorrect code. 3 attempts left.", false, true},
        {"server down", ScriptedResponse::raw("<html/>", "text/html", 503),
         "Cannot connect. Check your connection and try again.", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        page->backToStart();
        requestCodeFor(phone);
        company.enqueue(QStringLiteral("verify"), c.answer);
        page->onCodeChanged(QStringLiteral("999999"));
        ASSERT_TRUE(processEventsUntil([&] { return !page->codeError().isEmpty(); }));
        waitIdle();
        EXPECT_EQ(page->codeError(), c.error);
        EXPECT_EQ(page->codeLocked(), c.locked);
        EXPECT_EQ(page->codeText().isEmpty(), c.codeCleared);
        // A refused code has to be typed again; after a connection failure it can be sent again.
        EXPECT_EQ(page->canVerifyCode(), !c.codeCleared);
    }
    EXPECT_TRUE(target.added.isEmpty());
}

TEST_F(SignInPageControllerTest, TheResendCountdownIsRightAfterTheBackground) {
    for (const int resendAfter : {60, 30}) {
        SCOPED_TRACE(resendAfter);
        page->backToStart();
        company.enqueue(QStringLiteral("request"),
                        ScriptedResponse::json(
                            QJsonObject{{"request_id", "r"}, {"resend_after", resendAfter}}));
        requestCodeFor(phone);
        EXPECT_EQ(page->resendSeconds(), resendAfter);
        clock->advance(1s);
        EXPECT_EQ(page->resendSeconds(), resendAfter - 1);
        EXPECT_EQ(page->resendText(), QStringLiteral("Resend code in %1 s").arg(resendAfter - 1));

        page->setApplicationActive(false);
        clock->advance(30s);
        page->setApplicationActive(true);
        EXPECT_EQ(page->resendSeconds(), std::max(0, resendAfter - 31));

        // A resend is refused until the countdown has run out.
        const int before = requests(QStringLiteral("request"));
        await(page->requestCodeTask());
        EXPECT_EQ(requests(QStringLiteral("request")), before + (resendAfter <= 31 ? 1 : 0));
    }
}

TEST_F(SignInPageControllerTest, ARateLimitedResendRestartsTheCountdown) {
    requestCodeFor(phone);
    clock->advance(60s);
    EXPECT_EQ(page->resendText(), QStringLiteral("Resend code"));
    company.enqueue(
        QStringLiteral("request"),
        ScriptedResponse::json(QJsonObject{{"error", "rate_limited"}, {"retry_after", 45}}, 429));
    await(page->requestCodeTask());
    EXPECT_EQ(page->resendSeconds(), 45);
    EXPECT_EQ(page->codeError(), QStringLiteral("Try again in 45 s"));
}

TEST_F(SignInPageControllerTest, TheAccountLimitAndDecidedRequestsAreNamed) {
    target.limitReached = true;
    requestCodeFor(phone);
    EXPECT_EQ(page->phoneError(), text("signInAccountLimitReached"));
    EXPECT_EQ(requests(QStringLiteral("request")), 0);
    EXPECT_EQ(page->signInErrorText(SignInServiceError(SignInServiceErrorKind::alreadyDecided)),
              text("signInRequestAlreadyDecided"));
}

TEST_F(SignInPageControllerTest, AGrantForAnotherUserIsRefused) {
    homeserver.addUser(bob, QStringLiteral("pw"));
    requestCodeFor(phone);
    company.enqueue(QStringLiteral("verify"),
                    ScriptedResponse::json(QJsonObject{
                        {"login_token", company.issueLoginToken(bob)}, {"user_id", alice}}));
    page->onCodeChanged(QStringLiteral("123456"));
    ASSERT_TRUE(processEventsUntil([&] { return !page->codeError().isEmpty(); }));
    waitIdle();
    EXPECT_EQ(page->codeError(), text("signInUserMismatch"));
    EXPECT_TRUE(target.added.isEmpty());
    EXPECT_TRUE(target.routes.isEmpty());
    // The session the login made on the server is gone again.
    for (const auto &session : homeserver.sessions()) {
        EXPECT_NE(session.userId, bob);
    }
    EXPECT_FALSE(target.made.last()->isLogged());
}

TEST_F(SignInPageControllerTest, AFailedLoginKeepsTheGrantForTheNextTry) {
    requestCodeFor(phone);
    homeserver.server().enqueue("POST", loginPath,
                                ScriptedResponse::matrixError(500, "M_UNKNOWN", "down"));
    page->onCodeChanged(QStringLiteral("123456"));
    ASSERT_TRUE(processEventsUntil([&] { return !page->codeError().isEmpty(); }));
    waitIdle();
    EXPECT_TRUE(page->keptGrant());
    await(page->loginWithCodeTask());
    EXPECT_TRUE(signedIn());
    EXPECT_EQ(requests(QStringLiteral("verify")), 1);
}

TEST_F(SignInPageControllerTest, ApprovalPollsOnlyWhileVisibleAndSignsInOnceOnResume) {
    company.setApprovalRequired(phone);
    requestCodeFor(phone);
    ASSERT_EQ(page->step(), SignInPageController::Step::approval);
    EXPECT_EQ(page->approvalCountdown(), QStringLiteral("05:00"));
    EXPECT_EQ(page->maskedPhone(), QStringLiteral("081-xxx-x678"));
    settle();
    EXPECT_EQ(requests(QStringLiteral("approval/poll")), 0);

    page->setApprovalViewVisible(true);
    ASSERT_TRUE(processEventsUntil([&] { return requests(QStringLiteral("approval/poll")) == 1; }));
    for (int i = 0; i < 6; ++i) {
        clock->advance(1s);
        settle();
    }
    EXPECT_EQ(requests(QStringLiteral("approval/poll")), 3);
    EXPECT_EQ(page->approvalCountdown(), QStringLiteral("04:54"));
    EXPECT_EQ(page->approvalTitle(), QStringLiteral("Waiting for approval"));

    page->setApprovalViewVisible(false);
    for (int i = 0; i < 9; ++i) {
        clock->advance(1s);
    }
    settle();
    EXPECT_EQ(requests(QStringLiteral("approval/poll")), 3);

    // Approved while the card was hidden; showing it polls at once, and the app goes to the
    // background before that poll is answered.
    company.grantApproval(company.lastRequestId());
    page->setApprovalViewVisible(true);
    page->setApplicationActive(false);
    ASSERT_TRUE(
        processEventsUntil([&] { return page->approvalStatus() == QLatin1String("approved"); }));
    settle();
    EXPECT_TRUE(target.added.isEmpty());
    page->setApplicationActive(true);
    ASSERT_TRUE(processEventsUntil([&] { return signedIn(); }));
    waitIdle();
    page->setApplicationActive(false);
    page->setApplicationActive(true);
    settle();
    EXPECT_EQ(target.added.size(), 1);
}

TEST_F(SignInPageControllerTest, ADeniedApprovalIsSaidOutLoud) {
    company.setApprovalRequired(phone);
    requestCodeFor(phone);
    page->showAdminCodeEntry();
    company.denyApproval(company.lastRequestId());
    page->setApprovalViewVisible(true);
    ASSERT_TRUE(processEventsUntil([&] { return page->approvalStatus() == "denied"; }));
    EXPECT_EQ(page->approvalTitle(), QStringLiteral("Sign-in denied"));
    EXPECT_FALSE(page->canVerifyCode());

    // A code typed just before the denial arrived is answered with the denial.
    company.setApprovalRequired(phone);
    page->backToStart();
    requestCodeFor(phone);
    page->setApprovalViewVisible(true);
    ASSERT_TRUE(processEventsUntil([&] { return requests(QStringLiteral("approval/poll")) == 2; }));
    settle();
    company.denyApproval(company.lastRequestId());
    page->showAdminCodeEntry();
    page->onCodeChanged(QStringLiteral("12345"));
    clock->advance(3s);
    page->onCodeChanged(QStringLiteral("123456"));
    ASSERT_TRUE(
        processEventsUntil([&] { return !page->busy() && page->approvalStatus() != "pending"; }));
    EXPECT_EQ(page->codeError(), QStringLiteral("Sign-in denied"));
    EXPECT_EQ(requests(QStringLiteral("verify")), 0);
    EXPECT_TRUE(target.added.isEmpty());
}

TEST_F(SignInPageControllerTest, APastedMessageFillsBothFieldsAndSignsInById) {
    company.addLoginId(QStringLiteral("qz-7k4q2m"), QStringLiteral("abcd-efgh-jkmn"), alice);
    page->selectMethod(SignInPageController::Method::id);
    page->onLoginIdChanged(QStringLiteral("Hi!\nID: qz-7k4q2m\nCode: ABCDEFGHJKMN\n"));
    EXPECT_EQ(page->loginId(), QStringLiteral("qz-7k4q2m"));
    EXPECT_EQ(page->idCode(), QStringLiteral("abcd-efgh-jkmn"));
    EXPECT_TRUE(page->canLoginWithId());

    const SignInCodeEdit edit =
        page->editIdCode(page->idCode(), page->idCode() + QStringLiteral("x"), 15, false);
    EXPECT_EQ(edit.text, QStringLiteral("abcd-efgh-jkmn"));
    EXPECT_EQ(page->idError(), QStringLiteral("The code has 12 characters; it is complete."));

    await(page->loginWithIdCodeTask());
    EXPECT_TRUE(signedIn());
    EXPECT_EQ(company.lastRequest(QStringLiteral("login/id")).json().value("login_id"),
              "qz-7k4q2m");
    ASSERT_EQ(target.added.size(), 1);
    EXPECT_EQ(target.added[0]->userID(), alice);
    // The new account may now be asked for its name.
    EXPECT_EQ(target.signedInUsers, QStringList{alice});
}

TEST_F(SignInPageControllerTest, LeavingTheIdPageWhileItsRequestRunsSignsNothingIn) {
    company.addLoginId(QStringLiteral("qz-7k4q2m"), QStringLiteral("abcd-efgh-jkmn"), alice);
    company.setLoginIdAnswersHeld(true);
    page->selectMethod(SignInPageController::Method::id);
    page->onLoginIdChanged(QStringLiteral("ID: qz-7k4q2m\nCode: ABCDEFGHJKMN\n"));
    ASSERT_TRUE(page->canLoginWithId());
    page->loginWithIdCode();
    ASSERT_TRUE(processEventsUntil([&] { return company.heldLoginIdAnswerCount() == 1; }));

    // The page is left; the grant then comes, but nothing signs in with it. A page opened
    // after it signs in with the next answer, and only that one account is added.
    page.reset();
    company.releaseLoginIdAnswers();
    company.setLoginIdAnswersHeld(false);
    page = std::make_unique<SignInPageController>(makeEnvironment());
    page->selectMethod(SignInPageController::Method::id);
    page->onLoginIdChanged(QStringLiteral("ID: qz-7k4q2m\nCode: ABCDEFGHJKMN\n"));
    await(page->loginWithIdCodeTask());
    ASSERT_TRUE(signedIn());
    EXPECT_EQ(company.requestCount(QStringLiteral("login/id")), 2);
    EXPECT_EQ(target.added.size(), 1);
    int logins = 0;
    for (const RecordedRequest &request :
         homeserver.server().requests(QStringLiteral("/_matrix/client/v3/login"))) {
        logins += request.method == "POST" ? 1 : 0;
    }
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(page->idError().isEmpty());
}

TEST_F(SignInPageControllerTest, IdErrorsNameTheWaitInMinutes) {
    page->selectMethod(SignInPageController::Method::id);
    page->onLoginIdChanged(QStringLiteral("qz-7k4q2m"));
    page->editIdCode({}, QStringLiteral("abcdefghjkmn"), 12, false);
    struct Case {
        ScriptedResponse answer;
        QString error;
    };
    const Case cases[] = {
        {ScriptedResponse::json(QJsonObject{{"error", "invalid_code"}}, 400), "Wrong ID or code"},
        {ScriptedResponse::json(QJsonObject{{"error", "too_many_attempts"}, {"retry_after", 61}},
                                429),
         "Too many attempts. Wait 2 minutes"},
        {ScriptedResponse::json(QJsonObject{{"error", "too_many_attempts"}, {"retry_after", 60}},
                                429),
         "Too many attempts. Wait 1 minutes"},
        {ScriptedResponse::json(QJsonObject{{"error", "slow"}, {"retry_after", 120}}, 429),
         "Try again in 2 minutes"},
        // No wait, or one that is no positive number of seconds, names no minutes.
        {ScriptedResponse::json(QJsonObject{{"error", "too_many_attempts"}}, 429),
         "Too many attempts. Try again later"},
        {ScriptedResponse::json(QJsonObject{{"error", "too_many_attempts"}, {"retry_after", -30}},
                                429),
         "Too many attempts. Try again later"},
        {ScriptedResponse::json(QJsonObject{{"error", "slow"}, {"retry_after", 0}}, 429),
         "Too many attempts. Try again later"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        company.enqueue(QStringLiteral("login/id"), c.answer);
        await(page->loginWithIdCodeTask());
        EXPECT_EQ(page->idError(), c.error);
    }
}

TEST_F(SignInPageControllerTest, AnIncompleteIdFormSendsNothing) {
    page->selectMethod(SignInPageController::Method::id);
    struct Case {
        const char *name;
        QString loginId;
        QString code;
        bool valid;
    };
    const Case cases[] = {
        {"a login id of spaces", QStringLiteral("   "), QStringLiteral("abcdefghjkmn"), false},
        {"11 characters besides the dashes", QStringLiteral("qz-7k4q2m"),
         QStringLiteral("abcd-efgh-jkm"), false},
        {"12 characters with dashes", QStringLiteral("qz-7k4q2m"), QStringLiteral("abcd-efgh-jkmn"),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        page->onLoginIdChanged(c.loginId);
        page->editIdCode({}, c.code, int(c.code.size()), false);
        EXPECT_EQ(page->canLoginWithId(), c.valid);
    }
    page->onLoginIdChanged(QStringLiteral("   "));
    await(page->loginWithIdCodeTask());
    EXPECT_EQ(requests(QStringLiteral("login/id")), 0);
    EXPECT_FALSE(page->busy());
    EXPECT_EQ(page->idError(), QString());
}

// The routes of a signed-in app, for the add-account page.
class SignedInRoutes : public RouteEnvironment {
public:
    bool anyClientSignedIn() const override { return true; }
    bool hasClientNamed(const QString &) const override { return false; }
    void activateClientNamed(const QString &) override {}
    QCoro::Task<bool> isHiddenServiceRoom(std::optional<QString>, QString) override {
        co_return false;
    }
    void startCall(std::optional<QString>, QString) override {}
};

TEST_F(SignInPageControllerTest, BackOnACodeGoesAStepBackAndOnlyTheFirstStepLeavesThePage) {
    enum class Input { backButton, escape, mouseBack };
    struct Case {
        const char *name;
        Input input;
        // Where leaving the first step goes: the page's own route, or the router's parent.
        QStringList targetRoutes;
    };
    const Case cases[] = {
        {"the app bar's back button", Input::backButton, {SignInPageController::settingsRoute}},
        {"Escape", Input::escape, {}},
        {"the mouse's back button", Input::mouseBack, {}},
    };
    const QString addAccount = QStringLiteral("/rooms/settings/addaccount");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SignedInRoutes routes;
        AppRouter router(routes);
        ModalRouteStack modals;
        BackNavigationScope scope(router, modals);
        await(router.goTo(addAccount));
        target.routes.clear();
        page = std::make_unique<SignInPageController>(makeEnvironment(), true);
        holdSignInBackHandler(*page, scope, router);
        page->selectMethod(SignInPageController::Method::phone);
        EXPECT_TRUE(page->hasBackButton());
        const auto press = [&] {
            switch (c.input) {
            case Input::backButton:
                page->back();
                return true;
            case Input::escape:
                return scope.handleKey(Qt::Key_Escape, Qt::NoModifier);
            case Input::mouseBack:
                return scope.handleMousePress(Qt::BackButton);
            }
            return false;
        };

        requestCodeFor(QStringLiteral("0812345678"));
        ASSERT_EQ(page->step(), SignInPageController::Step::code);
        EXPECT_TRUE(press());
        EXPECT_EQ(page->step(), SignInPageController::Step::phone);
        EXPECT_FALSE(page->request().has_value());
        EXPECT_EQ(page->phoneText(), QStringLiteral("0812345678"));
        EXPECT_EQ(router.location(), addAccount);
        EXPECT_TRUE(target.routes.isEmpty());

        // From the first step the page is left.
        EXPECT_TRUE(press());
        EXPECT_EQ(target.routes, c.targetRoutes);
        if (c.input != Input::backButton) {
            EXPECT_TRUE(processEventsUntil(
                [&] { return router.location() == SignInPageController::settingsRoute; }));
        }
        page.reset();
    }
}

TEST_F(SignInPageControllerTest, TheFirstSignInHasNoWayBackFromItsFirstStep) {
    EXPECT_FALSE(page->hasBackButton());
    page->back();
    EXPECT_TRUE(target.routes.isEmpty());
    EXPECT_FALSE(page->handleBackAction());
    requestCodeFor(phone);
    EXPECT_TRUE(page->hasBackButton());
    EXPECT_TRUE(page->handleBackAction());
    EXPECT_EQ(page->step(), SignInPageController::Step::phone);
}

class QrSignInTest : public SignInPageControllerTest {
protected:
    void SetUp() override {
        SignInPageControllerTest::SetUp();
        page->selectMethod(SignInPageController::Method::qr);
    }
    QrLoginController &qr() { return page->qr(); }
    // Moves the clock and lets the step it starts finish.
    void step(std::chrono::milliseconds by = 2s) {
        clock->advance(by);
        ASSERT_TRUE(processEventsUntil([&] { return !qr().busy(); }));
    }
    void start() {
        qr().setViewVisible(true);
        ASSERT_TRUE(processEventsUntil([&] { return !qr().payload().isEmpty(); }));
    }
};

TEST_F(QrSignInTest, AClaimedCodeKeepsTheWindowOpenAndAnApprovalSignsIn) {
    start();
    const QUrl link(qr().payload());
    EXPECT_EQ(link.scheme(), QStringLiteral("com.zavivari.chat"));
    EXPECT_EQ(link.host(), QStringLiteral("qr-login"));
    const QUrlQuery query(link);
    EXPECT_EQ(query.queryItemValue("sid"), company.qrSessionIds().last());
    EXPECT_EQ(query.queryItemValue("hs"), QStringLiteral("127.0.0.1"));

    // A scan at minute four keeps the loop going past minute five.
    company.setQrSessionLifetime(600);
    qr().restart();
    ASSERT_TRUE(processEventsUntil([&] { return !qr().payload().isEmpty() && !qr().busy(); }));
    for (int i = 0; i < 120; ++i) {
        step();
    }
    company.claimQrSession(company.qrSessionIds().last());
    step();
    EXPECT_EQ(qr().status(), QrLoginStatus::claimed);
    for (int i = 0; i < 40; ++i) {
        step();
    }
    EXPECT_FALSE(qr().stopped());

    company.approveQrSession(company.qrSessionIds().last(), alice);
    clock->advance(2s);
    ASSERT_TRUE(processEventsUntil([&] { return signedIn(); }));
    ASSERT_EQ(target.added.size(), 1);
    EXPECT_EQ(target.added[0]->userID(), alice);
}

TEST_F(QrSignInTest, LosingAndRegainingTheScreenDuringARunStartsNoSecondOne) {
    qr().setViewVisible(true);
    ASSERT_TRUE(qr().busy()) << "the first run waits for the company server";
    qr().setViewVisible(false);
    EXPECT_FALSE(qr().active());
    qr().setViewVisible(true);
    EXPECT_TRUE(qr().active());
    ASSERT_TRUE(processEventsUntil([&] { return !qr().payload().isEmpty() && !qr().busy(); }));
    EXPECT_EQ(company.qrSessionIds().size(), 1);
}

TEST_F(QrSignInTest, AnExpiredSessionIsReplacedAndFiveIdleMinutesStopTheLoop) {
    company.setQrSessionLifetime(60);
    start();
    const QString first = company.qrSessionIds().last();
    for (int i = 0; i < 30; ++i) {
        step();
    }
    // The first poll past the lifetime ends the session; a new one follows 0.9 s later.
    EXPECT_TRUE(qr().payload().isEmpty());
    EXPECT_TRUE(qr().expired());
    step(900ms);
    EXPECT_FALSE(qr().payload().isEmpty());
    EXPECT_NE(company.qrSessionIds().last(), first);

    for (int i = 0; i < 200 && !qr().stopped(); ++i) {
        step();
    }
    EXPECT_TRUE(qr().stopped());
    EXPECT_TRUE(qr().payload().isEmpty());
    const int polls = company.requestCount(QStringLiteral("qr/poll"));
    step(10s);
    EXPECT_EQ(company.requestCount(QStringLiteral("qr/poll")), polls);

    qr().restart();
    ASSERT_TRUE(processEventsUntil([&] { return !qr().payload().isEmpty(); }));
    EXPECT_FALSE(qr().stopped());
}

TEST_F(QrSignInTest, ErrorsShowTheirTextAndStopPolling) {
    start();
    struct Case {
        int status;
        QString text;
    };
    for (const Case &c :
         {Case{410, "QR code expired"}, Case{429, "Too many attempts. Try again later"},
          Case{503, "Cannot connect. Check your connection and try again."}}) {
        SCOPED_TRACE(c.status);
        company.enqueue(QStringLiteral("qr/poll"), ScriptedResponse::json(QJsonObject(), c.status));
        step();
        EXPECT_EQ(qr().error(), c.text);
        const int polls = company.requestCount(QStringLiteral("qr/poll"));
        step();
        step();
        EXPECT_EQ(company.requestCount(QStringLiteral("qr/poll")), polls);
        qr().restart();
        ASSERT_TRUE(processEventsUntil([&] { return !qr().payload().isEmpty() && !qr().busy(); }));
    }
}

TEST_F(QrSignInTest, AnApprovalInTheBackgroundSignsInOnResume) {
    start();
    company.approveQrSession(company.qrSessionIds().last(), alice);
    clock->advance(2s);
    page->setApplicationActive(false);
    ASSERT_TRUE(processEventsUntil([&] { return qr().pendingToken().has_value(); }));
    settle();
    EXPECT_TRUE(target.added.isEmpty());
    page->setApplicationActive(true);
    ASSERT_TRUE(processEventsUntil([&] { return signedIn(); }));
}

} // namespace
} // namespace zv
