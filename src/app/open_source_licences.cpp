/*
 * Turns each readable file of a resource folder into one entry, its name as the package and its
 * UTF-8 content as the text.
 */
#include "app/open_source_licences.h"

#include <QDir>
#include <QFile>

namespace zv {

QList<OpenSourceLicence> openSourceLicences() {
    // The build's resources: in memory, no disk is read.
    const QString folder = QStringLiteral(":/licences");
    QList<OpenSourceLicence> licences;
    for (const QString &package : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        QFile file(folder + QLatin1Char('/') + package);
        // A file that cannot be opened is skipped; the rest are still listed.
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        licences.append({package, QString::fromUtf8(file.readAll())});
    }
    return licences;
}

} // namespace zv
