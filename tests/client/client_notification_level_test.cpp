#include "api/format_exception.h"
#include "api/matrix_exception.h"
#include "api/network_http_client.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "room/push_rule_state.h"
#include "room/room.h"
#include "support/client_test_fixture.h"
#include "support/coro.h"
#include "support/fake_homeserver.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::RecordedRequest;
using testing::ScriptedResponse;

const QString roomId = QStringLiteral("!abc:localhost");
const QString pushRulesPath = QStringLiteral("/_matrix/client/v3/pushrules/");
const QString roomRulePath =
    QStringLiteral("/_matrix/client/v3/pushrules/global/room/!abc%3Alocalhost");
const QString overrideRulePath =
    QStringLiteral("/_matrix/client/v3/pushrules/global/override/!abc%3Alocalhost");
// The fake server's one-shot answers are keyed by the decoded path.
const QString decodedRoomRulePath =
    QStringLiteral("/_matrix/client/v3/pushrules/global/room/!abc:localhost");
const QString decodedOverrideRulePath =
    QStringLiteral("/_matrix/client/v3/pushrules/global/override/!abc:localhost");

QJsonObject rule(const QString &ruleId, QJsonArray actions, bool enabled = true) {
    return {{QStringLiteral("rule_id"), ruleId},
            {QStringLiteral("actions"), actions},
            {QStringLiteral("default"), false},
            {QStringLiteral("enabled"), enabled}};
}

QJsonObject roomCondition(const QString &id) {
    return {{QStringLiteral("kind"), QStringLiteral("event_match")},
            {QStringLiteral("key"), QStringLiteral("room_id")},
            {QStringLiteral("pattern"), id}};
}

QJsonObject overrideRule(const QString &ruleId, QJsonArray actions, bool enabled = true) {
    QJsonObject result = rule(ruleId, actions, enabled);
    result.insert(QStringLiteral("conditions"), QJsonArray{roomCondition(ruleId)});
    return result;
}

QJsonObject mentionRule() {
    QJsonObject result =
        rule(QStringLiteral(".m.rule.is_user_mention"), QJsonArray{QStringLiteral("notify")});
    result.insert(QStringLiteral("default"), true);
    return result;
}

// The "global" rules with the given override and room rules (null: kind left out).
QJsonObject globalRules(QJsonValue overrides, QJsonValue roomRules) {
    QJsonObject global{{QStringLiteral("underride"), QJsonArray()}};
    if (!overrides.isNull()) {
        global.insert(QStringLiteral("override"), overrides);
    }
    if (!roomRules.isNull()) {
        global.insert(QStringLiteral("room"), roomRules);
    }
    return global;
}

QJsonObject rulesFor(PushRuleState state) {
    switch (state) {
    case PushRuleState::notify:
        return globalRules(QJsonArray{mentionRule()}, QJsonArray());
    case PushRuleState::mentionsOnly:
        return globalRules(QJsonArray{mentionRule()}, QJsonArray{rule(roomId, QJsonArray())});
    case PushRuleState::dontNotify:
        return globalRules(QJsonArray{overrideRule(roomId, QJsonArray()), mentionRule()},
                           QJsonArray());
    }
    return {};
}

const char *name(PushRuleState state) {
    switch (state) {
    case PushRuleState::notify:
        return "notify";
    case PushRuleState::mentionsOnly:
        return "mentionsOnly";
    case PushRuleState::dontNotify:
        return "dontNotify";
    }
    return "?";
}

struct SentRequest {
    QByteArray method;
    QString path;
    QJsonObject body;

    bool operator==(const SentRequest &) const = default;
};

std::ostream &operator<<(std::ostream &out, const SentRequest &request) {
    return out << request.method.constData() << ' ' << request.path.toStdString() << ' '
               << QJsonDocument(request.body).toJson(QJsonDocument::Compact).constData();
}

class ClientNotificationLevelTest : public testing::ClientTestFixture {
protected:
    void SetUp() override {
        ClientTestFixture::SetUp();
        signIn();
        room = std::make_shared<Room>(client.get(), roomId);
        homeserver.server().route(
            "*", pushRulesPath + QStringLiteral("*"),
            [](const RecordedRequest &) { return ScriptedResponse::json(QJsonObject()); });
    }

    void setPushRulesContent(QJsonObject content) {
        SyncUpdate update;
        update.nextBatch = QStringLiteral("s1");
        BasicEvent rules;
        rules.type = QStringLiteral("m.push_rules");
        rules.content = std::move(content);
        update.accountData = QList<BasicEvent>{rules};
        await(client->handleSync(update));
    }

    void setGlobalRules(QJsonObject global) {
        setPushRulesContent({{QStringLiteral("global"), global}});
    }

    QList<SentRequest> sentPushRuleRequests() const {
        QList<SentRequest> sent;
        for (const RecordedRequest &request : homeserver.server().requests(pushRulesPath)) {
            sent.append({request.method, request.path, request.json()});
        }
        return sent;
    }

    std::shared_ptr<Room> room;
};

TEST_F(ClientNotificationLevelTest, WithoutPushRulesRoomNotifiesAndNothingIsMuted) {
    EXPECT_EQ(room->pushRuleState(), PushRuleState::notify);
    EXPECT_FALSE(client->allNotificationsMuted());
}

TEST_F(ClientNotificationLevelTest, LevelIsReadFromOverrideAndRoomRules) {
    const QString otherRoom = QStringLiteral("!other:localhost");
    struct Case {
        const char *name;
        QJsonObject global;
        PushRuleState expected;
    };
    const QList<Case> cases = {
        {"no rule for the room", rulesFor(PushRuleState::notify), PushRuleState::notify},
        {"override rule without actions", rulesFor(PushRuleState::dontNotify),
         PushRuleState::dontNotify},
        {"override rule with dont_notify",
         globalRules(QJsonArray{overrideRule(roomId, QJsonArray{QStringLiteral("dont_notify")})},
                     QJsonArray()),
         PushRuleState::dontNotify},
        {"disabled override rule still counts",
         globalRules(QJsonArray{overrideRule(roomId, QJsonArray(), false)}, QJsonArray()),
         PushRuleState::dontNotify},
        {"override rule that notifies leaves it to the room rules",
         globalRules(QJsonArray{overrideRule(roomId, QJsonArray{QStringLiteral("notify")})},
                     QJsonArray{rule(roomId, QJsonArray())}),
         PushRuleState::mentionsOnly},
        {"override rule that notifies without room rule",
         globalRules(QJsonArray{overrideRule(roomId, QJsonArray{QStringLiteral("notify")})},
                     QJsonArray()),
         PushRuleState::notify},
        {"room rule without actions", rulesFor(PushRuleState::mentionsOnly),
         PushRuleState::mentionsOnly},
        {"room rule with dont_notify and coalesce",
         globalRules(QJsonArray(),
                     QJsonArray{rule(roomId, QJsonArray{QStringLiteral("dont_notify"),
                                                        QStringLiteral("coalesce")})}),
         PushRuleState::mentionsOnly},
        {"room rule that notifies",
         globalRules(QJsonArray(), QJsonArray{rule(roomId, QJsonArray{QStringLiteral("notify")})}),
         PushRuleState::notify},
        {"room rule with two dont_notify still notifies",
         globalRules(QJsonArray(),
                     QJsonArray{rule(roomId, QJsonArray{QStringLiteral("dont_notify"),
                                                        QStringLiteral("dont_notify")})}),
         PushRuleState::notify},
        {"rules of another room",
         globalRules(QJsonArray{overrideRule(otherRoom, QJsonArray())},
                     QJsonArray{rule(otherRoom, QJsonArray())}),
         PushRuleState::notify},
        {"no room kind", globalRules(QJsonArray(), QJsonValue()), PushRuleState::notify},
        {"no kinds at all", QJsonObject(), PushRuleState::notify},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setGlobalRules(c.global);
        EXPECT_EQ(room->pushRuleState(), c.expected);
        // Reading must not eat the actions of the held rules.
        EXPECT_EQ(room->pushRuleState(), c.expected);
    }
}

TEST_F(ClientNotificationLevelTest, SettingLevelSendsTheRuleChangesInOrder) {
    const SentRequest deleteRoomRule{"DELETE", roomRulePath, {}};
    const SentRequest deleteOverrideRule{"DELETE", overrideRulePath, {}};
    const SentRequest putRoomRule{"PUT", roomRulePath, {{QStringLiteral("actions"), QJsonArray()}}};
    const SentRequest putOverrideRule{
        "PUT",
        overrideRulePath,
        {{QStringLiteral("actions"), QJsonArray()},
         {QStringLiteral("conditions"), QJsonArray{roomCondition(roomId)}}}};
    struct Case {
        PushRuleState from;
        PushRuleState to;
        QList<SentRequest> expected;
    };
    const QList<Case> cases = {
        {PushRuleState::notify, PushRuleState::notify, {}},
        {PushRuleState::notify, PushRuleState::mentionsOnly, {putRoomRule}},
        {PushRuleState::notify, PushRuleState::dontNotify, {putOverrideRule}},
        {PushRuleState::mentionsOnly, PushRuleState::notify, {deleteRoomRule}},
        {PushRuleState::mentionsOnly, PushRuleState::mentionsOnly, {}},
        {PushRuleState::mentionsOnly, PushRuleState::dontNotify, {deleteRoomRule, putOverrideRule}},
        {PushRuleState::dontNotify, PushRuleState::notify, {deleteOverrideRule}},
        {PushRuleState::dontNotify, PushRuleState::mentionsOnly, {deleteOverrideRule, putRoomRule}},
        {PushRuleState::dontNotify, PushRuleState::dontNotify, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(name(c.from)) + " -> " + name(c.to));
        setGlobalRules(rulesFor(c.from));
        ASSERT_EQ(room->pushRuleState(), c.from);
        homeserver.server().clearRequests();

        await(room->setPushRuleState(c.to));

        EXPECT_EQ(sentPushRuleRequests(), c.expected);
        for (const RecordedRequest &request : homeserver.server().requests(pushRulesPath)) {
            EXPECT_EQ(request.accessToken(), QStringLiteral("token"));
        }
        // The level follows the server's rules once sync brings them back, not before.
        EXPECT_EQ(room->pushRuleState(), c.from);
    }
}

TEST_F(ClientNotificationLevelTest, FailingSecondRequestFailsAndLeavesFirstChangeDone) {
    setGlobalRules(rulesFor(PushRuleState::mentionsOnly));
    homeserver.server().enqueue(
        "PUT", decodedOverrideRulePath,
        ScriptedResponse::matrixError(403, QStringLiteral("M_FORBIDDEN"), QStringLiteral("no")));

    try {
        await(room->setPushRuleState(PushRuleState::dontNotify));
        FAIL() << "expected a MatrixException";
    } catch (const MatrixException &e) {
        EXPECT_EQ(e.errcode(), QStringLiteral("M_FORBIDDEN"));
    }
    const QList<SentRequest> sent = sentPushRuleRequests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].method, "DELETE");
    EXPECT_EQ(sent[0].path, roomRulePath);
    EXPECT_EQ(sent[1].method, "PUT");
}

TEST_F(ClientNotificationLevelTest, FailingFirstRequestSendsNoSecond) {
    setGlobalRules(rulesFor(PushRuleState::dontNotify));
    homeserver.server().enqueue(
        "DELETE", decodedOverrideRulePath,
        ScriptedResponse::matrixError(403, QStringLiteral("M_FORBIDDEN"), QStringLiteral("no")));

    EXPECT_THROW(await(room->setPushRuleState(PushRuleState::mentionsOnly)), MatrixException);
    EXPECT_EQ(homeserver.server().requestCount(pushRulesPath), 1);
}

TEST_F(ClientNotificationLevelTest, ResetToNotifyIgnoresOnlyRulesAlreadyGone) {
    struct Case {
        const char *name;
        PushRuleState from;
        std::optional<QString> deleteErrcode;
        int expectedRequests;
        bool expectFailure;
    };
    const QList<Case> cases = {
        {"already notify", PushRuleState::notify, std::nullopt, 0, false},
        {"mentions only", PushRuleState::mentionsOnly, std::nullopt, 1, false},
        {"override already gone", PushRuleState::dontNotify, QStringLiteral("M_NOT_FOUND"), 1,
         false},
        {"room rule already gone", PushRuleState::mentionsOnly, QStringLiteral("M_NOT_FOUND"), 1,
         false},
        {"refused", PushRuleState::dontNotify, QStringLiteral("M_FORBIDDEN"), 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setGlobalRules(rulesFor(c.from));
        homeserver.server().clearRequests();
        if (c.deleteErrcode) {
            const QString path =
                c.from == PushRuleState::dontNotify ? decodedOverrideRulePath : decodedRoomRulePath;
            homeserver.server().enqueue(
                "DELETE", path,
                ScriptedResponse::matrixError(
                    c.deleteErrcode == QStringLiteral("M_NOT_FOUND") ? 404 : 403, *c.deleteErrcode,
                    QStringLiteral("no")));
        }

        if (c.expectFailure) {
            EXPECT_THROW(await(resetRoomPushRuleStateToNotify(*room)), MatrixException);
        } else {
            EXPECT_NO_THROW(await(resetRoomPushRuleStateToNotify(*room)));
        }
        EXPECT_EQ(homeserver.server().requestCount(pushRulesPath), c.expectedRequests);
        for (const RecordedRequest &request : homeserver.server().requests(pushRulesPath)) {
            EXPECT_EQ(request.method, "DELETE");
        }
    }
}

TEST_F(ClientNotificationLevelTest, MasterRuleTellsWhetherAllIsMuted) {
    const QString master = QStringLiteral(".m.rule.master");
    struct Case {
        const char *name;
        QJsonObject content;
        bool expected;
    };
    const QList<Case> cases = {
        {"master enabled",
         {{QStringLiteral("global"),
           globalRules(QJsonArray{rule(master, QJsonArray(), true), mentionRule()}, QJsonArray())}},
         true},
        {"master disabled",
         {{QStringLiteral("global"),
           globalRules(QJsonArray{mentionRule(), rule(master, QJsonArray(), false)},
                       QJsonArray())}},
         false},
        {"no master rule",
         {{QStringLiteral("global"), globalRules(QJsonArray{mentionRule()}, QJsonArray())}},
         false},
        {"no override kind",
         {{QStringLiteral("global"), globalRules(QJsonValue(), QJsonArray())}},
         false},
        {"override not a list",
         {{QStringLiteral("global"), globalRules(QStringLiteral("nope"), QJsonArray())}},
         false},
        {"no global rules", {{QStringLiteral("device"), QJsonObject()}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setPushRulesContent(c.content);
        EXPECT_EQ(client->allNotificationsMuted(), c.expected);
    }
}

TEST_F(ClientNotificationLevelTest, MalformedOverrideRulesFailTheMutedCheck) {
    QJsonObject master = rule(QStringLiteral(".m.rule.master"), QJsonArray());
    master.insert(QStringLiteral("enabled"), QStringLiteral("yes"));
    struct Case {
        const char *name;
        QJsonArray overrides;
    };
    const QList<Case> cases = {
        {"enabled not a truth value", QJsonArray{mentionRule(), master}},
        {"entry not an object", QJsonArray{QStringLiteral(".m.rule.master")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setGlobalRules(globalRules(c.overrides, QJsonArray()));
        EXPECT_THROW(client->allNotificationsMuted(), FormatException);
    }
}

} // namespace
} // namespace zv
