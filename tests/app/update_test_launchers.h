#pragma once

#include "app/process_launcher.h"

#include <QHash>
#include <QList>
#include <QUrl>

#include <functional>

namespace zv::testing {

// Process starts, openings and commands of the updater, recorded instead of run.

struct StartedProcess {
    QString program;
    QStringList arguments;
};

class RecordingLauncher : public ProcessLauncher {
public:
    bool startDetached(const QString &program, const QStringList &arguments) override {
        started.append({program, arguments});
        if (onStart) {
            onStart();
        }
        return startSucceeds;
    }
    bool openExternally(const QUrl &url) override {
        opened.append(url);
        return openSucceeds;
    }
    QList<StartedProcess> started;
    QList<QUrl> opened;
    bool startSucceeds = true;
    bool openSucceeds = true;
    // Runs at each start, while the starter waits for it.
    std::function<void()> onStart;
};

// Answers each command from a table by its program and first argument, and records it.
class RecordingCommandRunner : public CommandRunner {
public:
    QCoro::Task<CommandResult> run(QString program, QStringList arguments) override {
        ran.append({program, arguments});
        const auto answer = answers.constFind(program + QLatin1Char(' ') + arguments.value(0));
        if (answer == answers.constEnd()) {
            const CommandResult ok{0, {}, {}};
            co_return ok;
        }
        co_return (*answer)(arguments);
    }
    QList<StartedProcess> ran;
    QHash<QString, std::function<CommandResult(const QStringList &)>> answers;
};

} // namespace zv::testing
