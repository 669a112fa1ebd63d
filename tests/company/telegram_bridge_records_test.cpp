/*
 * Checks how bridge JSON becomes records and how those records become the phone text, state
 * summary and account label shown to a user. The parsers are lenient about what they don't
 * recognize, which turns into an unknown value, and strict about known fields of the wrong type,
 * which throw. No server or event loop is needed.
 */
#include "api/json_text.h"
#include "company/telegram/telegram_bridge_records.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(TelegramBridgeRecordsTest, FormatTelegramPhoneGroupsOnlyThaiElevenDigits) {
    // Only digits count: "+66-81-234-5678" becomes 66812345678, eleven digits starting with 66,
    // and is grouped anew. "+66 81 234 567" has ten digits and the +1 number starts otherwise, so
    // both come back just as they were given, separators included.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("+66 81 234 5678"), QStringLiteral("+66 81 234 5678")},
        {QStringLiteral("66812345678"), QStringLiteral("+66 81 234 5678")},
        {QStringLiteral("+66-81-234-5678"), QStringLiteral("+66 81 234 5678")},
        {QStringLiteral("0812345678"), QStringLiteral("0812345678")},
        {QStringLiteral("+66 81 234 567"), QStringLiteral("+66 81 234 567")},
        {QStringLiteral("+1 555 123 45678"), QStringLiteral("+1 555 123 45678")},
        {QString(), QString()},
    };
    for (const auto &[input, expected] : cases) {
        EXPECT_EQ(formatTelegramPhone(input), expected) << input.toStdString();
    }
}

TEST(TelegramBridgeRecordsTest, StatesFoldIntoFourSummaries) {
    using S = TelegramBridgeLoginSummary;
    // Names match by exact case, so "connected" is not CONNECTED. An unrecognized or absent state
    // counts as a problem and not as notConnected, which is kept for LOGGED_OUT and UNCONFIGURED.
    const std::pair<std::optional<QString>, S> cases[] = {
        {QStringLiteral("CONNECTED"), S::connected},
        {QStringLiteral("connected"), S::problem},
        {QStringLiteral("CONNECTING"), S::syncing},
        {QStringLiteral("BACKFILLING"), S::syncing},
        {QStringLiteral("TRANSIENT_DISCONNECT"), S::problem},
        {QStringLiteral("BAD_CREDENTIALS"), S::problem},
        {QStringLiteral("UNKNOWN_ERROR"), S::problem},
        {QStringLiteral("LOGGED_OUT"), S::notConnected},
        {QStringLiteral("UNCONFIGURED"), S::notConnected},
        {std::nullopt, S::problem},
    };
    for (const auto &[text, summary] : cases) {
        EXPECT_EQ(telegramLoginSummary(parseTelegramBridgeLoginState(text)), summary)
            << text.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST(TelegramBridgeRecordsTest, WhoamiReadsLoginsAndRefusesWrongTypes) {
    // The second login shows the lenient side: a profile that is a number and a state that is a
    // text are passed over, and the label falls back to the id "b". In the first, the username
    // wins over the phone number.
    const TelegramBridgeWhoami whoami = TelegramBridgeWhoami::fromJson(
        decodeJsonObject(QStringLiteral(R"({"logins":[{"id":"a","profile":{"phone":"66812345678",
        "username":"somchai"},"space_room":"!s:x","state":{"state_event":"CONNECTING"}},
        {"id":"b","profile":7,"state":"bad"}],"login_flows":[{"id":"qr"}]})")));
    ASSERT_EQ(whoami.logins.size(), 2);
    EXPECT_EQ(whoami.logins[0].phone, "66812345678");
    EXPECT_EQ(whoami.logins[0].spaceRoom, "!s:x");
    EXPECT_EQ(whoami.logins[0].state, TelegramBridgeLoginState::connecting);
    EXPECT_EQ(bridgeAccountLabel(whoami.logins[0]), "somchai");
    EXPECT_EQ(whoami.logins[1].state, TelegramBridgeLoginState::unknown);
    EXPECT_EQ(bridgeAccountLabel(whoami.logins[1]), "b");

    // A login or flow without an id is refused, and so is a number where a text belongs, even
    // inside an otherwise valid profile.
    for (const char *bad :
         {R"({"logins":[{"name":"no id"}]})", R"({"logins":[{"id":"a","space_room":5}]})",
          R"({"logins":[{"id":"a","profile":{"phone":1}}]})",
          R"({"login_flows":[{"name":"no id"}]})"}) {
        EXPECT_ANY_THROW(TelegramBridgeWhoami::fromJson(decodeJsonObject(QString::fromUtf8(bad))))
            << bad;
    }
    EXPECT_TRUE(TelegramBridgeWhoami::fromJson({}).logins.isEmpty());
}

TEST(TelegramBridgeRecordsTest, LoginStepReadsItsKindAndDisplay) {
    // The details sit under a key named after the step's own type, and the inner type says how to
    // show the data. The emoji need surrogate pairs in a QString and must come through whole.
    const TelegramBridgeLoginStep step = TelegramBridgeLoginStep::fromJson(
        decodeJsonObject(QStringLiteral(R"({"type":"display_and_wait","step_id":"s","login_id":"l",
        "display_and_wait":{"type":"emoji","data":"🐱🐶"}})")));
    EXPECT_EQ(step.type, TelegramBridgeLoginStepType::displayAndWait);
    EXPECT_EQ(step.displayType, "emoji");
    EXPECT_EQ(step.displayData, QStringLiteral("🐱🐶"));
    // An unfamiliar type is no parse error, and the absent step and login ids do not throw either.
    EXPECT_EQ(
        TelegramBridgeLoginStep::fromJson(decodeJsonObject(QStringLiteral(R"({"type":"other"})")))
            .type,
        TelegramBridgeLoginStepType::unknown);
    // The type alone would be fine here; the number in user_login_id makes it throw.
    EXPECT_ANY_THROW(TelegramBridgeLoginStep::fromJson(
        decodeJsonObject(QStringLiteral(R"({"type":"complete","complete":{"user_login_id":3}})"))));
}

} // namespace
} // namespace zv
