#include "api/matrix_event.h"
#include "app/account_config.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(AccountConfigTest, ReadsTheCurrentTypeElseTheOlderOne) {
    const QJsonObject older{{"wallpaper_url", "mxc://localhost/old"},
                            {"wallpaper_opacity", 0.4},
                            {"wallpaper_blur", 6}};
    const QJsonObject current{{"wallpaper_url", "mxc://localhost/new"}};
    struct Case {
        const char *name;
        QMap<QString, BasicEvent> accountData;
        AccountConfig expected;
    };
    const Case cases[] = {
        {"no account data", {}, {std::nullopt, 1.0, std::nullopt}},
        {"only the older type",
         {{legacyAccountConfigType, BasicEvent(legacyAccountConfigType, older)}},
         {QUrl("mxc://localhost/old"), 0.4, 6.0}},
        {"both types: the current one alone, though it lacks keys the older one has",
         {{legacyAccountConfigType, BasicEvent(legacyAccountConfigType, older)},
          {accountConfigType, BasicEvent(accountConfigType, current)}},
         {QUrl("mxc://localhost/new"), 1.0, std::nullopt}},
        {"an event without content",
         {{accountConfigType, BasicEvent(accountConfigType, {})}},
         {std::nullopt, 1.0, std::nullopt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AccountConfig::fromAccountData(c.accountData), c.expected);
    }
}

TEST(AccountConfigTest, ValuesOutOfRangeOrOfAnotherTypeReadAsAbsent) {
    struct Case {
        const char *name;
        QJsonObject content;
        AccountConfig expected;
    };
    const Case cases[] = {
        {"opacity above one", {{"wallpaper_opacity", 1.5}}, {std::nullopt, 1.0, std::nullopt}},
        {"opacity below zero", {{"wallpaper_opacity", -0.2}}, {std::nullopt, 1.0, std::nullopt}},
        {"opacity zero stays", {{"wallpaper_opacity", 0.0}}, {std::nullopt, 0.0, std::nullopt}},
        {"opacity as text", {{"wallpaper_opacity", "0.5"}}, {std::nullopt, 1.0, std::nullopt}},
        {"blur as text", {{"wallpaper_blur", "8"}}, {std::nullopt, 1.0, std::nullopt}},
        {"url of another type", {{"wallpaper_url", 12}}, {std::nullopt, 1.0, std::nullopt}},
        {"null url and blur",
         {{"wallpaper_url", QJsonValue::Null}, {"wallpaper_blur", QJsonValue::Null}},
         {std::nullopt, 1.0, std::nullopt}},
        {"a web address is kept as written",
         {{"wallpaper_url", "https://example.com/w.png"}},
         {QUrl("https://example.com/w.png"), 1.0, std::nullopt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AccountConfig::fromJson(c.content), c.expected);
    }
}

TEST(AccountConfigTest, WritesAllThreeKeysWithNullForWhatIsMissing) {
    EXPECT_EQ((AccountConfig{std::nullopt, 0.7, std::nullopt}.toJson()),
              (QJsonObject{{"wallpaper_url", QJsonValue::Null},
                           {"wallpaper_opacity", 0.7},
                           {"wallpaper_blur", QJsonValue::Null}}));
    const AccountConfig full{QUrl("mxc://localhost/w"), 0.3, 4.5};
    EXPECT_EQ(full.toJson(), (QJsonObject{{"wallpaper_url", "mxc://localhost/w"},
                                          {"wallpaper_opacity", 0.3},
                                          {"wallpaper_blur", 4.5}}));
    EXPECT_EQ(AccountConfig::fromJson(full.toJson()), full);
}

TEST(AccountConfigTest, CompactChatWidthGrowsWithTheTextScale) {
    struct Case {
        const char *name;
        double width;
        double textScale;
        bool compact;
    };
    const Case cases[] = {
        {"499 at the normal size", 499, 1.0, true},
        {"500 at the normal size", 500, 1.0, false},
        {"569 at double size", 569, 2.0, true},
        {"570 at double size", 570, 2.0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isCompactChatWidth(c.width, c.textScale), c.compact);
    }
}

} // namespace
} // namespace zv
