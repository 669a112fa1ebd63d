/*
 * Follows one stored crash report through showPushHelperCrashReport: nothing stored, stored,
 * shown, and gone. A dialog host that answers at once stands in for the user and keeps the titles
 * it was given. The settings file lies in a temporary folder and is opened twice, to check the
 * removal in memory and on disk.
 */
#include "api/logger.h"
#include "app/push_helper_crash_report.h"
#include "app/run_with_loading_dialog.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/language_scope.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

// Records each alert and closes it.
class ClosingDialogHost : public DialogHost {
public:
    bool isMounted() const override { return true; }
    QCoro::Task<void> showLoadingDialog(LoadingDialog &) override { co_return; }
    QCoro::Task<void> showAlertDialog(AlertDialog &dialog) override {
        titles.append(dialog.title());
        // Closing the dialog at once lets the awaited report finish without a user.
        dialog.cancel();
        co_return;
    }
    QStringList titles;
};

// The push helper's crash report is shown once, from the store, and leaves it.
TEST(PushHelperCrashReportTest, AStoredReportIsShownOnceAndRemoved) {
    // The title is compared with its English text, so the language is fixed for the test.
    const testing::LanguageScope language(Language::english);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    {
        std::unique_ptr<SettingsStore> store = await(SettingsStore::open(path));
        ClosingDialogHost host;
        await(showPushHelperCrashReport(*store, host));
        EXPECT_TRUE(host.titles.isEmpty()) << "nothing stored, nothing shown";

        await(store->setStringList(QStringLiteral("push_helper_crash_report"),
                                   {QStringLiteral("access violation"), QStringLiteral("#1 run")}));
        Logger::instance().initAppLogging();
        // Cleared after the logging is set up, so that only entries of the next call are counted.
        Logger::instance().entries.clear();
        await(showPushHelperCrashReport(*store, host));
        EXPECT_EQ(host.titles, QStringList{QStringLiteral("Something went wrong")});
        // An ASSERT, because first() below must not be called on an empty list.
        ASSERT_EQ(Logger::instance().entries.size(), 1);
        EXPECT_EQ(Logger::instance().entries.first().message,
                  QStringLiteral("Push Helper has been crashed"));
        EXPECT_FALSE(store->contains(QStringLiteral("push_helper_crash_report")));

        await(showPushHelperCrashReport(*store, host));
        EXPECT_EQ(host.titles.size(), 1) << "reported once";
    }
    // Gone from the file too: the next start shows nothing.
    std::unique_ptr<SettingsStore> reopened = await(SettingsStore::open(path));
    EXPECT_FALSE(reopened->contains(QStringLiteral("push_helper_crash_report")));
}

} // namespace
} // namespace zv
