/*
 * Checks that integers written through SettingsStoreValues keep all 64 bits in memory, in the JSON
 * file and after the store is reopened. The last test uses the same path for a real purpose:
 * checkStaleRooms keeps the time of its last run in these settings, so a second store on the same
 * file must hold it back. A flush comes before each reopening, since the second store knows only
 * what is on disk.
 */
#include "company/check_stale_rooms.h"
#include "services/settings_store.h"
#include "services/settings_store_values.h"
#include "support/coro.h"
#include "support/fake_clock.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;

class SettingsStoreValuesTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("settings.json")); }
    std::unique_ptr<SettingsStore> open() { return await(SettingsStore::open(path())); }

    QJsonObject storeFile() const {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QTemporaryDir dir;
};

TEST_F(SettingsStoreValuesTest, IntegersComeBackWholeAfterARestart) {
    struct Case {
        const char *name;
        QVariant written;
        qint64 expected;
    };
    // 9'007'199'254'740'993 is 2^53 + 1, which a double rounds to ...992, so a detour through
    // double shows up as a difference of one. The negative value lies below the 32-bit minimum of
    // -2'147'483'648.
    const Case cases[] = {
        {"a millisecond time", QVariant(qint64(1'767'225'600'123)), 1'767'225'600'123},
        {"beyond a double's precision", QVariant(qint64(9'007'199'254'740'993)),
         9'007'199'254'740'993},
        {"negative beyond 32 bits", QVariant(qint64(-5'000'000'000)), -5'000'000'000},
        {"a small count", QVariant(7), 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        const QString key = QStringLiteral("chat.zavivari.some_integer");
        {
            auto store = open();
            // Holds on to the store by reference in use, so it is declared after the store and
            // destroyed before it.
            SettingsStoreValues values(*store);
            values.setValue(key, c.written);
            EXPECT_EQ(values.getInt(key), c.expected);
            await(store->flush());
        }
        // toInteger gives 0 for a value that is not a number, so this also proves the entry is a
        // JSON number under the "int" tag.
        EXPECT_EQ(storeFile().value(key).toObject().value(QStringLiteral("int")).toInteger(),
                  c.expected);
        auto reopened = open();
        EXPECT_EQ(SettingsStoreValues(*reopened).getInt(key), c.expected);
    }
}

TEST_F(SettingsStoreValuesTest, IntegersStoredByEarlierVersionsAreStillRead) {
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A 32-bit tagged value (also what a cut time became) and an untagged number.
    file.write(R"({"chat.zavivari.send_timeline_event_timeout": {"int": 40},
                   "chat.zavivari.stale_rooms_cleared_at": {"int": -1527190365},
                   "chat.zavivari.untagged": 1767225600123})");
    // The QFile object lives until the test ends, so without this the text could still sit in its
    // buffer when the store reads the file.
    file.close();
    auto store = open();
    const SettingsStoreValues values(*store);
    EXPECT_EQ(values.getInt(QStringLiteral("chat.zavivari.send_timeline_event_timeout")), 40);
    // A value that was cut to 32 bits is returned as it stands; reading does not try to restore
    // the time.
    EXPECT_EQ(values.getInt(staleRoomsClearedAtKey), -1'527'190'365);
    EXPECT_EQ(values.getInt(QStringLiteral("chat.zavivari.untagged")), 1'767'225'600'123);
}

// The once-a-day room check keeps its time across a restart, so the next start the same day
// neither asks the server nor clears the cache again.
TEST_F(SettingsStoreValuesTest, StaleRoomsAreCheckedOnceADayAcrossARestart) {
    testing::FakeClock clock;
    int clears = 0;
    int serverAsks = 0;
    // Takes the settings as a parameter so the same callbacks, counters and clock serve both
    // stores; only the settings differ between the two checks.
    const auto check = [&](KeyValueSettings &settings) {
        return await(checkStaleRooms(
            [&]() -> QCoro::Task<void> {
                ++clears;
                co_return;
            },
            [] { return QStringList{QStringLiteral("!gone:x")}; },
            [&]() -> QCoro::Task<QStringList> {
                ++serverAsks;
                co_return QStringList{};
            },
            settings, clock));
    };
    {
        auto store = open();
        SettingsStoreValues values(*store);
        // No time is stored yet, so the check runs: it asks the server once and clears once.
        EXPECT_TRUE(check(values));
        await(store->flush());
    }
    // One hour is well inside the day. Had the stored time been lost, the next check would run
    // again and both counters would reach 2.
    clock.advance(1h);
    auto reopened = open();
    SettingsStoreValues values(*reopened);
    EXPECT_FALSE(check(values));
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(serverAsks, 1);
}

} // namespace
} // namespace zv
