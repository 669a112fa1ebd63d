#include "pages/admin/admin_forms.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace zv {

namespace {
QString encoded(const QString &part) {
    return QString::fromLatin1(QUrl::toPercentEncoding(part));
}
} // namespace

ReportReasonParts splitReportReason(const QString &reason) {
    const QStringList lines = reason.split(QLatin1Char('\n'));
    qsizetype quoteStart = lines.size();
    while (quoteStart > 0 && lines[quoteStart - 1].startsWith(QLatin1Char('>'))) {
        --quoteStart;
    }
    QStringList quoted;
    for (qsizetype i = quoteStart; i < lines.size(); ++i) {
        const QString &line = lines[i];
        quoted.append(line.startsWith(QLatin1String("> ")) ? line.mid(2) : line.mid(1));
    }
    return {lines.mid(0, quoteStart).join(QLatin1Char('\n')).trimmed(),
            quoted.join(QLatin1Char('\n')).trimmed()};
}

bool isValidEmployeeUsername(const QString &text) {
    static const QRegularExpression allowed(QStringLiteral("^[a-z0-9._=\\-/]+$"));
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ||
           (allowed.match(trimmed).hasMatch() && !digits.match(trimmed).hasMatch());
}

QString adminEmployeeRoute(const QString &userId) {
    return QStringLiteral("/rooms/settings/admin/employees/") + encoded(userId);
}

QString reportedMessageRoute(const QString &roomId, const QString &eventId) {
    return QStringLiteral("/rooms/") + encoded(roomId) + QStringLiteral("?event=") +
           encoded(eventId);
}

QString loginCredentialsText(const QString &loginId, const QString &code) {
    return qtTrId("adminCredentialsClipboard").arg(loginId, code);
}

} // namespace zv
