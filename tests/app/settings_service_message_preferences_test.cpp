/*
 * Checks that an integer stored through SettingsServiceMessagePreferences comes back exactly after
 * the settings file is reopened, and that a hand-written file with values tagged as doubles still
 * reads: a whole one as an integer, a fractional one as nothing.
 */
#include "app/settings_service_message_preferences.h"
#include "services/settings_store.h"
#include "support/coro.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

TEST(SettingsServiceMessagePreferencesTest, InstantsSurviveARestartAndOldDoublesStillRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"old": {"double": 1767225600123}, "fraction": {"double": 1.5}})");
    }
    // 2^53 + 1, the first whole number a double cannot hold: kept as one it would come back as
    // 9007199254740992.
    const qint64 instant = 9'007'199'254'740'993;
    {
        auto store = await(SettingsStore::open(path));
        SettingsServiceMessagePreferences preferences(*store);
        await(preferences.setInteger(QStringLiteral("new"), instant));
    }
    auto store = await(SettingsStore::open(path));
    const SettingsServiceMessagePreferences preferences(*store);
    EXPECT_EQ(preferences.getInteger(QStringLiteral("new")), instant);
    EXPECT_EQ(preferences.getInteger(QStringLiteral("old")), 1'767'225'600'123);
    EXPECT_EQ(preferences.getInteger(QStringLiteral("fraction")), std::nullopt);
}

} // namespace
} // namespace zv
