#pragma once

#include "api/async.h"
#include "api/clock.h"
#include "api/exception.h"
#include "api/logger.h"
#include "app/alert_dialog.h"
#include "app/loading_dialog.h"
#include "app/task_result.h"

#include <QObject>
#include <qcorosignal.h>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace zv {

// Where a page shows its dialogs.
class DialogHost {
public:
    DialogHost() = default;
    DialogHost(const DialogHost &) = delete;
    DialogHost &operator=(const DialogHost &) = delete;
    virtual ~DialogHost() = default;
    // Expires with the host: work that waits with the host in hand looks at it before it asks
    // the host anything again.
    std::weak_ptr<const void> presence() const { return presence_; }
    // Whether the page is still shown.
    virtual bool isMounted() const = 0;
    // Shows the dialog, which the barrier cannot dismiss, and completes when it has closed:
    // after its closeRequested, or when it was taken away otherwise.
    virtual QCoro::Task<void> showLoadingDialog(LoadingDialog &dialog) = 0;
    // Shows the dialog, which the barrier can dismiss, and completes when it has closed.
    virtual QCoro::Task<void> showAlertDialog(AlertDialog &dialog) = 0;

private:
    std::shared_ptr<const int> presence_ = std::make_shared<const int>(0);
};

// The information dialog: one button, "Close" unless named.
QCoro::Task<std::optional<OkCancelResult>> showOkAlertDialog(DialogHost &host,
                                                             AlertDialog::Options options);
// The confirmation dialog: cancel, then OK; none when dismissed.
QCoro::Task<std::optional<OkCancelResult>> showOkCancelAlertDialog(DialogHost &host,
                                                                   AlertDialog::Options options);
// The text-input dialog: the text exactly as typed, or none for cancel and dismissal.
QCoro::Task<std::optional<QString>> showTextInputDialog(DialogHost &host,
                                                        AlertDialog::Options options);

// The loading dialog closed without an outcome of its task.
class LoadingDialogCanceledException : public Exception {
public:
    LoadingDialogCanceledException()
        : Exception(QStringLiteral("FutureDialog canceled")) {}
};

namespace detail {
// Counts the runs of runWithLoadingDialog from their start to their end.
struct LoadingDialogRun {
    LoadingDialogRun() { ++count(); }
    ~LoadingDialogRun() { --count(); }
    LoadingDialogRun(const LoadingDialogRun &) = delete;
    LoadingDialogRun &operator=(const LoadingDialogRun &) = delete;
    static int &count() {
        static int runs = 0;
        return runs;
    }
};

template <typename T>
struct CapturedOutcome {
    std::optional<TaskResult<T>> result;
    bool closedWithValue = false;
    // Called once the outcome is captured.
    std::function<void()> onSettled = [] {};
    // The callable the task came from, kept while the task runs: a coroutine lambda's frame
    // refers to its captures, and the task may outlive the wait that started it.
    std::shared_ptr<const void> source;
    CompletionSignal settled;
};

template <typename T>
QCoro::Task<void> captureOutcome(QCoro::Task<T> task, std::shared_ptr<CapturedOutcome<T>> state) {
    try {
        T value = co_await std::move(task);
        state->result = TaskResult<T>::ofValue(std::move(value));
    } catch (...) {
        state->result = TaskResult<T>::ofError(std::current_exception());
    }
    state->onSettled();
    emit state->settled.completed();
}
} // namespace detail

// How many actions under a loading dialog have not ended yet, shown or not (UI thread only).
inline int runningLoadingDialogActions() {
    return detail::LoadingDialogRun::count();
}

// Runs the task and hands back its outcome; a task that is done with a value within about
// 300 ms shows nothing, anything slower (or failed) shows the progress dialog. Never throws.
template <typename T>
QCoro::Task<TaskResult<T>> runWithLoadingDialog(
    DialogHost &host, Clock &clock,
    std::function<QCoro::Task<T>(std::function<void(std::optional<double>)>)> futureWithProgress,
    std::optional<QString> title = std::nullopt,
    std::optional<ExceptionContext> context = std::nullopt) {
    const detail::LoadingDialogRun running;
    // The host may go (the window with it) while the task runs.
    const std::weak_ptr<const void> hostPresent = host.presence();
    auto state = std::make_shared<detail::CapturedOutcome<T>>();
    auto dialog = std::make_shared<LoadingDialog>(std::move(title), context);
    std::weak_ptr<LoadingDialog> weakDialog = dialog;
    std::function<void(std::optional<double>)> onProgress = [weakDialog](std::optional<double> p) {
        if (auto d = weakDialog.lock()) {
            d->setProgress(p);
        }
    };
    auto source =
        std::make_shared<std::function<QCoro::Task<T>(std::function<void(std::optional<double>)>)>>(
            std::move(futureWithProgress));
    QCoro::Task<T> task = (*source)(std::move(onProgress));
    state->source = source;
    detail::captureOutcome<T>(std::move(task), state);

    for (int i = 0; i < 3; ++i) {
        if (state->result) {
            if (!state->result->isError()) {
                co_return *state->result;
            }
            break;
        }
        co_await clock.sleep(std::chrono::milliseconds(100));
    }
    // Done during the last wait: nothing to show. A dialog shown now would miss the close it
    // was told before it was up, and stay.
    if (state->result && !state->result->isError()) {
        co_return *state->result;
    }

    if (hostPresent.expired() || !host.isMounted()) {
        Logger::instance().error(QStringLiteral("Unable to show loading dialog!"),
                                 QStringLiteral("The view context is not mounted"));
        if (!state->result) {
            co_await qCoro(&state->settled, &detail::CompletionSignal::completed);
        }
        co_return *state->result;
    }

    // The state holds this callback, so it holds only a weak reference back.
    std::weak_ptr<detail::CapturedOutcome<T>> weakState = state;
    const auto settle = [weakState, weakDialog] {
        auto state = weakState.lock();
        auto d = weakDialog.lock();
        if (!d || !state) {
            return;
        }
        if (state->result->isError()) {
            d->setError(state->result->error());
        } else {
            state->closedWithValue = true;
            emit d->closeRequested();
        }
    };
    if (state->result) {
        settle();
    } else {
        state->onSettled = settle;
    }
    co_await host.showLoadingDialog(*dialog);
    state->onSettled = [] {};
    if (state->result && (state->closedWithValue || state->result->isError())) {
        co_return *state->result;
    }
    co_return TaskResult<T>::ofError(std::make_exception_ptr(LoadingDialogCanceledException()));
}

// runWithLoadingDialog for a task without progress.
template <typename T>
QCoro::Task<TaskResult<T>>
runWithLoadingDialog(DialogHost &host, Clock &clock, std::function<QCoro::Task<T>()> future,
                     std::optional<QString> title = std::nullopt,
                     std::optional<ExceptionContext> context = std::nullopt) {
    std::function<QCoro::Task<T>(std::function<void(std::optional<double>)>)> withProgress =
        [future](std::function<void(std::optional<double>)>) { return future(); };
    co_return co_await runWithLoadingDialog<T>(host, clock, std::move(withProgress),
                                               std::move(title), context);
}

// runWithLoadingDialog whose failure the user sees as one fixed sentence, whatever the error;
// the error itself goes to the log. The action may report its progress to the dialog.
template <typename T>
QCoro::Task<TaskResult<T>> runWithErrorDialog(
    DialogHost &host, Clock &clock,
    std::function<QCoro::Task<T>(std::function<void(std::optional<double>)>)> action) {
    const QString failure = qtTrId("actionFailed");
    std::function<QCoro::Task<T>(std::function<void(std::optional<double>)>)> guarded =
        [action, failure](std::function<void(std::optional<double>)> progress) -> QCoro::Task<T> {
        std::exception_ptr error;
        try {
            co_return co_await action(std::move(progress));
        } catch (...) {
            error = std::current_exception();
        }
        Logger::instance().warning(QStringLiteral("ZaviVari action failed"), error);
        throw UserTextException(failure);
    };
    co_return co_await runWithLoadingDialog<T>(host, clock, std::move(guarded));
}

template <typename T>
QCoro::Task<TaskResult<T>> runWithErrorDialog(DialogHost &host, Clock &clock,
                                              std::function<QCoro::Task<T>()> action) {
    std::function<QCoro::Task<T>(std::function<void(std::optional<double>)>)> withProgress =
        [action](std::function<void(std::optional<double>)>) { return action(); };
    co_return co_await runWithErrorDialog<T>(host, clock, std::move(withProgress));
}

} // namespace zv
