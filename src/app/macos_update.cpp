/*
 * Provides the steps for replacing a running macOS application bundle: finding it from the
 * executable's path, checking that a new bundle meets the signing requirement of the running one,
 * and writing the shell script that swaps the two. The script is only built here, as text, and
 * codesign is run through the caller's CommandRunner.
 */
#include "app/macos_update.h"

#include <QRegularExpression>
#include <QStringList>

namespace zv {

// Searches from the end, so the innermost bundle wins: "/Applications/Foo.app/Contents/MacOS/foo"
// gives "/Applications/Foo.app". The size check passes over a segment that is just ".app".
std::optional<QString> findAppBundle(const QString &executablePath) {
    const QStringList segments = executablePath.split(QLatin1Char('/'));
    for (qsizetype i = segments.size() - 1; i >= 0; --i) {
        if (segments.at(i).endsWith(QLatin1String(".app")) && segments.at(i).size() > 4) {
            return segments.mid(0, i + 1).join(QLatin1Char('/'));
        }
    }
    return std::nullopt;
}

// Inside single quotes the shell expands nothing, so only the quote itself needs care: it's
// becomes 'it'\''s', which closes the string, adds an escaped quote and opens it again.
QString shellQuote(const QString &value) {
    QString quoted = value;
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString buildReplaceScript(const QString &bundle, const QString &newBundle, qint64 processId,
                           const QString &workDirectory) {
    const QString pid = QString::number(processId);
    QStringList lines;
    // With "set -eu" a failing step ends the script, and the EXIT trap then runs rollback, which
    // first clears the traps so its own exit does not call it again. The new bundle is copied
    // beside the old one (for process 42, "Foo.app.update-42") before the old one moves, so a
    // failed copy leaves the installed bundle untouched. The traps must be cleared before the
    // backup is deleted, or the normal exit would roll back too.
    lines << QStringLiteral("#!/bin/sh") << QStringLiteral("set -eu")
          << QStringLiteral("bundle=") + shellQuote(bundle)
          << QStringLiteral("staged=") + shellQuote(bundle + QStringLiteral(".update-") + pid)
          << QStringLiteral("backup=") + shellQuote(bundle + QStringLiteral(".previous-") + pid)
          << QStringLiteral("work=") + shellQuote(workDirectory) << QStringLiteral("rollback() {")
          << QStringLiteral("  trap - HUP INT TERM EXIT")
          << QStringLiteral("  if [ -d \"$backup\" ]; then")
          << QStringLiteral("    /bin/rm -rf \"$bundle\"")
          << QStringLiteral("    /bin/mv \"$backup\" \"$bundle\"") << QStringLiteral("  fi")
          << QStringLiteral("  /bin/rm -rf \"$staged\"")
          << QStringLiteral("  /usr/bin/open \"$bundle\" || true")
          << QStringLiteral("  /usr/bin/open \"$work\" || true") << QStringLiteral("  exit 1")
          << QStringLiteral("}") << QStringLiteral("trap rollback HUP INT TERM EXIT")
          << QStringLiteral("while /bin/kill -0 ") + shellQuote(pid) +
                 QStringLiteral(" 2>/dev/null; do")
          << QStringLiteral("  /bin/sleep 1") << QStringLiteral("done")
          << QStringLiteral("/usr/bin/ditto ") + shellQuote(newBundle) +
                 QStringLiteral(" \"$staged\"")
          << QStringLiteral("/usr/bin/xattr -dr com.apple.quarantine \"$staged\" || true")
          << QStringLiteral("/bin/mv \"$bundle\" \"$backup\"")
          << QStringLiteral("/bin/mv \"$staged\" \"$bundle\"")
          << QStringLiteral("/usr/bin/open \"$bundle\"")
          << QStringLiteral("trap - HUP INT TERM EXIT")
          << QStringLiteral("/bin/rm -rf \"$backup\" \"$work\"");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The strings are taken by value because the coroutine still needs them after suspending; the
// runner is a reference and must outlive the task.
QCoro::Task<bool> verifySameSigner(CommandRunner &runner, QString runningBundle,
                                   QString newBundle) {
    const QStringList display = {QStringLiteral("-d"), QStringLiteral("-r-"), runningBundle};
    const CommandResult shown = co_await runner.run(QStringLiteral("/usr/bin/codesign"), display);
    // Both output streams are searched, so it does not matter on which one codesign prints the
    // requirement.
    const QString text = QString::fromUtf8(shown.standardOutput) + QLatin1Char('\n') +
                         QString::fromUtf8(shown.standardError);
    static const QRegularExpression designated(QStringLiteral("^designated => (.+)$"),
                                               QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = designated.match(text);
    if (shown.exitCode != 0 || !match.hasMatch()) {
        co_return false;
    }
    const QString requirement = match.captured(1).trimmed();
    // A requirement that pins only a code hash names no certificate and says nothing about the
    // signer, so it is refused.
    if (!requirement.contains(QLatin1String("certificate"))) {
        co_return false;
    }
    // The second "=" belongs to the value: it tells codesign that requirement text follows, not
    // the path of a file.
    const QStringList verify = {QStringLiteral("--verify"), QStringLiteral("--deep"),
                                QStringLiteral("--strict"),
                                QStringLiteral("--test-requirement==") + requirement, newBundle};
    const CommandResult verified = co_await runner.run(QStringLiteral("/usr/bin/codesign"), verify);
    co_return verified.exitCode == 0;
}

} // namespace zv
