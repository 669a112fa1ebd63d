/*
 * Tests applyNotificationDefaults against a fake homeserver. Each test gives the account a set of
 * push rules, lets the client learn them by signing in, applies the defaults and then reads the
 * requests that the server recorded. An empty list of requests therefore means that the rules were
 * already as wanted or that there were none to compare.
 */
#include "app/push_rule_defaults.h"
#include "client/client.h"
#include "support/client_test_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

// The actions wanted for a mention: notify, with the default sound and a highlight. The rules that
// start out right and the expected request body share this one value.
QJsonArray highlight() {
    return {"notify", QJsonObject{{"set_tweak", "sound"}, {"value", "default"}},
            QJsonObject{{"set_tweak", "highlight"}, {"value", true}}};
}

QJsonObject rule(const QString &id, QJsonArray actions, bool enabled) {
    return {{"rule_id", id}, {"actions", actions}, {"enabled", enabled}, {"default", true}};
}

// The push rules of the signed-in account as its client knows them; the server records the
// rule changes it gets.
class PushRuleDefaultsTest : public ClientTestFixture {
protected:
    void SetUp() override {
        ClientTestFixture::SetUp();
        homeserver.addUser(FakeUser{"@alice:localhost", "pw", "Alice", {}});
        session = homeserver.createSession("@alice:localhost", "DEV");
    }

    // The rules are stored on the server before the client starts, so that its first sync brings
    // them. The session made in SetUp is used directly, without a login.
    void syncWithRules(const QJsonObject &global) {
        homeserver.setAccountData("@alice:localhost", "m.push_rules",
                                  QJsonObject{{"global", global}});
        ClientInitParameters parameters;
        parameters.token = session.accessToken;
        parameters.homeserver = homeserver.baseUrl();
        parameters.userId = session.userId;
        parameters.deviceId = session.deviceId;
        await(client->init(parameters));
        // A failed ASSERT in a helper only leaves the helper; the calling test goes on.
        ASSERT_TRUE(client->pushRules().has_value());
    }

    // The rule changes the server got, each as its path and body.
    QStringList puts() const {
        QStringList found;
        for (const RecordedRequest &request :
             homeserver.server().requests("/_matrix/client/v3/pushrules/")) {
            // QJsonObject keeps its keys sorted and the compact form has no spaces, so the body
            // can be compared as plain text.
            found.append(
                request.decodedPath + " " +
                QString::fromUtf8(QJsonDocument(request.json()).toJson(QJsonDocument::Compact)));
        }
        return found;
    }

    FakeSession session;
};

// The account lacks some rules that other tests use, such as .m.rule.suppress_notices; a rule that
// is absent causes no request either.
TEST_F(PushRuleDefaultsTest, RulesAsWantedCauseNoRequest) {
    syncWithRules({{"override", QJsonArray{rule(".m.rule.member_event", {}, true),
                                           rule(".m.rule.is_user_mention", highlight(), true),
                                           rule(".m.rule.master", {}, false)}},
                   {"content", QJsonArray{rule(".m.rule.contains_user_name", highlight(), true)}}});
    await(applyNotificationDefaults(*client));
    EXPECT_TRUE(puts().isEmpty());
}

// Actions and enabled state are compared separately. The member rule differs in both and gets two
// requests, actions first; the notices rule differs only in its state, the user name rule only in
// its actions. The master rule is already off, and its differing actions cause no request.
TEST_F(PushRuleDefaultsTest, OnlyWhatDiffersIsPutInOrder) {
    syncWithRules({{"override", QJsonArray{rule(".m.rule.member_event", {"notify"}, false),
                                           rule(".m.rule.suppress_notices", {}, false),
                                           rule(".m.rule.master", {"notify"}, false)}},
                   {"content", QJsonArray{rule(".m.rule.contains_user_name", {"notify"}, true)}}});
    await(applyNotificationDefaults(*client));
    const QString prefix = "/_matrix/client/v3/pushrules/global/";
    EXPECT_EQ(puts(), (QStringList{
                          prefix + "override/.m.rule.member_event/actions {\"actions\":[]}",
                          prefix + "override/.m.rule.member_event/enabled {\"enabled\":true}",
                          prefix + "override/.m.rule.suppress_notices/enabled {\"enabled\":true}",
                          prefix + "content/.m.rule.contains_user_name/actions " +
                              QString::fromUtf8(QJsonDocument(QJsonObject{{"actions", highlight()}})
                                                    .toJson(QJsonDocument::Compact)),
                      }));
}

TEST_F(PushRuleDefaultsTest, OverlappingTriggersShareOneRun) {
    syncWithRules({{"override", QJsonArray{rule(".m.rule.member_event", {"notify"}, false)}}});
    // Both runs are started before either is awaited, so the second call comes while the first is
    // still waiting for the server.
    auto first = applyNotificationDefaults(*client);
    auto second = applyNotificationDefaults(*client);
    await(std::move(first));
    await(std::move(second));
    // One run sends two requests for this rule, actions and enabled; two separate runs could have
    // sent four.
    EXPECT_EQ(puts().size(), 2);
    // The server holds the defaults now.
    const QJsonObject memberEvent = homeserver.accountData("@alice:localhost", "m.push_rules")
                                        .value("global")
                                        .toObject()
                                        .value("override")
                                        .toArray()
                                        .at(0)
                                        .toObject();
    // The fake server writes the changes it gets into the account data, so the result can be read
    // back there.
    EXPECT_EQ(memberEvent["actions"].toArray(), QJsonArray());
    EXPECT_TRUE(memberEvent["enabled"].toBool());
}

TEST_F(PushRuleDefaultsTest, AnAccountWithoutPushRulesCausesNoRequest) {
    // This sign-in stores no push rules first, and the check below makes sure that the client
    // really has none.
    signIn();
    ASSERT_FALSE(client->pushRules().has_value());
    await(applyNotificationDefaults(*client));
    EXPECT_TRUE(puts().isEmpty());
}

} // namespace
} // namespace zv
