// Push rules against event JSON. An input object may carry its own "global" rules (as the
// "m.push_rules" account data has them), read leniently as the client reads them; without
// them the protocol's default rules apply. Its "event" is matched (else the input itself),
// with the member count and power levels of its room taken from the input.

#include "api/json_text.h"
#include "client/push_rule_evaluator.h"
#include "fuzz_support.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

using namespace zv;

namespace {

PushRuleEvaluator *defaultRules = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::startApplication(argc, argv);
    QFile file(QStringLiteral(ZV_DEFAULT_PUSH_RULES));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "push_rules: cannot read %s\n", qPrintable(file.fileName()));
        std::abort();
    }
    const QJsonObject rules = decodeJsonObject(QString::fromUtf8(file.readAll()));
    defaultRules = new PushRuleEvaluator(PushRuleEvaluator::build(PushRuleSet::fromJson(rules)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    QJsonObject input;
    try {
        input = decodeJsonObject(decodeUtf8Strict(fuzz::inputBytes(data, size)));
    } catch (const std::exception &) {
        return -1;
    }
    const QJsonValue global = input.value(QStringLiteral("global"));
    const PushRuleEvaluator own =
        global.isObject()
            ? PushRuleEvaluator::build(PushRuleSet::fromJsonLenient(global.toObject()))
            : PushRuleEvaluator();
    const PushRuleEvaluator &evaluator = global.isObject() ? own : *defaultRules;

    PlainPushRuleContext context;
    const QJsonValue event = input.value(QStringLiteral("event"));
    context.event = event.isObject() ? event.toObject() : input;
    context.room = context.event.value(QStringLiteral("room_id")).toString();
    context.memberCount = input.value(QStringLiteral("member_count")).toInt(2);
    context.displayName = input.value(QStringLiteral("display_name")).toString();
    context.powerLevels = input.value(QStringLiteral("power_levels")).toObject();
    evaluator.match(context);
    flattenEventJson(context.event);
    return 0;
}
