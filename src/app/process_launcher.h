#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <qcorotask.h>

#include <memory>

namespace zv {

// Starts programs and hands files to the system, so that the installer's process starts can
// be recorded in tests.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Starts the program with exactly these arguments, not waiting for it; false when it
    // could not be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
    // Hands a file or an address to the system to open in an external application; false
    // when nothing opened it.
    virtual bool openExternally(const QUrl &url) = 0;

    // The system's: QProcess, and the desktop's opener (xdg-open on Linux).
    static std::shared_ptr<ProcessLauncher> system();
};

struct CommandResult {
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

// Runs a command to its end and gives its exit code and output; the macOS installation's
// tools (hdiutil, ditto, codesign) run through it.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // A program that cannot be started gives exit code -1.
    virtual QCoro::Task<CommandResult> run(QString program, QStringList arguments) = 0;

    static std::shared_ptr<CommandRunner> system();
};

} // namespace zv
