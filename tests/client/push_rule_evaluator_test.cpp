/*
 * Checks how Matrix push rules given as JSON turn into a notify flag and a highlight flag for one
 * event. Small helpers build rule sets and events as changed copies, contextFor() wraps an event
 * with its room, member count and display name, and evaluate() parses, compiles and matches in one
 * go. Table-driven cases cover the default rules and single conditions, and further tests cover
 * the order of rule kinds, the specification's example and a client that receives rules through a
 * sync. Two tests raise the level of the shared Logger and read its entries, so they clear it
 * first and put the level back afterwards.
 */
#include "api/json_text.h"
#include "api/logger.h"
#include "api/network_http_client.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/push_rule_evaluator.h"
#include "client/recording_plain_notifier.h"
#include "support/coro.h"
#include "support/event_json.h"
#include "support/matrix_spec_fixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

const QString me = QStringLiteral("@alice:example.com");
const QString bob = QStringLiteral("@bob:example.com");
const QString groupRoom = QStringLiteral("!group:example.com");
const QString quietRoom = QStringLiteral("!quiet:example.com");

// The protocol's predefined rules for @alice:example.com.
QJsonObject defaultRules() {
    // ZV_SOURCE_DIR has to be a string literal, because it is joined to the path at compile time.
    QFile file(QStringLiteral(ZV_SOURCE_DIR "/tests/client/data/default_push_rules.json"));
    // ADD_FAILURE() records the failure without returning, which a function with a return value
    // needs, as the fatal assertions only work in void functions. The caller goes on with an empty
    // rule set, so its own expectations may fail as well.
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "default_push_rules.json is missing";
        return {};
    }
    return decodeJsonObject(QString::fromUtf8(file.readAll()));
}

// Takes the set by value and returns the changed copy, so one base set can feed several variants.
// A kind that is missing reads as an empty array and is then created. Position matters because the
// first matching rule of a kind decides: `first` puts the rule ahead of the defaults, otherwise it
// goes behind them.
QJsonObject withRule(QJsonObject rules, const char *kind, const QJsonObject &rule,
                     bool first = false) {
    QJsonArray list = rules.value(QLatin1String(kind)).toArray();
    if (first) {
        list.prepend(rule);
    } else {
        list.append(rule);
    }
    // The array read above is a copy, so without this insert the new rule would be lost.
    rules.insert(QLatin1String(kind), list);
    return rules;
}

// Switches on whatever rule stands first in "override" without looking at its id. The list must
// not be empty, and nothing may have been prepended to it before. A set extended only under
// "content" still qualifies, as in withMasterOn(withKeyword).
QJsonObject withMasterOn(QJsonObject rules) {
    QJsonArray overrides = rules.value(QLatin1String("override")).toArray();
    QJsonObject master = overrides[0].toObject();
    master.insert(QStringLiteral("enabled"), true);
    // toObject() gave a copy, so the changed rule goes back into the array, and the array then
    // back into the set.
    overrides[0] = master;
    rules.insert(QStringLiteral("override"), overrides);
    return rules;
}

// The tweak carries no "value", which counts as true. The "highlight false" case below sets the
// value explicitly and expects a plain notification.
const QJsonArray highlightActions{
    QStringLiteral("notify"),
    QJsonObject{{QStringLiteral("set_tweak"), QStringLiteral("highlight")}}};

// A content rule has no conditions; its pattern is tested against the message body as a whole
// word, ignoring case. With "deploy", the body "Deploy done." highlights while "redeploying" does
// not.
QJsonObject keywordRule(const QString &pattern) {
    return {{QStringLiteral("rule_id"), pattern},
            {QStringLiteral("default"), false},
            {QStringLiteral("enabled"), true},
            {QStringLiteral("pattern"), pattern},
            {QStringLiteral("actions"), highlightActions}};
}

// A room rule applies to the room named by its rule_id. The empty actions still count as a match,
// so the search ends there with no notification. Override and content rules are tried earlier,
// which is why "deploy now" highlights in such a room while "hi" stays silent.
QJsonObject mentionsOnlyRoomRule(const QString &roomId) {
    return {{QStringLiteral("rule_id"), roomId},
            {QStringLiteral("default"), false},
            {QStringLiteral("enabled"), true},
            {QStringLiteral("actions"), QJsonArray{}}};
}

QJsonObject message(const QString &body, const QString &sender = bob,
                    const QString &msgtype = QStringLiteral("m.text")) {
    return testing::roomEventJson(QStringLiteral("m.room.message"), QStringLiteral("$e"), sender, 1,
                                  testing::textContent(body, msgtype));
}

// Copies the content object, changes it and writes it back, creating it if the event has none. The
// key is one literal name and not a path: "m.mentions" becomes a single entry with a dot in it.
QJsonObject withContent(QJsonObject event, const QString &key, const QJsonValue &value) {
    QJsonObject content = event.value(QLatin1String("content")).toObject();
    content.insert(key, value);
    event.insert(QStringLiteral("content"), content);
    return event;
}

QJsonObject stateEvent(const QString &type, const QString &stateKey, const QJsonObject &content) {
    return testing::strippedStateJson(type, stateKey, content, bob);
}

// Five members keep the one-to-one rules out of play; a case that wants them passes 2. Power
// levels stay unset, so a condition on the sender's notification permission fails unless the test
// fills them in.
PlainPushRuleContext contextFor(QJsonObject event, QString room = groupRoom, int members = 5) {
    PlainPushRuleContext context;
    context.event = std::move(event);
    context.room = std::move(room);
    context.memberCount = members;
    // Two words, so that a body with just "alice" can't hit the display name rule and must be
    // caught by the content rule for the user name.
    context.displayName = QStringLiteral("Alice Liddell");
    return context;
}

// Parses and compiles the set anew on each call. A rule that can't be used is dropped and the
// others stay in force. The count of parse errors further down relies on this running once per
// case.
PushActions evaluate(const QJsonObject &rules, const PushRuleContext &context) {
    return PushRuleEvaluator::build(PushRuleSet::fromJsonLenient(rules)).match(context);
}

// The highlight flag comes first and the notify flag second, so `notifies` is a notification
// without a highlight.
const PushActions nothing{false, false};
const PushActions notifies{false, true};
const PushActions highlights{true, true};

TEST(PushRuleEvaluatorTest, DefaultRuleSetGivesTheProtocolsActions) {
    const QJsonObject defaults = defaultRules();
    const QJsonObject withKeyword =
        withRule(defaults, "content", keywordRule(QStringLiteral("deploy")));
    // Builds on withKeyword, so the same room is tested both with a message that hits the keyword
    // and with one that doesn't.
    const QJsonObject quiet = withRule(withKeyword, "room", mentionsOnlyRoomRule(quietRoom));
    PlainPushRuleContext moderator =
        contextFor(withContent(message(QStringLiteral("hello")), QStringLiteral("m.mentions"),
                               QJsonObject{{QStringLiteral("room"), true}}));
    // Bob gets level 50, which is the protocol's default requirement for a room mention when the
    // power levels have no "notifications" entry. The case "room mention by a user" uses the same
    // event without this line and only notifies.
    moderator.powerLevels = {{QStringLiteral("users"), QJsonObject{{bob, 50}}}};

    struct Case {
        const char *name;
        QJsonObject rules;
        PlainPushRuleContext context;
        PushActions expected;
    };
    // Many cases come in pairs where a small change flips the result. "ZAlice Liddell" contains
    // the display name but has a letter directly before it, so only the ordinary message rule
    // applies. The notice and the edit both contain "alice", which would highlight through the
    // content rule; they expect nothing because an override rule matches first.
    const Case cases[] = {
        {"plain message in a group", defaults, contextFor(message(QStringLiteral("hi"))), notifies},
        {"plain message one to one", defaults,
         contextFor(message(QStringLiteral("hi")), groupRoom, 2), notifies},
        {"display name mention", defaults,
         contextFor(message(QStringLiteral("ask alice liddell, she knows"))), highlights},
        {"display name inside a longer word", defaults,
         contextFor(message(QStringLiteral("ZAlice Liddell"))), notifies},
        {"user name content rule", defaults, contextFor(message(QStringLiteral("Alice: look"))),
         highlights},
        {"m.mentions user id", defaults,
         contextFor(withContent(message(QStringLiteral("hey")), QStringLiteral("m.mentions"),
                                QJsonObject{{QStringLiteral("user_ids"), QJsonArray{me}}})),
         highlights},
        {"keyword", withKeyword, contextFor(message(QStringLiteral("Deploy done."))), highlights},
        {"keyword inside a longer word", withKeyword,
         contextFor(message(QStringLiteral("redeploying"))), notifies},
        {"mentions-only room, plain message", quiet,
         contextFor(message(QStringLiteral("hi")), quietRoom), nothing},
        {"mentions-only room still highlights a keyword", quiet,
         contextFor(message(QStringLiteral("deploy now")), quietRoom), highlights},
        {"mentions-only room still highlights a display name", quiet,
         contextFor(message(QStringLiteral("Alice Liddell?")), quietRoom), highlights},
        {"notice", defaults,
         contextFor(message(QStringLiteral("alice"), bob, QStringLiteral("m.notice"))), nothing},
        {"master on silences a keyword", withMasterOn(withKeyword),
         contextFor(message(QStringLiteral("deploy"))), nothing},
        {"master on silences a mention", withMasterOn(defaults),
         contextFor(message(QStringLiteral("Alice Liddell"))), nothing},
        {"invite for me", defaults,
         contextFor(stateEvent(QStringLiteral("m.room.member"), me,
                               {{QStringLiteral("membership"), QStringLiteral("invite")}})),
         notifies},
        {"other member event", defaults,
         contextFor(stateEvent(QStringLiteral("m.room.member"), bob,
                               {{QStringLiteral("membership"), QStringLiteral("join")}})),
         nothing},
        {"room mention by a moderator", defaults, moderator, highlights},
        {"room mention by a user", defaults,
         contextFor(withContent(message(QStringLiteral("hello")), QStringLiteral("m.mentions"),
                                QJsonObject{{QStringLiteral("room"), true}})),
         notifies},
        {"edit", defaults,
         contextFor(
             withContent(message(QStringLiteral("* alice")), QStringLiteral("m.relates_to"),
                         QJsonObject{{QStringLiteral("rel_type"), QStringLiteral("m.replace")}})),
         nothing},
        {"call invite", defaults,
         contextFor({{QStringLiteral("type"), QStringLiteral("m.call.invite")},
                     {QStringLiteral("sender"), bob},
                     {QStringLiteral("content"), QJsonObject{}}}),
         notifies},
        {"encrypted one to one", defaults,
         contextFor({{QStringLiteral("type"), QStringLiteral("m.room.encrypted")},
                     {QStringLiteral("sender"), bob},
                     {QStringLiteral("content"), QJsonObject{}}},
                    groupRoom, 2),
         notifies},
    };
    for (const Case &c : cases) {
        // Adds the case name to a failure message, since all cases share the same two
        // expectations. These don't abort, so the remaining cases still run.
        SCOPED_TRACE(c.name);
        const PushActions got = evaluate(c.rules, c.context);
        EXPECT_EQ(got.notify, c.expected.notify);
        EXPECT_EQ(got.highlight, c.expected.highlight);
    }
}

// The sets here hold a single override rule and no defaults. A condition that fails therefore
// gives `nothing`, with no ordinary message rule to fall back on.
TEST(PushRuleEvaluatorTest, RuleDetailsMatchAsTheProtocolDefines) {
    // Wraps the conditions in one enabled override rule. An empty list is valid and matches any
    // event, which lets the action cases leave conditions out. highlightActions can serve as a
    // default argument without a capture because it lives at namespace scope.
    const auto overrideWith = [](QJsonArray conditions, QJsonArray actions = highlightActions) {
        return QJsonObject{{QStringLiteral("override"),
                            QJsonArray{QJsonObject{{QStringLiteral("rule_id"), QStringLiteral("r")},
                                                   {QStringLiteral("default"), false},
                                                   {QStringLiteral("enabled"), true},
                                                   {QStringLiteral("conditions"), conditions},
                                                   {QStringLiteral("actions"), actions}}}}};
    };
    const auto match = [](const char *key, const char *pattern) {
        return QJsonObject{{QStringLiteral("kind"), QStringLiteral("event_match")},
                           {QStringLiteral("key"), QString::fromLatin1(key)},
                           {QStringLiteral("pattern"), QString::fromLatin1(pattern)}};
    };
    // The text is an optional comparison followed by a number, and a bare number means equality.
    // With 3 members "==3" holds and "<3" doesn't; with 4 members ">=3" holds.
    const auto count = [](const char *is) {
        return QJsonObject{{QStringLiteral("kind"), QStringLiteral("room_member_count")},
                           {QStringLiteral("is"), QString::fromLatin1(is)}};
    };
    const QJsonObject msg = message(QStringLiteral("x"));
    // The content key "a.b" has a dot in its name, so a rule must write the path as content.a\.b;
    // unescaped, it would look for "b" inside an object "a". The list mixes a number with a string
    // so that a search for the number 1 has to respect the type.
    const QJsonObject typed = {
        {QStringLiteral("type"), QStringLiteral("com.example.a.b")},
        {QStringLiteral("sender"), bob},
        {QStringLiteral("content"),
         QJsonObject{{QStringLiteral("a.b"), QStringLiteral("dotted")},
                     {QStringLiteral("list"), QJsonArray{1, QStringLiteral("x")}}}}};
    // contextFor() sets no power levels, so bob can't be shown to have the permission and the rule
    // doesn't match.
    const QJsonArray permission{
        QJsonObject{{QStringLiteral("kind"), QStringLiteral("sender_notification_permission")},
                    {QStringLiteral("key"), QStringLiteral("room")}}};
    struct Case {
        const char *name;
        QJsonObject rules;
        QJsonObject event;
        int members;
        PushActions expected;
    };
    // "content.body" is searched for whole words, while other keys must match from end to end:
    // "cake" is found in "(cake)!", but "room" doesn't match the type "m.room.message". The type
    // "mXroomXmessage" would slip through if the dots of a pattern were handed to a regular
    // expression unescaped. In "notify then dont_notify" the second action cancels the first.
    const Case cases[] = {
        {"body word at the start", overrideWith({match("content.body", "cake")}),
         message(QStringLiteral("CAKE is here")), 5, highlights},
        {"body word at the end", overrideWith({match("content.body", "cake")}),
         message(QStringLiteral("want some cake")), 5, highlights},
        {"body word between punctuation", overrideWith({match("content.body", "cake")}),
         message(QStringLiteral("(cake)!")), 5, highlights},
        {"body word part of a longer word", overrideWith({match("content.body", "cake")}),
         message(QStringLiteral("cakes")), 5, nothing},
        {"trailing star takes longer forms", overrideWith({match("content.body", "cake*")}),
         message(QStringLiteral("cakes")), 5, highlights},
        {"other field matches the whole value", overrideWith({match("type", "m.room.message")}),
         msg, 5, highlights},
        {"other field inside a longer value", overrideWith({match("type", "room")}), msg, 5,
         nothing},
        {"dot matches only a dot", overrideWith({match("type", "m.room.messag?")}), msg, 5,
         highlights},
        {"dot in pattern is literal", overrideWith({match("type", "m.room.message")}),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("mXroomXmessage")}}, 5, nothing},
        {"escaped dot in key", overrideWith({match("content.a\\.b", "dotted")}), typed, 5,
         highlights},
        {"property contains in list",
         overrideWith(
             {QJsonObject{{QStringLiteral("kind"), QStringLiteral("event_property_contains")},
                          {QStringLiteral("key"), QStringLiteral("content.list")},
                          {QStringLiteral("value"), 1}}}),
         typed, 5, highlights},
        {"property is needs the exact value",
         overrideWith({QJsonObject{{QStringLiteral("kind"), QStringLiteral("event_property_is")},
                                   {QStringLiteral("key"), QStringLiteral("content.a\\.b")},
                                   {QStringLiteral("value"), QStringLiteral("dot")}}}),
         typed, 5, nothing},
        {"two conditions both hold", overrideWith({match("type", "m.room.message"), count("5")}),
         msg, 5, highlights},
        {"two conditions one fails", overrideWith({match("type", "m.room.message"), count("4")}),
         msg, 5, nothing},
        {"no conditions match everything", overrideWith({}), typed, 5, highlights},
        {"is == number", overrideWith({count("==3")}), msg, 3, highlights},
        {"is >= number", overrideWith({count(">=3")}), msg, 4, highlights},
        {"is < number", overrideWith({count("<3")}), msg, 3, nothing},
        {"is not a number leaves the rule out", overrideWith({count(">x")}), msg, 3, nothing},
        {"notify then highlight tweak", overrideWith({}, highlightActions), msg, 5, highlights},
        {"notify then dont_notify",
         overrideWith({}, {QStringLiteral("notify"), QStringLiteral("dont_notify")}), msg, 5,
         nothing},
        {"highlight false",
         overrideWith({}, {QStringLiteral("notify"),
                           QJsonObject{{QStringLiteral("set_tweak"), QStringLiteral("highlight")},
                                       {QStringLiteral("value"), false}}}),
         msg, 5, notifies},
        {"sender without notification power", overrideWith(permission), msg, 5, nothing},
        {"unknown condition kind",
         overrideWith({QJsonObject{{QStringLiteral("kind"), QStringLiteral("org.example.new")}}}),
         msg, 5, nothing},
    };
    // Entries left by earlier tests would distort the count below.
    Logger::instance().entries.clear();
    const LogLevel level = Logger::instance().level;
    // The parse messages counted below are logged at debug level, so the level has to be lowered
    // to that before the first set is built.
    Logger::instance().level = LogLevel::debug;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PushActions got = evaluate(c.rules, contextFor(c.event, groupRoom, c.members));
        EXPECT_EQ(got.notify, c.expected.notify);
        EXPECT_EQ(got.highlight, c.expected.highlight);
    }
    // A dropped rule and a rule that merely fails to match both give `nothing`, so the flags alone
    // can't tell them apart. The log can: each rejected rule leaves one message, and the valid
    // rules must leave none.
    int parseErrors = 0;
    for (const LogEvent &e : Logger::instance().entries) {
        parseErrors += e.level == LogLevel::debug &&
                       e.message.startsWith(QStringLiteral("Error parsing push rule "));
    }
    // The logger is shared by the whole process, so the saved level goes back before the next test
    // runs.
    Logger::instance().level = level;
    Logger::instance().entries.clear();
    // The bad "is" and the unknown kind.
    EXPECT_EQ(parseErrors, 2);
}

TEST(PushRuleEvaluatorTest, OrderOfKindsAndBadRulesCostOnlyThemselves) {
    // Three overrides are prepended one after another, so the last one added ends up in front:
    // "broken", "off", the room's override, then the defaults. If either of the first two took
    // effect, its highlight would win for every message below.
    QJsonObject rules = defaultRules();
    // An override for the room wins over a room rule that notifies.
    rules =
        withRule(rules, "override",
                 {{QStringLiteral("rule_id"), groupRoom},
                  {QStringLiteral("enabled"), true},
                  {QStringLiteral("default"), false},
                  {QStringLiteral("conditions"),
                   QJsonArray{QJsonObject{{QStringLiteral("kind"), QStringLiteral("event_match")},
                                          {QStringLiteral("key"), QStringLiteral("room_id")},
                                          {QStringLiteral("pattern"), groupRoom}}}},
                  {QStringLiteral("actions"), QJsonArray{}}},
                 true);
    // Rooms come after overrides in the search order. If this rule were reached for the group
    // room, the first expectation would see a notification.
    rules = withRule(rules, "room",
                     {{QStringLiteral("rule_id"), groupRoom},
                      {QStringLiteral("enabled"), true},
                      {QStringLiteral("default"), false},
                      {QStringLiteral("actions"), QJsonArray{QStringLiteral("notify")}}});
    // A disabled override and a broken one change nothing for other rooms.
    rules = withRule(rules, "override",
                     {{QStringLiteral("rule_id"), QStringLiteral("off")},
                      {QStringLiteral("enabled"), false},
                      {QStringLiteral("default"), false},
                      {QStringLiteral("conditions"), QJsonArray{}},
                      {QStringLiteral("actions"), highlightActions}},
                     true);
    // The event_match condition has no "pattern", so the rule can't be compiled. It must be
    // dropped as a whole: keeping it with its bad condition removed would leave a rule that
    // matches everything.
    rules =
        withRule(rules, "override",
                 {{QStringLiteral("rule_id"), QStringLiteral("broken")},
                  {QStringLiteral("enabled"), true},
                  {QStringLiteral("default"), false},
                  {QStringLiteral("conditions"),
                   QJsonArray{QJsonObject{{QStringLiteral("kind"), QStringLiteral("event_match")},
                                          {QStringLiteral("key"), QStringLiteral("type")}}}},
                  {QStringLiteral("actions"), highlightActions}},
                 true);
    // A sender rule that silences bob, and a keyword that still highlights.
    rules = withRule(rules, "sender",
                     {{QStringLiteral("rule_id"), bob},
                      {QStringLiteral("enabled"), true},
                      {QStringLiteral("default"), false},
                      {QStringLiteral("actions"), QJsonArray{}}});
    // The room's override matches with empty actions and ends the search before the notifying room
    // rule.
    EXPECT_EQ(evaluate(rules, contextFor(message(QStringLiteral("hi")))), nothing);
    const PlainPushRuleContext other = contextFor(message(QStringLiteral("hi")), quietRoom);
    // In the other room no override, content or room rule applies to "hi", so the search reaches
    // the sender rule for bob, which silences it before the default message rule can notify.
    EXPECT_EQ(evaluate(rules, other), nothing);
    const PlainPushRuleContext keyword = contextFor(message(QStringLiteral("alice?")), quietRoom);
    // The content rule for the user name is tried before the sender rule, so bob's message still
    // highlights.
    EXPECT_EQ(evaluate(rules, keyword), highlights);
    const PlainPushRuleContext carol =
        contextFor(message(QStringLiteral("hi"), QStringLiteral("@carol:example.com")), quietRoom);
    // Carol has no sender rule, so the message falls through to the defaults. This also shows that
    // the broken and the disabled override had no effect.
    EXPECT_EQ(evaluate(rules, carol), notifies);
}

TEST(PushRuleEvaluatorTest, MatrixSpecExampleRuleSetCompilesWhole) {
    ZV_REQUIRE_TEST_INPUT(testing::missingSpecFixtures());
    const QJsonObject example =
        testing::loadSpecJson(testing::specDataDir() + "event-schemas/examples/m.push_rules.yaml")
            .toObject();
    // The example is a complete event, with the rule set under content.global. A missing level
    // reads as an empty object and raises no error; an empty set would log nothing either, but the
    // match expectations below would then fail.
    const QJsonObject global = example.value(QLatin1String("content"))
                                   .toObject()
                                   .value(QLatin1String("global"))
                                   .toObject();
    Logger::instance().entries.clear();
    const LogLevel level = Logger::instance().level;
    Logger::instance().level = LogLevel::debug;
    // Has to run between the clearing of the log and the restoring of the level, so that whatever
    // is logged comes from this set.
    const PushRuleEvaluator evaluator = PushRuleEvaluator::build(PushRuleSet::fromJson(global));
    // Stricter than counting parse errors: an entry of any kind makes the test fail. It is read
    // before the match calls, so they can't add to it.
    const bool clean = Logger::instance().entries.isEmpty();
    Logger::instance().level = level;
    EXPECT_TRUE(clean);
    // Two members make this a one-to-one room. The same evaluator serves both expectations, as
    // matching needs no new build.
    EXPECT_EQ(evaluator.match(contextFor(message(QStringLiteral("hi")), groupRoom, 2)), notifies);
    EXPECT_EQ(evaluator.match(contextFor(
                  withContent(message(QStringLiteral("hey")), QStringLiteral("m.mentions"),
                              QJsonObject{{QStringLiteral("user_ids"), QJsonArray{me}}}))),
              highlights);
}

TEST(PushRuleEvaluatorTest, ClientRebuildsItsEvaluatorWhenPushRulesArrive) {
    // Declared before the client and so destroyed after it; the directory is still there while the
    // client exists.
    QTemporaryDir dir;
    ClientDatabaseEnvironment environment;
    environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
    environment.notifier = std::make_shared<RecordingPlainNotifier>();
    environment.supportDirectory = dir.path();
    environment.cacheDirectory = dir.path();
    ClientOptions options;
    options.httpClient = std::make_shared<NetworkHttpClient>();
    Client client(QStringLiteral("alice"),
                  testing::await(openClientDatabase(QStringLiteral("alice"), environment)),
                  options);
    // Before rules arrive there is no stored set, yet the evaluator can already be used and
    // matches nothing, even for the later keyword.
    EXPECT_FALSE(client.pushRules());
    const PlainPushRuleContext keyword = contextFor(message(QStringLiteral("deploy")));
    EXPECT_EQ(client.pushRuleEvaluator().match(keyword), nothing);

    SyncUpdate update;
    update.nextBatch = QStringLiteral("s1");
    BasicEvent rules;
    rules.type = QStringLiteral("m.push_rules");
    // Account data carries the rule set one level down, under "global", unlike the bare sets
    // passed to evaluate().
    rules.content = {{QStringLiteral("global"),
                      withRule(defaultRules(), "content", keywordRule(QStringLiteral("deploy")))}};
    update.accountData = QList<BasicEvent>{rules};
    // The update is handed over directly, and waiting for it ensures that the new rules are in
    // place before they are checked.
    testing::await(client.handleSync(update));

    // Fatal on purpose, because the next line dereferences the result.
    ASSERT_TRUE(client.pushRules());
    // One content rule from the defaults plus the appended "deploy" rule makes 2.
    EXPECT_EQ(client.pushRules()->content->size(), 2);
    // The context is the one that gave `nothing` above, so only the arrival of the rules can
    // explain the change.
    EXPECT_EQ(client.pushRuleEvaluator().match(keyword), highlights);
    // Waits for the client to shut down before it and its temporary directory go out of scope.
    testing::await(client.dispose());
}

} // namespace
} // namespace zv
