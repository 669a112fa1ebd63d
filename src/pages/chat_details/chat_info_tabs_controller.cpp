#include "pages/chat_details/chat_info_tabs_controller.h"

#include "api/async.h"
#include "api/matrix_names.h"
#include "app/app_router.h"
#include "client/client.h"
#include "media/attachment_download.h"
#include "message_view/media_player.h"
#include "pages/chat_details/common_groups.h"
#include "pages/chat_details/member_row.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "room/room_permissions.h"
#include "room/timeline.h"
#include "room/timeline_display.h"
#include "services/event_date_texts.h"
#include "services/l10n.h"

#include <QDir>

namespace zv {

namespace {
constexpr int timelineLimit = 100;

QString captionOf(const Event &event) {
    const QString body = event.content.value(QStringLiteral("body")).toString();
    return body.isEmpty() ? event.content.value(QStringLiteral("filename")).toString() : body;
}

QString dateOf(const Event &event) {
    return formatEventDate(event.originServerTs, QDateTime::currentDateTime(), eventTextLocale());
}
} // namespace

bool showsMembersTab(Room &room, bool forUser) {
    return !forUser && !room.directChatPartnerId() &&
           !room.tags().contains(roomTag::savedMessages) && canPostHere(room);
}

ChatInfoTabsController::ChatInfoTabsController(QString roomId, QString userId, QObject *parent)
    : PageState(parent)
    , roomId_(std::move(roomId))
    , userId_(std::move(userId)) {
    connect(&L10n::instance(), &L10n::languageChanged, this, &ChatInfoTabsController::changed);
}

ChatInfoTabsController::~ChatInfoTabsController() {
    closeTimeline();
}

void ChatInfoTabsController::onActiveClientChanged(const std::shared_ptr<Client> &previous) {
    Q_UNUSED(previous);
    restart();
}

void ChatInfoTabsController::setRoomId(const QString &roomId) {
    if (inputChanged(roomId_, roomId)) {
        restart();
    }
}

void ChatInfoTabsController::restart() {
    bumpGeneration();
    closeTimeline();
    items_ = {};
    groups_.clear();
    groupsLoaded_ = false;
    loading_ = false;
    failed_ = false;
    const std::shared_ptr<Room> current = room();
    currentTab_ = current && showsMembersTab(*current, !userId_.isEmpty()) ? ChatInfoTab::Members
                                                                           : ChatInfoTab::Media;
    emit changed();
    // The members page loads its list when it opens; a later choice of the tab asks again.
    if (activeClient() && currentTab_ != ChatInfoTab::Members && needsLoad(currentTab_)) {
        afterFrame([this] { loadTab(); });
    }
}

void ChatInfoTabsController::release() {
    closeTimeline();
}

void ChatInfoTabsController::closeTimeline() {
    if (timeline_) {
        std::exchange(timeline_, {})->cancelSubscriptions();
    }
}

std::shared_ptr<Room> ChatInfoTabsController::room() const {
    const std::shared_ptr<Client> &client = activeClient();
    return client && !roomId_.isEmpty() ? client->getRoomById(roomId_) : nullptr;
}

QList<int> ChatInfoTabsController::tabs() const {
    QList<int> shown;
    const std::shared_ptr<Room> current = room();
    if (current && showsMembersTab(*current, !userId_.isEmpty())) {
        shown.append(ChatInfoTab::Members);
    }
    shown << ChatInfoTab::Media << ChatInfoTab::Files << ChatInfoTab::Links << ChatInfoTab::Voice;
    if (!userId_.isEmpty()) {
        shown.append(ChatInfoTab::Groups);
    }
    return shown;
}

bool ChatInfoTabsController::needsLoad(int tab) const {
    switch (tab) {
    case ChatInfoTab::Members:
        return true;
    case ChatInfoTab::Groups:
        return !groupsLoaded_;
    default:
        return room() && !timeline_;
    }
}

void ChatInfoTabsController::selectTab(int tab) {
    if (tab == currentTab_ || !tabs().contains(tab)) {
        return;
    }
    currentTab_ = tab;
    failed_ = false;
    emit changed();
    if (needsLoad(tab)) {
        loadTab();
    }
}

void ChatInfoTabsController::loadTab() {
    runDetached(loadTabTask());
}

QCoro::Task<void> ChatInfoTabsController::loadTabTask() {
    if (loading_ || !activeClient()) {
        co_return;
    }
    const Ticket ticket = this->ticket();
    const int tab = currentTab_;
    loading_ = true;
    failed_ = false;
    emit changed();
    try {
        if (tab == ChatInfoTab::Members) {
            emit membersRequested();
        } else if (tab == ChatInfoTab::Groups) {
            co_await loadGroups();
        } else {
            co_await loadTimelineEvents();
        }
    } catch (const std::exception &) {
        if (ticket) {
            failed_ = true;
        }
    }
    if (!ticket) {
        co_return;
    }
    loading_ = false;
    emit changed();
    if (!failed_ && currentTab_ != tab && needsLoad(currentTab_)) {
        co_await loadTabTask();
    }
}

QCoro::Task<void> ChatInfoTabsController::loadTimelineEvents() {
    const std::shared_ptr<Room> current = room();
    if (!current) {
        co_return;
    }
    const Ticket ticket = this->ticket();
    if (!timeline_) {
        QPointer<ChatInfoTabsController> self(this);
        Timeline::UpdateCallback onUpdate = [self] {
            if (self) {
                self->collect();
            }
        };
        const Timeline::IndexCallback noIndexCallback;
        const std::optional<QString> noContext;
        std::shared_ptr<Timeline> opened = co_await current->openTimeline(
            timelineLimit, noContext, noIndexCallback, noIndexCallback, onUpdate);
        if (!ticket) {
            opened->cancelSubscriptions();
            co_return;
        }
        timeline_ = opened;
        collect();
        if (!timeline_->chunk.events.isEmpty()) {
            co_return;
        }
    }
    const std::shared_ptr<Timeline> timeline = timeline_;
    co_await timeline->requestHistory();
    if (ticket) {
        collect();
    }
}

void ChatInfoTabsController::collect() {
    if (!timeline_) {
        return;
    }
    const std::shared_ptr<Timeline> timeline = timeline_;
    items_ = collectChatInfoItems(timeline->chunk.events, [&timeline](const Event &event) {
        return mediaWithEditedCaption(event, *timeline);
    });
    emit changed();
}

QCoro::Task<void> ChatInfoTabsController::loadGroups() {
    const std::shared_ptr<Client> client = activeClient();
    if (!client || userId_.isEmpty()) {
        co_return;
    }
    const Ticket ticket = this->ticket();
    QPointer<ChatInfoTabsController> self(this);
    std::function<void(const QList<std::shared_ptr<Room>> &)> found =
        [self, ticket](const QList<std::shared_ptr<Room>> &groups) {
            if (self && ticket) {
                self->groups_ = groups;
                emit self->changed();
            }
        };
    std::function<bool()> shown = [ticket] { return bool(ticket); };
    const QList<std::shared_ptr<Room>> groups =
        co_await loadCommonGroups(client, userId_, std::move(found), std::move(shown));
    if (ticket) {
        groups_ = groups;
        groupsLoaded_ = true;
    }
}

QList<ChatInfoRow> ChatInfoTabsController::rows() const {
    QList<ChatInfoRow> rows;
    const auto messageRows = [&rows](const QList<Event> &events) {
        for (const Event &event : events) {
            rows.append({event.eventId, captionOf(event), {}, {}});
        }
    };
    switch (currentTab_) {
    case ChatInfoTab::Media:
        messageRows(items_.media);
        break;
    case ChatInfoTab::Files:
        messageRows(items_.files);
        break;
    case ChatInfoTab::Voice:
        messageRows(items_.voice);
        break;
    case ChatInfoTab::Links:
        for (const MessageLink &link : items_.links) {
            rows.append({link.event.eventId, link.link.toString(), captionOf(link.event),
                         link.link.toString()});
        }
        break;
    case ChatInfoTab::Groups:
        for (const std::shared_ptr<Room> &group : groups_) {
            const RoomSummary &summary = group->summary();
            const int count =
                summary.joinedMemberCount.value_or(0) + summary.invitedMemberCount.value_or(0);
            rows.append({group->id(),
                         group->displayName(),
                         count > 0 ? memberCountText(count) : QString(),
                         {}});
        }
        break;
    default:
        break;
    }
    return rows;
}

QList<SharedMediaCell> ChatInfoTabsController::mediaCells() const {
    QList<SharedMediaCell> cells;
    if (currentTab_ != ChatInfoTab::Media) {
        return cells;
    }
    const bool playsVideo = MediaPlayer::videoPlaybackAvailable();
    for (const Event &event : items_.media) {
        cells.append(sharedMediaCell(event, roomId_, playsVideo));
    }
    return cells;
}

QList<SharedItemRow> ChatInfoTabsController::itemRows() const {
    QList<SharedItemRow> rows;
    switch (currentTab_) {
    case ChatInfoTab::Files:
        for (const Event &event : items_.files) {
            rows.append(sharedFileRow(event, roomId_, dateOf(event)));
        }
        break;
    case ChatInfoTab::Links:
        for (const MessageLink &link : items_.links) {
            rows.append(sharedLinkRow(link.link, roomId_, link.event.eventId));
        }
        break;
    case ChatInfoTab::Voice:
        for (const Event &event : items_.voice) {
            const QString sender = event.room
                                       ? displayName(event.room->memberOrPlaceholder(event.sender),
                                                     AppEventLocalizations())
                                       : event.sender;
            rows.append(sharedVoiceRow(event, roomId_, sender, dateOf(event)));
        }
        break;
    default:
        break;
    }
    return rows;
}

QString ChatInfoTabsController::messageRoute(const QString &eventId) const {
    return sharedMessageRoute(roomId_, eventId);
}

QString ChatInfoTabsController::mediaViewerRoute(const QString &eventId) const {
    return withQueryValue(messageRoute(eventId), QStringLiteral("action"),
                          QString::fromLatin1(chatMediaAction));
}

std::optional<Event> ChatInfoTabsController::listedEvent(const QString &eventId) const {
    for (const QList<Event> *list : {&items_.media, &items_.files, &items_.voice}) {
        for (const Event &event : *list) {
            if (event.eventId == eventId) {
                return event;
            }
        }
    }
    return std::nullopt;
}

QString ChatInfoTabsController::saveName(const QString &eventId) const {
    const std::optional<Event> event = listedEvent(eventId);
    return event ? suggestedAttachmentName(*event) : QString();
}

void ChatInfoTabsController::saveFile(const QString &eventId, const QUrl &file) {
    const std::optional<Event> event = listedEvent(eventId);
    if (!event || !file.isLocalFile()) {
        emit actionFailed(qtTrId("actionFailed"));
        return;
    }
    runDetached(saveFileTask(*event, file.toLocalFile()));
}

QCoro::Task<void> ChatInfoTabsController::saveFileTask(Event event, QString path) {
    const QPointer<ChatInfoTabsController> self(this);
    bool saved = true;
    try {
        QCoro::Task<void> writing = zv::saveAttachment(std::move(event), path);
        co_await std::move(writing);
    } catch (const std::exception &) {
        saved = false;
    }
    if (!self) {
        co_return;
    }
    if (saved) {
        emit self->fileSaved(qtTrId("fileSavedAt").arg(QDir::toNativeSeparators(path)));
    } else {
        emit self->actionFailed(qtTrId("actionFailed"));
    }
}

QString ChatInfoTabsController::emptyText() const {
    if (loading_ || failed_ || currentTab_ == ChatInfoTab::Members || !rows().isEmpty()) {
        return {};
    }
    if (currentTab_ == ChatInfoTab::Groups) {
        return qtTrId("chatInfoNoGroupsInCommon");
    }
    if (!room()) {
        return qtTrId("chatInfoNoChatYet");
    }
    return qtTrId("groupMembersNothingFound");
}

bool ChatInfoTabsController::canLoadMore() const {
    if (loading_ || currentTab_ == ChatInfoTab::Members || currentTab_ == ChatInfoTab::Groups ||
        !room()) {
        return false;
    }
    if (!timeline_) {
        return true;
    }
    const Room &current = *timeline_->room;
    return timeline_->chunk.events.isEmpty() || !timeline_->storeHistoryExhausted ||
           (current.prevBatch() && !current.prevBatch()->isEmpty());
}

} // namespace zv
