#include "app/home_tab.h"
#include "support/language_scope.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(HomeTabTest, UnreadCountsAsTheBarShowsThem) {
    struct Case {
        qint64 count;
        QString text;
    };
    const Case cases[] = {{0, "0"},           {999, "999"},      {1000, "1K"},       {1500, "1.5K"},
                          {999'999, "1000K"}, {1'000'000, "1M"}, {1'240'000, "1.2M"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(formatUnreadCount(c.count), c.text);
    }
}

TEST(HomeTabTest, LayoutAndTabOfALocation) {
    EXPECT_FALSE(isWideLayout(840));
    EXPECT_TRUE(isWideLayout(841));
    struct Case {
        QString path;
        HomeTab tab;
    };
    const Case cases[] = {
        {"/rooms", HomeTab::chats},
        {"/rooms/!a:s", HomeTab::chats},
        {"/rooms/contacts", HomeTab::contacts},
        {"/rooms/calls", HomeTab::calls},
        {"/rooms/settings", HomeTab::settings},
        {"/rooms/settings/devices", HomeTab::settings},
        {"/rooms/settingsx", HomeTab::chats},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        EXPECT_EQ(homeTabOfPath(c.path), c.tab);
    }
    EXPECT_EQ(testing::inLanguage(Language::thai, [] { return homeTabName(HomeTab::chats); }),
              QStringLiteral("แชท"));
    EXPECT_EQ(testing::inLanguage(Language::english, [] { return homeTabName(HomeTab::contacts); }),
              QStringLiteral("Contacts"));
}

} // namespace
} // namespace zv
