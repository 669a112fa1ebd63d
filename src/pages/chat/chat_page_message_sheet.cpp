// The action sheet of one message: its groups, quick reactions, readers and the report.

#include "api/async.h"
#include "api/clock.h"
#include "api/matrix_names.h"
#include "app/run_with_loading_dialog.h"
#include "client/client.h"
#include "encryption/check_member_keys_before_send.h"
#include "pages/chat/chat_page_controller.h"
#include "pages/chat/message_action_sheet.h"
#include "pages/chat/message_report.h"
#include "room/room.h"
#include "room/timeline.h"
#include "services/event_date_texts.h"

#include <QPointer>

namespace zv {

QVariantList ChatPageController::messageActionGroups(const QString &eventId) const {
    const std::optional<Event> event = findEvent(eventId);
    QVariantList groups;
    if (!event || !timeline_) {
        return groups;
    }
    const Event shown = event->displayVersion(*timeline_);
    const bool hasReaders = !readTimesByUser(*event, *timeline_).isEmpty();
    for (const QList<MessageAction::Value> &group :
         messageActionsFor(*event, shown, itemFlags(eventId), hasReaders, ownUserId())) {
        QVariantList actions;
        for (const MessageAction::Value action : group) {
            actions.append(int(action));
        }
        groups.append(QVariant(actions));
    }
    return groups;
}

bool ChatPageController::showsQuickReactions(const QString &eventId) const {
    const std::optional<Event> event = findEvent(eventId);
    return event && isInteractiveMessage(*event) && isSent(event->status) &&
           itemFlags(eventId).canSend;
}

QStringList ChatPageController::quickReactions() const {
    return quickReactionKeys();
}

QStringList ChatPageController::ownReactions(const QString &eventId) const {
    const std::optional<Event> event = findEvent(eventId);
    if (!event || !timeline_) {
        return {};
    }
    return ownReactionKeys(*event, *timeline_, ownUserId());
}

QVariantList ChatPageController::seenBy(const QString &eventId) const {
    const std::optional<Event> event = findEvent(eventId);
    QVariantList readers;
    if (!event || !timeline_) {
        return readers;
    }
    const QDateTime now =
        environment_.clock ? environment_.clock->now() : QDateTime::currentDateTime();
    for (const SeenByEntry &entry : seenByMembers(*event, *timeline_)) {
        const QDateTime local = entry.time.toLocalTime();
        const QString time =
            local.date() == now.toLocalTime().date()
                ? formatEventTime(local)
                : formatEventDate(local, now) + QStringLiteral(", ") + formatEventTime(local);
        readers.append(QVariantMap{
            {QStringLiteral("userId"), entry.member.userId()},
            {QStringLiteral("name"), entry.member.rawDisplayName().value_or(entry.member.userId())},
            {QStringLiteral("avatarUrl"), entry.member.avatarUrl().value_or(QUrl()).toString()},
            {QStringLiteral("time"), time},
        });
    }
    return readers;
}

QString ChatPageController::seenByLabel(int count) const {
    return qtTrId("messageActionSeenCount").arg(count);
}

QPointF ChatPageController::actionSheetPosition(const QString &eventId, bool hasPointer,
                                                QPointF pointer, QRectF itemRect, QSizeF areaSize,
                                                QSizeF sheetSize) const {
    const std::optional<Event> event = findEvent(eventId);
    MessageActionSheetLayout layout;
    if (hasPointer) {
        layout.tapPosition = pointer;
    }
    layout.itemRect = itemRect;
    layout.isOwn = event && event->sender == ownUserId();
    return layout.place(areaSize, sheetSize);
}

namespace {

QCoro::Task<bool> reportSent(std::shared_ptr<Client> client, QString roomId, QString eventId,
                             QString text) {
    co_await sendEventReport(*client, std::move(roomId), std::move(eventId), std::move(text));
    co_return true;
}

QCoro::Task<void> askAndReport(QPointer<ChatPageController> page, DialogHost *host,
                               std::shared_ptr<Clock> clock, std::shared_ptr<Client> client,
                               QString roomId, QString eventId, QString messageText) {
    AlertDialog::Options options;
    options.title = qtTrId("reportMessageTitle");
    options.message = qtTrId("reportMessageExplanation");
    options.hintText = qtTrId("reportMessageReasonHint");
    options.maxLines = 4;
    options.okLabel = qtTrId("reportMessageOk");
    options.cancelLabel = qtTrId("cancel");
    options.isDestructive = true;
    const std::optional<QString> reason = co_await showTextInputDialog(*host, options);
    if (!reason || !page || !host->isMounted()) {
        co_return;
    }
    const QString text = reportReasonText(*reason, messageText);
    std::function<QCoro::Task<bool>()> send = [client, roomId, eventId, text] {
        return reportSent(client, roomId, eventId, text);
    };
    // The loading dialog shows the server's refusal itself; nothing is retried.
    const TaskResult<bool> result = co_await runWithLoadingDialog<bool>(*host, *clock, send);
    if (!result.isError() && page) {
        emit page->noticeShown(qtTrId("reportMessageSent"));
    }
}

} // namespace

void ChatPageController::reportEvent(const QString &eventId) {
    const std::optional<Event> event = findEvent(eventId);
    const std::shared_ptr<Client> client = environment_.client;
    DialogHost *host = environment_.dialogs;
    const std::shared_ptr<Clock> clock = environment_.clock;
    if (!event || !client || !host || !clock || !isReportable(*event, ownUserId())) {
        return;
    }
    runDetached(askAndReport(QPointer<ChatPageController>(this), host, clock, client, roomId_,
                             event->eventId, reportedMessageText(*event, timeline_.get())));
}

EmojiPickerController *ChatPageController::createEmojiPicker(QObject *owner) {
    return new EmojiPickerController(environment_.store, ownUserId(), owner ? owner : this);
}

ImagePackPicker *ChatPageController::createImagePackPicker(QObject *owner, bool emotes) {
    const std::shared_ptr<Room> current = room();
    if (!current || !environment_.client) {
        return nullptr;
    }
    return new ImagePackPicker(*environment_.client, *current,
                               emotes ? ImagePackUsage::emoticon : ImagePackUsage::sticker,
                               environment_.store, owner ? owner : this);
}

namespace {

QCoro::Task<void> sendStickerTask(QPointer<ChatPageController> page, std::shared_ptr<Room> room,
                                  QJsonObject content, std::optional<Event> replyTo) {
    co_await checkMemberKeysBeforeSend(room);
    SendEventOptions options;
    options.type = eventType::sticker;
    options.inReplyTo = replyTo;
    co_await room->sendEvent(std::move(content), std::move(options));
    if (!page) {
        co_return;
    }
    const std::optional<Event> &current = page->composer().replyTarget();
    if (replyTo && current && current->eventId == replyTo->eventId) {
        page->composer().cancelReply();
    }
    page->hideEmojiPanel();
}

} // namespace

void ChatPageController::sendSticker(const QVariantMap &image) {
    const std::shared_ptr<Room> current = room();
    const QString url = image.value(QStringLiteral("url")).toString();
    if (!current || url.isEmpty()) {
        return;
    }
    const QJsonObject content{
        {QStringLiteral("body"), image.value(QStringLiteral("body")).toString()},
        {QStringLiteral("info"),
         QJsonObject::fromVariantMap(image.value(QStringLiteral("info")).toMap())},
        {QStringLiteral("url"), url},
    };
    const std::optional<Event> replyTo = composer_.replyTarget();
    runPageAction([self = QPointer<ChatPageController>(this), current, content, replyTo] {
        return sendStickerTask(self, current, content, replyTo);
    });
}

} // namespace zv
