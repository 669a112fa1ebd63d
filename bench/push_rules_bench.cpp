// Matches 100,000 room events against the protocol's default push rules (with a few
// keywords and a mentions-only room added, as an account has them) and prints the
// events per second of PushRuleEvaluator::match, the build time and a tally of the
// outcomes.

#include "api/json_text.h"
#include "client/push_rule_evaluator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int eventCount = 100'000;
constexpr int runs = 5;

QJsonObject loadRules() {
    QFile file(QStringLiteral(ZV_SOURCE_DIR "/tests/client/data/default_push_rules.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    QJsonObject rules = zv::decodeJsonObject(QString::fromUtf8(file.readAll()));
    QJsonArray content = rules.value(QLatin1String("content")).toArray();
    for (const char *word : {"deploy", "outage", "invoice*"}) {
        content.append(QJsonObject{
            {QStringLiteral("rule_id"), QString::fromLatin1(word)},
            {QStringLiteral("enabled"), true},
            {QStringLiteral("default"), false},
            {QStringLiteral("pattern"), QString::fromLatin1(word)},
            {QStringLiteral("actions"),
             QJsonArray{QStringLiteral("notify"),
                        QJsonObject{{QStringLiteral("set_tweak"), QStringLiteral("highlight")}}}}});
    }
    rules.insert(QStringLiteral("content"), content);
    rules.insert(
        QStringLiteral("room"),
        QJsonArray{QJsonObject{{QStringLiteral("rule_id"), QStringLiteral("!room3:example.org")},
                               {QStringLiteral("enabled"), true},
                               {QStringLiteral("default"), false},
                               {QStringLiteral("actions"), QJsonArray{}}}});
    return rules;
}

zv::PlainPushRuleContext makeEvent(int i) {
    static const char *bodies[] = {
        "the figures are in the shared folder, please review them today",
        "Alice Liddell, can you look at this?",
        "deploy is done, watching the graphs",
        "lunch at noon?",
        "invoices for December are attached",
        "@room the building is closed on Monday",
    };
    zv::PlainPushRuleContext context;
    context.room = QStringLiteral("!room%1:example.org").arg(i % 10);
    context.memberCount = i % 10 == 0 ? 2 : 25;
    context.displayName = QStringLiteral("Alice Liddell");
    context.powerLevels = {
        {QStringLiteral("users"), QJsonObject{{QStringLiteral("@user0:example.org"), 100}}}};
    const QString sender = QStringLiteral("@user%1:example.org").arg(i % 7);
    QJsonObject content;
    QString type = QStringLiteral("m.room.message");
    switch (i % 20) {
    case 17:
        type = QStringLiteral("m.room.member");
        content = {{QStringLiteral("membership"), QStringLiteral("join")}};
        break;
    case 18:
        type = QStringLiteral("m.room.encrypted");
        content = {{QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")},
                   {QStringLiteral("ciphertext"),
                    QStringLiteral("AwgAEnACgAkLmt6qF84IK++J7UDH2Za1YVchHyprqTqsg")}};
        break;
    case 19:
        type = QStringLiteral("m.reaction");
        content = {{QStringLiteral("m.relates_to"),
                    QJsonObject{{QStringLiteral("rel_type"), QStringLiteral("m.annotation")},
                                {QStringLiteral("event_id"), QStringLiteral("$x")},
                                {QStringLiteral("key"), QStringLiteral("👍")}}}};
        break;
    default:
        content = {{QStringLiteral("msgtype"),
                    i % 13 == 0 ? QStringLiteral("m.notice") : QStringLiteral("m.text")},
                   {QStringLiteral("body"), QString::fromUtf8(bodies[i % 6])}};
        if (i % 11 == 0) {
            content.insert(QStringLiteral("m.mentions"),
                           QJsonObject{{QStringLiteral("user_ids"),
                                        QJsonArray{QStringLiteral("@alice:example.com")}}});
        }
    }
    context.event = {{QStringLiteral("type"), type},
                     {QStringLiteral("sender"), sender},
                     {QStringLiteral("event_id"), QStringLiteral("$event%1").arg(i)},
                     {QStringLiteral("origin_server_ts"), 1'700'000'000'000LL + i},
                     {QStringLiteral("content"), content},
                     {QStringLiteral("unsigned"), QJsonObject{{QStringLiteral("age"), i % 5000}}}};
    if (type == QLatin1String("m.room.member")) {
        context.event.insert(QStringLiteral("state_key"), sender);
    }
    return context;
}

} // namespace

int main() {
    const zv::PushRuleSet rules = zv::PushRuleSet::fromJson(loadRules());
    QElapsedTimer buildTimer;
    buildTimer.start();
    const zv::PushRuleEvaluator evaluator = zv::PushRuleEvaluator::build(rules);
    const double buildMs = buildTimer.nsecsElapsed() / 1e6;

    std::vector<zv::PlainPushRuleContext> events;
    events.reserve(eventCount);
    for (int i = 0; i < eventCount; ++i) {
        events.push_back(makeEvent(i));
    }

    std::vector<double> seconds;
    int highlighted = 0;
    int notified = 0;
    for (int run = 0; run < runs; ++run) {
        highlighted = notified = 0;
        QElapsedTimer timer;
        timer.start();
        for (const auto &event : events) {
            const zv::PushActions actions = evaluator.match(event);
            highlighted += actions.highlight;
            notified += actions.notify;
        }
        seconds.push_back(timer.nsecsElapsed() / 1e9);
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    std::printf("push rules: build %.2f ms\n", buildMs);
    std::printf("push rules: %d events, median of %d runs %.3f s, %.0f events/s (best %.0f)\n",
                eventCount, runs, median, eventCount / median, eventCount / seconds.front());
    std::printf("push rules: %d notify, %d highlight\n", notified, highlighted);
    return 0;
}
