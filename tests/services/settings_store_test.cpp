/*
 * Runs SettingsStore against a real settings.json in a temporary directory, together with
 * getSetting and setSetting, which read and write typed settings through it. Tests that need old
 * data write raw tagged JSON first, because opening the store is what moves old keys and corrects
 * values. To tell memory from disk, they open the same path a second time or parse the file
 * directly. Refused input is checked by its exception message and by the key staying out of the
 * store.
 */
#include "services/app_setting.h"
#include "services/settings_store.h"
#include "support/coro.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

// The store file as the app writes it: each value tagged with its type.
void writeStoreFile(const QString &path, const QByteArray &json) {
    // The file is closed when this local goes out of scope, so the bytes are on disk before the
    // caller opens a store on them. The assertion needs a void function and ends only this helper,
    // not the calling test.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
}

// Returns an empty object when the file cannot be opened or does not parse to an object, so a
// missing file looks like one without keys.
QJsonObject readStoreFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Googletest builds a new fixture for each test, so no test sees another's settings file.
class SettingsStoreTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("settings.json")); }
    // Each call makes a separate store on the same path, which is how a restart is imitated.
    std::unique_ptr<SettingsStore> open() { return await(SettingsStore::open(path())); }

    QTemporaryDir dir;
};

TEST_F(SettingsStoreTest, OpeningMovesOldKeysAndFixesValues) {
    struct Case {
        const char *name;
        QByteArray stored;
        QString key;
        QVariant expected; // invalid: absent
        // Looked for both in the reopened store and in the raw file.
        QStringList absentKeys;
    };
    // The key "chat.dolbexy" guards the prefix match: it begins with "chat.dolbex" but lacks the
    // dot that follows in the old keys, so it has to stay where it is. The fresh store case has a
    // zero-length file, not a missing one, and still opens with send_on_enter set to true.
    const Case cases[] = {
        {"old chat filter moves",
         R"({"chat.dolbex.chat_filter": {"text": "groups"}})",
         "chat.zavivari.chat_filter",
         QStringLiteral("groups"),
         {"chat.dolbex.chat_filter"}},
        {"the value under the new key wins",
         R"({"chat.dolbex.message_sound": {"bool": false},
             "chat.zavivari.message_sound": {"bool": true}})",
         "chat.zavivari.message_sound",
         true,
         {"chat.dolbex.message_sound"}},
        {"old account names move as a list",
         R"js({"im.dolbexchat.store.clients": {"list": ["ZaviVari pc (windows)", "second"]}})js",
         "im.zavivari.store.clients",
         QStringList{"ZaviVari pc (windows)", "second"},
         {"im.dolbexchat.store.clients"}},
        {"font size text becomes a double",
         R"({"chat.zavivari.font_size_factor": {"text": "1.25"}})",
         "chat.zavivari.font_size_factor",
         1.25,
         {}},
        {"unreadable font size text disappears",
         R"({"chat.zavivari.font_size_factor": {"text": "abc"}})",
         "chat.zavivari.font_size_factor",
         QVariant(),
         {}},
        {"a fresh store sends on enter", "", "chat.zavivari.send_on_enter", true, {}},
        {"a stored send on enter stays",
         R"({"chat.zavivari.send_on_enter": {"bool": false}})",
         "chat.zavivari.send_on_enter",
         false,
         {}},
        {"other keys stay",
         R"({"theme_mode": {"text": "dark"}, "chat.dolbexy": {"int": 3}})",
         "chat.dolbexy",
         3,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        writeStoreFile(path(), c.stored);
        {
            // The inner scope destroys this store before the second one opens. Nothing is flushed
            // explicitly, so the changes made by opening have to reach the disk without the
            // caller's help.
            auto store = open();
            EXPECT_EQ(store->value(c.key), c.expected);
        }
        // What reached the disk is what the next start reads.
        auto reopened = open();
        EXPECT_EQ(reopened->value(c.key), c.expected);
        for (const QString &absent : c.absentKeys) {
            EXPECT_FALSE(reopened->contains(absent)) << qPrintable(absent);
            EXPECT_FALSE(readStoreFile(path()).contains(absent)) << qPrintable(absent);
        }
    }
}

// The stored object has two members and neither is a type tag seen in the other tests. Opening
// throws instead of dropping the entry, and the message names the old key so the entry can be
// found.
TEST_F(SettingsStoreTest, AnOldKeyOfAnotherTypeFailsTheOpening) {
    writeStoreFile(path(), R"({"chat.dolbex.weird": {"a": 1, "b": 2}})");
    try {
        open();
        FAIL() << "opened";
    } catch (const StoredSettingException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unsupported stored setting chat.dolbex.weird"));
    }
}

TEST_F(SettingsStoreTest, GetSettingGivesTheStoredValueOfItsTypeOrTheDefault) {
    // These entries are chosen so that several must not come through: "Other" belongs to a fixed
    // setting, and the font size is tagged int where a double is expected, so the 2 gives way to
    // 1.0.
    writeStoreFile(path(), R"({
        "chat.zavivari.application_name": {"text": "Other"},
        "chat.zavivari.chat_filter": {"text": "unread"},
        "chat.zavivari.font_size_factor": {"int": 2},
        "chat.zavivari.message_sound": {"bool": false},
        "chat.zavivari.share_keys_with_2": {"text": "crossVerified"},
        "chat.zavivari.wallpaper": {"text": "plain"}
    })");
    auto store = open();
    struct Case {
        AppSetting setting;
        QVariant expected;
    };
    const Case cases[] = {
        {AppSetting::applicationName, QStringLiteral("ZaviVari")},
        {AppSetting::chatFilter, QStringLiteral("allChats")},
        {AppSetting::fontSizeFactor, 1.0},
        {AppSetting::messageSound, false},
        {AppSetting::shareKeysWith, QStringLiteral("all")},
        {AppSetting::chatWallpaper, QStringLiteral("plain")},
        {AppSetting::sendOnEnter, true},
        {AppSetting::textMessageMaxLength, 16384},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(appSettingInfo(c.setting).name));
        EXPECT_EQ(getSetting(c.setting, store.get()), c.expected);
    }
    // Without a store the answer is the default, false. The true expected in the table above
    // therefore comes from the opened store, not from the default.
    EXPECT_EQ(getSetting(AppSetting::sendOnEnter, nullptr), false);
}

TEST_F(SettingsStoreTest, SettingsTableHasItsTwentyFiveFixedSettings) {
    int fixed = 0;
    for (const AppSettingInfo &info : appSettings()) {
        fixed += info.fixed ? 1 : 0;
        // getSetting falls back to this value, so an entry without one would hand callers an
        // invalid QVariant.
        EXPECT_TRUE(info.defaultValue.isValid()) << qPrintable(info.name);
    }
    // Both counts change with the table: 45 entries with 25 fixed leave 20 that are not. Adding a
    // setting means updating the total, and this number too if it is fixed.
    EXPECT_EQ(fixed, 25);
    EXPECT_EQ(appSettings().size(), 45);
}

TEST_F(SettingsStoreTest, SetSettingWritesMemoryAtOnceAndTheDiskLater) {
    auto store = open();
    // The task is kept instead of awaited, so the next check runs before the write has been waited
    // for and sees only what the call did in memory.
    QCoro::Task<void> write =
        setSetting(AppSetting::chatWallpaper, QStringLiteral("plain"), store.get());
    EXPECT_EQ(getSetting(AppSetting::chatWallpaper, store.get()), QStringLiteral("plain"));
    await(std::move(write));
    // Compares the whole object, so the entry must hold the "text" tag and nothing else.
    EXPECT_EQ(readStoreFile(path()).value("chat.zavivari.wallpaper").toObject(),
              (QJsonObject{{"text", "plain"}}));

    await(setSetting(AppSetting::fontSizeFactor, 1.5, store.get()));
    await(setSetting(AppSetting::messageSound, false, store.get()));
    // Drops the first store so that the values below can only come from the file.
    store.reset();
    auto reopened = open();
    EXPECT_EQ(getSetting(AppSetting::fontSizeFactor, reopened.get()), 1.5);
    EXPECT_EQ(getSetting(AppSetting::messageSound, reopened.get()), false);
}

TEST_F(SettingsStoreTest, SetSettingRefusesWhatItCannotStore) {
    auto store = open();
    struct Case {
        const char *name;
        AppSetting setting;
        QVariant value;
        QString error; // empty: ignored without error
    };
    const Case cases[] = {
        {"integer setting", AppSetting::sendTimelineEventTimeout, 30,
         "Unsupported setting sendTimelineEventTimeout"},
        {"text for a switch", AppSetting::messageSound, QStringLiteral("no"),
         "Unsupported setting messageSound"},
        {"list value", AppSetting::chatWallpaper, QStringList{"a"},
         "Unsupported setting chatWallpaper"},
        {"fixed setting", AppSetting::applicationName, QStringLiteral("Other"), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = appSettingInfo(c.setting).key;
        try {
            await(setSetting(c.setting, c.value, store.get()));
            // Reached only when nothing was thrown, which is right just for the case with an empty
            // error. If that case did throw, its message would differ from the empty string and
            // fail below.
            EXPECT_TRUE(c.error.isEmpty());
        } catch (const UnsupportedSettingException &e) {
            EXPECT_EQ(e.message(), c.error);
        }
        EXPECT_FALSE(store->contains(key));
    }
    // Waits for pending writes, so that the key is not absent merely because the disk is behind.
    await(store->flush());
    EXPECT_FALSE(readStoreFile(path()).contains("chat.zavivari.application_name"));
}

// Opening accepts the mismatched entry; the exception comes only when it is read as a list. A
// missing key is no error and gives nullopt.
TEST_F(SettingsStoreTest, AReadStringListOfAnotherTypeIsAnError) {
    writeStoreFile(path(), R"({"im.zavivari.store.clients": {"text": "one"}})");
    auto store = open();
    EXPECT_THROW(store->getStringList("im.zavivari.store.clients"), StoredSettingException);
    EXPECT_EQ(store->getStringList("missing"), std::nullopt);
}

} // namespace
} // namespace zv
