#include "api/matrix_names.h"
#include "company/case_service.h"
#include "company/cases/case_alert_scheduler.h"
#include "company/cases/case_records.h"
#include "support/language_scope.h"
#include "support/signal_recorder.h"
#include "support/signed_in_client_fixture.h"
#include "support/sync_fixture_builder.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

using namespace std::chrono_literals;

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");
const QString carol = QStringLiteral("@carol:localhost");
const QString bot = QStringLiteral("@casebot:localhost");

TEST(CaseLocationTest, TheEventIdIsQueryEncodedAndTheRoomIdIsNot) {
    EXPECT_EQ(caseLocation(QStringLiteral("c"), QStringLiteral("!r:s"), QStringLiteral("$e")),
              QStringLiteral("/rooms/!r:s?client=c&event=%24e"));
}

TEST(CaseTextTest, TheCaseTextElseNothingWhileLockedElseTheBody) {
    struct Case {
        const char *name;
        QString type;
        QJsonObject content;
        QString text;
    };
    const Case cases[] = {
        {"the case text", eventType::roomMessage,
         caseMessageContent(QStringLiteral(" Disk full "), CasePriority::critical),
         QStringLiteral("Disk full")},
        {"no case object: the body",
         eventType::roomMessage,
         {{"msgtype", "com.zavivari.case"}, {"body", "🔴 Printer"}},
         QStringLiteral("🔴 Printer")},
        {"a case text that is no text: the body",
         eventType::roomMessage,
         {{"msgtype", "com.zavivari.case"},
          {"body", "🔴 Printer"},
          {"com.zavivari.case", QJsonObject{{"text", 5}}}},
         QStringLiteral("🔴 Printer")},
        {"still encrypted",
         eventType::roomEncrypted,
         {{"body", "** Unable to decrypt **"}},
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Event event(c.content, c.type, QStringLiteral("$case"), alice,
                          QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), nullptr);
        EXPECT_EQ(caseTextOf(event), c.text);
    }
}

class CaseServiceTest : public SignedInClientFixture {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInClientFixture::clientOptions();
        options.importantStateEvents.insert(eventType::companyRoles);
        options.importantStateEvents.insert(msgType::companyCase);
        options.importantStateEvents.insert(eventType::callMember);
        return options;
    }

    void SetUp() override {
        SignedInClientFixture::SetUp();
        roles({alice, bob});
        sync.joined(QStringLiteral("dev"))
            .create(bot)
            .canonicalAlias(QStringLiteral("#developers:localhost"))
            .member(bot)
            .member(alice)
            .member(bob, QStringLiteral("join"), QStringLiteral("Bob B"))
            .member(carol);
        sync.applyTo(*client);
        room = client->getRoomById(sync.roomIdFor(QStringLiteral("dev")));
        ASSERT_TRUE(room);
    }

    void TearDown() override {
        delete service;
        room.reset();
        SignedInClientFixture::TearDown();
    }

    void roles(const QJsonArray &developers) {
        sync.joined(QStringLiteral("news"))
            .canonicalAlias(QStringLiteral("#announcements:localhost"))
            .state(eventType::companyRoles, QString(), {{"developer", developers}});
        sync.applyTo(*client);
    }

    // A case message and the bot's state of it; the state's level escalates it.
    void reportCase(const QString &caseId, const QString &reporter, QJsonObject state,
                    qint64 messageMs) {
        sync.joined(QStringLiteral("dev"))
            .event(eventType::roomMessage, reporter,
                   caseMessageContent(QStringLiteral("Printer on fire"), CasePriority::normal),
                   messageMs, caseId);
        if (!state.contains("status")) {
            state.insert("status", "open");
        }
        sync.joined(QStringLiteral("dev")).state(msgType::companyCase, caseId, state, bot);
        sync.applyTo(*client);
    }

    // A service of its own, for a client that has synced already.
    void startService() {
        delete service;
        service = CaseService::attachTo(*client);
        service->setMounted(true);
        sounds = recordSignal(service, &CaseService::soundRequested);
        vibrations = recordSignal(service, &CaseService::vibrationRequested);
    }

    qint64 nowMs() const { return clock->nowMs(); }

    SyncFixtureBuilder sync{alice};
    std::shared_ptr<Room> room;
    CaseService *service = nullptr;
    std::shared_ptr<QList<QVariantList>> sounds;
    std::shared_ptr<QList<QVariantList>> vibrations;
    LanguageScope english{Language::english};
};

TEST_F(CaseServiceTest, OnlyADeveloperWhoDidNotReportTheCaseIsAlertedAtLevelOneOrTwo) {
    struct Case {
        const char *name;
        QJsonArray developers;
        QString reporter;
        int askedLevel;
        int stateLevel;
        QString status;
        // 0: nothing, 1: banner and sound, 2: ring dialog.
        int shown;
    };
    const Case cases[] = {
        {"a developer at notify level", {alice, bob}, bob, 1, 0, "open", 1},
        {"a developer at ring level", {alice, bob}, bob, 2, 0, "open", 2},
        {"the state rings though the notice notifies", {alice, bob}, bob, 1, 2, "open", 2},
        {"level 3", {alice, bob}, bob, 3, 0, "open", 0},
        {"the reporter", {alice, bob}, alice, 1, 0, "open", 0},
        {"no developer", {bob}, bob, 1, 0, "open", 0},
        {"a claimed case", {alice, bob}, bob, 1, 0, "claimed", 0},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString caseId = QStringLiteral("$case%1").arg(++number);
        roles(c.developers);
        QJsonObject state{{"status", c.status}, {"number", number}};
        if (c.stateLevel > 0) {
            state.insert("level", c.stateLevel);
        }
        reportCase(caseId, c.reporter, state, nowMs());
        startService();
        await(service->loadEscalatedCase(room, caseId, c.askedLevel, clock->now()));
        EXPECT_EQ(service->scheduler().pending().size(), c.shown > 0 ? 1 : 0);
        EXPECT_EQ(service->bannerShown(), c.shown == 1);
        EXPECT_EQ(service->ringShown(), c.shown == 2);
        if (c.shown == 1) {
            EXPECT_EQ(service->bannerText(), QStringLiteral("Unclaimed case\nPrinter on fire"));
            EXPECT_EQ(*sounds, (QList<QVariantList>{{CaseService::attentionSound, false}}));
            EXPECT_EQ(vibrations->size(), 1);
        }
        if (c.shown == 2) {
            EXPECT_EQ(service->ringTitle(),
                      QStringLiteral("Case #%1 is still unclaimed").arg(number));
            EXPECT_EQ(service->ringReporter(), QStringLiteral("Reported by Bob B"));
            EXPECT_EQ(*sounds, (QList<QVariantList>{{CaseService::ringSound, true}}));
        }
        if (c.shown == 0) {
            EXPECT_TRUE(sounds->isEmpty());
        }
        // Closed by the bot: nothing stays.
        sync.joined(QStringLiteral("dev"))
            .state(msgType::companyCase, caseId, {{"status", "closed"}}, bot);
        sync.applyTo(*client);
        ASSERT_TRUE(processEventsUntil([&] { return service->scheduler().pending().isEmpty(); }));
        EXPECT_FALSE(service->bannerShown());
        EXPECT_FALSE(service->ringShown());
    }
}

TEST_F(CaseServiceTest, AnEscalationNoticeAlertsOnlyWhomItMentions) {
    reportCase(QStringLiteral("$quiet"), bob, {{"number", 1}}, nowMs());
    reportCase(QStringLiteral("$loud"), bob, {{"number", 2}}, nowMs());
    startService();
    const auto notice = [&](const QString &caseId, const QJsonArray &mentioned,
                            const QString &sender) {
        return Event(QJsonObject{{"msgtype", "m.notice"},
                                 {"body", "escalated"},
                                 {"m.mentions", QJsonObject{{"user_ids", mentioned}}},
                                 {"com.zavivari.case.escalate",
                                  QJsonObject{{"case", caseId}, {"level", 1}}}},
                     eventType::roomMessage, QStringLiteral("$notice") + caseId, sender,
                     clock->now(), room.get());
    };
    service->onEvent(notice(QStringLiteral("$quiet"), {bob}, bot));
    service->onEvent(notice(QStringLiteral("$quiet"), {alice}, carol));
    EXPECT_TRUE(service->scheduler().pending().isEmpty()) << "decided before any wait";
    service->onEvent(notice(QStringLiteral("$loud"), {alice}, bot));
    ASSERT_TRUE(processEventsUntil([&] { return service->bannerShown(); }));
    EXPECT_EQ(service->scheduler().pending().keys(),
              QStringList{room->id() + QStringLiteral("/$loud")});
}

TEST_F(CaseServiceTest, ARingOfTheBotLoadsTheRingingCasesWhileItIsFresh) {
    reportCase(QStringLiteral("$ring"), bob, {{"number", 4}, {"level", 2}}, nowMs());
    startService();
    const auto ring = [&](qint64 sentMs, qint64 lifetime) {
        return Event(QJsonObject{{"notification_type", "ring"},
                                 {"sender_ts", sentMs},
                                 {"lifetime", lifetime},
                                 {"m.mentions", QJsonObject{{"room", true}}}},
                     eventType::rtcNotification, QStringLiteral("$rtc"), bot,
                     QDateTime::fromMSecsSinceEpoch(sentMs, Qt::UTC), room.get());
    };
    service->onEvent(ring(nowMs() - 121'000, 600'000));
    EXPECT_TRUE(service->scheduler().pending().isEmpty()) << "a lifetime counts up to 120 s";
    service->onEvent(ring(nowMs() - 10'000, 30'000));
    ASSERT_TRUE(processEventsUntil([&] { return service->ringShown(); }));
}

TEST_F(CaseServiceTest, UnavailableBringsTheRingBackAMinuteLaterAndTheOlderCaseRingsFirst) {
    reportCase(QStringLiteral("$new"), bob, {{"number", 8}, {"level", 2}}, nowMs());
    startService();
    await(service->loadEscalatedCase(room, QStringLiteral("$new"), 2));
    ASSERT_TRUE(service->ringShown());
    service->answerRing(false);
    EXPECT_FALSE(service->ringShown());
    clock->advance(59s);
    EXPECT_FALSE(service->ringShown());
    clock->advance(1s);
    EXPECT_TRUE(service->ringShown()) << "back after 60 s";

    reportCase(QStringLiteral("$old"), bob,
               {{"number", 7}, {"level", 2}, {"created_at", nowMs() - 3'600'000}}, nowMs());
    await(service->loadEscalatedCase(room, QStringLiteral("$old"), 2));
    EXPECT_EQ(service->currentAlert()->caseEventId, QStringLiteral("$old"));
    EXPECT_EQ(service->ringTitle(), QStringLiteral("Case #7 is still unclaimed"));
    EXPECT_EQ(service->ringWaiting(), QStringLiteral("1 more cases waiting"));

    sync.joined(QStringLiteral("dev"))
        .state(msgType::companyCase, QStringLiteral("$old"),
               {{"status", "claimed"}, {"number", 7}, {"claimed_by", bob}}, bot);
    sync.applyTo(*client);
    ASSERT_TRUE(processEventsUntil([&] { return service->scheduler().pending().size() == 1; }));
    EXPECT_EQ(service->currentAlert()->caseEventId, QStringLiteral("$new"));
    EXPECT_TRUE(service->ringShown());
    EXPECT_EQ(service->ringWaiting(), QString());
}

TEST_F(CaseServiceTest, ARingForADeveloperBusyWithACriticalCaseWaitsTwoMinutesAsABanner) {
    reportCase(
        QStringLiteral("$mine"), bob,
        {{"number", 1}, {"priority", "critical"}, {"status", "claimed"}, {"claimed_by", alice}},
        nowMs());
    reportCase(QStringLiteral("$ring"), carol, {{"number", 2}}, nowMs());
    startService();
    await(service->loadEscalatedCase(room, QStringLiteral("$ring"), 2, clock->now().addSecs(-90)));
    EXPECT_TRUE(service->bannerShown()) << "Bob is free to take it";
    EXPECT_FALSE(service->ringShown());
    clock->advance(30s);
    EXPECT_TRUE(service->ringShown());
    EXPECT_FALSE(service->bannerShown());
}

TEST_F(CaseServiceTest, AClaimFromTheRingWritesTheClaimAndOpensTheCase) {
    // The server knows the room, so that the claim can be written there.
    homeserver.createRoom(alice, {}, {}, room->id());
    reportCase(QStringLiteral("$case"), bob, {{"number", 3}, {"level", 2}}, nowMs());
    startService();
    const auto opened = recordSignal(service, &CaseService::openRequested);
    await(service->loadEscalatedCase(room, QStringLiteral("$case"), 2));
    ASSERT_TRUE(service->ringShown());
    service->answerRing(true);
    EXPECT_FALSE(service->ringShown());
    ASSERT_TRUE(processEventsUntil([&] { return !opened->isEmpty(); }));
    EXPECT_EQ(
        opened->first().at(1).toString(),
        QStringLiteral("/rooms/%1?client=%2&event=%24case").arg(room->id(), client->clientName()));
    QStringList claims;
    for (const RecordedRequest &request : homeserver.server().requests()) {
        if (request.method == "PUT") {
            claims.append(request.decodedPath.section(QStringLiteral("/state/"), 1));
        }
    }
    EXPECT_EQ(claims, QStringList{QStringLiteral("com.zavivari.case.claim/$case")});
    clock->advance(60s);
    EXPECT_FALSE(service->ringShown()) << "a claimed case is not shown again";
}

TEST_F(CaseServiceTest, SigningOutLeavesNoBannerSoundOrTimer) {
    reportCase(QStringLiteral("$case"), bob, {{"number", 5}, {"level", 1}}, nowMs());
    startService();
    const auto stopped = recordSignal(service, &CaseService::soundStopped);
    await(service->loadEscalatedCase(room, QStringLiteral("$case"), 1));
    ASSERT_TRUE(service->bannerShown());
    const QPointer<CaseService> watched(service);
    service->dispose();
    EXPECT_FALSE(watched->bannerShown());
    EXPECT_EQ(stopped->size(), 1);
    EXPECT_EQ(CaseService::of(*client), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    service = nullptr;
    const qsizetype heard = sounds->size();
    const qsizetype felt = vibrations->size();
    clock->advance(120s);
    EXPECT_EQ(sounds->size(), heard);
    EXPECT_EQ(vibrations->size(), felt);
    EXPECT_EQ(CaseService::of(*client), nullptr);
}

TEST_F(CaseServiceTest, ANotifyAlertVibratesSixTimesAndComesBackEveryMinute) {
    reportCase(QStringLiteral("$case"), bob, {{"number", 6}, {"level", 1}}, nowMs());
    startService();
    await(service->loadEscalatedCase(room, QStringLiteral("$case"), 1));
    for (int i = 1; i < CaseService::vibrationCount + 2; ++i) {
        clock->advance(CaseService::vibrationInterval);
    }
    EXPECT_EQ(vibrations->size(), CaseService::vibrationCount);
    EXPECT_EQ(sounds->size(), 1);
    clock->advance(60s);
    EXPECT_EQ(sounds->size(), 2) << "shown again after a minute";
    EXPECT_TRUE(service->bannerShown());
}

} // namespace
} // namespace zv::testing
