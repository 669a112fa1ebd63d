#pragma once

#include "message_view/message_display.h"
#include "pages/chat/mention_text_controller.h"
#include "pages/chat/timeline_model.h"
#include "pages/chat/visible_events_index.h"
#include "room/event.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class Clock;
class L10n;
class Room;
class SettingsStore;
class Timeline;

// What an open chat page needs from the app around it.
struct ChatPageEnvironment {
    std::shared_ptr<Client> client;
    // Drafts and the user's choices (send on Enter, typing notices, public receipts).
    SettingsStore *store = nullptr;
    std::shared_ptr<Clock> clock;
    bool thai = false;
    // Public read receipts; none reads the setting.
    std::optional<bool> publicReadReceipts;
    // Typing notices; none reads the setting.
    std::optional<bool> typingNotifications;
    // Whether a case may be reported from the room; none offers no "Report a case".
    std::function<bool(const Room &)> canReportCase;
};

// The unread counts that the page's two jump buttons show.
struct JumpButtonsState {
    bool mentionSearchRunning = false;
    int mentionCount = 0;
    bool showLatest = false;
    int unreadBelowCount = 0;
    bool operator==(const JumpButtonsState &) const = default;
};

// The state of the chat page of one room while it is shown: the open timeline and its rows,
// the composer with its draft and typing notices, reply and edit targets, selection, unread
// tracking and the read marker. The QML page only draws it and reports what is on screen.
class ChatPageController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString roomId READ roomId CONSTANT)
    Q_PROPERTY(QString roomName READ roomName NOTIFY roomChanged)
    Q_PROPERTY(QObject *timeline READ timelineObject CONSTANT)
    Q_PROPERTY(QObject *composer READ composerObject CONSTANT)
    // What the message tiles of the rows show.
    Q_PROPERTY(QObject *messageDisplay READ messageDisplayObject CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY roomChanged)
    Q_PROPERTY(bool sendOnEnter READ sendOnEnter CONSTANT)
    Q_PROPERTY(bool emojiPanelShown READ emojiPanelShown NOTIFY stateChanged)
    Q_PROPERTY(QVariantList attachEntries READ attachEntries NOTIFY roomChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY stateChanged)
    Q_PROPERTY(bool editingMedia READ isEditingMedia NOTIFY stateChanged)
    Q_PROPERTY(QString editPreview READ editPreview NOTIFY stateChanged)
    Q_PROPERTY(bool replying READ replying NOTIFY stateChanged)
    Q_PROPERTY(QString replySenderName READ replySenderName NOTIFY stateChanged)
    Q_PROPERTY(QString replyPreview READ replyPreview NOTIFY stateChanged)
    Q_PROPERTY(bool selectionMode READ selectionActive NOTIFY stateChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY stateChanged)
    Q_PROPERTY(bool detailsColumnShown READ detailsColumnShown NOTIFY stateChanged)
    Q_PROPERTY(int mentionCount READ mentionCount NOTIFY jumpButtonsChanged)
    Q_PROPERTY(bool showLatest READ showLatest NOTIFY jumpButtonsChanged)
    Q_PROPERTY(int unreadBelowCount READ unreadBelowCount NOTIFY jumpButtonsChanged)
    Q_PROPERTY(QString unreadMarkerEventId READ unreadMarkerEventId NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap strings READ strings CONSTANT)

public:
    // The page opens the timeline at once (around `eventId` when given).
    ChatPageController(ChatPageEnvironment environment, QString roomId, QString eventId = {},
                       QObject *parent = nullptr);
    ~ChatPageController() override;

    std::shared_ptr<Room> room() const;
    const QString &roomId() const { return roomId_; }
    QString roomName() const;
    TimelineModel &model() { return model_; }
    QObject *timelineObject() { return &model_; }
    MentionTextController &composer() { return composer_; }
    QObject *composerObject() { return &composer_; }
    QObject *messageDisplayObject() { return &messageDisplay_; }
    std::shared_ptr<Timeline> timeline() const { return timeline_; }
    bool loading() const { return !timeline_; }
    bool canSend() const;
    bool sendOnEnter() const;
    bool emojiPanelShown() const { return emojiPanelShown_; }
    bool editing() const { return editEvent_.has_value(); }
    bool isEditingMedia() const;
    QString editPreview() const;
    bool replying() const { return replyTo_.has_value(); }
    QString replySenderName() const;
    QString replyPreview() const;
    bool selectionActive() const { return selectionMode_ || !selectedIds_.isEmpty(); }
    int selectedCount() const { return int(selectedIds_.size()); }
    bool detailsColumnShown() const { return detailsColumnShown_; }
    const JumpButtonsState &jumpButtons() const { return jumpButtons_; }
    int mentionCount() const { return jumpButtons_.mentionCount; }
    bool showLatest() const { return jumpButtons_.showLatest; }
    int unreadBelowCount() const { return jumpButtons_.unreadBelowCount; }
    const QString &unreadMarkerEventId() const { return unreadMarkerAtOpen_; }
    const QString &localReadMarker() const { return localReadMarker_; }
    QVariantMap strings() const;
    // The attach menu's entries: {action, label, icon}.
    QVariantList attachEntries() const;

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
    // The selected events' texts, one blank line apart, in the order they were selected.
    QString selectedEventsText() const;
    // Puts them on the clipboard and ends the selection of events.
    Q_INVOKABLE void copySelectedEvents();
    Q_INVOKABLE void hideEmojiPanel();
    // The attach menu opens over a hidden emoji panel.
    Q_INVOKABLE void openAttachMenu();
    // {x, width, bottom, maximumHeight} of the floating attach menu in window coordinates.
    Q_INVOKABLE QVariantMap attachMenuGeometry(qreal windowWidth, qreal windowHeight, qreal buttonX,
                                               qreal buttonY, qreal buttonWidth,
                                               qreal buttonHeight) const;
    // Runs a chosen attach entry; the pickers, dialogs and forms behind them listen to
    // attachActionRequested.
    Q_INVOKABLE void runAttachAction(const QString &action);
    // {dialog, width, height}: where a shared sheet of the page goes in a window of this size.
    // An action list is always a bottom sheet; a view becomes a dialog in the wide layout.
    Q_INVOKABLE QVariantMap sheetGeometry(qreal windowWidth, qreal windowHeight,
                                          qreal keyboardHeight, bool actionList) const;

    // Escape and back: the topmost thing open closes.
    Q_INVOKABLE bool escape();
    bool dismissTopmost();
    bool closeDetailsColumn();
    Q_INVOKABLE void toggleDetailsColumn();
    // The window width decides whether the details column can be beside the chat.
    Q_INVOKABLE void setWindowWidth(int width);

    // Timeline items.
    // Brings the event into view, opening the timeline around it when it is not loaded.
    Q_INVOKABLE void scrollToEventId(const QString &eventId);
    const QString &unloadableEventId() const { return unloadableEventId_; }
    // Brings the oldest unread mention that is loaded into view.
    Q_INVOKABLE void jumpToNextMention();
    // The view ends a scroll asked for by scrollToRowRequested (animation done or cut short):
    // reading, held while items fly past, goes on.
    Q_INVOKABLE void scrollSettled();
    Q_INVOKABLE void requestHistory();
    Q_INVOKABLE void requestFuture();
    Q_INVOKABLE void toggleFold(const QString &eventId);
    Q_INVOKABLE void toggleSelection(const QString &eventId);
    Q_INVOKABLE void enterSelectionMode();
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void replyTo(const QString &eventId);
    Q_INVOKABLE void cancelReply();
    Q_INVOKABLE void startEdit(const QString &eventId);
    Q_INVOKABLE void cancelEdit();
    Q_INVOKABLE void retrySend(const QString &eventId);

    // What the list shows: the model rows visible in the reading band (by the half-band rule)
    // and whether it sits at its newest end.
    Q_INVOKABLE void reportVisibleRows(const QVariantList &rows);
    Q_INVOKABLE void scrolled(bool atNewestEnd);
    Q_INVOKABLE void setAppActive(bool active);
    Q_INVOKABLE void setPageActive(bool active);
    // Marks read up to the event, explicitly.
    Q_INVOKABLE void markReadUpTo(const QString &eventId);

    // Saves a waiting draft, withdraws typing and releases the timeline.
    Q_INVOKABLE void close();

    int readMarkerRequests() const { return readMarkerRequestCount_; }
    bool readMarkerInFlight() const { return readMarkerInFlight_; }

signals:
    void roomChanged();
    // "report_case", "media", "file" or "poll" was chosen in the attach menu.
    void attachActionRequested(const QString &action);
    void stateChanged();
    void jumpButtonsChanged();
    // The list should bring the row into view (the unread marker at open, a scrolled-to event).
    void scrollToRowRequested(int row);
    // Focus the composer field.
    void composerFocusRequested();
    // A failure the user should see.
    void errorReported(const QString &text);

private:
    // The page's language.
    const L10n &l10n() const;

    struct Timer {
        std::shared_ptr<void> handle;
        explicit operator bool() const { return bool(handle); }
        void cancel() { handle.reset(); }
    };

    QCoro::Task<void> loadTimeline(std::optional<QString> eventId);
    void onTimelineUpdate();
    void applyTimelineUpdate();
    void onTimelineInsert(int index);
    void rebuild();
    std::shared_ptr<const VisibleEventsIndex> displayIndex();
    TimelineDisplaySettings displaySettings() const;
    std::optional<Event> findEvent(const QString &eventId) const;
    QString ownUserId() const;

    // Drafts and typing.
    void restoreDraft();
    void flushPendingDraft();
    void setTyping(bool typing, std::optional<qint64> timeout = std::nullopt);

    // Sending.
    QCoro::Task<bool> sendCaptionEdit(Event target);
    void sendComposerText(const QString &text, std::optional<Event> replyTo,
                          std::optional<QString> editEventId);
    void resetComposerTargets();
    void editLastOwnMessage();

    // Unread tracking and the read marker.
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
    std::optional<std::pair<QString, bool>> pickReadMarkerTarget();
    bool isNewerThanLocalMarker(const Event &event) const;
    std::optional<QString> newestEventToMark() const;
    void startReadMarkerHoldGuard();
    // Asks the view to scroll; the read marker is held until it reports scrollSettled.
    void scrollToRowHeld(int row);
    void releaseReadMarkerHold();
    bool reachesLiveEnd() const;

    ChatPageEnvironment environment_;
    QString roomId_;
    QString openEventId_;
    QString unloadableEventId_;
    std::shared_ptr<Room> roomHolder_;
    std::shared_ptr<Timeline> timeline_;
    TimelineModel model_;
    MessageDisplay messageDisplay_;
    MentionTextController composer_;
    VisibleEventsIndexCache displayCache_;
    QSet<QString> expandedIds_;
    bool closed_ = false;
    bool updatePending_ = false;
    QString arrivingKey_;
    bool loadEnded_ = false;

    // Composer targets and panels.
    std::optional<Event> replyTo_;
    std::optional<Event> editEvent_;
    QString savedComposerText_;
    QString savedMentionsJson_ = QStringLiteral("[]");
    bool emojiPanelShown_ = false;
    bool detailsColumnShown_ = false;
    int windowWidth_ = 0;
    bool selectionMode_ = false;
    QList<QString> selectedIds_;

    // Drafts and typing.
    Timer draftTimer_;
    std::function<void()> pendingDraftSave_;
    bool typingSent_ = false;
    Timer typingStopTimer_;
    Timer typingRefreshTimer_;

    // Unread tracking.
    QString localReadMarker_;
    std::optional<qint64> localReadMarkerTime_;
    QString unreadMarkerAtOpen_;
    int highlightCountAtOpen_ = 0;
    int notificationCountAtOpen_ = 0;
    int unreadBelow_ = 0;
    QList<Event> unreadMentions_;
    QSet<QString> mentionIds_;
    QSet<QString> unreadIds_;
    QSet<QString> seenIds_;
    QSet<QString> seenMentionIds_;
    QList<int> unreadIndexes_;
    QHash<QString, int> displayedIndexOf_;
    mutable QHash<QString, bool> highlightCache_;
    bool unreadRangeLoaded_ = false;
    bool mentionsExhausted_ = false;
    bool mentionSearchRunning_ = false;
    bool initialLoadRunning_ = true;
    int readMarkerHolds_ = 0;
    Timer holdGuardTimer_;
    bool holdTimedOut_ = false;
    std::optional<QString> newestVisibleEventId_;
    QList<int> visibleRows_;
    bool visibleCheckScheduled_ = false;
    std::optional<QString> lastReadMarkerSent_;
    bool readMarkerInFlight_ = false;
    int readMarkerRequestCount_ = 0;
    bool awayFromLatest_ = false;
    bool appActive_ = true;
    bool pageActive_ = true;
    JumpButtonsState jumpButtons_;
    std::shared_ptr<bool> loadedFlag_ = std::make_shared<bool>(false);
};

} // namespace zv
