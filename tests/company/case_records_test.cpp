#include "api/matrix_names.h"
#include "company/cases/case_records.h"
#include "support/signed_in_client_fixture.h"
#include "support/sync_fixture_builder.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");
const QString dave = QStringLiteral("@dave:localhost");
const QString bot = QStringLiteral("@casebot:localhost");
const QString caseId = QStringLiteral("$case");
constexpr qint64 messageMs = 1'700'000'000'000;

TEST(CaseRecordsTest, TheCaseMessageCarriesTheTrimmedTextAndPriority) {
    const QJsonObject critical =
        caseMessageContent(QStringLiteral("  Printer on fire \n"), CasePriority::critical);
    EXPECT_EQ(critical.value("msgtype").toString(), msgType::companyCase);
    EXPECT_EQ(critical.value("body").toString(), QStringLiteral("🚨 Printer on fire"));
    EXPECT_EQ(critical.value(msgType::companyCase).toObject(),
              (QJsonObject{{"priority", "critical"}, {"text", "Printer on fire"}}));
    EXPECT_EQ(caseMessageContent(QStringLiteral("x"), CasePriority::normal).value("body"),
              QStringLiteral("🔴 x"));
}

TEST(CaseRecordsTest, ElapsedTimeCountsMinutesWithoutLimit) {
    CaseInfo info;
    info.createdAt = QDateTime::fromMSecsSinceEpoch(messageMs, Qt::UTC);
    EXPECT_EQ(formatCaseElapsed(info, info.createdAt.addSecs(3725)), QStringLiteral("62:05"));
    EXPECT_EQ(formatCaseElapsed(info, info.createdAt.addSecs(-5)), QStringLiteral("00:00"));
    info.claimedAt = info.createdAt.addSecs(187);
    EXPECT_EQ(formatCaseElapsed(info, info.createdAt.addSecs(9999)), QStringLiteral("03:07"))
        << "a claimed case stops at its claim";
}

class CaseRecordsRoomTest : public SignedInClientFixture {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInClientFixture::clientOptions();
        options.importantStateEvents.insert(eventType::companyRoles);
        options.importantStateEvents.insert(msgType::companyCase);
        return options;
    }

    // A room of its own for every call: each starts from its own state.
    std::shared_ptr<Room>
    developersRoom(const QString &alias = QStringLiteral("#developers:localhost"),
                   const std::optional<QJsonObject> &powerLevels = std::nullopt) {
        dev = QStringLiteral("dev%1").arg(++rooms);
        RoomSyncBuilder &room = sync.joined(dev).canonicalAlias(alias).member(alice).member(bob);
        if (powerLevels) {
            room.state(QStringLiteral("m.room.power_levels"), QString(), *powerLevels);
        }
        sync.applyTo(*client);
        std::shared_ptr<Room> made = client->getRoomById(sync.roomIdFor(dev));
        // As an open chat has it: every state type, not only those the room list keeps.
        await(made->loadRemainingStates());
        return made;
    }

    void roles(const QJsonArray &developers, const QJsonArray &reporters = {}) {
        sync.joined(QStringLiteral("news"))
            .canonicalAlias(QStringLiteral("#announcements:localhost"))
            .state(eventType::companyRoles, QString(),
                   {{"developer", developers}, {"case_reporter", reporters}});
        sync.applyTo(*client);
    }

    void caseState(const QJsonObject &content, const QString &sender = bot) {
        sync.joined(dev).state(msgType::companyCase, caseId, content, sender);
        sync.applyTo(*client);
    }

    Event caseEvent(Room *room, const QString &sender = bob,
                    CasePriority priority = CasePriority::critical) {
        return Event(caseMessageContent(QStringLiteral("Printer on fire"), priority),
                     eventType::roomMessage, caseId, sender,
                     QDateTime::fromMSecsSinceEpoch(messageMs, Qt::UTC), room);
    }

    SyncFixtureBuilder sync{alice};
    QString dev;
    int rooms = 0;
};

TEST_F(CaseRecordsRoomTest, TheCaseReadsOnlyTheBotsStateAndWellTypedValues) {
    const QDateTime messageTime = QDateTime::fromMSecsSinceEpoch(messageMs, Qt::UTC);
    const QDateTime stateTime = messageTime.addSecs(10);
    const qint64 stateMs = stateTime.toMSecsSinceEpoch();
    struct Case {
        const char *name;
        std::optional<QJsonObject> state;
        QString sender;
        std::optional<qint64> number;
        CasePriority priority;
        CaseStatus status;
        QDateTime createdAt;
        std::optional<QString> claimedBy;
        std::optional<QDateTime> claimedAt;
    };
    const Case cases[] = {
        {"no bot state yet", std::nullopt, bot, std::nullopt, CasePriority::critical,
         CaseStatus::open, messageTime, std::nullopt, std::nullopt},
        {"another user's state",
         QJsonObject{{"number", 3}, {"priority", "normal"}, {"status", "closed"}}, dave,
         std::nullopt, CasePriority::critical, CaseStatus::open, messageTime, std::nullopt,
         std::nullopt},
        {"the bot's claim",
         QJsonObject{{"number", 12},
                     {"priority", "normal"},
                     {"status", "claimed"},
                     {"created_at", stateMs},
                     {"claimed_by", dave},
                     {"claimed_at", stateMs + 187'000}},
         bot, 12, CasePriority::normal, CaseStatus::claimed, stateTime, dave,
         stateTime.addSecs(187)},
        {"status in other letter case", QJsonObject{{"status", "Claimed"}}, bot, std::nullopt,
         CasePriority::critical, CaseStatus::open, messageTime, std::nullopt, std::nullopt},
        {"status open", QJsonObject{{"status", "open"}}, bot, std::nullopt, CasePriority::critical,
         CaseStatus::open, messageTime, std::nullopt, std::nullopt},
        {"status as a number", QJsonObject{{"status", 2}}, bot, std::nullopt,
         CasePriority::critical, CaseStatus::open, messageTime, std::nullopt, std::nullopt},
        {"times as text",
         QJsonObject{{"status", "claimed"},
                     {"created_at", QString::number(stateMs)},
                     {"claimed_by", dave},
                     {"claimed_at", QString::number(stateMs)}},
         bot, std::nullopt, CasePriority::critical, CaseStatus::claimed, messageTime, dave,
         std::nullopt},
        {"times beyond any date",
         QJsonObject{{"status", "claimed"},
                     {"created_at", 8.64e15 + 1024},
                     {"claimed_at", -8.64e15 - 1024},
                     {"claimed_by", 5}},
         bot, std::nullopt, CasePriority::critical, CaseStatus::claimed, messageTime, std::nullopt,
         std::nullopt},
        {"a number that is not whole", QJsonObject{{"number", 1.5}}, bot, std::nullopt,
         CasePriority::critical, CaseStatus::open, messageTime, std::nullopt, std::nullopt},
    };
    const std::shared_ptr<Room> room = developersRoom();
    ASSERT_TRUE(room);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        caseState(c.state.value_or(QJsonObject()), c.state ? c.sender : dave);
        const CaseInfo info = CaseInfo::fromEvent(caseEvent(room.get()));
        EXPECT_EQ(info.number, c.number);
        EXPECT_EQ(info.priority, c.priority);
        EXPECT_EQ(info.status, c.status);
        EXPECT_EQ(info.createdAt, c.createdAt);
        EXPECT_TRUE(info.createdAt.isValid());
        EXPECT_EQ(info.claimedBy, c.claimedBy);
        EXPECT_EQ(info.claimedAt, c.claimedAt);
    }
}

TEST_F(CaseRecordsRoomTest, TheBotIsNamedAfterTheServerOfTheRoomsAlias) {
    const std::shared_ptr<Room> room = developersRoom(QStringLiteral("#developers:corp.example"));
    caseState({{"status", "closed"}}, bot);
    EXPECT_EQ(CaseInfo::fromEvent(caseEvent(room.get())).status, CaseStatus::open)
        << "the own server's bot is not the bot of a room aliased elsewhere";
    caseState({{"status", "closed"}}, QStringLiteral("@casebot:corp.example"));
    EXPECT_EQ(CaseInfo::fromEvent(caseEvent(room.get())).status, CaseStatus::closed);
}

TEST_F(CaseRecordsRoomTest, WhoMayReport) {
    struct Case {
        const char *name;
        qint64 ownPower;
        QJsonArray developers;
        QJsonArray reporters;
        bool developersRoom;
        bool mayReport;
    };
    const Case cases[] = {
        {"a room administrator", 100, {}, {}, true, true},
        {"a case reporter", 0, {}, {alice}, true, true},
        {"a developer", 0, {alice}, {}, true, true},
        {"power 99 without a role", 99, {bob}, {bob}, true, false},
        {"another room", 100, {alice}, {alice}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Room> room =
            developersRoom(c.developersRoom ? QStringLiteral("#developers:localhost")
                                            : QStringLiteral("#general:localhost"),
                           QJsonObject{{"users", QJsonObject{{alice, c.ownPower}}}});
        roles(c.developers, c.reporters);
        EXPECT_EQ(mayReportCase(*room), c.mayReport);
    }
}

TEST_F(CaseRecordsRoomTest, WhoMayClaimAndClose) {
    struct Case {
        const char *name;
        std::optional<QJsonObject> powerLevels;
        bool developer;
        QJsonObject state;
        QString reporter;
        bool mayClaim;
        bool mayClose;
    };
    const QJsonObject open{{"number", 1}};
    const QJsonObject claimedByAlice{{"status", "claimed"}, {"claimed_by", alice}};
    const QJsonObject claimedByDave{{"status", "claimed"}, {"claimed_by", dave}};
    const QJsonObject fifty{{"users", QJsonObject{{alice, 50}}}};
    const QJsonObject admin{{"users", QJsonObject{{alice, 100}}}};
    const Case cases[] = {
        {"a developer, open case", fifty, true, open, bob, true, false},
        {"claim needs level 100",
         QJsonObject{{"users", QJsonObject{{alice, 50}}},
                     {"events", QJsonObject{{caseEventType::claim, 100}}}},
         true, open, bob, false, false},
        {"no power levels", std::nullopt, true, open, bob, true, false},
        {"not a developer", fifty, false, open, bob, false, false},
        {"the claimer", fifty, true, claimedByAlice, bob, false, true},
        {"the reporter", fifty, false, claimedByDave, alice, false, true},
        {"an administrator", admin, false, claimedByDave, bob, false, true},
        {"another developer", fifty, true, claimedByDave, bob, false, false},
        {"closed", admin, true, QJsonObject{{"status", "closed"}}, alice, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Room> room =
            developersRoom(QStringLiteral("#developers:localhost"), c.powerLevels);
        roles(c.developer ? QJsonArray{alice} : QJsonArray{dave});
        caseState(c.state);
        const Event event = caseEvent(room.get(), c.reporter);
        const CaseInfo info = CaseInfo::fromEvent(event);
        EXPECT_EQ(mayClaimCase(event, info), c.mayClaim);
        EXPECT_EQ(mayCloseCase(event, info), c.mayClose);
    }
}

TEST(CaseRecordsTest, AnOptimisticClaimOrCloseKeepsWhatItDoesNotSet) {
    CaseInfo info;
    info.number = 4;
    info.createdAt = QDateTime::fromMSecsSinceEpoch(messageMs, Qt::UTC);
    const QDateTime at = info.createdAt.addSecs(30);
    const CaseInfo claimed = info.withStatus(CaseStatus::claimed, alice, at);
    EXPECT_EQ(claimed.status, CaseStatus::claimed);
    EXPECT_EQ(claimed.claimedBy, alice);
    EXPECT_EQ(claimed.claimedAt, at);
    EXPECT_EQ(claimed.number, 4);
    const CaseInfo closed = claimed.withStatus(CaseStatus::closed, bob, at.addSecs(5));
    EXPECT_EQ(closed.closedBy, bob);
    EXPECT_EQ(closed.claimedBy, alice);
    EXPECT_EQ(closed.claimedAt, at);
}

} // namespace
} // namespace zv::testing
