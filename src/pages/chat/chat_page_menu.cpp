// The chat page's app bar: the selection's actions, the chat menu and what its entries lead to
// (muting, leaving, clearing the developers' chat, the ring choice of a call), the pinned bar
// and the message information page.

#include "api/async.h"
#include "api/clock.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "app/app_colors.h"
#include "app/run_with_loading_dialog.h"
#include "calls/matrix_rtc_support.h"
#include "client/client.h"
#include "company/api/company_api.h"
#include "media/attachment_download.h"
#include "message_view/mxc_media.h"
#include "pages/chat/call_ring_mode.h"
#include "pages/chat/chat_message_actions.h"
#include "pages/chat/chat_page_controller.h"
#include "pages/chat/chat_read_state.h"
#include "pages/chat/message_info.h"
#include "room/call_summary.h"
#include "room/event_texts.h"
#include "room/push_rule_state.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "room/timed_mute.h"
#include "room/timeline.h"
#include "room/timeline_display.h"
#include "services/event_date_texts.h"
#include "services/l10n.h"

#include <algorithm>
#include <chrono>

namespace zv {

namespace {

QCoro::Task<void> leaveTask(std::shared_ptr<Room> room, bool forget) {
    co_await room->leave();
    if (forget) {
        co_await room->forget();
    }
}

QCoro::Task<void> muteTask(std::shared_ptr<Room> room,
                           std::optional<std::chrono::milliseconds> duration) {
    co_await muteRoomFor(*room, duration);
}

QCoro::Task<void> unmuteRoomTask(std::shared_ptr<Room> room) {
    co_await unmuteRoom(*room);
}

// Asks the company server to clear the developers' chat; false when it refused.
QCoro::Task<bool> clearDevelopersChatOn(std::shared_ptr<CompanyApi> api) {
    try {
        const QString path = QStringLiteral("admin/developers/clear");
        co_await runCompanyCall(api->post(path));
    } catch (const CompanyApiError &e) {
        Logger::instance().warning(QStringLiteral("Unable to clear the developers' chat"),
                                   e.error());
        co_return false;
    }
    co_return true;
}

// The pinned picture's corner against its side: 6 of 36.
constexpr qreal pinnedThumbnailCornerShare = 6.0 / 36.0;

// The small picture of a pinned image (its thumbnail, else its file) or video (its
// thumbnail only), its corners rounded; "" for anything else.
QString pinnedThumbnailSource(const QString &roomId, const Event &event) {
    const QString type = event.messageType();
    const bool image = type == msgType::image;
    if (!image && type != msgType::video) {
        return {};
    }
    if (!messageThumbnailOf(event) && !(image && messageAttachmentOf(event))) {
        return {};
    }
    return eventPictureSource(roomId, event.eventId, true, pinnedThumbnailCornerShare);
}

} // namespace

void ChatPageController::watchAppBar() {
    connect(&selection_, &ChatSelection::changed, this, &ChatPageController::appBarChanged);
    connect(this, &ChatPageController::roomChanged, this, &ChatPageController::appBarChanged);
    connect(this, &ChatPageController::stateChanged, this, &ChatPageController::appBarChanged);
    connect(messageDisplay_.developerRoles(), &DeveloperRoles::changed, this,
            &ChatPageController::appBarChanged);
    // The pins are part of the room's state that the timeline's opening loads.
    connect(this, &ChatPageController::stateChanged, this, &ChatPageController::refreshPins);
    listenPinStreams();
}

void ChatPageController::listenPinStreams() {
    if (const std::shared_ptr<Client> client = environment_.client) {
        // Pins, the push rules and memberships come with sync.
        pinsSubscription_ = client->onSync.listen(this, [this](const SyncUpdate &) {
            refreshPins();
            emit appBarChanged();
        });
    }
    refreshPins();
}

// ---- Selection actions ----

ChatSelectionActions ChatPageController::selectionActions() const {
    ChatSelectionFacts facts;
    facts.leftRoom = hasLeftRoom();
    facts.selectedCount = selection_.count();
    const QList<Event> events = targetEvents();
    facts.anyRedacted =
        std::any_of(events.cbegin(), events.cend(), [](const Event &e) { return e.isRedacted(); });
    const std::shared_ptr<Room> current = room();
    if (events.size() == 1 && current) {
        const TimelineItemFlags flags =
            TimelineItemFlags::forEvent(events.first(), *current, facts.leftRoom, accountsInRoom());
        facts.canEdit = flags.canEdit;
        facts.canPin = flags.canPin;
        facts.downloadable = flags.menuSave;
    }
    return chatSelectionActions(facts);
}

ChatBottomBarActions ChatPageController::bottomBarActions() const {
    ChatBottomBarFacts facts;
    const QList<Event> events = targetEvents();
    facts.selectedCount = int(events.size());
    facts.timelineLoaded = timeline_ != nullptr;
    facts.allForwardable = std::all_of(events.cbegin(), events.cend(), isForwardable);
    facts.noneRedacted =
        std::none_of(events.cbegin(), events.cend(), [](const Event &e) { return e.isRedacted(); });
    if (events.size() == 1) {
        facts.sent = isSent(events.first().status);
        facts.failed = events.first().status == EventStatus::error;
    }
    facts.canSend = canSend();
    return chatBottomBarActions(facts);
}

bool ChatPageController::canEditSelection() const {
    return selectionActions().edit;
}

void ChatPageController::editSelected() {
    if (canEditSelection()) {
        startEdit(selection_.oldest(), true);
    }
}

void ChatPageController::downloadSelected() {
    if (selectionActions().download) {
        onMessageAction(selection_.oldest(), MessageAction::save);
    }
}

void ChatPageController::showSelectedMessageInfo() {
    if (selection_.count() != 1) {
        return;
    }
    showMessageInfo(selection_.oldest());
    selection_.clear();
}

// ---- Chat menu ----

bool ChatPageController::clearAllowed() const {
    const std::shared_ptr<Room> current = room();
    if (!current || !isDevelopersRoom(*current)) {
        return false;
    }
    const std::shared_ptr<Client> client = environment_.client;
    if (client && client->isCompanyOwner()) {
        return true;
    }
    const QString own = ownUserId();
    return !own.isEmpty() &&
           const_cast<MessageDisplay &>(messageDisplay_).developerRoles()->isDeveloper(own);
}

void ChatPageController::setCallsAvailable(bool available) {
    if (available != callsAvailable_) {
        callsAvailable_ = available;
        emit appBarChanged();
    }
}

void ChatPageController::checkCallSupport() {
    runDetached(
        [](QPointer<ChatPageController> self, std::shared_ptr<Client> client) -> QCoro::Task<void> {
            if (!client) {
                co_return;
            }
            // The page's flag, once set, stays for the page's life.
            const bool available = co_await MatrixRtcSupport::of(*client).check();
            if (self && available) {
                self->setCallsAvailable(true);
            }
        }(QPointer<ChatPageController>(this), environment_.client));
}

QList<ChatMenuItem> ChatPageController::menuEntries() const {
    const std::shared_ptr<Room> current = room();
    if (!current) {
        return {};
    }
    ChatMenuFacts facts;
    facts.wide = isWideLayout(windowWidth_);
    facts.callRunning = hasActiveCallMembership(*current, environment_.client.get());
    facts.canStartCall = canStartCall(*current) && bool(environment_.startCall);
    facts.callsAvailable = callsAvailable_;
    facts.muted = current->pushRuleState() != PushRuleState::notify;
    facts.direct = current->directChatPartnerId().has_value();
    facts.clearAllowed = clearAllowed();
    facts.canLeave = !hasLeftRoom() && canLeaveRoom(*current);
    return chatMenuEntries(facts);
}

void ChatPageController::chooseMenuEntry(ChatMenuEntry::Value entry) {
    const std::shared_ptr<Room> current = room();
    if (!current || closed_) {
        return;
    }
    const QList<ChatMenuItem> entries = menuEntries();
    const auto item = std::find_if(entries.cbegin(), entries.cend(),
                                   [entry](const ChatMenuItem &i) { return i.entry == entry; });
    if (item == entries.cend()) {
        return;
    }
    switch (entry) {
    case ChatMenuEntry::call:
        voiceCall();
        break;
    case ChatMenuEntry::select:
        selection_.enterMode();
        hideEmojiPanel();
        break;
    case ChatMenuEntry::mute:
        if (current->pushRuleState() != PushRuleState::notify) {
            runPageAction([current] { return unmuteRoomTask(current); },
                          [this] { emit appBarChanged(); });
        } else {
            emit muteOptionsRequested();
        }
        break;
    case ChatMenuEntry::jumpToDate:
        jumpToDate();
        break;
    case ChatMenuEntry::details:
        titleTapped();
        break;
    case ChatMenuEntry::clear:
        emit clearChatConfirmationRequested();
        break;
    case ChatMenuEntry::leave: {
        const bool direct = current->directChatPartnerId().has_value();
        emit leaveConfirmationRequested(item->text, direct ? qtTrId("chatDeleteChatQuestion")
                                                           : qtTrId("chatLeaveGroupQuestion"));
        break;
    }
    }
}

void ChatPageController::muteChosen(MuteDuration::Value duration) {
    const std::optional<std::chrono::milliseconds> length = muteDurationLength(duration);
    muteFor(length ? length->count() : -1);
}

void ChatPageController::muteFor(qint64 durationMs) {
    const std::optional<std::chrono::milliseconds> duration =
        durationMs < 0
            ? std::nullopt
            : std::optional<std::chrono::milliseconds>(std::chrono::milliseconds(durationMs));
    runDetached(muteForTask(duration));
}

QCoro::Task<void>
ChatPageController::muteForTask(std::optional<std::chrono::milliseconds> duration) {
    const std::shared_ptr<Room> current = room();
    if (!current || closed_) {
        co_return;
    }
    const QPointer<ChatPageController> self(this);
    std::function<QCoro::Task<void>()> action = [current, duration] {
        return muteTask(current, duration);
    };
    std::function<void()> done = [self] {
        if (self) {
            emit self->appBarChanged();
        }
    };
    co_await runPageActionTask(std::move(action), std::move(done));
}

void ChatPageController::leaveChat() {
    runDetached(leaveChatTask());
}

QCoro::Task<void> ChatPageController::leaveChatTask() {
    const std::shared_ptr<Room> current = room();
    if (!current || closed_ || hasLeftRoom() || !canLeaveRoom(*current)) {
        co_return;
    }
    const bool direct = current->directChatPartnerId().has_value();
    const QPointer<ChatPageController> self(this);
    std::function<QCoro::Task<void>()> action = [current, direct] {
        return leaveTask(current, direct);
    };
    std::function<void()> done = [self] {
        if (self) {
            emit self->leftChat();
        }
    };
    co_await runMembershipActionTask(std::move(action), std::move(done));
}

void ChatPageController::clearDevelopersChat() {
    if (clearRunning_ || !clearAllowed()) {
        return;
    }
    runDetached(clearDevelopersChatTask());
}

QCoro::Task<void> ChatPageController::clearDevelopersChatTask() {
    const std::shared_ptr<Client> client = environment_.client;
    if (!client || clearRunning_) {
        co_return;
    }
    const std::shared_ptr<CompanyApi> api =
        environment_.companyApi ? environment_.companyApi() : CompanyApi::of(*client);
    if (!api) {
        co_return;
    }
    const QPointer<ChatPageController> self(this);
    clearRunning_ = true;
    bool cleared = true;
    DialogHost *host = environment_.dialogs;
    const std::shared_ptr<Clock> clock = environment_.clock;
    if (host && clock) {
        // The loading dialog shows while it runs; a company refusal is the message bar's.
        std::function<QCoro::Task<bool>()> run = [api] { return clearDevelopersChatOn(api); };
        const TaskResult<bool> result = co_await runWithLoadingDialog<bool>(*host, *clock, run);
        cleared = result.isError() || result.value().value_or(true);
    } else {
        cleared = co_await clearDevelopersChatOn(api);
    }
    if (!self) {
        co_return;
    }
    self->clearRunning_ = false;
    if (!cleared) {
        emit self->errorReported(qtTrId("chatClearFailed"));
    }
}

// ---- Calls ----

void ChatPageController::openCall(const QString &eventId) {
    const std::shared_ptr<Room> current = room();
    if (!current || closed_ || !environment_.startCall) {
        return;
    }
    // A video call's message opens the call with the camera, any other as a voice call.
    const std::optional<Event> event = findEvent(eventId);
    const bool video = event && CallSummary::fromEvent(*event, timeline_.get()).video;
    environment_.startCall(current->id(), video ? CallIntent::video : CallIntent::voice);
}

void ChatPageController::voiceCall() {
    runDetached(voiceCallTask());
}

QCoro::Task<void> ChatPageController::voiceCallTask() {
    const std::shared_ptr<Room> current = room();
    if (!current || closed_ || !environment_.startCall || ringChoiceOpen_) {
        co_return;
    }
    if (environment_.callActive && environment_.callActive()) {
        co_return;
    }
    const QPointer<ChatPageController> self(this);
    int people = 0;
    try {
        people = co_await peopleToRingIn(current, environment_.client.get());
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to load the members to call"), e.what());
        co_return;
    }
    if (!self || self->closed_) {
        co_return;
    }
    if (people >= 1) {
        self->ringChoiceOpen_ = true;
        self->ringChoicePeople_ = people;
        emit self->ringChoiceRequested(people);
        co_return;
    }
    storeCallRingMode(roomId_, CallRingMode::quiet);
    environment_.startCall(roomId_, CallIntent::voice);
}

void ChatPageController::ringChosen(bool ringEveryone) {
    if (!ringChoiceOpen_ || closed_ ||
        (ringEveryone && !ringEveryoneChoice(ringChoicePeople_).enabled)) {
        return;
    }
    ringChoiceOpen_ = false;
    if (!environment_.startCall) {
        return;
    }
    storeCallRingMode(roomId_, ringEveryone ? CallRingMode::ringEveryone : CallRingMode::quiet);
    environment_.startCall(roomId_, CallIntent::voice);
}

void ChatPageController::ringDismissed() {
    ringChoiceOpen_ = false;
}

QString ChatPageController::ringEveryoneDetail(int people) const {
    return ringEveryoneChoice(people).detail;
}

bool ChatPageController::ringEveryoneEnabled(int people) const {
    return ringEveryoneChoice(people).enabled;
}

// ---- Pinned bar ----

void ChatPageController::refreshPins() {
    const std::shared_ptr<Room> current = room();
    const QStringList pins = current ? pinnedEventIds(*current) : QStringList();
    const QString shownBefore = pinnedBar_.shownId();
    const QStringList pinsBefore = pinnedBar_.pins();
    pinnedBar_.update(roomId_, pins);
    for (auto it = pinnedEvents_.begin(); it != pinnedEvents_.end();) {
        it = pins.contains(it.key()) ? std::next(it) : pinnedEvents_.erase(it);
    }
    const QString &shown = pinnedBar_.shownId();
    if (!shown.isEmpty() && !pinnedEvents_.contains(shown)) {
        runDetached(loadPinnedEvent(shown));
    }
    if (shown != shownBefore || pins != pinsBefore) {
        emit pinnedChanged();
    }
}

QCoro::Task<void> ChatPageController::loadPinnedEvent(QString eventId) {
    const std::shared_ptr<Room> current = room();
    if (!current || pinnedEvents_.contains(eventId)) {
        co_return;
    }
    pinnedEvents_.insert(eventId, std::nullopt);
    const QPointer<ChatPageController> self(this);
    std::optional<Event> event;
    if (const std::optional<Event> loaded = findEvent(eventId)) {
        event = loaded;
    } else {
        try {
            event = co_await current->getEventById(eventId);
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Unable to load a pinned message"), e.what());
        }
    }
    if (!self || !self->pinnedEvents_.contains(eventId)) {
        co_return;
    }
    self->pinnedEvents_.insert(eventId, std::optional<std::optional<Event>>(event));
    emit self->pinnedChanged();
}

QString ChatPageController::pinnedTitle() const {
    return pinnedBarTitle(pinnedBar_.position(), pinnedBar_.count());
}

QString ChatPageController::pinnedPreview() const {
    const auto found = pinnedEvents_.constFind(pinnedBar_.shownId());
    if (found == pinnedEvents_.constEnd() || !found->has_value()) {
        return qtTrId("loading");
    }
    const std::optional<Event> &event = **found;
    if (!event) {
        return qtTrId("chatPinnedMessage");
    }
    const Event shown = timeline_ ? event->displayVersion(*timeline_) : *event;
    return pinnedPreviewText(shown, timeline_.get());
}

QString ChatPageController::pinnedThumbnail() const {
    const auto found = pinnedEvents_.constFind(pinnedBar_.shownId());
    if (found == pinnedEvents_.constEnd() || !found->has_value() || !**found) {
        return {};
    }
    return pinnedThumbnailSource(roomId_, ***found);
}

int ChatPageController::pinnedSegments() const {
    return pinnedSegmentCount(pinnedBar_.count());
}

int ChatPageController::pinnedActiveSegment() const {
    return zv::pinnedActiveSegment(pinnedBar_.position(), pinnedBar_.count());
}

bool ChatPageController::mayChangePins() const {
    const std::shared_ptr<Room> current = room();
    return current && !hasLeftRoom() && current->hasPowerFor(eventType::roomPinnedEvents);
}

QVariantList ChatPageController::pinnedList() const {
    QVariantList rows;
    const QStringList &pins = pinnedBar_.pins();
    const std::shared_ptr<Room> current = room();
    for (auto id = pins.crbegin(); id != pins.crend(); ++id) {
        QString title = qtTrId("chatPinnedMessage");
        QString preview = qtTrId("loading");
        QString thumbnail;
        const auto found = pinnedEvents_.constFind(*id);
        if (found != pinnedEvents_.constEnd() && found->has_value()) {
            if (const std::optional<Event> &event = **found; event && current) {
                title = displayName(current->memberOrPlaceholder(event->sender));
                const Event shown = timeline_ ? event->displayVersion(*timeline_) : *event;
                preview = pinnedPreviewText(shown, timeline_.get());
                thumbnail = pinnedThumbnailSource(roomId_, *event);
            } else {
                preview = qtTrId("chatPinnedMessage");
            }
        }
        rows.append(QVariantMap{{QStringLiteral("eventId"), *id},
                                {QStringLiteral("title"), title},
                                {QStringLiteral("preview"), preview},
                                {QStringLiteral("thumbnail"), thumbnail}});
    }
    return rows;
}

void ChatPageController::loadPinnedList() {
    for (const QString &id : pinnedBar_.pins()) {
        if (!pinnedEvents_.contains(id)) {
            runDetached(loadPinnedEvent(id));
        }
    }
}

void ChatPageController::pinnedBarTapped() {
    const QString shown = pinnedBar_.shownId();
    if (shown.isEmpty() || closed_) {
        return;
    }
    scrollToEventId(shown);
    pinnedBar_.stepBack();
    if (!pinnedEvents_.contains(pinnedBar_.shownId())) {
        runDetached(loadPinnedEvent(pinnedBar_.shownId()));
    }
    emit pinnedChanged();
}

void ChatPageController::pinnedBarLongPressed() {
    if (mayChangePins() && !pinnedBar_.shownId().isEmpty()) {
        emit unpinConfirmationRequested(pinnedBar_.shownId());
    }
}

void ChatPageController::pinnedListChosen(const QString &eventId, bool unpin) {
    if (!pinnedBar_.pins().contains(eventId) || closed_) {
        return;
    }
    if (unpin) {
        if (mayChangePins()) {
            emit unpinConfirmationRequested(eventId);
        }
        return;
    }
    scrollToEventId(eventId);
    pinnedBar_.show(eventId);
    if (!pinnedEvents_.contains(eventId)) {
        runDetached(loadPinnedEvent(eventId));
    }
    emit pinnedChanged();
}

// ---- Message information and the reply and edit bar ----

QVariantMap ChatPageController::messageInfo(const QString &eventId) const {
    const std::optional<Event> event = findEvent(eventId);
    const std::shared_ptr<Room> current = room();
    if (!event || !current) {
        return {};
    }
    const RoomMember sender = current->memberOrPlaceholder(event->sender);
    const std::optional<QUrl> avatar = sender.avatarUrl();
    return {
        {QStringLiteral("senderName"), displayName(sender)},
        {QStringLiteral("senderAvatarUrl"), avatar ? avatar->toString() : QString()},
        {QStringLiteral("time"), messageInfoTime(event->originServerTs, environment_.clock->now())},
        {QStringLiteral("status"), sendStatusLabel(event->status)}};
}

void ChatPageController::cancelReplyAndEdit() {
    composer_.cancelReplyAndEdit();
}

} // namespace zv
