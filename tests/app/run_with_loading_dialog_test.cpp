/*
 * Drives tasks that sleep on a fake clock through the loading and error dialog runners, and checks
 * whether a dialog came up, what it said and which result the caller got. The fixture's run()
 * moves the clock in small steps and pumps events, while the host double holds a shown dialog open
 * until it asks to close. The host copies the dialog's state at that moment, so the tests compare
 * the copies after the dialog has gone.
 */
#include "app/run_with_loading_dialog.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/language_scope.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

// Shows the dialog until it asks to close, as the view does, and keeps what it showed.
class RecordingDialogHost : public QObject, public DialogHost {
    Q_OBJECT
public:
    bool isMounted() const override { return mounted; }
    QCoro::Task<void> showLoadingDialog(LoadingDialog &dialog) override {
        shown = &dialog;
        ++shownCount;
        // The request is relayed through the host's own signal, which the coroutine awaits next. A
        // request made before this connection would go unheard and leave the coroutine suspended.
        QObject::connect(&dialog, &LoadingDialog::closeRequested, this,
                         &RecordingDialogHost::dialogClosed);
        co_await qCoro(this, &RecordingDialogHost::dialogClosed);
        // Read at the close and not at the opening, so the copies hold the dialog's last state,
        // such as a progress reported halfway through.
        title = dialog.title();
        errorText = dialog.errorText();
        closeLabel = dialog.closeLabel();
        determinate = dialog.determinate();
        progress = dialog.progressValue();
        // The dialog is the caller's and may go once this coroutine returns, so run() must no
        // longer find a pointer to it.
        shown = nullptr;
    }
    QCoro::Task<void> showAlertDialog(AlertDialog &) override { co_return; }

    bool mounted = true;
    LoadingDialog *shown = nullptr;
    int shownCount = 0;
    QString title;
    QString errorText;
    QString closeLabel;
    bool determinate = false;
    double progress = 0;
signals:
    void dialogClosed();
};

class RunWithLoadingDialogTest : public ::testing::Test {
protected:
    // A task that ends after the given time on the fake clock.
    std::function<QCoro::Task<int>()> after(std::chrono::milliseconds delay, bool fails) {
        return [this, delay, fails]() -> QCoro::Task<int> {
            co_await clock.sleep(delay);
            if (fails) {
                // The exception leaves through the awaited task, and the runner turns it into an
                // error result.
                throw Exception(QStringLiteral("Disk on fire"));
            }
            co_return 42;
        };
    }

    // Runs the loading dialog, moving the clock until it has an outcome.
    TaskResult<int> run(QCoro::Task<TaskResult<int>> task) {
        // Empty until the task has an outcome. The collecting coroutine writes to it by reference,
        // so that coroutine has to finish before this method returns.
        std::optional<TaskResult<int>> result;
        auto collect = [&](QCoro::Task<TaskResult<int>> t) -> QCoro::Task<void> {
            result = co_await std::move(t);
        };
        QCoro::Task<void> running = collect(std::move(task));
        // At most 50 steps of 50 ms, which is 2500 ms on the fake clock and more than the 1000 ms
        // of the longest task here.
        for (int i = 0; i < 50 && !result; ++i) {
            clock.advance(std::chrono::milliseconds(50));
            QCoreApplication::processEvents();
            // The user reads the error and presses Close.
            if (host.shown && host.shown->failed()) {
                host.shown->close();
            }
        }
        EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }, 1000));
        await(std::move(running));
        return *result;
    }

    testing::FakeClock clock;
    RecordingDialogHost host;
};

// The 50 ms task is over after the first clock step, before the dialog is due.
TEST_F(RunWithLoadingDialogTest, AQuickSuccessShowsNothing) {
    const testing::LanguageScope language(Language::english);
    const TaskResult<int> result =
        run(runWithLoadingDialog<int>(host, clock, after(std::chrono::milliseconds(50), false)));
    EXPECT_FALSE(result.isError());
    EXPECT_EQ(result.value(), 42);
    EXPECT_EQ(host.shownCount, 0);
}

// Done just as the last wait before the dialog ends: no dialog comes up, and none stays up
// waiting for a close it was told before it showed.
TEST_F(RunWithLoadingDialogTest, ATaskDoneAsTheLastWaitEndsShowsNothing) {
    const testing::LanguageScope language(Language::english);
    // 300 ms is exactly six clock steps, so the task and the runner's wait come due in the same
    // advance.
    const TaskResult<int> result =
        run(runWithLoadingDialog<int>(host, clock, after(std::chrono::milliseconds(300), false)));
    EXPECT_EQ(result.value(), 42);
    EXPECT_EQ(host.shownCount, 0);
}

// A failure opens the dialog even when the task ends in the first clock step, since the user has
// to learn of it.
TEST_F(RunWithLoadingDialogTest, AQuickFailureShowsItsTextAndClose) {
    const testing::LanguageScope language(Language::english);
    const TaskResult<int> result =
        run(runWithLoadingDialog<int>(host, clock, after(std::chrono::milliseconds(50), true)));
    EXPECT_TRUE(result.isError());
    ASSERT_EQ(host.shownCount, 1);
    EXPECT_EQ(host.errorText,
              QStringLiteral("Unfortunately, an unexpected error has occurred: Disk on fire"));
    EXPECT_EQ(host.closeLabel, QStringLiteral("Close"));
}

TEST_F(RunWithLoadingDialogTest, ASlowTaskShowsLoadingUntilItsValue) {
    // A language other than English shows that the title is translated.
    const testing::LanguageScope language(Language::thai);
    const TaskResult<int> result =
        run(runWithLoadingDialog<int>(host, clock, after(std::chrono::milliseconds(1000), false)));
    ASSERT_EQ(host.shownCount, 1);
    EXPECT_EQ(host.title, QStringLiteral("กำลังโหลด…"));
    EXPECT_EQ(result.value(), 42);
}

TEST_F(RunWithLoadingDialogTest, AnUnshownPageStillGetsTheOutcome) {
    const testing::LanguageScope language(Language::english);
    // The task takes 1000 ms, long enough to bring up the dialog on a mounted host, so a count of
    // zero comes from the missing page alone.
    host.mounted = false;
    const TaskResult<int> result =
        run(runWithLoadingDialog<int>(host, clock, after(std::chrono::milliseconds(1000), false)));
    EXPECT_EQ(host.shownCount, 0);
    EXPECT_EQ(result.value(), 42);
}

// The task fails with the same exception as in the quick failure test, but its text "Disk on fire"
// stays out of this dialog.
TEST_F(RunWithLoadingDialogTest, ErrorDialogShowsOneFixedSentence) {
    const testing::LanguageScope language(Language::english);
    const TaskResult<int> result =
        run(runWithErrorDialog<int>(host, clock, after(std::chrono::milliseconds(50), true)));
    EXPECT_TRUE(result.isError());
    ASSERT_EQ(host.shownCount, 1);
    EXPECT_EQ(host.errorText, QStringLiteral("Couldn't complete this. Try again."));
}

// A save of a large file: the dialog shows how far the action is.
TEST_F(RunWithLoadingDialogTest, ErrorDialogShowsTheActionsProgress) {
    // No progress is known for the first 500 ms, then 0.5 stands until the end, so the dialog
    // closes as determinate at one half. A coroutine lambda reads its captures from the lambda
    // object, which this named local keeps alive until run() returns.
    std::function<QCoro::Task<int>(std::function<void(std::optional<double>)>)> action =
        [this](std::function<void(std::optional<double>)> progress) -> QCoro::Task<int> {
        co_await clock.sleep(std::chrono::milliseconds(500));
        progress(0.5);
        co_await clock.sleep(std::chrono::milliseconds(500));
        co_return 7;
    };
    const TaskResult<int> result = run(runWithErrorDialog<int>(host, clock, action));
    EXPECT_EQ(result.value(), 7);
    ASSERT_EQ(host.shownCount, 1);
    EXPECT_TRUE(host.determinate);
    EXPECT_DOUBLE_EQ(host.progress, 0.5);
}

} // namespace
} // namespace zv

#include "run_with_loading_dialog_test.moc"
