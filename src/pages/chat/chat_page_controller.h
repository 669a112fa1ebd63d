#pragma once

#include "api/async.h"
#include "api/cached_stream_controller.h"
#include "app/page_state.h"
#include "message_view/message_display.h"
#include "pages/chat/attach_menu.h"
#include "pages/chat/attach_menu_state.h"
#include "pages/chat/chat_app_bar.h"
#include "pages/chat/chat_composer.h"
#include "pages/chat/chat_header_subtitle.h"
#include "pages/chat/chat_message_actions.h"
#include "pages/chat/chat_page_environment.h"
#include "pages/chat/chat_search_controller.h"
#include "pages/chat/chat_selection.h"
#include "pages/chat/chat_wallpaper.h"
#include "pages/chat/composer_bar_state.h"
#include "pages/chat/composer_formatting.h"
#include "pages/chat/composer_suggestions.h"
#include "pages/chat/emoji_button_state.h"
#include "pages/chat/emoji_panel_layout.h"
#include "pages/chat/emoji_picker_controller.h"
#include "pages/chat/forward_chooser.h"
#include "pages/chat/image_pack_picker.h"
#include "pages/chat/message_action.h"
#include "pages/chat/mute_duration.h"
#include "pages/chat/pinned_bar_state.h"
#include "pages/chat/poll_creation_controller.h"
#include "pages/chat/read_marker_rule.h"
#include "pages/chat/report_case_form.h"
#include "pages/chat/send_file_dialog.h"
#include "pages/chat/sheet_layout.h"
#include "pages/chat/timeline_item_flags.h"
#include "pages/chat/timeline_model.h"
#include "pages/chat/unread_tracker.h"
#include "pages/chat/visible_events_index.h"
#include "pages/chat/voice_recorder.h"
#include "pages/location/location_view_controller.h"
#include "pages/location/send_location_controller.h"
#include "room/event.h"
#include "room/room_member.h"
#include "room/room_permissions.h"

#include <QCameraDevice>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace zv {

class Client;
class Clock;
class DialogHost;
class Room;
class SettingsStore;
class Timeline;

// The chat page of one room while it is shown. It opens the timeline and feeds its rows to
// the list model, and wires the parts: the reading state (UnreadTracker, the read-marker rule
// and the jump targets), the composer (ChatComposer) and the selection (ChatSelection). Its
// properties are what the QML page binds to; the page only draws them and reports what is on
// screen.
class ChatPageController : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ChatApp.createChatPage")
    Q_PROPERTY(QString roomId READ roomId CONSTANT)
    Q_PROPERTY(QString roomName READ roomName NOTIFY roomChanged)
    // The "mxc://" address of the room's picture (a direct chat's: the partner's), or "".
    Q_PROPERTY(QString roomAvatarUrl READ roomAvatarUrl NOTIFY roomChanged)
    // The other member of a direct chat, whose presence the title's avatar shows; else "".
    Q_PROPERTY(QString directChatPartnerId READ directChatPartnerId NOTIFY roomChanged)
    // The line under the chat's name: who types, the partner's presence or the member counts;
    // active while somebody types or the partner is online.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY headerChanged)
    Q_PROPERTY(bool subtitleActive READ subtitleActive NOTIFY headerChanged)
    // The unread messages of the account's other chats, on the narrow layout's back button.
    Q_PROPERTY(int otherUnreadCount READ otherUnreadCount NOTIFY headerChanged)
    Q_PROPERTY(zv::TimelineModel *timeline READ timelineModel CONSTANT)
    // The composer bar reads the composer's state (reply and edit targets, ...) and the page
    // the selection's directly.
    Q_PROPERTY(zv::ChatComposer *composer READ composerController CONSTANT)
    Q_PROPERTY(zv::ChatSelection *selection READ selectionController CONSTANT)
    // What the message tiles of the rows show.
    Q_PROPERTY(zv::MessageDisplay *messageDisplay READ messageDisplay CONSTANT)
    // The composer's voice recording.
    Q_PROPERTY(zv::VoiceRecorder *voiceRecorder READ voiceRecorder CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY roomChanged)
    // Why the user may not write here, shown in place of the composer; empty while they may.
    // Also the notice of an encrypted direct chat whose partner has no device yet.
    Q_PROPERTY(QString writeRefusal READ writeRefusal NOTIFY roomChanged)
    Q_PROPERTY(bool sendOnEnter READ sendOnEnter CONSTANT)
    Q_PROPERTY(bool emojiPanelShown READ emojiPanelShown NOTIFY stateChanged)
    Q_PROPERTY(QList<zv::AttachMenuEntry> attachEntries READ attachEntries NOTIFY roomChanged)
    // Whether the attach menu shows.
    Q_PROPERTY(zv::AttachMenuState *attachMenu READ attachMenuState CONSTANT)
    Q_PROPERTY(bool detailsColumnShown READ detailsColumnShown NOTIFY stateChanged)
    // The room's details beside the chat: an extra-wide window, a joined room, and wanted.
    Q_PROPERTY(bool detailsColumnVisible READ detailsColumnVisible NOTIFY stateChanged)
    Q_PROPERTY(int mentionCount READ mentionCount NOTIFY jumpButtonsChanged)
    Q_PROPERTY(bool mentionSearchRunning READ mentionSearchRunning NOTIFY jumpButtonsChanged)
    Q_PROPERTY(bool showLatest READ showLatest NOTIFY jumpButtonsChanged)
    Q_PROPERTY(int unreadBelowCount READ unreadBelowCount NOTIFY jumpButtonsChanged)
    Q_PROPERTY(QString unreadMarkerEventId READ unreadMarkerEventId NOTIFY stateChanged)
    // An event the page was to open at could not be loaded: the page offers to jump back to it,
    // and reading does not move the read marker meanwhile.
    Q_PROPERTY(bool lastReadJumpOffered READ lastReadJumpOffered NOTIFY stateChanged)
    // A jump to a date is under way: its day picker is open or its events load.
    Q_PROPERTY(bool jumpToDateRunning READ jumpToDateRunning NOTIFY stateChanged)
    // The own membership is leave or ban.
    Q_PROPERTY(bool hasLeftRoom READ hasLeftRoom NOTIFY roomChanged)
    // The user's choices for the timeline (read when the page opens).
    Q_PROPERTY(bool doubleTapToReact READ doubleTapToReact CONSTANT)
    Q_PROPERTY(QString doubleTapReaction READ doubleTapReaction CONSTANT)
    Q_PROPERTY(bool swipeRightToLeftToReply READ swipeRightToLeftToReply CONSTANT)
    Q_PROPERTY(qreal fontSizeFactor READ fontSizeFactor CONSTANT)
    Q_PROPERTY(bool renderHtml READ renderHtml CONSTANT)
    // The composer's emoji button: hover, pin and press over the emoji panel flag.
    Q_PROPERTY(zv::EmojiButtonState *emojiButton READ emojiButtonState CONSTANT)
    // The account's wallpaper behind the timeline.
    Q_PROPERTY(zv::ChatWallpaper *wallpaper READ wallpaper CONSTANT)
    // The app bar (chat_page_menu.cpp): the selection's actions and the chat menu's entries.
    Q_PROPERTY(zv::ChatSelectionActions selectionActions READ selectionActions NOTIFY appBarChanged)
    // The bar under the timeline while selecting: Forward, Copy text, Delete, Reply, retry.
    Q_PROPERTY(zv::ChatBottomBarActions bottomBarActions READ bottomBarActions NOTIFY appBarChanged)
    Q_PROPERTY(QList<zv::ChatMenuItem> menuEntries READ menuEntries NOTIFY appBarChanged)
    // The homeserver offers calls; the call controls stay hidden without.
    Q_PROPERTY(bool callsAvailable READ callsAvailable NOTIFY appBarChanged)
    // The pinned bar: shown while the room has pins; its title, preview and segments.
    Q_PROPERTY(bool pinnedBarShown READ pinnedBarShown NOTIFY pinnedChanged)
    Q_PROPERTY(QString pinnedTitle READ pinnedTitle NOTIFY pinnedChanged)
    Q_PROPERTY(QString pinnedPreview READ pinnedPreview NOTIFY pinnedChanged)
    // The shown pin's picture ("image://event/..."; an image's or video's thumbnail), or "".
    Q_PROPERTY(QString pinnedThumbnail READ pinnedThumbnail NOTIFY pinnedChanged)
    Q_PROPERTY(int pinnedSegments READ pinnedSegments NOTIFY pinnedChanged)
    Q_PROPERTY(int pinnedActiveSegment READ pinnedActiveSegment NOTIFY pinnedChanged)
    // Not left, with the power to change the pinned events.
    Q_PROPERTY(bool mayChangePins READ mayChangePins NOTIFY pinnedChanged)
    // The list of all pins, newest first: maps of "eventId", "title", "preview" and
    // "thumbnail" (as pinnedThumbnail).
    Q_PROPERTY(QVariantList pinnedList READ pinnedList NOTIFY pinnedChanged)
    // The bars in place of the composer: the room was replaced ("Enter new chat"); the partner
    // of a direct chat left ("Reopen chat", and "Leave" where leaving is allowed).
    Q_PROPERTY(bool tombstoneBarShown READ tombstoneBarShown NOTIFY appBarChanged)
    Q_PROPERTY(bool partnerLeftBarShown READ partnerLeftBarShown NOTIFY appBarChanged)
    Q_PROPERTY(bool partnerLeftMayLeave READ partnerLeftMayLeave NOTIFY appBarChanged)
    // The composer's suggestions for the word at the caret, and the one the keys highlight.
    Q_PROPERTY(QList<zv::ComposerSuggestion> suggestions READ suggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(int suggestionIndex READ suggestionIndex NOTIFY suggestionsChanged)
    // The in-chat search (made on first use).
    Q_PROPERTY(zv::ChatSearchController *search READ search CONSTANT)

public:
    // The page opens the timeline at once (around `eventId` when given).
    ChatPageController(ChatPageEnvironment environment, QString roomId, QString eventId = {},
                       QObject *parent = nullptr);
    ~ChatPageController() override;

    std::shared_ptr<Room> room() const;
    const QString &roomId() const { return roomId_; }
    QString roomName() const;
    QString roomAvatarUrl() const;
    QString directChatPartnerId() const;
    const QString &subtitle() const { return subtitle_.text; }
    bool subtitleActive() const { return subtitle_.active; }
    int otherUnreadCount() const { return otherUnreadCount_; }
    // A tap on the title: nothing after leaving the room; the details column beside the chat
    // in the extra-wide layout, else detailsPageRequested.
    Q_INVOKABLE void titleTapped();
    TimelineModel &model() { return model_; }
    TimelineModel *timelineModel() { return &model_; }
    ChatComposer &composer() { return composer_; }
    ChatComposer *composerController() { return &composer_; }
    MessageDisplay *messageDisplay() { return &messageDisplay_; }
    VoiceRecorder *voiceRecorder() { return voiceRecorder_; }
    EmojiButtonState &emojiButton() { return *emojiButton_; }
    EmojiButtonState *emojiButtonState() { return emojiButton_.get(); }
    ChatWallpaper *wallpaper() { return wallpaper_; }
    // The composer bar's emoji in the user's language.
    ComposerBarState &composerBar() { return *composerBar_; }
    AttachMenuState &attachMenu() { return *attachMenu_; }
    AttachMenuState *attachMenuState() { return attachMenu_; }
    std::shared_ptr<Timeline> timeline() const { return timeline_; }
    bool loading() const { return !timeline_; }
    bool canSend() const;
    QString writeRefusal() const;
    // An encrypted, unbridged direct chat whose partner has no device: nobody could read it.
    bool partnerNotSignedIn() const;
    bool sendOnEnter() const;
    bool emojiPanelShown() const { return emojiPanelShown_; }
    ChatSelection &selection() { return selection_; }
    ChatSelection *selectionController() { return &selection_; }
    bool detailsColumnShown() const { return detailsColumnShown_; }
    bool detailsColumnVisible() const;
    const JumpButtonsState &jumpButtons() const { return jumpButtons_; }
    int mentionCount() const { return jumpButtons_.mentionCount; }
    bool mentionSearchRunning() const { return jumpButtons_.mentionSearchRunning; }
    bool showLatest() const { return jumpButtons_.showLatest; }
    int unreadBelowCount() const { return jumpButtons_.unreadBelowCount; }
    const QString &unreadMarkerEventId() const { return unreadMarkerAtOpen_; }
    const QString &localReadMarker() const { return unreads_.marker(); }
    // The attach menu's entries.
    QList<AttachMenuEntry> attachEntries() const;

    // The app bar and the chat menu (chat_page_menu.cpp).
    ChatSelectionActions selectionActions() const;
    ChatBottomBarActions bottomBarActions() const;
    // One selected event, sent, a text or media message of a signed-in account in the room.
    bool canEditSelection() const;
    // The selection's Edit, Download file and Message info (which ends the selection).
    Q_INVOKABLE void editSelected();
    Q_INVOKABLE void downloadSelected();
    Q_INVOKABLE void showSelectedMessageInfo();
    QList<ChatMenuItem> menuEntries() const;
    bool callsAvailable() const { return callsAvailable_; }
    void setCallsAvailable(bool available);
    // Asks the homeserver which media services it offers; with one the app may reach, the
    // page offers calls from then on.
    void checkCallSupport();
    // The company owner, or a developer, in the developers room.
    bool clearAllowed() const;
    Q_INVOKABLE void chooseMenuEntry(zv::ChatMenuEntry::Value entry);
    // The mute sheet's choice.
    Q_INVOKABLE void muteChosen(zv::MuteDuration::Value duration);
    // Mutes for a length in milliseconds, or with -1 until the user unmutes.
    void muteFor(qint64 durationMs);
    QCoro::Task<void> muteForTask(std::optional<std::chrono::milliseconds> duration);
    // The leave question's OK: leaves the room (and forgets a direct chat).
    Q_INVOKABLE void leaveChat();
    QCoro::Task<void> leaveChatTask();
    // The clearing question's OK: asks the company server to clear the developers' chat.
    Q_INVOKABLE void clearDevelopersChat();
    bool clearingChat() const { return clearRunning_; }
    QCoro::Task<void> clearDevelopersChatTask();
    // The voice call of the menu: asks a group with other people whether to ring them all.
    Q_INVOKABLE void voiceCall();
    QCoro::Task<void> voiceCallTask();
    // A tap on a call message: joins the room's call, or starts one, without questions; a
    // video call's message opens it as a video call.
    Q_INVOKABLE void openCall(const QString &eventId);
    // The ring sheet's answer; a dismissed sheet starts no call, and "Ring everyone" is no
    // answer for more people than are rung at once.
    Q_INVOKABLE void ringChosen(bool ringEveryone);
    Q_INVOKABLE void ringDismissed();
    // The sheet's "Ring everyone" row for the people it was asked with.
    Q_INVOKABLE QString ringEveryoneDetail(int people) const;
    Q_INVOKABLE bool ringEveryoneEnabled(int people) const;

    // The pinned bar (chat_page_menu.cpp).
    bool pinnedBarShown() const { return !pinnedBar_.shownId().isEmpty(); }
    const QString &pinnedShownId() const { return pinnedBar_.shownId(); }
    QString pinnedTitle() const;
    QString pinnedPreview() const;
    QString pinnedThumbnail() const;
    int pinnedSegments() const;
    int pinnedActiveSegment() const;
    bool mayChangePins() const;
    QVariantList pinnedList() const;
    // A tap: to the shown pin, then the bar shows the one pinned before it.
    Q_INVOKABLE void pinnedBarTapped();
    // A long press asks to unpin the shown pin.
    Q_INVOKABLE void pinnedBarLongPressed();
    // The list's answer: to the pin (which the bar then shows), or the question to unpin it.
    Q_INVOKABLE void pinnedListChosen(const QString &eventId, bool unpin);
    // Loads every pin for the list of all pins.
    Q_INVOKABLE void loadPinnedList();

    // The replaced room and the direct chat whose partner left (chat_page_replaced_room.cpp).
    bool tombstoneBarShown() const;
    bool partnerLeftBarShown() const;
    bool partnerLeftMayLeave() const;
    // Joins the replacement room, opens it (roomOpenRequested) and then leaves this room where
    // leaving is allowed; a failed join keeps this room.
    Q_INVOKABLE void openReplacementRoom();
    QCoro::Task<void> openReplacementRoomTask();
    // Leaves the direct chat and goes back to the list (leftChat).
    Q_INVOKABLE void leaveAndGoToList();
    QCoro::Task<void> leaveAndGoToListTask();
    // Invites the direct chat's partner back.
    Q_INVOKABLE void recreateDirectChat();
    QCoro::Task<void> recreateDirectChatTask();

    // In-chat search (chat_page_search.cpp). Opening does nothing after leaving the room;
    // closing gives the composer the focus and is false when the search was not open.
    ChatSearchController *search();
    // The people the search can be narrowed to: the joined members (those in memory when the
    // server cannot list them), by name; searchPeopleReady tells the view to show them.
    Q_INVOKABLE void pickSearchSender();
    // {userId, name, avatarUrl} of the loaded people whose name or user id holds the query.
    Q_INVOKABLE QVariantList searchPeople(const QString &query) const;
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE bool closeSearch();

    // Composer suggestions and formatting (chat_page_suggestions.cpp).
    const QList<ComposerSuggestion> &suggestions() const { return suggestions_; }
    int suggestionIndex() const { return suggestionIndex_; }
    // Puts the suggestion into the composer (a member as a mention); the list closes until the
    // text changes again.
    Q_INVOKABLE void chooseSuggestion(int index);
    Q_INVOKABLE void closeSuggestions();
    // The context menu's formatting items besides the link.
    Q_INVOKABLE QList<zv::ComposerFormatItem> formatItems() const { return composerFormatItems(); }
    // Formats the field's selection [start, end); a link takes insertLink.
    Q_INVOKABLE void formatSelection(zv::ComposerFormat::Value format, int start, int end);
    // Why the link dialog's input names no address, "" when it does.
    Q_INVOKABLE QString linkInputError(const QString &input) const;
    Q_INVOKABLE void insertLink(int start, int end, const QString &input);

    // The message information page of an event: sender, time and status.
    Q_INVOKABLE QVariantMap messageInfo(const QString &eventId) const;
    // The reply and edit bar's Close: an edit gives the composer its earlier text back.
    Q_INVOKABLE void cancelReplyAndEdit();

    // The event a jump could not load; reading does not move the read marker meanwhile.
    const QString &notFoundEventId() const { return notFoundEventId_; }

    // Completes when the first timeline load has ended (successfully or not).
    QCoro::Task<void> waitUntilLoaded();

    // Composer.
    // The composer field's text changed (typed, pasted, or set by the page).
    Q_INVOKABLE void composerEdited(const QString &text, int cursorPosition);
    void onInputChanged(const QString &text);
    // Key-down in the composer field; true when the page handled it.
    Q_INVOKABLE bool composerKey(int key, int modifiers);
    // A printable key typed outside any text field goes into the composer.
    Q_INVOKABLE bool pageKey(int key, int modifiers, const QString &text);
    Q_INVOKABLE void send();
    QCoro::Task<void> sendNow();
    // Inserts a member's mention ("@" + display name) at the caret.
    Q_INVOKABLE void insertMention(const QString &userId);
    QCoro::Task<void> insertMentionOf(QString userId);
    Q_INVOKABLE void insertText(const QString &text);
    Q_INVOKABLE void toggleEmojiPanel();
    // The emoji panel's Delete: removes the selection, else the whole character before the caret.
    Q_INVOKABLE void deleteBeforeCursor();
    // The selected events' texts, one blank line apart, oldest first.
    QString selectedEventsText() const;
    // Puts them on the clipboard and ends the selection of events.
    Q_INVOKABLE void copySelectedEvents();
    Q_INVOKABLE void hideEmojiPanel();
    // The attach menu opens over a hidden emoji panel.
    Q_INVOKABLE void openAttachMenu();
    // The attach button: opens the menu, or closes it when it shows.
    Q_INVOKABLE void toggleAttachMenu();
    // Where the floating attach menu goes in the window, given the attach button's rectangle
    // in window coordinates.
    Q_INVOKABLE zv::AttachMenuPlacement attachMenuGeometry(const QSizeF &window,
                                                           const QRectF &button) const;
    // Where the emoji panel floats above the emoji button (wide layout).
    Q_INVOKABLE zv::EmojiPanelPlacement emojiPanelGeometry(const QSizeF &window,
                                                           const QRectF &button) const;
    // The emoji panel's height under the composer bar in the narrow layout.
    Q_INVOKABLE qreal dockedEmojiPanelHeight(qreal windowHeight) const;
    // Runs a chosen attach entry; the pickers, dialogs and forms behind them listen to
    // attachActionRequested.
    Q_INVOKABLE void runAttachAction(zv::AttachAction::Value action);

    // Files (chat_page_files.cpp). The send-file dialog with these files; the view shows it
    // on sendFileDialogOpened. Nothing without files, or where the user may not write.
    Q_INVOKABLE void openSendFileDialog(const QList<QUrl> &files);
    SendFileDialogController *openSendFileDialogWith(QList<PickedFile> files);
    // The camera view's photo, saved at that path: the send-file dialog opens with it.
    Q_INVOKABLE void sendCameraPhoto(const QString &path);
    // Where the camera view saves its next photo: a new file in a folder of the page's own.
    Q_INVOKABLE QString cameraPhotoPath();
    // The camera a photo is taken with, of the computer's cameras; -1 without any.
    Q_INVOKABLE int rearCameraIndex(const QList<QCameraDevice> &cameras) const;
    // The attach menu's file picker holds the app lock back while it is open.
    Q_INVOKABLE void setFilePickerOpen(bool open);
    // Files dropped on the page: local files open the dialog; anything else gets a note. While
    // a send-file dialog is open it takes drops itself and the page does nothing.
    Q_INVOKABLE void onFilesDropped(const QList<QUrl> &urls);
    // Whether a drag over the page should show the drop target.
    Q_INVOKABLE bool acceptsDrag() const;
    // The paste of the composer: the clipboard's files, or its image data, open the dialog and
    // the paste counts as handled (image data's text is pasted when the dialog closes without
    // sending); otherwise the field pastes the text itself.
    Q_INVOKABLE bool pasteFromClipboard();
    bool pasteFrom(const QMimeData *data);
    // The "Start poll" sheet's state for the shown room, owned by the given parent (the sheet);
    // null without a room.
    Q_INVOKABLE zv::PollCreationController *createPollCreation(QObject *parent);
    // The "Report a case" form of the shown room; none without one.
    Q_INVOKABLE zv::ReportCaseForm *createReportCase(QObject *parent);
    // The "Share location" dialog's state for the shown room, replying to the composer's reply
    // target, owned by the given parent (the dialog); null without a room.
    Q_INVOKABLE zv::SendLocationController *createSendLocation(QObject *parent);
    // The full map of a location message, owned by the given parent (the page).
    Q_INVOKABLE zv::LocationViewController *
    createLocationView(double latitude, double longitude, const QString &name, QObject *parent);
    // Where a shared sheet of the page goes in a window of this size. An action list is always
    // a bottom sheet; a view becomes a dialog in the wide layout.
    Q_INVOKABLE zv::SheetPlacement sheetGeometry(qreal windowWidth, qreal windowHeight,
                                                 qreal keyboardHeight, bool actionList) const;

    // Escape and back: the topmost thing open closes.
    Q_INVOKABLE bool escape();
    bool dismissTopmost();
    bool closeDetailsColumn();
    Q_INVOKABLE void toggleDetailsColumn();
    // Wider than 1330: the details column can stand beside the chat.
    bool isExtraWideLayout() const;
    // The window width decides whether the details column can be beside the chat.
    Q_INVOKABLE void setWindowWidth(int width);

    // Timeline items.
    // Brings the event into view, opening the timeline around it when it is not loaded.
    Q_INVOKABLE void scrollToEventId(const QString &eventId);
    // What the route asked the page to do once on arriving: chatMediaAction opens the media
    // viewer on the picture or video the page opened at, as soon as the first load of the
    // timeline holds it (as a tap on its tile does); nothing when it does not.
    Q_INVOKABLE void runArrivalAction(const QString &action);
    const QString &unloadableEventId() const { return unloadableEventId_; }
    bool lastReadJumpOffered() const { return !unloadableEventId_.isEmpty(); }
    // The banner's "Jump": tries that event again. Its close: reading moves the marker again.
    Q_INVOKABLE void jumpToLastRead();
    Q_INVOKABLE void closeLastReadJump();
    // Brings the oldest unread mention that is loaded into view.
    Q_INVOKABLE void jumpToNextMention();
    // The view ends a scroll asked for by scrollToRowRequested (animation done or cut short):
    // reading, held while items fly past, goes on.
    Q_INVOKABLE void scrollSettled();
    // The latest button: the newest messages, the timeline opened at them first when the
    // loaded part ends before them (scrollToNewestRequested).
    Q_INVOKABLE void jumpToLatest();
    Q_INVOKABLE void requestHistory();
    Q_INVOKABLE void requestFuture();

    // Jumps and paging (chat_page_jumps.cpp).
    bool jumpToDateRunning() const { return jumpToDateRunning_; }
    // Offers the day picker (jumpToDateDialogRequested) from the room's first day to today,
    // opened at the day of the preset time (today for -1); ignored while a jump to a date runs.
    Q_INVOKABLE void jumpToDate(qint64 presetMs = -1);
    // The picker's answers: a day (any time within it, local time) or none.
    Q_INVOKABLE void jumpToDatePicked(qint64 dayMs);
    Q_INVOKABLE void jumpToDateCancelled();
    QCoro::Task<void> jumpToPickedDay(qint64 dayStartMs);
    // Pages back to the read marker and forward to the next unread mention (at most ten
    // requests per timeline), then brings the oldest unread mention into view; "Nothing found"
    // when there is none.
    QCoro::Task<void> jumpToNextUnreadMention();
    // Unread mentions among the newest stored events of the room that are not loaded.
    QCoro::Task<void> findUnreadMentionsFurtherDown();
    // Loads newer events and keeps the event that was newest where it was read from.
    QCoro::Task<void> requestFutureKeepingPlace();
    // Expands (or folds) the run of collapsible events that starts at the event and goes
    // towards older ones.
    Q_INVOKABLE void toggleEventRun(const QString &eventId, bool expand);
    // Replies to the event, or without one to the oldest selected event, and ends the selection.
    Q_INVOKABLE void replyAction(const QString &eventId = {});
    Q_INVOKABLE void cancelReply();
    // Only a sent text or media message of one of the signed-in accounts is edited.
    Q_INVOKABLE void startEdit(const QString &eventId, bool clearSelection = false);
    Q_INVOKABLE void cancelEdit();
    // The event an edit of the event changes: an album is edited through its captioned item,
    // the last one when none has a caption.
    std::optional<Event> editTargetFor(const Event &event);
    // Reads and sends as another signed-in account of the room; the timeline is loaded again
    // around the read marker. The same client changes nothing.
    void setSendingClient(const std::shared_ptr<Client> &client);
    const std::shared_ptr<Client> &sendingClient() const { return environment_.client; }
    // Sends the failed event (else the oldest selected) again with its failed edits, and ends
    // the selection.
    Q_INVOKABLE void retrySend(const QString &eventId = {});

    // Message actions (chat_page_actions.cpp).
    bool hasLeftRoom() const;
    // The user ids of the signed-in accounts that are in the room, the page's own first.
    QStringList accountsInRoom() const;
    bool doubleTapToReact() const;
    QString doubleTapReaction() const;
    bool swipeRightToLeftToReply() const;
    qreal fontSizeFactor() const;
    bool renderHtml() const;
    // An action chosen in the message menu.
    Q_INVOKABLE void onMessageAction(const QString &eventId, zv::MessageAction::Value action);
    // What the user may do with a loaded event on its own (a picture of an album), as the
    // rows' flags say for the row's event.
    Q_INVOKABLE zv::TimelineItemFlags itemFlags(const QString &eventId) const;
    // Appends the sender's mention text and a blank to the composer.
    Q_INVOKABLE void mentionSender(const QString &eventId);
    // The event's info sheet; without an event, that of the only selected one.
    Q_INVOKABLE void showMessageInfo(const QString &eventId = {});
    // Adds the reaction of the user's choice, or takes the own one back.
    Q_INVOKABLE void doubleTapReact(const QString &eventId);

    // The action sheet of one event (chat_page_message_sheet.cpp).
    // The groups of actions (lists of MessageAction values), in order.
    Q_INVOKABLE QVariantList messageActionGroups(const QString &eventId) const;
    // The quick reactions row applies: an interactive, sent message where the user may write.
    Q_INVOKABLE bool showsQuickReactions(const QString &eventId) const;
    Q_INVOKABLE QStringList quickReactions() const;
    // The keys the user has reacted with on the event.
    Q_INVOKABLE QStringList ownReactions(const QString &eventId) const;
    // Who has seen the event: {userId, name, avatarUrl, time} maps, earliest reader first.
    Q_INVOKABLE QVariantList seenBy(const QString &eventId) const;
    // "5 seen".
    Q_INVOKABLE QString seenByLabel(int count) const;
    // Where the sheet opens in an area: at the pointer (when `hasPointer`), else by the item.
    Q_INVOKABLE QPointF actionSheetPosition(const QString &eventId, bool hasPointer,
                                            QPointF pointer, QRectF itemRect, QSizeF areaSize,
                                            QSizeF sheetSize) const;
    // Adds the own reaction with the key, or takes it back when there is one.
    Q_INVOKABLE void reactWith(const QString &eventId, const QString &key);
    // Asks for a reason and reports the message to the admins.
    Q_INVOKABLE void reportEvent(const QString &eventId);
    // An emoji grid with the recents of the page's account, owned by `owner`.
    Q_INVOKABLE zv::EmojiPickerController *createEmojiPicker(QObject *owner);
    // The room's and the company's stickers, or their emotes; none without a room.
    Q_INVOKABLE zv::ImagePackPicker *createImagePackPicker(QObject *owner, bool emotes);
    // Sends the picked sticker ({url, body, info}) as a reply to the reply target, if any;
    // then the emoji panel closes.
    Q_INVOKABLE void sendSticker(const QVariantMap &image);
    // Pins the event (or the selected ones), or unpins a single pinned one.
    Q_INVOKABLE void togglePinSelectedEvents(const QString &eventId = {});
    Q_INVOKABLE void unpinEvent(const QString &eventId);
    // The event is among the room's pinned messages.
    Q_INVOKABLE bool isPinned(const QString &eventId) const;
    // Asks forwardRequested for the event or the selection when every one can be forwarded.
    Q_INVOKABLE void forwardSelectedEvents(const QString &eventId = {});
    // At least one event is selected and none is redacted.
    bool canDeleteSelection() const;
    // Asks deleteConfirmationRequested about the event or the selection.
    Q_INVOKABLE void requestDeleteEvents(const QString &eventId = {});
    // The texts of the question deleteConfirmationRequested asked last.
    const DeleteMessagesDialog &deleteDialog() const { return deleteDialog_; }
    Q_INVOKABLE QString deleteDialogTitle() const { return deleteDialog_.title; }
    // "" when the question offers no choice.
    Q_INVOKABLE QString deleteDialogChoiceLabel() const { return deleteDialog_.choiceLabel; }
    // The answer to deleteConfirmationRequested: deletes what it asked about.
    Q_INVOKABLE void redactSelectedEvents(bool forEveryone);
    // The events the media viewer opened on the event pages through, oldest first: the
    // shown pictures, and videos when this computer plays them.
    Q_INVOKABLE QStringList mediaGallery(const QString &eventId, bool videoPlaybackAvailable) const;
    // The answer to saveAttachmentRequested: writes the event's file there.
    Q_INVOKABLE void saveAttachment(const QString &eventId, const QUrl &file);
    void saveAttachmentTo(const QString &eventId, const QString &path);

    // Reading (chat_page_reading.cpp).
    // What the list shows: the model rows visible in the reading band (by the half-band rule)
    // and whether it sits at its newest end.
    Q_INVOKABLE void reportVisibleRows(const QList<int> &rows);
    Q_INVOKABLE void scrolled(bool atNewestEnd);
    Q_INVOKABLE void setAppActive(bool active);
    Q_INVOKABLE void setPageActive(bool active);
    // Marks read up to the event, explicitly.
    Q_INVOKABLE void markReadUpTo(const QString &eventId);

    // Saves a waiting draft, withdraws typing and releases the timeline (the dispose).
    Q_INVOKABLE void close() { dispose(); }
    // Kept until the page closes: its entry in the app's back and Escape handling.
    void holdBackHandler(Subscription handler) { backHandler_ = std::move(handler); }

    bool readMarkerInFlight() const { return markerSender_.inFlight(); }
    // Whether the view reports the page as the one the user reads, and the newest event it
    // last reported on screen ("" while none).
    bool pageActive() const { return pageActive_; }
    QString newestVisibleEventId() const { return newestVisibleEventId_.value_or(QString()); }

signals:
    void roomChanged();
    // The people pickSearchSender loaded are there to choose from.
    void searchPeopleReady();
    void headerChanged();
    // The room's details page ("/rooms/<id>/details") should open.
    void detailsPageRequested(const QString &location);
    // An entry of the attach menu was chosen.
    void attachActionRequested(zv::AttachAction::Value action);
    // The photo-or-video and file entries open the file picker; its files come back through
    // openSendFileDialog.
    void filePickerRequested(bool mediaOnly);
    // The attach menu's "poll" entry was chosen: the "Start poll" sheet should open.
    void pollCreationRequested();
    void reportCaseRequested();
    // The camera entry was chosen: the camera view opens; its photo comes back through
    // sendCameraPhoto.
    void cameraRequested();
    // The attach menu's "Share location" entry was chosen: its dialog should open.
    void sendLocationRequested();
    void stateChanged();
    void jumpButtonsChanged();
    // The list should bring the row into view (the unread marker at open, a scrolled-to event).
    void scrollToRowRequested(int row);
    // Focus the composer field.
    void composerFocusRequested();
    // A failure the user should see.
    void errorReported(const QString &text);
    // The day picker of a jump to a date, as local midnights: the first selectable day, the day
    // it opens at and the last day (today). Answered by jumpToDatePicked or jumpToDateCancelled.
    void jumpToDateDialogRequested(qint64 firstDayMs, qint64 initialDayMs, qint64 lastDayMs);
    // As scrollToRowRequested, with the row's start at the start of the list's reading direction
    // (its older edge); the view answers with scrollSettled too.
    void scrollToRowAtStartRequested(int row);
    // The list should go to its newest end.
    void scrollToNewestRequested();
    // The message info sheet of the event.
    void messageInfoRequested(const QString &eventId);
    // Asks whether to unpin; a yes answers with unpinEvent.
    void unpinConfirmationRequested(const QString &eventId);
    // The "Seen by" sheet of the event.
    void seenByRequested(const QString &eventId);
    // The "More reactions" picker; its choice comes back through reactWith.
    void reactionPickerRequested(const QString &eventId);
    // A short confirmation under the page ("Report sent. ...").
    void noticeShown(const QString &text);
    // The delete dialog; its answer comes back through redactSelectedEvents.
    void deleteConfirmationRequested(int count, bool mayDeleteForEveryone, bool directChat,
                                     const QString &name);
    // The forward page for these events (it sends their newest versions; the selection ends
    // when it closes).
    void forwardRequested(const QStringList &eventIds);
    // The "Share" page for the same events, parented to the page; the view destroys it when it
    // closes, which ends the selection.
    void forwardChooserOpened(zv::ForwardChooser *chooser);
    // The save dialog; its answer comes back through saveAttachment.
    void saveAttachmentRequested(const QString &eventId, const QString &suggestedName);
    // The file is written; message says where ("File has been saved at <path>").
    void attachmentSaved(const QString &eventId, const QString &message);
    // The send-file dialog should show; it closes on the controller's closeRequested.
    void sendFileDialogOpened(zv::SendFileDialogController *dialog);
    void appBarChanged();
    void pinnedChanged();
    void suggestionsChanged();
    // The chat menu's questions: the mute lengths; leaving (its title and message); clearing
    // the developers' chat; whether to ring the group's members (their number).
    void muteOptionsRequested();
    void leaveConfirmationRequested(const QString &title, const QString &message);
    void clearChatConfirmationRequested();
    void ringChoiceRequested(int members);
    // The chat was left: the page goes back to the chat list.
    void leftChat();
    // Another room's page should open ("/rooms/<id>").
    void roomOpenRequested(const QString &location);

protected:
    void release() override;

private:
    std::shared_ptr<GeolocationService> geolocation() const;
    struct Timer {
        std::shared_ptr<void> handle;
        explicit operator bool() const { return bool(handle); }
        void cancel() { handle.reset(); }
    };

    // Opens the timeline (around the event when given); a failure to open any is reported
    // under the label. Unless told not to, the list is then asked to bring the event (or the
    // unread marker) into view.
    QCoro::Task<void> loadTimeline(std::optional<QString> eventId, QString failureLabel,
                                   bool scrollToAnchor = true);
    struct TimelineCallbacks {
        Timeline::IndexCallback onChange;
        Timeline::IndexCallback onInsert;
        Timeline::UpdateCallback onUpdate;
    };
    TimelineCallbacks timelineCallbacks();
    // The read marker the page opened with lies beyond the loaded events: one page of history,
    // and when that does not bring it, the timeline around it. A marker that cannot be loaded
    // leaves the newest messages with the offer to jump to it.
    QCoro::Task<void> reachReadMarkerAtOpen(QString markerId);
    // An unexpected failure: logged under the label with the error dialog and its details;
    // without dialogs, logged and the text goes to errorReported.
    void reportFailure(const QString &label, std::exception_ptr error, const QString &fallbackText);
    void onTimelineUpdate();
    void applyTimelineUpdate();
    void onTimelineInsert(int index);
    void rebuild();
    std::shared_ptr<const VisibleEventsIndex> displayIndex();
    TimelineDisplaySettings displaySettings() const;
    std::optional<Event> findEvent(const QString &eventId) const;
    QString ownUserId() const;
    // The signed-in clients that are in the room, the page's own first.
    QList<std::shared_ptr<Client>> clientsInRoom() const;
    // The client's streams the page follows: hidden events, the header's and the pins' syncs.
    void subscribeClientStreams();
    QCoro::Task<void> reloadForSendingClient();
    QMetaObject::Connection hiddenEventsConnection_;
    void putOnClipboard(const QString &text);
    void writePins(QStringList pins);
    // Runs a server action under the loading dialog, which reports a failure; without dialogs
    // a failure goes to errorReported.
    // Runs the action under the loading dialog, which turns into the error's message when it
    // fails; without a dialog host a failure is errorReported.
    // The voice recorder's alerts (no microphone, no sound, a failure): an information dialog
    // with "Close"; without dialogs the text goes to errorReported.
    void showVoiceAlert(const QString &text);
    // A failed start or end of a recording: "Oops, something went wrong…" with why.
    void showVoiceFailure(const QString &details);
    // Both of them: the information dialog, or errorReported(withoutDialogs) without dialogs.
    void showVoiceInformation(const QString &title, const QString &message,
                              const QString &withoutDialogs);
    // The microphone may not be used: the question offers the system's privacy settings.
    void showMicrophoneSettingsDialog();
    static QCoro::Task<void> runWithDialogs(QPointer<ChatPageController> self, DialogHost *host,
                                            std::shared_ptr<Clock> clock,
                                            std::function<QCoro::Task<void>()> action);
    void runPageAction(std::function<QCoro::Task<void>()> action,
                       std::function<void()> onSuccess = {});
    QCoro::Task<void> runPageActionTask(std::function<QCoro::Task<void>()> action,
                                        std::function<void()> onSuccess);
    // The same for an action that tells the loading dialog how far it is (0 to 1).
    using ProgressAction =
        std::function<QCoro::Task<void>(std::function<void(std::optional<double>)>)>;
    void runPageActionWithProgress(ProgressAction action, std::function<void()> onSuccess);
    QCoro::Task<void> runPageActionTask(ProgressAction action, std::function<void()> onSuccess);
    // A membership action (join, leave, invite) under the loading dialog, whose failure the
    // user reads as the error's own text (exceptionToUserText); without a dialog host that
    // text is errorReported.
    QCoro::Task<void> runMembershipActionTask(std::function<QCoro::Task<void>()> action,
                                              std::function<void()> onSuccess,
                                              bool joining = false);
    // The event, or without one the selected events.
    QList<Event> targetEvents(const QString &eventId = {}) const;

    void editLastOwnMessage();

    ChatSearchController *search_ = nullptr;
    QList<RoomMember> searchPeople_;

    // Composer suggestions (chat_page_suggestions.cpp).
    void refreshSuggestions();
    // Handles a key while suggestions show; false for keys it leaves to the field.
    bool suggestionKey(int key, bool shift);
    QList<ComposerSuggestion> suggestions_;
    int suggestionIndex_ = 0;
    // The text a choice or Escape closed the list at: none show until it changes.
    std::optional<QString> suggestionsClosedAt_;

    // The header (chat_page_header.cpp).
    void watchHeader();
    void listenHeaderStreams();
    void refreshHeader();
    ChatHeaderFacts headerFacts() const;
    int countOtherUnread() const;
    // A group's joined members, for the number of them online, then their presences.
    QCoro::Task<void> loadHeaderMembers();
    // The presences the header shows: a direct chat's partner's, else those of all joined
    // members, fetched at once; kept while the page is open and its generation unchanged.
    QCoro::Task<void> loadMemberPresences();
    QMap<QString, CachedPresence> memberPresences_;
    ChatHeaderSubtitle subtitle_;
    int otherUnreadCount_ = 0;
    Subscription headerSyncSubscription_;
    Subscription presenceSubscription_;
    Subscription backHandler_;

    // Unread tracking and the read marker (chat_page_reading.cpp).
    MentionChecks mentionChecks() const;
    bool isHighlight(const Event &event) const;
    bool evaluateHighlight(const Event &event) const;
    bool pushContextNotifies(const Event &event, const Room &room) const;
    bool readingHeld() const;
    void recomputeUnread();
    void moveLocalReadMarker(const QString &eventId, bool reachedNewest);
    void scheduleVisibleEventsCheck();
    void checkVisibleEvents();
    void publishJumpButtons();
    void setReadMarker(std::optional<QString> eventId = std::nullopt);
    QCoro::Task<void> sendReadMarker(QString eventId);
    std::optional<QString> newestEventToMark() const;
    void startReadMarkerHoldGuard();
    // Asks the view to scroll; the read marker is held until it reports scrollSettled.
    void scrollToRowHeld(int row);
    void releaseReadMarkerHold();
    bool reachesLiveEnd() const;

    // Jumps and paging (chat_page_jumps.cpp).
    // Replaces the timeline by one around the event and waits for it.
    QCoro::Task<void> reloadTimelineAround(QString eventId, QString failureLabel);
    // Replaces a timeline that does not reach the newest events by one that does.
    QCoro::Task<void> reloadAtLatest();
    QCoro::Task<qint64> firstJumpDay();
    qint64 startOfDayMs(qint64 ms) const;
    void scrollToRowAtStartHeld(int row);
    // The unread mentions among the events after the local read marker (by position, else by
    // the marker time), not yet seen.
    QList<Event> unreadMentionsAfter(const QList<Event> &events,
                                     std::optional<qint64> markerTime) const;
    QCoro::Task<void> offerJumpToDate(qint64 presetMs);
    // Reloads around the event and highlights it, or says "Nothing found" when it is not shown.
    QCoro::Task<void> reloadAndScrollTo(QString eventId);
    // Highlights the event for 1.2 s.
    void highlightEvent(const QString &eventId);
    QString highlightedEventId_;
    Timer highlightTimer_;
    bool jumpToDateRunning_ = false;
    bool jumpToDateDialogOpen_ = false;
    std::optional<qint64> firstJumpDayMs_;
    qint64 jumpToDateFirstDayMs_ = 0;
    qint64 jumpToDateLastDayMs_ = 0;
    int mentionPagingRequests_ = 0;

    ChatPageEnvironment environment_;
    QString roomId_;
    QString openEventId_;
    QString unloadableEventId_;
    std::shared_ptr<Room> roomHolder_;
    std::shared_ptr<Timeline> timeline_;
    TimelineModel model_;
    MessageDisplay messageDisplay_;
    VoiceRecorder *voiceRecorder_ = nullptr;
    ChatComposer composer_;
    ChatSelection selection_;
    VisibleEventsIndexCache displayCache_;
    QSet<QString> expandedIds_;
    bool closed_ = false;
    bool updatePending_ = false;
    QString arrivingKey_;
    bool loadEnded_ = false;
    // Completes when the running load ends; replaced by a fresh one then.
    std::shared_ptr<detail::CompletionSignal> loadEndedSignal_ =
        std::make_shared<detail::CompletionSignal>();
    // Marks the load ended and wakes its waiters.
    void endLoadWait();

    // Composer targets and panels.
    bool emojiPanelShown_ = false;
    bool detailsColumnShown_ = false;
    int windowWidth_ = 0;
    // What the open delete dialog asks about.
    QStringList pendingDeleteIds_;
    DeleteMessagesDialog deleteDialog_;
    // hasLeftRoom and why the user may not write, as last announced by roomChanged.
    std::pair<bool, SendRefusal> shownRights_{false, SendRefusal::none};
    bool shownPartnerNotSignedIn_ = false;
    // A room becomes a direct chat when the account's m.direct names it, which may come after
    // the room itself.
    QString shownPartnerId_;
    // The name and picture the page last announced.
    QString shownName_;
    QString shownAvatarUrl_;
    SendRefusal refusal() const;
    // Asks the company server whether a colleague partner of a direct chat accepts messages
    // from the user; the composer gives way to a notice when not.
    QCoro::Task<void> loadPartnerPrivacy();
    bool partnerAcceptsMessages_ = true;
    // Emits roomChanged when hasLeftRoom or the refusal moved since last announced.
    void announceRights();

    // The app bar, the chat menu and the pinned bar (chat_page_menu.cpp).
    void watchAppBar();
    void listenPinStreams();
    void refreshPins();
    QCoro::Task<void> loadPinnedEvent(QString eventId);
    QCoro::Task<void> fetchClearAllowed();
    bool callsAvailable_ = false;
    bool companyOwner_ = false;
    bool clearRunning_ = false;
    bool ringChoiceOpen_ = false;
    int ringChoicePeople_ = 0;
    PinnedBarState pinnedBar_;
    // One load per pin: none while it runs, then the event or nothing.
    QHash<QString, std::optional<std::optional<Event>>> pinnedEvents_;
    Subscription pinsSubscription_;
    QString notFoundEventId_;
    // The event the page opened at, tried again from the "Jump to last read message" bar.
    QString lastReadRetryId_;

    // Unread tracking.
    UnreadTracker unreads_;
    QString unreadMarkerAtOpen_;
    mutable QHash<QString, bool> highlightCache_;
    bool mentionSearchRunning_ = false;
    bool initialLoadRunning_ = true;
    bool mediaOnArrival_ = false;
    int readMarkerHolds_ = 0;
    Timer holdGuardTimer_;
    bool holdTimedOut_ = false;
    std::optional<QString> newestVisibleEventId_;
    QList<int> visibleRows_;
    bool visibleCheckScheduled_ = false;
    ReadMarkerSender markerSender_;
    bool awayFromLatest_ = false;
    bool appActive_ = true;
    bool pageActive_ = true;
    JumpButtonsState jumpButtons_;
    std::unique_ptr<EmojiButtonState> emojiButton_;
    ComposerBarState *composerBar_ = nullptr;
    AttachMenuState *attachMenu_ = nullptr;
    ChatWallpaper *wallpaper_ = nullptr;
    // The camera view's photos until they are read into the send-file dialog.
    std::unique_ptr<QTemporaryDir> cameraPhotos_;
    int cameraPhotoCount_ = 0;
    std::shared_ptr<bool> loadedFlag_ = std::make_shared<bool>(false);
};

} // namespace zv
