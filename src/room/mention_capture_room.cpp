/*
 * Builds the content of a text message whose mentions are placeholders and keeps it instead of
 * sending it. sendTextMessage has the wrapped room make the content, with a resolver that turns
 * placeholders into user ids. The content then goes through sendEvent, which swaps the
 * placeholders left in the visible texts for display texts and stores the result.
 */
#include "room/mention_capture_room.h"

#include "room/html_escape.h"

namespace zv {

std::optional<QString> MentionCaptureRoom::resolveMention(const QString &mention) const {
    const auto found = mentions_.constFind(mention);
    if (found != mentions_.constEnd()) {
        return found->userId;
    }
    return room_.resolveMention(mention);
}

std::optional<QString> MentionCaptureRoom::sendTextMessage(const QString &text,
                                                           const SendTextMessageOptions &options) {
    const MentionResolver placeholders = [this](const QString &mention) -> std::optional<QString> {
        const auto found = mentions_.constFind(mention);
        return found != mentions_.constEnd() ? std::optional(found->userId) : std::nullopt;
    };
    SendEventOptions sendOptions;
    sendOptions.inReplyTo = options.inReplyTo;
    sendOptions.editEventId = options.editEventId;
    return sendEvent(room_.textMessageContent(text, options, placeholders), sendOptions);
}

std::optional<QString> MentionCaptureRoom::sendEvent(QJsonObject content,
                                                     const SendEventOptions &) {
    QString body = content.value(QStringLiteral("body")).toString();
    const QJsonValue formatted = content.value(QStringLiteral("formatted_body"));
    QString html = formatted.toString();
    // The keys are replaced one after another over the whole text, so no placeholder may occur
    // inside another one or inside a display text.
    for (auto it = mentions_.constBegin(); it != mentions_.constEnd(); ++it) {
        body.replace(it.key(), it->displayText);
        // The display text becomes part of markup here, so unlike in the plain body it is escaped.
        html.replace(it.key(), htmlTextEscape(it->displayText));
    }
    if (content.contains(QStringLiteral("body"))) {
        content.insert(QStringLiteral("body"), body);
    }
    // A message without formatted text must not gain an empty formatted_body.
    if (formatted.isString()) {
        content.insert(QStringLiteral("formatted_body"), html);
    }
    this->content = content;
    return std::nullopt;
}

} // namespace zv
