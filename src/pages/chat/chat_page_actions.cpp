// The message actions of ChatPageController: the menu's dispatch, pins, forwarding, deleting,
// saving files, reactions and mentions.

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "app/exception_to_user_text.h"
#include "app/run_with_loading_dialog.h"
#include "client/client.h"
#include "client/hidden_events.h"
#include "media/attachment_download.h"
#include "message_view/media_viewer_state.h"
#include "message_view/message_actions.h"
#include "pages/chat/chat_message_actions.h"
#include "pages/chat/chat_page_controller.h"
#include "pages/chat/forward_chooser.h"
#include "pages/chat/timeline_item_flags.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "room/room_permissions.h"
#include "room/timeline.h"
#include "services/app_setting.h"
#include "services/l10n.h"

#include <QDir>
#include <QJsonArray>

#include <algorithm>
#include <utility>

namespace zv {

namespace {

// One message of a deletion: redacted through the room of the account that may, or, when it
// never went out, dropped.
struct DeleteStep {
    // For a redaction this can be another signed-in account's view of the same room, so that the
    // request goes out under the account that holds the right.
    std::shared_ptr<Room> room;
    Event event;
    // When true, the event is redacted through room; when false, cancelSend() is called on the
    // event and room is not used for a request.
    bool redact = false;
};

// The parameters are taken by value because a coroutine keeps them in its own frame; references
// could dangle once it is suspended. The shared pointer keeps the client alive until the write has
// ended.
QCoro::Task<void> writePinsTask(std::shared_ptr<Client> client, QString roomId,
                                QJsonObject content) {
    // The empty state key addresses the room's one pin list. A state event replaces its
    // predecessor as a whole, so content has to hold all pins and not just the changed one.
    co_await client->setRoomStateWithKey(std::move(roomId), eventType::roomPinnedEvents, QString(),
                                         std::move(content));
}

// The messages the user deletes for himself alone.
struct HideStep {
    // A weak pointer, as the steps do not own the object: it turns null when the object is
    // destroyed, and deleteTask then skips the hiding.
    QPointer<HiddenEvents> hidden;
    QString roomId;
    QStringList eventIds;
};

// Every step runs, whatever failed before it; then the first failure is passed on.
QCoro::Task<void> deleteTask(QList<DeleteStep> steps, HideStep hide, bool unavailable) {
    // Holds the first failure; later ones are only logged. When both the hiding and a redaction
    // fail, the caller hears of the hiding.
    std::exception_ptr failure;
    if (!hide.eventIds.isEmpty() && hide.hidden) {
        try {
            co_await hide.hidden->hide(hide.roomId, hide.eventIds);
        } catch (...) {
            Logger::instance().warning(QStringLiteral("Unable to hide a message"),
                                       std::current_exception());
            failure = std::current_exception();
        }
    }
    for (const DeleteStep &step : steps) {
        try {
            if (step.redact) {
                RedactEventOptions options;
                options.withRelations = true;
                co_await step.room->redactEvent(step.event.eventId, options);
            } else {
                co_await step.event.cancelSend();
            }
        } catch (...) {
            Logger::instance().warning(QStringLiteral("Unable to delete a message"),
                                       std::current_exception());
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    // Thrown after the loop, so that one refused message does not hold up the others. With three
    // steps of which the second fails, the first and the third are still carried out and the
    // second's error is what the caller gets.
    if (failure) {
        std::rethrow_exception(failure);
    }
    // Reached only when no step failed, so a concrete error takes precedence over this general
    // one. The exception is what makes the page action count as failed; without it the user would
    // not learn that messages were left out.
    if (unavailable) {
        throw Exception(QStringLiteral("Messages of others cannot be deleted for oneself alone"));
    }
}

// Turns an action without a result into one that yields true, since the dialog helpers are used
// here with a value type. The callers look at isError() and not at the value. An exception of the
// action passes through unchanged.
QCoro::Task<bool> completed(std::function<QCoro::Task<void>()> action) {
    co_await action();
    co_return true;
}

} // namespace

// Works from its parameters and reaches the page only through self, so the page may be destroyed
// while the action runs. With both a host and a clock the loading dialog runs the action; if
// either is missing it runs bare, and a failure becomes errorReported.
QCoro::Task<void> ChatPageController::runWithDialogs(QPointer<ChatPageController> self,
                                                     DialogHost *host, std::shared_ptr<Clock> clock,
                                                     std::function<QCoro::Task<void>()> action) {
    if (host && clock) {
        std::function<QCoro::Task<bool>()> run = [action] { return completed(action); };
        const TaskResult<bool> result = co_await runWithLoadingDialog<bool>(*host, *clock, run);
        if (result.isError()) {
            Logger::instance().warning(QStringLiteral("ZaviVari action failed"), result.error());
        }
        // On the dialog path a failure is logged but errorReported is not emitted, so that signal
        // belongs to pages without dialogs.
        co_return;
    }
    try {
        co_await action();
    } catch (...) {
        Logger::instance().warning(QStringLiteral("ZaviVari action failed"),
                                   std::current_exception());
        // The page may have gone while the action was awaited; the failure is then in the log
        // alone.
        if (self) {
            emit self->errorReported(qtTrId("actionFailed"));
        }
    }
}

// Like runPageActionTask, but behind a loading dialog and with a text made from the exception.
// With joining set, the joinRoom context is passed along for choosing that text. onSuccess runs
// only if the action ended without an error and the page still exists.
QCoro::Task<void>
ChatPageController::runMembershipActionTask(std::function<QCoro::Task<void>()> action,
                                            std::function<void()> onSuccess, bool joining) {
    const QPointer<ChatPageController> self(this);
    const std::optional<ExceptionContext> context =
        joining ? std::optional(ExceptionContext::joinRoom) : std::nullopt;
    bool ok = true;
    if (DialogHost *host = environment_.dialogs) {
        // A local copy, because the dialog gets a reference to the clock: if the page is destroyed
        // during the wait, environment_ goes with it, but this copy stays in the coroutine frame.
        const std::shared_ptr<Clock> clock = environment_.clock;
        std::function<QCoro::Task<bool>()> run = [action] { return completed(action); };
        const std::optional<QString> noTitle;
        const TaskResult<bool> result =
            co_await runWithLoadingDialog<bool>(*host, *clock, std::move(run), noTitle, context);
        if (result.isError()) {
            Logger::instance().warning(QStringLiteral("ZaviVari action failed"), result.error());
            ok = false;
        }
    } else {
        try {
            co_await action();
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            Logger::instance().warning(QStringLiteral("ZaviVari action failed"), error);
            ok = false;
            if (self) {
                emit self->errorReported(exceptionToUserText(error, context));
            }
        }
    }
    // A successful action is not enough: onSuccess is meant for a living page, and the page may
    // have been destroyed during the wait.
    if (ok && self && onSuccess) {
        onSuccess();
    }
}

// Starts the action and does not wait for it. The outcome comes later through onSuccess, the
// dialog or errorReported, so code after the call must not count on the action being done.
void ChatPageController::runPageAction(std::function<QCoro::Task<void>()> action,
                                       std::function<void()> onSuccess) {
    runDetached(runPageActionTask(std::move(action), std::move(onSuccess)));
}

QCoro::Task<void> ChatPageController::runPageActionTask(std::function<QCoro::Task<void>()> action,
                                                        std::function<void()> onSuccess) {
    // Adapts the plain action to the form with progress by ignoring the callback, so both kinds
    // share one path for errors and onSuccess.
    ProgressAction withProgress = [action](std::function<void(std::optional<double>)>) {
        return action();
    };
    co_await runPageActionTask(std::move(withProgress), std::move(onSuccess));
}

void ChatPageController::runPageActionWithProgress(ProgressAction action,
                                                   std::function<void()> onSuccess) {
    runDetached(runPageActionTask(std::move(action), std::move(onSuccess)));
}

QCoro::Task<void> ChatPageController::runPageActionTask(ProgressAction action,
                                                        std::function<void()> onSuccess) {
    const QPointer<ChatPageController> self(this);
    bool ok = true;
    if (DialogHost *host = environment_.dialogs) {
        // The dialog shows a failure itself.
        std::function<QCoro::Task<bool>(std::function<void(std::optional<double>)>)> run =
            [action](std::function<void(std::optional<double>)> progress) {
                // Binds the progress callback to the action, giving the call without parameters
                // that completed() expects.
                std::function<QCoro::Task<void>()> step = [action, progress] {
                    return action(progress);
                };
                return completed(step);
            };
        const std::shared_ptr<Clock> clock = environment_.clock;
        const TaskResult<bool> result =
            co_await runWithErrorDialog<bool>(*host, *clock, std::move(run));
        ok = !result.isError();
    } else {
        try {
            // Without a dialog nobody shows progress, so the action receives an empty function. It
            // has to allow for that, because calling an empty std::function throws
            // std::bad_function_call.
            const std::function<void(std::optional<double>)> noProgress;
            co_await action(noProgress);
        } catch (...) {
            Logger::instance().warning(QStringLiteral("ZaviVari action failed"),
                                       std::current_exception());
            ok = false;
        }
        if (!ok && self) {
            emit self->errorReported(qtTrId("actionFailed"));
        }
    }
    if (ok && self && onSuccess) {
        onSuccess();
    }
}

// True for leave and ban, found either in the room's membership or in the user's own member event.
// An unknown room gives false, so a caller that needs a room has to test for it separately.
bool ChatPageController::hasLeftRoom() const {
    const std::shared_ptr<Room> current = room();
    if (!current) {
        return false;
    }
    if (current->membership() == Membership::leave || current->membership() == Membership::ban) {
        return true;
    }
    // A room the user has left is dropped from the client's list without its membership
    // being changed; the own member event tells.
    const RoomEvent *own = current->stateEvent(eventType::roomMember, ownUserId());
    // Without an own member event the text stays empty, matches neither value below, and the user
    // counts as not having left.
    const QString membership =
        own ? own->content().value(QStringLiteral("membership")).toString() : QString();
    return membership == QLatin1String("leave") || membership == QLatin1String("ban");
}

// The page's current client comes first, then the other accounts that know this room. The order
// matters where the first match is taken, as in startEdit and redactSelectedEvents.
QList<std::shared_ptr<Client>> ChatPageController::clientsInRoom() const {
    QList<std::shared_ptr<Client>> clients;
    if (environment_.client && environment_.client->getRoomById(roomId_)) {
        clients.append(environment_.client);
    }
    if (environment_.accounts) {
        for (const std::shared_ptr<Client> &account : environment_.accounts()) {
            // The current client may also be in the account list; without this comparison it would
            // be returned twice.
            if (account && account != environment_.client && account->getRoomById(roomId_)) {
                clients.append(account);
            }
        }
    }
    return clients;
}

QStringList ChatPageController::accountsInRoom() const {
    QStringList ids;
    for (const std::shared_ptr<Client> &account : clientsInRoom()) {
        // A client without a user id is left out, and two clients with the same id count once.
        if (const std::optional<QString> &id = account->userID(); id && !ids.contains(*id)) {
            ids.append(*id);
        }
    }
    return ids;
}

// This getter and the ones below read the store at each call and keep nothing, so a changed
// setting counts from the next call. The rows get their values from rebuild() and thus show a
// change after the next one.
bool ChatPageController::doubleTapToReact() const {
    return getSetting<bool>(AppSetting::doubleTapToReact, environment_.store);
}

QString ChatPageController::doubleTapReaction() const {
    return getSetting<QString>(AppSetting::doubleTapReaction, environment_.store);
}

bool ChatPageController::swipeRightToLeftToReply() const {
    return getSetting<bool>(AppSetting::swipeRightToLeftToReply, environment_.store);
}

qreal ChatPageController::fontSizeFactor() const {
    return getSetting<qreal>(AppSetting::fontSizeFactor, environment_.store);
}

bool ChatPageController::renderHtml() const {
    return getSetting<bool>(AppSetting::renderHtml, environment_.store);
}

// Finds what an action applies to: the named event, or the selection when the id is empty. Events
// that are not in the loaded timeline are dropped without notice, so the result can be shorter
// than the selection or empty, and callers must test for that.
QList<Event> ChatPageController::targetEvents(const QString &eventId) const {
    if (!eventId.isEmpty()) {
        const std::optional<Event> event = findEvent(eventId);
        return event ? QList<Event>{*event} : QList<Event>{};
    }
    QList<Event> events;
    for (const QString &id : selection_.eventIds()) {
        if (const std::optional<Event> event = findEvent(id)) {
            events.append(*event);
        }
    }
    return events;
}

// The id may be an event id or an eventKey(), since findEvent accepts both. Requests that leave
// the page as signals carry the event's own id instead.
void ChatPageController::onMessageAction(const QString &eventId, MessageAction::Value action) {
    const std::optional<Event> event = findEvent(eventId);
    if (!event) {
        return;
    }
    switch (action) {
    case MessageAction::reply:
        replyAction(eventId);
        break;
    case MessageAction::copy:
        // Copies the text of displayVersion(), as saving and forwarding do, and not that of the
        // stored event. The stored one serves only when there is no timeline.
        putOnClipboard(body(timeline_ ? event->displayVersion(*timeline_) : *event));
        break;
    case MessageAction::edit:
        startEdit(eventId, true);
        break;
    case MessageAction::pin:
        // Pinning is written at once, while unpinning first asks the user. The test uses the
        // event's own id because the pin list holds event ids and no keys.
        if (isPinned(event->eventId)) {
            emit unpinConfirmationRequested(event->eventId);
        } else {
            togglePinSelectedEvents(eventId);
        }
        break;
    case MessageAction::forward:
        forwardSelectedEvents(eventId);
        break;
    case MessageAction::save: {
        const Event shown = timeline_ ? event->displayVersion(*timeline_) : *event;
        // The stored event names the message in the signal, but the attachment and the suggested
        // name come from the displayed version. A message without an attachment asks for nothing.
        if (messageAttachmentOf(shown)) {
            emit saveAttachmentRequested(event->eventId, suggestedAttachmentName(shown));
        }
        break;
    }
    case MessageAction::select:
        selection_.toggle(eventId);
        break;
    case MessageAction::delete_:
        requestDeleteEvents(eventId);
        break;
    case MessageAction::retry:
        retrySend(eventId);
        break;
    case MessageAction::seenBy:
        emit seenByRequested(event->eventId);
        break;
    case MessageAction::report:
        reportEvent(event->eventId);
        break;
    case MessageAction::moreReactions:
        emit reactionPickerRequested(event->eventId);
        break;
    }
}

// Without the event or the room the default flags are returned.
TimelineItemFlags ChatPageController::itemFlags(const QString &eventId) const {
    const std::optional<Event> event = findEvent(eventId);
    const std::shared_ptr<Room> current = room();
    if (!event || !current) {
        return {};
    }
    TimelineItemFlags flags =
        TimelineItemFlags::forEvent(*event, *current, hasLeftRoom(), accountsInRoom());
    if (timeline_) {
        // Set here and not in forEvent, which does not get the timeline. retrySend asks the same
        // failedSendsOf, so the entry shows exactly when a retry has something to send.
        flags.menuRetry = !failedSendsOf(*event, *timeline_).isEmpty();
    }
    return flags;
}

void ChatPageController::mentionSender(const QString &eventId) {
    const std::optional<Event> event = findEvent(eventId);
    const std::shared_ptr<Room> current = room();
    if (!event || !current) {
        return;
    }
    // The mention goes to the end of the text wherever the cursor stands, followed by a blank.
    // With "Hi " in the composer and a member Anna, the result is "Hi @Anna ".
    composer_.typeText(composer_.text() +
                       mentionTextFor(current->memberOrPlaceholder(event->sender), *current) +
                       QLatin1Char(' '));
}

void ChatPageController::showMessageInfo(const QString &eventId) {
    QString target = eventId;
    if (target.isEmpty()) {
        // Without an id the selection must hold exactly one message, and oldest() is then that
        // message. With none or several nothing is requested.
        if (selection_.count() != 1) {
            return;
        }
        target = selection_.oldest();
    }
    if (const std::optional<Event> event = findEvent(target)) {
        emit messageInfoRequested(event->eventId);
    }
}

// The user's setting decides whether a double tap does anything. The chosen key still passes the
// tests of reactWith, where an empty key ends the attempt.
void ChatPageController::doubleTapReact(const QString &eventId) {
    const std::optional<Event> event = findEvent(eventId);
    if (!event || !doubleTapToReact() || !isSent(event->status)) {
        return;
    }
    reactWith(eventId, doubleTapReaction());
}

void ChatPageController::reactWith(const QString &eventId, const QString &key) {
    const std::optional<Event> event = findEvent(eventId);
    const std::shared_ptr<Room> current = room();
    if (!event || !current || !timeline_ || !isSent(event->status) || key.isEmpty()) {
        return;
    }
    // The same flags decide which actions a row offers, so a reaction is refused here by the same
    // rule even when the call did not come from the row.
    if (!TimelineItemFlags::forEvent(*event, *current, hasLeftRoom(), accountsInRoom()).canSend) {
        return;
    }
    // Starts as a group with nothing but the key and is replaced by the timeline's group for that
    // key, if there is one. toggleReaction thus learns of reactions that already exist.
    ReactionGroup group;
    group.key = key;
    for (const ReactionGroup &existing : reactionGroups(*event, *timeline_)) {
        if (existing.key == group.key) {
            group = existing;
        }
    }
    // Captures nothing and takes what it needs as parameters: those live in the coroutine frame,
    // while captures would vanish with this lambda object when the function returns. The shared
    // pointer keeps the room alive until the request ends.
    auto react = [](std::shared_ptr<Room> room, QString eventId, ReactionGroup group,
                    QPointer<ChatPageController> page) -> QCoro::Task<void> {
        bool failed = false;
        try {
            co_await toggleReaction(*room, std::move(eventId), std::move(group));
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Unable to react"), e.what());
            failed = true;
        }
        if (failed && page) {
            emit page->errorReported(qtTrId("actionFailed"));
        }
    };
    runDetached(react(current, event->eventId, group, QPointer<ChatPageController>(this)));
}

// Changes all targets or none: a single unsent message stops the whole call. With A and B pinned,
// pinning B alone leaves A, whereas pinning B and C together gives A, B, C, because several ids
// are only ever added.
void ChatPageController::togglePinSelectedEvents(const QString &eventId) {
    const std::shared_ptr<Room> current = room();
    if (!current || hasLeftRoom() || !current->hasPowerFor(eventType::roomPinnedEvents)) {
        return;
    }
    QStringList ids;
    const QList<Event> events = targetEvents(eventId);
    for (const Event &event : events) {
        // Only what the server has can be pinned.
        if (!isSent(event.status) || event.eventId.isEmpty()) {
            return;
        }
        ids.append(event.eventId);
    }
    if (ids.isEmpty()) {
        return;
    }
    // The new list is worked out from the room's present state at the moment of the call, so pins
    // set meanwhile by others are kept as far as the room knows them.
    writePins(togglePinnedIds(pinnedEventIds(*current), ids));
}

// Only removes and never adds. If the message was unpinned elsewhere while the question was open,
// nothing happens, whereas a toggle would pin it again.
void ChatPageController::unpinEvent(const QString &eventId) {
    const std::shared_ptr<Room> current = room();
    if (!current || hasLeftRoom() || !current->hasPowerFor(eventType::roomPinnedEvents)) {
        return;
    }
    QStringList pins = pinnedEventIds(*current);
    // removeAll returns how many entries went; at zero the list is unchanged and no state event is
    // sent.
    if (pins.removeAll(eventId) > 0) {
        writePins(pins);
    }
}

bool ChatPageController::isPinned(const QString &eventId) const {
    const std::shared_ptr<Room> current = room();
    return current && !eventId.isEmpty() && pinnedEventIds(*current).contains(eventId);
}

// Sends the complete list, even when it is empty after the last pin was removed. The page's own
// room object is not changed here.
void ChatPageController::writePins(QStringList pins) {
    const std::shared_ptr<Client> client = environment_.client;
    if (!client) {
        return;
    }
    QJsonObject content;
    content.insert(QStringLiteral("pinned"), QJsonArray::fromStringList(pins));
    // Captures the client and the room id and not the page, so the write goes on after the page is
    // closed and stays with the account it was begun under, even if setSendingClient runs
    // meanwhile.
    runPageAction(
        [client, roomId = roomId_, content] { return writePinsTask(client, roomId, content); });
}

// Forwards all targets or none: the first one that isForwardable refuses ends the call before any
// signal is sent.
void ChatPageController::forwardSelectedEvents(const QString &eventId) {
    if (!timeline_) {
        return;
    }
    const QList<Event> events = targetEvents(eventId);
    QStringList ids;
    for (const Event &event : events) {
        if (!isForwardable(event)) {
            return;
        }
        ids.append(event.eventId);
    }
    if (ids.isEmpty()) {
        return;
    }
    emit forwardRequested(ids);
    QList<ForwardItem> items;
    for (const Event &event : events) {
        items.append(ForwardItem::fromEvent(event.displayVersion(*timeline_)));
    }
    // The view owns the chooser once it has it; the selection ends when it closes.
    auto *chooser = new ForwardChooser(environment_.client, std::move(items), this);
    // Fires however the chooser ends, so the selection is cleared after a cancelled forwarding
    // too. With this as the context object, Qt drops the connection when the page goes first.
    connect(chooser, &QObject::destroyed, this, [this] { selection_.clear(); });
    emit forwardChooserOpened(chooser);
}

// The test for emptiness is needed because none_of is true for an empty list, which would allow
// deleting with nothing selected.
bool ChatPageController::canDeleteSelection() const {
    const QList<Event> events = targetEvents();
    return !events.isEmpty() && std::none_of(events.cbegin(), events.cend(),
                                             [](const Event &e) { return e.isRedacted(); });
}

// The first half of a deletion: it notes the targets, prepares the question and announces it.
// Nothing is deleted until redactSelectedEvents takes over pendingDeleteIds_ with the answer.
void ChatPageController::requestDeleteEvents(const QString &eventId) {
    const std::shared_ptr<Room> current = room();
    const QList<Event> events = targetEvents(eventId);
    if (!current || events.isEmpty() ||
        std::any_of(events.cbegin(), events.cend(),
                    [](const Event &e) { return e.isRedacted(); })) {
        return;
    }
    const QString own = ownUserId();
    const QStringList accounts = accountsInRoom();
    // Holds for all targets together: with two own messages and one that may not be redacted, the
    // result is false and deleting for everyone is not offered for any of the three.
    bool forEveryone = !hasLeftRoom();
    pendingDeleteIds_.clear();
    for (const Event &event : events) {
        forEveryone = forEveryone && mayRedactForEveryone(event, *current, own, accounts);
        // Keeps keys and not the events, so the answer later works on each message's state at that
        // time. findEvent resolves a key as well as an event id.
        pendingDeleteIds_.append(eventKey(event));
    }
    const std::optional<QString> partner = current->directChatPartnerId();
    const QString name =
        partner ? displayName(current->memberOrPlaceholder(*partner)) : current->displayName();
    deleteDialog_ =
        deleteMessagesDialog(int(events.size()), forEveryone, partner.has_value(), name);
    emit deleteConfirmationRequested(int(events.size()), forEveryone, partner.has_value(), name);
}

void ChatPageController::redactSelectedEvents(bool forEveryone) {
    const std::shared_ptr<Room> current = room();
    // Takes the ids and empties the member in one step, so a second answer to the same question
    // finds no messages left to delete.
    const QStringList ids = std::exchange(pendingDeleteIds_, {});
    if (!current) {
        return;
    }
    QList<Event> events;
    for (const QString &id : ids) {
        if (const std::optional<Event> event = findEvent(id)) {
            events.append(*event);
        }
    }
    // The dialog's answer is checked again: rights may have changed while it was open.
    const QString own = ownUserId();
    const QStringList accounts = accountsInRoom();
    const bool allowed =
        !hasLeftRoom() && std::all_of(events.cbegin(), events.cend(), [&](const Event &e) {
            return mayRedactForEveryone(e, *current, own, accounts);
        });
    // The wish is kept apart from what is allowed, because the loop treats a refused request
    // differently from a choice to delete for oneself alone.
    const bool askedForEveryone = forEveryone;
    forEveryone = forEveryone && allowed;
    const bool othersAllowed = canRedactOthers(*current);
    QList<DeleteStep> steps;
    HideStep hide;
    hide.roomId = roomId_;
    if (environment_.client) {
        hide.hidden = &HiddenEvents::of(*environment_.client);
    }
    bool unavailable = false;
    for (const Event &event : std::as_const(events)) {
        // An unsent message is handled the same way for either answer: one that failed is dropped,
        // and one in another unsent state is left alone. Neither is redacted or hidden.
        if (!isSent(event.status)) {
            if (event.status == EventStatus::error) {
                steps.append({current, event, false});
            }
            continue;
        }
        if (!forEveryone) {
            if (askedForEveryone) {
                // Asked for everyone without the right: nothing is deleted, and the user is told.
                unavailable = true;
            } else {
                hide.eventIds.append(event.eventId);
            }
            continue;
        }
        // The page's account redacts its own messages, and others' messages where the room lets
        // it. Otherwise the signed-in account that sent the message has to do it through its own
        // view of the room; if there is none, by stays null and the message is counted as
        // unavailable.
        std::shared_ptr<Room> by = current;
        if (event.sender != own && !othersAllowed) {
            by.reset();
            for (const std::shared_ptr<Client> &account : clientsInRoom()) {
                if (account->userID() == event.sender) {
                    by = account->getRoomById(roomId_);
                    break;
                }
            }
        }
        if (!by) {
            unavailable = true;
            continue;
        }
        steps.append({by, event, true});
    }
    // Called even without any step or id to hide: if unavailable is set, the exception thrown by
    // deleteTask is what brings the refusal to the user.
    runPageAction([steps, hide, unavailable] { return deleteTask(steps, hide, unavailable); });
    hideEmojiPanel();
    // The selection ends at once, without waiting for the outcome; the task works on its own
    // copies of the events.
    selection_.clear();
}

QStringList ChatPageController::mediaGallery(const QString &eventId,
                                             bool videoPlaybackAvailable) const {
    // A missing timeline or room is passed on as an empty list or an empty id.
    const std::shared_ptr<Room> shownRoom = room();
    const QString roomId = shownRoom ? shownRoom->id() : QString();
    return zv::mediaViewerGallery(timeline_ ? timeline_->chunk.events : QList<Event>{},
                                  displaySettings(), roomId, eventId, videoPlaybackAvailable);
}

void ChatPageController::saveAttachment(const QString &eventId, const QUrl &file) {
    // Only a path on this computer can be written to; a URL of another kind is reported as a
    // failure before anything is downloaded.
    if (!file.isLocalFile()) {
        emit errorReported(qtTrId("actionFailed"));
        return;
    }
    saveAttachmentTo(eventId, file.toLocalFile());
}

void ChatPageController::saveAttachmentTo(const QString &eventId, const QString &path) {
    const std::optional<Event> event = findEvent(eventId);
    const std::shared_ptr<Client> client = environment_.client;
    if (!event || !client) {
        return;
    }
    const Event shown = timeline_ ? event->displayVersion(*timeline_) : *event;
    const QPointer<ChatPageController> self(this);
    // Both functions hold copies of the event and the path, so the download does not depend on the
    // page. Only the closing message needs it, which is why self is tested there.
    runPageActionWithProgress(
        [shown, path](std::function<void(std::optional<double>)> progress) {
            return zv::saveAttachment(shown, path, std::move(progress));
        },
        [self, eventId, path] {
            if (self) {
                emit self->attachmentSaved(
                    eventId, qtTrId("fileSavedAt").arg(QDir::toNativeSeparators(path)));
            }
        });
}

} // namespace zv
