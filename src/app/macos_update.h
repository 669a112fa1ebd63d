#pragma once

#include "app/process_launcher.h"

#include <QString>
#include <qcorotask.h>

#include <optional>

namespace zv {

// The application bundle an executable runs from: the path up to the last segment whose
// name ends with ".app"; none outside a bundle.
std::optional<QString> findAppBundle(const QString &executablePath);

// The value in single quotes for /bin/sh, each single quote inside written as '\''.
QString shellQuote(const QString &value);

// The script that swaps the running bundle for the new one once this process has ended,
// and puts the old one back (opening the work folder for a manual install) when any step
// fails.
QString buildReplaceScript(const QString &bundle, const QString &newBundle, qint64 processId,
                           const QString &workDirectory);

// True when the new bundle satisfies the running bundle's designated requirement, and that
// requirement names a certificate.
QCoro::Task<bool> verifySameSigner(CommandRunner &runner, QString runningBundle, QString newBundle);

} // namespace zv
