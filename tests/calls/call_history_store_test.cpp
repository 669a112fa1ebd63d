#include "calls/call_history_store.h"
#include "services/settings_store.h"
#include "support/coro.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <vector>

namespace zv {
namespace {

using testing::await;
using namespace std::chrono_literals;

const QString key = QStringLiteral("zavivari.call_history.@alice:localhost");

CallHistoryEntry row(const QString &roomId, qint64 startedAtMs,
                     CallDirection direction = CallDirection::outgoing) {
    return CallHistoryEntry{roomId, direction, false,
                            QDateTime::fromMSecsSinceEpoch(startedAtMs, Qt::UTC), 42s};
}

QString textOf(const CallHistoryEntry &entry) {
    return QString::fromUtf8(QJsonDocument(entry.toJson()).toJson(QJsonDocument::Compact));
}

// A real settings store in a temporary folder.
class CallHistoryStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<SettingsStore> open() {
        return await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
    }

    QTemporaryDir dir;
};

TEST_F(CallHistoryStoreTest, ABadStoredRowIsSkippedAndTheRestLoadNewestFirst) {
    auto settings = open();
    await(settings->setStringList(
        key,
        {textOf(row("!a:x", 1000)), "not json",
         R"({"roomId":"!b:x","direction":"lost",)"
         R"("video":false,"startedAt":5,"duration":1})",
         R"({"roomId":"!c:x","direction":"missed","video":false,"startedAt":"5","duration":1})",
         textOf(row("!d:x", 3000, CallDirection::missed))}));
    CallHistoryStore history(*settings, "@alice:localhost");
    ASSERT_EQ(history.entries().size(), 2);
    EXPECT_EQ(history.entries().at(0), row("!d:x", 3000, CallDirection::missed));
    EXPECT_EQ(history.entries().at(1), row("!a:x", 1000));
}

TEST_F(CallHistoryStoreTest, OneRowPerCallAtMost200WrittenInTheStoredForm) {
    auto settings = open();
    CallHistoryStore history(*settings, "@alice:localhost");
    int changes = 0;
    QObject::connect(&history, &CallHistoryStore::changed, [&] { ++changes; });
    // Each change is in the store's memory at once; the writes are awaited together.
    std::vector<QCoro::Task<void>> writes;
    for (int i = 0; i < 205; ++i) {
        writes.push_back(history.add(row("!r:x", 1000 + i)));
    }
    for (QCoro::Task<void> &write : writes) {
        await(std::move(write));
    }
    await(history.add(row("!r:x", 1204, CallDirection::declined)));
    EXPECT_EQ(changes, 206);
    ASSERT_EQ(history.entries().size(), 200);
    EXPECT_EQ(history.entries().at(0).direction, CallDirection::declined);
    EXPECT_EQ(history.entries().last().startedAt.toMSecsSinceEpoch(), 1005);
    const QStringList stored = settings->getStringList(key).value();
    ASSERT_EQ(stored.size(), 200);
    EXPECT_EQ(stored.at(0), R"({"direction":"declined","duration":42,"roomId":"!r:x",)"
                            R"("startedAt":1204,"video":false})");

    await(settings->flush());
    settings.reset();
    auto reopened = open();
    CallHistoryStore again(*reopened, "@alice:localhost");
    EXPECT_EQ(again.entries(), history.entries());
    await(again.clear());
    EXPECT_TRUE(reopened->getStringList(key).value().isEmpty());
}

} // namespace
} // namespace zv
