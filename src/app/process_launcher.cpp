/*
 * Implements the process interfaces with Qt, each behind one shared instance made at the first
 * call to system().
 */
#include "app/process_launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <qcoroprocess.h>

namespace zv {

namespace {

class SystemProcessLauncher : public ProcessLauncher {
public:
    bool startDetached(const QString &program, const QStringList &arguments) override {
        return QProcess::startDetached(program, arguments);
    }
    bool openExternally(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

class SystemCommandRunner : public CommandRunner {
public:
    // The parameters are taken by value, so they live in the coroutine's frame across the awaits.
    QCoro::Task<CommandResult> run(QString program, QStringList arguments) override {
        QProcess process;
        CommandResult result;
        co_await qCoro(process).start(program, arguments);
        // A failed start returns the result as created: exit code -1 and no output.
        if (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart) {
            co_return result;
        }
        co_await qCoro(process).waitForFinished(std::chrono::hours(1));
        result.standardOutput = process.readAllStandardOutput();
        result.standardError = process.readAllStandardError();
        // Qt's exit code means something only after a normal exit, so a crashed program gives -1
        // as well; what it wrote before the crash is still returned.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        co_return result;
    }
};

} // namespace

std::shared_ptr<ProcessLauncher> ProcessLauncher::system() {
    static const auto launcher = std::make_shared<SystemProcessLauncher>();
    return launcher;
}

std::shared_ptr<CommandRunner> CommandRunner::system() {
    static const auto runner = std::make_shared<SystemCommandRunner>();
    return runner;
}

} // namespace zv
