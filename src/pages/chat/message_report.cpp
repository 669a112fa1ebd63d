#include "pages/chat/message_report.h"

#include "client/client.h"
#include "room/event.h"
#include "room/event_texts.h"
#include "room/timeline.h"

#include <QStringList>

namespace zv {

QString reportReasonText(const QString &reason, const QString &messageText) {
    const QString trimmedReason = reason.trimmed();
    const QString quoted = cutGraphemes(messageText.trimmed(), 500, 500);
    QStringList parts;
    if (!trimmedReason.isEmpty()) {
        parts.append(trimmedReason);
    }
    if (!quoted.isEmpty()) {
        QStringList lines = quoted.split(QLatin1Char('\n'));
        for (QString &line : lines) {
            line.prepend(QStringLiteral("> "));
        }
        parts.append(lines.join(QLatin1Char('\n')));
    }
    return parts.join(QStringLiteral("\n\n"));
}

QString reportedMessageText(const Event &event, const Timeline *timeline) {
    const Event shown = timeline ? event.displayVersion(*timeline) : event;
    return toDisplayText(shown, AppEventLocalizations(),
                         {.hideReply = true, .plaintextBody = true});
}

QCoro::Task<void> sendEventReport(Client &client, QString roomId, QString eventId, QString text) {
    co_await client.api().reportEvent(std::move(roomId), std::move(eventId), std::move(text));
}

} // namespace zv
