#include "pages/chat/chat_page_controller.h"

#include "api/async.h"
#include "api/clock.h"
#include "api/logger.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "app/app_setting.h"
#include "app/l10n.h"
#include "app/settings_store.h"
#include "client/client.h"
#include "client/push_rule_evaluator.h"
#include "encryption/pin_unverified_identities.h"
#include "message_view/message_actions.h"
#include "pages/chat/attach_menu.h"
#include "pages/chat/chat_drafts.h"
#include "pages/chat/chat_read_state.h"
#include "pages/chat/composer_input.h"
#include "pages/chat/emoji_panel_layout.h"
#include "pages/chat/jump_targets.h"
#include "pages/chat/sheet_layout.h"
#include "pages/chat/timeline_item_flags.h"
#include "room/event_texts.h"
#include "room/mention_capture_room.h"
#include "room/reply_fallback.h"
#include "room/room.h"
#include "room/room_permissions.h"
#include "room/timeline.h"
#include "room/timeline_display.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QJsonArray>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <qcorosignal.h>

#include <algorithm>
#include <chrono>

namespace zv {

namespace {

using namespace std::chrono_literals;

constexpr auto draftSaveDelay = 500ms;
constexpr auto typingStopDelay = 2s;
constexpr auto typingRefreshDelay = 30s;
constexpr qint64 typingTimeoutMs = 30000;
constexpr auto holdGuardDelay = 10s;
constexpr auto readMarkerTimeLimit = 30s;
constexpr int extraWideWidth = 1330;

// Media whose caption the composer edits.
bool isCaptionedMedia(const Event &event) {
    static const QStringList types{msgType::image, msgType::video, msgType::file, msgType::audio};
    return event.type == eventType::roomMessage && !event.isRedacted() &&
           types.contains(event.messageType());
}

bool isSentOrSynced(const Event &event) {
    return event.status == EventStatus::sent || event.status == EventStatus::synced;
}

qint64 originMs(const Event &event) {
    return event.originServerTs.toMSecsSinceEpoch();
}

// The file name of a media message: "filename", else its body.
QString mediaFileNameOf(const Event &event) {
    const QString fileName = event.content.value(QStringLiteral("filename")).toString();
    return fileName.isEmpty() ? withoutReplyFallback(event, rawBody(event)) : fileName;
}

// A media content with a new caption; a blank caption brings back the file name as the body.
QJsonObject buildCaptionEditContent(const QJsonObject &media, const QJsonObject &caption,
                                    const QString &fileName) {
    QJsonObject content = media;
    for (const QString &key :
         {QStringLiteral("body"), QStringLiteral("format"), QStringLiteral("formatted_body"),
          contentKey::mentions, contentKey::relatesTo, contentKey::newContent}) {
        content.remove(key);
    }
    content.insert(QStringLiteral("filename"), fileName);
    const QJsonValue body = caption.value(QStringLiteral("body"));
    if (!body.isString() || body.toString().trimmed().isEmpty()) {
        content.insert(QStringLiteral("body"), fileName);
        return content;
    }
    for (const QString &key : {QStringLiteral("body"), QStringLiteral("format"),
                               QStringLiteral("formatted_body"), contentKey::mentions}) {
        if (caption.contains(key)) {
            content.insert(key, caption.value(key));
        }
    }
    return content;
}

// A leading "/me" or "/plain" (any case) is a command; every other slash text is sent as typed.
struct ComposerCommand {
    QString text;
    SendTextMessageOptions options;
};

ComposerCommand parseComposerCommand(const QString &text) {
    ComposerCommand command{text, {}};
    if (!text.startsWith(QLatin1Char('/'))) {
        return command;
    }
    qsizetype end = 1;
    while (end < text.size() && !text[end].isSpace()) {
        ++end;
    }
    const QString word = text.mid(1, end - 1).toLower();
    if (word != QLatin1String("me") && word != QLatin1String("plain")) {
        return command;
    }
    QString rest = text.mid(end);
    if (!rest.isEmpty() && rest[0].isSpace()) {
        rest.remove(0, 1);
    }
    command.text = rest;
    if (word == QLatin1String("me")) {
        command.options.msgtype = msgType::emote;
    } else {
        command.options.parseMarkdown = false;
    }
    return command;
}

} // namespace

ChatPageController::ChatPageController(ChatPageEnvironment environment, QString roomId,
                                       QString eventId, QObject *parent)
    : QObject(parent)
    , environment_(std::move(environment))
    , roomId_(std::move(roomId))
    , openEventId_(std::move(eventId)) {
    if (!environment_.clock) {
        environment_.clock = Clock::system();
    }
    model_.setThai(environment_.thai);
    messageDisplay_.setStrings(l10n());
    roomHolder_ = environment_.client ? environment_.client->getRoomById(roomId_) : nullptr;
    shownRights_ = {hasLeftRoom(), canSend()};
    detailsColumnShown_ =
        getSetting<bool>(AppSetting::displayChatDetailsColumn, environment_.store);
    restoreDraft();
    emojiButton_ = std::make_unique<EmojiButtonState>(
        environment_.clock, EmojiButtonState::Panel{[this] { return emojiPanelShown_; },
                                                    [this](bool shown) {
                                                        if (shown != emojiPanelShown_) {
                                                            toggleEmojiPanel();
                                                        }
                                                    }});
    // Wherever the page hides the panel (attach menu, Escape chain), the pin goes too.
    connect(this, &ChatPageController::stateChanged, emojiButton_.get(),
            &EmojiButtonState::panelFlagChanged);
    if (const std::shared_ptr<Room> current = room()) {
        QString marker = fullyReadEventId(*current);
        if (marker.isEmpty() && current->receiptState.global.latest) {
            marker = current->receiptState.global.latest->eventId;
        }
        unreads_.open(marker, current->highlightCount, current->notificationCount);
        if (lastEventIsUnreadForMe(*current) || current->notificationCount > 0 ||
            current->isMarkedUnread() || current->highlightCount > 0) {
            unreadMarkerAtOpen_ = marker;
        }
    }
    std::optional<QString> anchor;
    if (!openEventId_.isEmpty() && isValidMatrixId(openEventId_) && openEventId_.startsWith('$')) {
        anchor = openEventId_;
    }
    // Started from the event loop, so whoever made the page hears its first scroll request.
    const QPointer<ChatPageController> self(this);
    QTimer::singleShot(0, this, [self, anchor] {
        if (self && !self->closed_) {
            runDetached(self->loadTimeline(anchor));
        }
    });
}

ChatPageController::~ChatPageController() {
    close();
}

std::shared_ptr<Room> ChatPageController::room() const {
    if (environment_.client) {
        if (std::shared_ptr<Room> current = environment_.client->getRoomById(roomId_)) {
            return current;
        }
    }
    return roomHolder_;
}

QString ChatPageController::roomName() const {
    const std::shared_ptr<Room> current = room();
    return current ? current->displayName() : roomId_;
}

QString ChatPageController::ownUserId() const {
    return environment_.client ? environment_.client->userID().value_or(QString()) : QString();
}

bool ChatPageController::canSend() const {
    const std::shared_ptr<Room> current = room();
    return current && current->membership == Membership::join &&
           current->powerLevelOf(ownUserId()) >=
               current->powerLevelNeededFor(eventType::roomMessage);
}

bool ChatPageController::sendOnEnter() const {
    return getSetting<bool>(AppSetting::sendOnEnter, environment_.store);
}

const L10n &ChatPageController::l10n() const {
    if (environment_.thai) {
        return L10nTh::instance();
    }
    return L10nEn::instance();
}

QVariantMap ChatPageController::strings() const {
    const L10n &texts = l10n();
    return {
        {QStringLiteral("loadMore"), texts.text(L10nKey::chatLoadMore)},
        {QStringLiteral("writeMessage"), texts.text(L10nKey::chatWriteMessage)},
        {QStringLiteral("addCaption"), texts.text(L10nKey::chatAddCaption)},
        {QStringLiteral("send"), texts.text(L10nKey::chatSend)},
        {QStringLiteral("edit"), texts.text(L10nKey::edit)},
        {QStringLiteral("editCaption"), texts.text(L10nKey::chatEditCaption)},
        {QStringLiteral("replyingTo"), texts.text(L10nKey::chatReplyingTo)},
        {QStringLiteral("close"), texts.text(L10nKey::close)},
        {QStringLiteral("goToMention"), texts.text(L10nKey::chatGoToMention)},
        {QStringLiteral("goToLatest"), texts.text(L10nKey::chatGoToLatest)},
        {QStringLiteral("file"), texts.text(L10nKey::chatFile)},
        {QStringLiteral("emoji"), texts.text(L10nKey::chatEmoji)},
        {QStringLiteral("selectMessages"), texts.text(L10nKey::chatSelectMessages)},
        {QStringLiteral("events"), texts.text(L10nKey::chatEvents)},
        {QStringLiteral("unreadMessages"), texts.text(L10nKey::chatUnreadMessages)},
        {QStringLiteral("delete"), texts.text(L10nKey::messageDelete)},
    };
}

bool ChatPageController::isEditingMedia() const {
    return editEvent_ && isCaptionedMedia(*editEvent_);
}

QString ChatPageController::editPreview() const {
    if (!editEvent_) {
        return {};
    }
    const Event shown = timeline_ ? editEvent_->displayVersion(*timeline_) : *editEvent_;
    if (isCaptionedMedia(shown)) {
        return fileCaption(shown).value_or(QString());
    }
    return withoutReplyFallback(shown, body(shown))
        .trimmed()
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString ChatPageController::replySenderName() const {
    if (!replyTo_) {
        return {};
    }
    const std::shared_ptr<Room> current = room();
    return current ? displayName(current->memberOrPlaceholder(replyTo_->sender)) : replyTo_->sender;
}

QString ChatPageController::replyPreview() const {
    if (!replyTo_) {
        return {};
    }
    const Event shown = timeline_ ? replyTo_->displayVersion(*timeline_) : *replyTo_;
    return withoutReplyFallback(shown, body(shown))
        .trimmed()
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QCoro::Task<void> ChatPageController::waitUntilLoaded() {
    const QPointer<ChatPageController> self(this);
    while (self && !self->loadEnded_) {
        co_await qCoro(self.data(), &ChatPageController::stateChanged);
    }
}

// ---- Timeline ----

QCoro::Task<void> ChatPageController::loadTimeline(std::optional<QString> eventId) {
    const QPointer<ChatPageController> self(this);
    startReadMarkerHoldGuard();
    std::shared_ptr<Room> current = room();
    std::shared_ptr<Timeline> opened;
    std::exception_ptr failure;
    if (current) {
        auto onChange = [self](int) {
            if (self) {
                self->onTimelineUpdate();
            }
        };
        auto onInsert = [self](int index) {
            if (self) {
                self->onTimelineInsert(index);
            }
        };
        auto onUpdate = [self]() {
            if (self) {
                self->onTimelineUpdate();
            }
        };
        try {
            opened = co_await current->openTimeline(30, eventId, onChange, onInsert, onUpdate);
        } catch (...) {
            failure = std::current_exception();
        }
        // An event the server cannot give: back to the newest messages rather than nothing.
        bool retryLive = false;
        if (!opened && eventId && self) {
            unloadableEventId_ = *eventId;
            retryLive = true;
        }
        if (retryLive) {
            try {
                opened =
                    co_await current->openTimeline(30, std::nullopt, onChange, onInsert, onUpdate);
                failure = nullptr;
            } catch (...) {
                failure = std::current_exception();
            }
        }
    }
    if (!self) {
        if (opened) {
            opened->cancelSubscriptions();
        }
        co_return;
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            Logger::instance().error(QStringLiteral("Unable to load timeline"), e.what());
        }
        emit errorReported(l10n().text(L10nKey::chatUnableToLoadTimeline));
    }
    if (self->closed_) {
        if (opened) {
            opened->cancelSubscriptions();
        }
        co_return;
    }
    timeline_ = std::move(opened);
    mentionPagingRequests_ = 0;
    unreads_.setMentionsExhausted(false);
    messageDisplay_.setTimeline(timeline_);
    startReadMarkerHoldGuard();
    if (timeline_) {
        displayCache_.invalidate();
        rebuild();
        // The divider sits above the first displayed message after the marker.
        if (!unreadMarkerAtOpen_.isEmpty()) {
            unreadMarkerAtOpen_ =
                unreadDividerEventId(timeline_->chunk.events, *displayIndex(), unreadMarkerAtOpen_);
        }
        recomputeUnread();
        const int row = !openEventId_.isEmpty()          ? model_.rowOfEvent(openEventId_)
                        : !unreadMarkerAtOpen_.isEmpty() ? model_.rowOfEvent(unreadMarkerAtOpen_)
                                                         : -1;
        if (row >= 0) {
            scrollToRowHeld(row);
        }
    }
    if (initialLoadRunning_ && timeline_ && !unreadMarkerAtOpen_.isEmpty()) {
        runDetached(findUnreadMentionsFurtherDown());
    }
    initialLoadRunning_ = false;
    loadEnded_ = true;
    releaseReadMarkerHold();
    emit stateChanged();
    setReadMarker();
}

TimelineDisplaySettings ChatPageController::displaySettings() const {
    TimelineDisplaySettings settings;
    settings.hideRedactedEvents =
        getSetting<bool>(AppSetting::hideRedactedEvents, environment_.store);
    settings.hideUnknownEvents =
        getSetting<bool>(AppSetting::hideUnknownEvents, environment_.store);
    return settings;
}

std::shared_ptr<const VisibleEventsIndex> ChatPageController::displayIndex() {
    return displayCache_.forTimeline(*timeline_, displaySettings());
}

void ChatPageController::rebuild() {
    if (!timeline_) {
        return;
    }
    const auto index = displayIndex();
    model_.setFlagsContext(hasLeftRoom(), accountsInRoom());
    model_.setItemSettings(
        {doubleTapToReact(), doubleTapReaction(), swipeRightToLeftToReply(), renderHtml()});
    model_.reset(timeline_, *index, expandedIds_, ownUserId(), environment_.clock->now());
    messageDisplay_.refresh();
}

void ChatPageController::onTimelineUpdate() {
    if (closed_ || !timeline_ || updatePending_) {
        return;
    }
    // A page of history or a sync batch notifies once per event: rebuild once for all.
    updatePending_ = true;
    const QPointer<ChatPageController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) {
            self->applyTimelineUpdate();
        }
    });
}

void ChatPageController::applyTimelineUpdate() {
    if (!updatePending_) {
        return;
    }
    updatePending_ = false;
    if (closed_ || !timeline_) {
        return;
    }
    displayCache_.invalidate();
    rebuild();
    recomputeUnread();
    setReadMarker();
    // A membership or power change arrives as a timeline event.
    const std::pair<bool, bool> rights{hasLeftRoom(), canSend()};
    if (rights != shownRights_) {
        shownRights_ = rights;
        emit roomChanged();
    }
    emit stateChanged();
}

void ChatPageController::onTimelineInsert(int index) {
    if (index != 0 || !timeline_ || timeline_->chunk.events.isEmpty()) {
        return;
    }
    const QString key = eventKey(timeline_->chunk.events.first());
    arrivingKey_ = key;
    model_.setArrivingKey(key);
    const QPointer<ChatPageController> self(this);
    QTimer::singleShot(240, this, [self, key] {
        if (self && self->arrivingKey_ == key) {
            self->arrivingKey_.clear();
            self->model_.setArrivingKey({});
        }
    });
}

std::optional<Event> ChatPageController::findEvent(const QString &eventId) const {
    if (!timeline_) {
        return std::nullopt;
    }
    for (const Event &event : std::as_const(timeline_->chunk.events)) {
        if (event.eventId == eventId || eventKey(event) == eventId) {
            return event;
        }
    }
    return std::nullopt;
}

void ChatPageController::jumpToNextMention() {
    runDetached(jumpToNextUnreadMention());
}

void ChatPageController::scrollToEventId(const QString &eventId) {
    const int row = model_.rowOfEvent(eventId);
    if (row >= 0) {
        highlightEvent(eventId);
        scrollToRowHeld(row);
        return;
    }
    if (closed_) {
        return;
    }
    // Loaded but not shown (hidden): the next shown event after it instead.
    if (timeline_) {
        const QString shown =
            nearestShownEventId(timeline_->chunk.events, eventId,
                                [this](const QString &id) { return model_.rowOfEvent(id) >= 0; });
        if (!shown.isEmpty()) {
            scrollToEventId(shown);
            return;
        }
    }
    // Not in the loaded part: open the timeline around it.
    runDetached(reloadAndScrollTo(eventId));
}

void ChatPageController::requestHistory() {
    if (!timeline_ || timeline_->isRequestingHistory || !model_.canRequestHistory()) {
        return;
    }
    const std::shared_ptr<Timeline> current = timeline_;
    const QPointer<ChatPageController> self(this);
    auto page = [](std::shared_ptr<Timeline> timeline,
                   QPointer<ChatPageController> page) -> QCoro::Task<void> {
        try {
            co_await timeline->requestHistory();
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Unable to load older messages"), e.what());
        }
        if (page) {
            page->applyTimelineUpdate();
            emit page->model_.pagingChanged();
        }
    };
    runDetached(page(current, self));
    emit model_.pagingChanged();
}

void ChatPageController::requestFuture() {
    runDetached(requestFutureKeepingPlace());
}

void ChatPageController::toggleEventRun(const QString &eventId, bool expand) {
    if (!timeline_) {
        return;
    }
    const auto index = displayIndex();
    qsizetype start = index->events.size();
    if (const auto found = index->eventIndex.constFind(eventId);
        found != index->eventIndex.constEnd()) {
        start = *found;
    }
    for (qsizetype i = start; i < index->events.size(); ++i) {
        const Event &event = index->events[i];
        if (!isCollapsibleEvent(event) || event.type == eventType::roomEncrypted) {
            break;
        }
        if (expand) {
            expandedIds_.insert(event.eventId);
        } else {
            expandedIds_.remove(event.eventId);
        }
    }
    rebuild();
    emit stateChanged();
}

// ---- Selection, reply, edit ----

void ChatPageController::toggleEventSelection(const QString &eventId) {
    selectionMode_ = false;
    if (selectedIds_.contains(eventId)) {
        selectedIds_.removeAll(eventId);
    } else if (findEvent(eventId)) {
        selectedIds_.append(eventId);
    }
    QHash<QString, qint64> times;
    for (const QString &id : std::as_const(selectedIds_)) {
        const std::optional<Event> event = findEvent(id);
        times.insert(id, event ? originMs(*event) : 0);
    }
    std::stable_sort(selectedIds_.begin(), selectedIds_.end(),
                     [&](const QString &a, const QString &b) { return times[a] < times[b]; });
    model_.setSelectedIds(QSet<QString>(selectedIds_.cbegin(), selectedIds_.cend()));
    emit stateChanged();
}

void ChatPageController::enterSelectionMode() {
    selectionMode_ = true;
    emit stateChanged();
}

void ChatPageController::clearSelection() {
    selectionMode_ = false;
    selectedIds_.clear();
    model_.setSelectedIds({});
    emit stateChanged();
}

void ChatPageController::replyAction(const QString &eventId) {
    const QString target = eventId.isEmpty() ? selectedIds_.value(0) : eventId;
    const std::optional<Event> event = findEvent(target);
    if (!event || !isSentOrSynced(*event)) {
        return;
    }
    replyTo_ = event;
    selectionMode_ = false;
    selectedIds_.clear();
    model_.setSelectedIds({});
    emit stateChanged();
    emit composerFocusRequested();
}

void ChatPageController::cancelReply() {
    replyTo_.reset();
    emit stateChanged();
}

void ChatPageController::startEdit(const QString &eventId, bool clearSelection) {
    const std::optional<Event> event = findEvent(eventId);
    if (!event || !timeline_ || !isTextOrMediaMessage(*event) || !isSentOrSynced(*event) ||
        !accountsInRoom().contains(event->sender)) {
        return;
    }
    if (!editEvent_) {
        savedComposerText_ = composer_.text();
        savedMentionsJson_ = composer_.mentionsJson();
    }
    editEvent_ = event;
    const Event shown = event->displayVersion(*timeline_);
    const QString text = isCaptionedMedia(shown) ? fileCaption(shown).value_or(QString())
                                                 : withoutReplyFallback(shown, rawBody(shown));
    composer_.setValue(text);
    composer_.restoreMentions(QStringLiteral("[]"));
    placeEditMentions(shown);
    if (clearSelection) {
        this->clearSelection();
    }
    emit stateChanged();
    emit composerFocusRequested();
}

void ChatPageController::cancelEdit() {
    composer_.setValue(savedComposerText_);
    composer_.restoreMentions(savedMentionsJson_);
    savedComposerText_.clear();
    savedMentionsJson_ = QStringLiteral("[]");
    editEvent_.reset();
    emit stateChanged();
}

void ChatPageController::retrySend(const QString &eventId) {
    const QString target = eventId.isEmpty() ? selectedIds_.value(0) : eventId;
    const std::optional<Event> event = findEvent(target);
    const std::shared_ptr<Room> current = room();
    if (!event || !current || !timeline_) {
        return;
    }
    QList<Event> failed;
    if (event->status == EventStatus::error) {
        failed.append(*event);
    }
    for (const Event &edit : event->relatedEvents(*timeline_, relType::replace)) {
        if (edit.status == EventStatus::error) {
            failed.append(edit);
        }
    }
    if (!failed.isEmpty()) {
        auto resend = [](std::shared_ptr<Room> room, QList<Event> events) -> QCoro::Task<void> {
            for (const Event &one : events) {
                try {
                    co_await resendEvent(*room, one);
                } catch (const std::exception &e) {
                    Logger::instance().warning(QStringLiteral("Unable to send again"), e.what());
                }
            }
        };
        runDetached(resend(current, failed));
    }
    selectionMode_ = false;
    selectedIds_.clear();
    model_.setSelectedIds({});
    emit stateChanged();
}

void ChatPageController::editLastOwnMessage() {
    if (!timeline_) {
        return;
    }
    const auto index = displayIndex();
    const QString own = ownUserId();
    for (const Event &event : index->events) {
        if (event.type == eventType::roomMessage && event.messageType() == msgType::text &&
            isSentOrSynced(event) && !event.isRedacted() && event.sender == own) {
            startEdit(event.eventId);
            return;
        }
    }
}

// ---- Escape chain ----

bool ChatPageController::dismissTopmost() {
    if (emojiPanelShown_) {
        hideEmojiPanel();
        return true;
    }
    if (editEvent_) {
        cancelEdit();
        return true;
    }
    if (replyTo_) {
        cancelReply();
        return true;
    }
    if (selectionActive()) {
        clearSelection();
        return true;
    }
    return false;
}

bool ChatPageController::closeDetailsColumn() {
    const std::shared_ptr<Room> current = room();
    if (windowWidth_ > extraWideWidth && current && current->membership == Membership::join &&
        detailsColumnShown_) {
        detailsColumnShown_ = false;
        runDetached(setSetting(AppSetting::displayChatDetailsColumn, false, environment_.store));
        emit stateChanged();
        return true;
    }
    return false;
}

void ChatPageController::toggleDetailsColumn() {
    detailsColumnShown_ = !detailsColumnShown_;
    runDetached(
        setSetting(AppSetting::displayChatDetailsColumn, detailsColumnShown_, environment_.store));
    emit stateChanged();
}

void ChatPageController::setWindowWidth(int width) {
    windowWidth_ = width;
}

bool ChatPageController::escape() {
    return dismissTopmost() || closeDetailsColumn();
}

void ChatPageController::toggleEmojiPanel() {
    emojiPanelShown_ = !emojiPanelShown_;
    emit stateChanged();
}

void ChatPageController::deleteBeforeCursor() {
    const QString &text = composer_.text();
    int start = composer_.selectionStart();
    int end = composer_.selectionEnd();
    if (start < 0 || end < 0 || start > text.size() || end > text.size()) {
        start = end = int(text.size());
    }
    if (start > end) {
        std::swap(start, end);
    }
    if (start == end) {
        if (start == 0) {
            return;
        }
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        graphemes.setPosition(start);
        start = int(graphemes.toPreviousBoundary());
        if (start < 0) {
            start = end - 1;
        }
    }
    QString next = text;
    next.remove(start, end - start);
    composer_.setValue(next, start, start);
    onInputChanged(next);
}

QString ChatPageController::selectedEventsText() const {
    QString joined;
    for (const QString &id : selectedIds_) {
        const std::optional<Event> event = findEvent(id);
        if (!event) {
            continue;
        }
        const QString text = body(timeline_ ? event->displayVersion(*timeline_) : *event);
        if (!joined.isEmpty()) {
            joined += QStringLiteral("\n\n");
        }
        joined += text;
    }
    return joined;
}

void ChatPageController::putOnClipboard(const QString &text) {
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text);
    }
}

void ChatPageController::copySelectedEvents() {
    putOnClipboard(selectedEventsText());
    hideEmojiPanel();
    selectedIds_.clear();
    model_.setSelectedIds({});
    emit stateChanged();
}

void ChatPageController::hideEmojiPanel() {
    if (emojiPanelShown_) {
        emojiPanelShown_ = false;
        emit stateChanged();
    }
}

QList<AttachMenuEntry> ChatPageController::attachEntries() const {
    const std::shared_ptr<Room> shown = room();
    const bool reportCase =
        shown && environment_.canReportCase && environment_.canReportCase(*shown);
    const bool poll = shown && canSendEventType(*shown, eventType::pollStart);
    return attachMenuEntries(l10n(), reportCase, poll);
}

void ChatPageController::openAttachMenu() {
    hideEmojiPanel();
}

AttachMenuPlacement ChatPageController::attachMenuGeometry(const QSizeF &window,
                                                           const QRectF &button) const {
    return attachMenuPlacement(window, button);
}

EmojiPanelPlacement ChatPageController::emojiPanelGeometry(const QSizeF &window,
                                                           const QRectF &button) const {
    return floatingEmojiPanelPlacement(window, button);
}

qreal ChatPageController::dockedEmojiPanelHeight(qreal windowHeight) const {
    return zv::dockedEmojiPanelHeight(windowHeight);
}

SheetPlacement ChatPageController::sheetGeometry(qreal windowWidth, qreal windowHeight,
                                                 qreal keyboardHeight, bool actionList) const {
    const QSizeF window(windowWidth, windowHeight);
    return actionList ? constrainedSheetPlacement(window)
                      : adaptiveSheetPlacement(window, keyboardHeight);
}

void ChatPageController::runAttachAction(AttachAction::Value action) {
    // Only entries the menu offers right now run; a stale or made-up value does nothing.
    const QList<AttachMenuEntry> offered = attachEntries();
    const bool shown =
        std::any_of(offered.begin(), offered.end(),
                    [&](const AttachMenuEntry &entry) { return entry.action == action; });
    if (shown) {
        // Asked ahead so that the upload limit is known by the time files are sent.
        if (environment_.client) {
            runDetached([](std::shared_ptr<Client> client) -> QCoro::Task<void> {
                co_await client->maxUploadSize();
            }(environment_.client));
        }
        emit attachActionRequested(action);
    }
}

// ---- Composer input, drafts and typing ----

void ChatPageController::restoreDraft() {
    if (!environment_.store) {
        return;
    }
    const Draft draft = loadDraft(*environment_.store, ownUserId(), roomId_);
    if (draft.text.isEmpty()) {
        return;
    }
    composer_.setValue(draft.text);
    // A damaged mentions text loses the links, never the text.
    if (!composer_.restoreMentions(draft.mentionsJson)) {
        Logger::instance().warning(QStringLiteral("Stored draft mentions could not be read"));
    }
}

void ChatPageController::composerEdited(const QString &text, int cursorPosition) {
    if (text == composer_.text()) {
        composer_.setValue(text, cursorPosition, cursorPosition);
        return;
    }
    composer_.setValue(text, cursorPosition, cursorPosition);
    onInputChanged(text);
}

void ChatPageController::onInputChanged(const QString &text) {
    draftTimer_.cancel();
    pendingDraftSave_ = [store = environment_.store, userId = ownUserId(), roomId = roomId_, text,
                         mentions = composer_.mentionsJson()] {
        runDetached(saveDraft(store, userId, roomId, text, mentions));
    };
    const QPointer<ChatPageController> self(this);
    draftTimer_.handle = environment_.clock->callAfter(draftSaveDelay, [self] {
        if (self && self->pendingDraftSave_) {
            auto save = std::move(self->pendingDraftSave_);
            self->pendingDraftSave_ = nullptr;
            self->draftTimer_.cancel();
            save();
        }
    });
    if (!environment_.typingNotifications.value_or(
            getSetting<bool>(AppSetting::sendTypingNotifications, environment_.store))) {
        return;
    }
    typingStopTimer_.handle = environment_.clock->callAfter(typingStopDelay, [self] {
        if (self && !self->closed_) {
            self->typingStopTimer_.cancel();
            self->typingSent_ = false;
            self->setTyping(false);
        }
    });
    if (!typingRefreshTimer_) {
        typingRefreshTimer_.handle = environment_.clock->callAfter(typingRefreshDelay, [self] {
            if (self) {
                self->typingRefreshTimer_.cancel();
                self->typingSent_ = false;
            }
        });
    }
    if (!typingSent_) {
        typingSent_ = true;
        setTyping(true, typingTimeoutMs);
    }
}

void ChatPageController::flushPendingDraft() {
    if (draftTimer_ && pendingDraftSave_) {
        draftTimer_.cancel();
        auto save = std::move(pendingDraftSave_);
        pendingDraftSave_ = nullptr;
        save();
    }
}

void ChatPageController::setTyping(bool typing, std::optional<qint64> timeout) {
    if (const std::shared_ptr<Room> current = room()) {
        runDetached(current->setTyping(typing, timeout));
    }
}

bool ChatPageController::composerKey(int key, int modifiers) {
    const KeyModifiers held{(modifiers & Qt::ShiftModifier) != 0,
                            (modifiers & Qt::ControlModifier) != 0,
                            (modifiers & Qt::MetaModifier) != 0};
    if (key == Qt::Key_Up && !editEvent_ && !replyTo_ && composer_.text().isEmpty()) {
        editLastOwnMessage();
        return true;
    }
    if (key == Qt::Key_Escape) {
        return escape();
    }
    // The keypad's Enter is left to the field.
    if (key != Qt::Key_Return) {
        return false;
    }
    if (enterSends(sendOnEnter(), held)) {
        send();
        return true;
    }
    const std::optional<QString> continued =
        continueMarkdownList(composer_.text(), composer_.selectionStart());
    if (!continued) {
        return false;
    }
    composer_.setValue(*continued);
    onInputChanged(*continued);
    return true;
}

bool ChatPageController::pageKey(int key, int modifiers, const QString &text) {
    if (key == Qt::Key_Escape) {
        return escape();
    }
    if (!canSend() || selectionActive()) {
        return false;
    }
    if ((modifiers & (Qt::ControlModifier | Qt::MetaModifier)) != 0) {
        return false;
    }
    if (text.isEmpty() || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
        !text[0].isPrint()) {
        return false;
    }
    const TextSelection next = insertTextAtSelection(
        {composer_.text(), composer_.selectionStart(), composer_.selectionEnd()}, text);
    composer_.setValue(next.text, next.start, next.end);
    onInputChanged(next.text);
    emit composerFocusRequested();
    return true;
}

void ChatPageController::insertText(const QString &text) {
    const TextSelection next = insertTextAtSelection(
        {composer_.text(), composer_.selectionStart(), composer_.selectionEnd()}, text);
    composer_.setValue(next.text, next.start, next.end);
    onInputChanged(next.text);
}

void ChatPageController::insertMention(const QString &userId) {
    runDetached(insertMentionOf(userId));
}

QCoro::Task<void> ChatPageController::insertMentionOf(QString userId) {
    const QPointer<ChatPageController> self(this);
    const std::shared_ptr<Room> current = room();
    if (!current || !isValidMatrixId(userId)) {
        co_return;
    }
    // Members that sent nothing loaded are not in memory: ask the store (or server).
    std::optional<RoomMember> member = co_await current->requestMember(userId, true, false);
    if (!self) {
        co_return;
    }
    const QString label =
        QLatin1Char('@') + displayName(member ? *member : current->memberOrPlaceholder(userId));
    const int start = composer_.selectionStart();
    const TextSelection next = insertTextAtSelection(
        {composer_.text(), composer_.selectionStart(), composer_.selectionEnd()}, label + ' ');
    composer_.setValue(next.text, next.start, next.end);
    composer_.addMention(start, start + int(label.size()), userId);
    onInputChanged(next.text);
}

// ---- Sending ----

void ChatPageController::send() {
    runDetached(sendNow());
}

void ChatPageController::sendComposerText(const QString &text, std::optional<Event> replyTo,
                                          std::optional<QString> editEventId) {
    const std::shared_ptr<Room> current = room();
    if (!current) {
        return;
    }
    ComposerCommand command = parseComposerCommand(text);
    command.options.inReplyTo = std::move(replyTo);
    command.options.editEventId = std::move(editEventId);
    auto run = [](std::shared_ptr<Room> room, QString text,
                  SendTextMessageOptions options) -> QCoro::Task<void> {
        co_await room->sendTextMessage(std::move(text), std::move(options));
    };
    runDetached(run(current, command.text, command.options));
}

QCoro::Task<void> ChatPageController::sendNow() {
    const QPointer<ChatPageController> self(this);
    const std::shared_ptr<Room> current = room();
    if (!current || closed_) {
        co_return;
    }
    // Identities seen for the first time are pinned before anything goes out to them. When
    // that fails nothing is sent and the composer keeps the message.
    bool pinned = false;
    try {
        pinned = co_await pinUnverifiedIdentitiesBeforeSend(current);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to check the members' identities"),
                                   e.what());
    }
    if (!self || self->closed_) {
        co_return;
    }
    if (!pinned) {
        emit errorReported(l10n().text(L10nKey::actionFailed));
        co_return;
    }
    if (composer_.text().trimmed().isEmpty() && !isEditingMedia()) {
        co_return;
    }
    draftTimer_.cancel();
    pendingDraftSave_ = nullptr;
    runDetached(clearDraft(environment_.store, ownUserId(), roomId_));
    if (typingSent_) {
        typingStopTimer_.cancel();
        typingSent_ = false;
        setTyping(false);
    }
    const std::optional<Event> reply = replyTo_;
    const std::optional<QString> editId =
        editEvent_ ? std::optional(editEvent_->eventId) : std::nullopt;
    if (!isEditingMedia()) {
        const QString text = composer_.text();
        if (composer_.ranges().isEmpty()) {
            sendComposerText(text, reply, editId);
        } else {
            const auto stamp = environment_.clock->now().toMSecsSinceEpoch() * 1000;
            auto [withPlaceholders, table] =
                composer_.textWithPlaceholders(0, int(text.size()), stamp);
            MentionCaptureRoom capture(*current, table);
            ComposerCommand command = parseComposerCommand(withPlaceholders);
            command.options.inReplyTo = reply;
            capture.sendTextMessage(command.text, command.options);
            if (capture.content) {
                SendEventOptions options;
                options.inReplyTo = reply;
                options.editEventId = editId;
                auto run = [](std::shared_ptr<Room> room, QJsonObject content,
                              SendEventOptions options) -> QCoro::Task<void> {
                    co_await room->sendEvent(std::move(content), std::move(options));
                };
                runDetached(run(current, *capture.content, options));
            }
        }
    } else {
        // A caption edit needs the timeline's newest caption: wait for a load in progress
        // rather than drop the edit.
        if (!timeline_ && !loadEnded_) {
            co_await waitUntilLoaded();
            if (!self) {
                co_return;
            }
        }
        if (!timeline_) {
            emit errorReported(l10n().text(L10nKey::actionFailed));
            co_return;
        }
        const bool sent = co_await sendCaptionEdit(*editEvent_);
        if (!self || !sent) {
            co_return;
        }
    }
    composer_.setValue(savedComposerText_, 0, 0);
    composer_.restoreMentions(savedMentionsJson_);
    resetComposerTargets();
}

QCoro::Task<bool> ChatPageController::sendCaptionEdit(Event target) {
    const std::shared_ptr<Room> current = room();
    if (!current || !timeline_) {
        co_return false;
    }
    const Event shown = target.displayVersion(*timeline_);
    const QString text = composer_.text();
    qsizetype lead = 0;
    while (lead < text.size() && text[lead].isSpace()) {
        ++lead;
    }
    qsizetype end = text.size();
    while (end > lead && text[end - 1].isSpace()) {
        --end;
    }
    QJsonObject caption{{QStringLiteral("body"), QString()}};
    if (lead < end) {
        const auto stamp = environment_.clock->now().toMSecsSinceEpoch() * 1000;
        auto [withPlaceholders, table] = composer_.textWithPlaceholders(int(lead), int(end), stamp);
        MentionCaptureRoom capture(*current, table);
        capture.sendTextMessage(withPlaceholders);
        caption = capture.content.value_or(QJsonObject{{QStringLiteral("body"), withPlaceholders}});
    }
    const QString currentCaption = fileCaption(shown).value_or(QString()).trimmed();
    if (caption.value(QStringLiteral("body")).toString() == currentCaption) {
        co_return true;
    }
    SendEventOptions options;
    options.editEventId = target.eventId;
    const QJsonObject content =
        buildCaptionEditContent(shown.content, caption, mediaFileNameOf(shown));
    auto run = [](std::shared_ptr<Room> room, QJsonObject content,
                  SendEventOptions options) -> QCoro::Task<void> {
        co_await room->sendEvent(std::move(content), std::move(options));
    };
    runDetached(run(current, content, options));
    co_return true;
}

void ChatPageController::resetComposerTargets() {
    replyTo_.reset();
    editEvent_.reset();
    savedComposerText_.clear();
    savedMentionsJson_ = QStringLiteral("[]");
    emit stateChanged();
}

// ---- Unread tracking ----

bool ChatPageController::isHighlight(const Event &event) const {
    // Push rules are costly over a long timeline; an event's answer only changes with it.
    const QString key = eventKey(event) + QLatin1Char('|') + QString::number(int(event.status));
    if (const auto cached = highlightCache_.constFind(key); cached != highlightCache_.constEnd()) {
        return *cached;
    }
    const bool highlight = evaluateHighlight(event);
    highlightCache_.insert(key, highlight);
    return highlight;
}

bool ChatPageController::evaluateHighlight(const Event &event) const {
    const std::shared_ptr<Room> current = room();
    if (!environment_.client || !current) {
        return false;
    }
    const auto evaluate = [&](const QJsonObject &json) {
        PlainPushRuleContext context;
        context.event = json;
        context.room = current->id;
        context.memberCount = current->summary.joinedMemberCount.value_or(
            int(current->members({Membership::join}).size()));
        if (const RoomEvent *own = current->stateEvent(eventType::roomMember, ownUserId())) {
            const QJsonValue name = own->content().value(QStringLiteral("displayname"));
            if (name.isString()) {
                context.displayName = name.toString();
            }
        }
        if (const RoomEvent *levels = current->stateEvent(eventType::roomPowerLevels)) {
            context.powerLevels = levels->content();
        }
        return environment_.client->pushRuleEvaluator().match(context).highlight;
    };
    if (evaluate(event.MatrixEvent::toJson())) {
        return true;
    }
    return event.originalSource && evaluate(event.originalSource->toJson());
}

bool ChatPageController::pushContextNotifies(const Event &event, const Room &room) const {
    PlainPushRuleContext context;
    context.event = event.MatrixEvent::toJson();
    context.room = room.id;
    context.memberCount =
        room.summary.joinedMemberCount.value_or(int(room.members({Membership::join}).size()));
    if (const RoomEvent *levels = room.stateEvent(eventType::roomPowerLevels)) {
        context.powerLevels = levels->content();
    }
    return environment_.client->pushRuleEvaluator().match(context).notify;
}

bool ChatPageController::readingHeld() const {
    return !holdTimedOut_ && (initialLoadRunning_ || mentionSearchRunning_ || readMarkerHolds_ > 0);
}

bool ChatPageController::reachesLiveEnd() const {
    return timeline_ && timeline_->allowNewEvents;
}

MentionChecks ChatPageController::mentionChecks() const {
    const std::shared_ptr<Room> current = room();
    return {[current](const Event &event) {
                return current && current->canDo(event.sender, QStringLiteral("room"));
            },
            [this](const Event &event) { return isHighlight(event); }};
}

QList<Event> ChatPageController::unreadMentionsAfter(const QList<Event> &events,
                                                     std::optional<qint64> markerTime) const {
    return unreads_.mentionsAfter(events, markerTime, ownUserId(), mentionChecks());
}

void ChatPageController::recomputeUnread() {
    if (!timeline_) {
        return;
    }
    unreads_.recompute(timeline_->chunk.events, *displayIndex(), model_.canRequestHistory(),
                       ownUserId(), mentionChecks());
    publishJumpButtons();
    scheduleVisibleEventsCheck();
}

void ChatPageController::moveLocalReadMarker(const QString &eventId, bool reachedNewest) {
    std::optional<qint64> time;
    if (const std::optional<Event> event = findEvent(eventId)) {
        time = originMs(*event);
    }
    if (unreads_.moveMarker(eventId, time, reachedNewest)) {
        recomputeUnread();
        return;
    }
    publishJumpButtons();
}

void ChatPageController::scheduleVisibleEventsCheck() {
    if (visibleCheckScheduled_ || closed_) {
        return;
    }
    visibleCheckScheduled_ = true;
    const QPointer<ChatPageController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) {
            return;
        }
        self->visibleCheckScheduled_ = false;
        if (!self->closed_ && !self->readingHeld()) {
            self->checkVisibleEvents();
        }
    });
}

void ChatPageController::reportVisibleRows(const QList<int> &rows) {
    visibleRows_ = rows;
    std::sort(visibleRows_.begin(), visibleRows_.end());
    if (!readingHeld()) {
        checkVisibleEvents();
    }
}

void ChatPageController::checkVisibleEvents() {
    if (!timeline_) {
        return;
    }
    const auto index = displayIndex();
    unreads_.see(*index, visibleRows_, reachesLiveEnd());
    newestVisibleEventId_.reset();
    for (const int row : std::as_const(visibleRows_)) {
        if (row >= 0 && row < index->groups.size()) {
            newestVisibleEventId_ = eventKey(index->groups[row].events.first());
            break;
        }
    }
    publishJumpButtons();
    setReadMarker();
}

void ChatPageController::publishJumpButtons() {
    const JumpButtonsState next = unreads_.jumpButtons(mentionSearchRunning_, awayFromLatest_,
                                                       bool(timeline_), reachesLiveEnd());
    if (next != jumpButtons_) {
        jumpButtons_ = next;
        emit jumpButtonsChanged();
    }
}

// ---- Read marker ----

void ChatPageController::scrolled(bool atNewestEnd) {
    if (closed_) {
        return;
    }
    const bool away = (timeline_ && !reachesLiveEnd()) || !atNewestEnd;
    if (away != awayFromLatest_) {
        awayFromLatest_ = away;
        publishJumpButtons();
        if (!away) {
            setReadMarker();
        }
    }
    scheduleVisibleEventsCheck();
}

void ChatPageController::setAppActive(bool active) {
    const bool wasActive = appActive_;
    appActive_ = active;
    if (active && !wasActive) {
        scheduleVisibleEventsCheck();
    }
}

void ChatPageController::setPageActive(bool active) {
    if (active == pageActive_) {
        return;
    }
    pageActive_ = active;
    if (active) {
        scheduleVisibleEventsCheck();
    }
}

void ChatPageController::markReadUpTo(const QString &eventId) {
    setReadMarker(eventId);
}

std::optional<QString> ChatPageController::newestEventToMark() const {
    const std::shared_ptr<Room> current = room();
    if (!timeline_ || !current) {
        return std::nullopt;
    }
    for (const Event &event : std::as_const(timeline_->chunk.events)) {
        if ((current->lastEvent && current->lastEvent->eventId == event.eventId) ||
            (environment_.client && pushContextNotifies(event, *current))) {
            return event.eventId;
        }
    }
    if (!lastEventIsUnreadForMe(*current) && current->notificationCount < 1 &&
        !current->isMarkedUnread()) {
        return std::nullopt;
    }
    if (current->lastEvent) {
        return current->lastEvent->eventId;
    }
    if (!timeline_->chunk.events.isEmpty()) {
        return timeline_->chunk.events.first().eventId;
    }
    return std::nullopt;
}

void ChatPageController::setReadMarker(std::optional<QString> eventId) {
    if (closed_) {
        return;
    }
    const std::shared_ptr<Room> current = room();
    ReadingConditions conditions{appActive_, pageActive_, readingHeld(), false};
    if (!mayMoveReadMarker(conditions) || !current || !timeline_ ||
        timeline_->chunk.events.isEmpty()) {
        return;
    }
    conditions.callRingingAtNewest = hasActiveCallMembership(*current, environment_.client.get()) &&
                                     isRtcNotification(timeline_->chunk.events.first());
    if (!mayMoveReadMarker(conditions)) {
        return;
    }
    const bool automatic = !eventId;
    bool reachedNewest = false;
    if (automatic) {
        const auto index = displayIndex();
        ReadingView view;
        view.loaded = &timeline_->chunk.events;
        view.shown = index.get();
        view.newestVisibleKey = newestVisibleEventId_;
        view.reachesLiveEnd = reachesLiveEnd();
        view.marker = {unreads_.marker(), unreads_.markerTime()};
        view.newestEventToMark = [this] { return newestEventToMark(); };
        const std::optional<ReadMarkerTarget> target = readMarkerTarget(view);
        if (!target) {
            return;
        }
        eventId = target->eventId;
        reachedNewest = target->reachedNewest;
    }
    if (!isValidMatrixId(*eventId)) {
        return;
    }
    if (automatic) {
        moveLocalReadMarker(*eventId, reachedNewest);
    }
    const ReadMarkerSender::Room state{fullyReadEventId(*current),
                                       lastEventIsUnreadForMe(*current) ||
                                           current->notificationCount > 0};
    if (!markerSender_.take(*eventId, automatic, state)) {
        return;
    }
    Logger::instance().debug(QStringLiteral("Set read marker..."), *eventId);
    runDetached(sendReadMarker(*eventId));
}

QCoro::Task<void> ChatPageController::sendReadMarker(QString eventId) {
    const QPointer<ChatPageController> self(this);
    const std::shared_ptr<Room> current = room();
    const bool publicReceipt = environment_.publicReadReceipts.value_or(
        getSetting<bool>(AppSetting::sendPublicReadReceipts, environment_.store));
    const std::shared_ptr<Clock> clock = environment_.clock;
    bool ok = true;
    QString error;
    try {
        const AbortTrigger abort;
        co_await withTimeout(current->setReadMarker(eventId, eventId, publicReceipt, abort), *clock,
                             readMarkerTimeLimit, QStringLiteral("Setting the read marker"), abort);
    } catch (const std::exception &e) {
        ok = false;
        error = QString::fromUtf8(e.what());
    }
    if (!self) {
        co_return;
    }
    self->markerSender_.finished(eventId, ok);
    if (ok) {
        self->setReadMarker();
        co_return;
    }
    Logger::instance().warning(QStringLiteral("Unable to set the read marker"), error);
}

void ChatPageController::startReadMarkerHoldGuard() {
    holdTimedOut_ = false;
    const QPointer<ChatPageController> self(this);
    holdGuardTimer_.handle = environment_.clock->callAfter(holdGuardDelay, [self] {
        if (self && !self->closed_) {
            Logger::instance().warning(
                QStringLiteral("Reading this chat was held back for too long"));
            self->holdTimedOut_ = true;
            self->scheduleVisibleEventsCheck();
        }
    });
}

void ChatPageController::scrollToRowHeld(int row) {
    ++readMarkerHolds_;
    startReadMarkerHoldGuard();
    emit scrollToRowRequested(row);
}

void ChatPageController::scrollSettled() {
    if (readMarkerHolds_ > 0) {
        --readMarkerHolds_;
    }
    releaseReadMarkerHold();
}

void ChatPageController::releaseReadMarkerHold() {
    if (!initialLoadRunning_ && !mentionSearchRunning_ && readMarkerHolds_ == 0) {
        holdGuardTimer_.cancel();
        holdTimedOut_ = false;
    }
    scheduleVisibleEventsCheck();
}

// ---- Shut-down ----

void ChatPageController::close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    loadEnded_ = true;
    if (timeline_) {
        timeline_->cancelSubscriptions();
        timeline_.reset();
    }
    flushPendingDraft();
    holdGuardTimer_.cancel();
    typingStopTimer_.cancel();
    typingRefreshTimer_.cancel();
    if (typingSent_) {
        typingSent_ = false;
        setTyping(false);
    }
    emit stateChanged();
}

} // namespace zv
