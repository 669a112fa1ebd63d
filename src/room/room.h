#pragma once

#include "api/cached_stream_controller.h"
#include "api/direction.h"
#include "api/matrix_event.h"
#include "api/matrix_names.h"
#include "api/once_future.h"
#include "api/room_summary.h"
#include "api/sync_filter.h"
#include "api/sync_update.h"
#include "room/event.h"
#include "room/image_pack.h"
#include "room/markdown_to_matrix_html.h"
#include "room/push_rule_state.h"
#include "room/room_member.h"
#include "room/room_receipts.h"
#include "room/send_event_options.h"
#include "room/timeline.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace zv {

namespace testing {
struct RoomTestAccess;
}

class RoomHost;
// One event's place in a room's send queue (room_sending.cpp).
class SendQueueEntry;
class StoreTransaction;
class EventLocalizations;

QString toText(Membership membership);
std::optional<Membership> membershipFromText(const QString &text);

// One entry of a room's "m.tag" account data.
struct Tag {
    std::optional<double> order;
    QJsonObject content;

    QJsonObject toJson() const;

    // By the order alone; the entry's other keys take no part.
    bool operator==(const Tag &other) const { return order == other.order; }
};

// One Matrix room as one client knows it.
class Room : public std::enable_shared_from_this<Room> {
public:
    // Creators outrank every power level in the room versions that privilege them.
    static constexpr qint64 creatorPowerLevel = 9'007'199'254'740'991;

    Room(RoomHost *host, QString id, Membership membership = Membership::join,
         int notificationCount = 0, int highlightCount = 0,
         std::optional<QString> prevBatch = std::nullopt, RoomSummary summary = {},
         std::optional<Event> lastEvent = std::nullopt);
    Room(const Room &) = delete;
    Room &operator=(const Room &) = delete;

    // Fails with a FormatException for a damaged record.
    static std::shared_ptr<Room> fromJson(const QJsonObject &json, RoomHost *host);
    QJsonObject toJson() const;

    // State.
    const RoomEvent *stateEvent(const QString &type, const QString &stateKey = {}) const;
    void storeStateEvent(const RoomEvent &event);
    QString name() const;
    QString canonicalAlias() const;
    std::optional<QString> encryptionAlgorithm() const;
    QDateTime latestEventTime() const;

    // Account data.
    QMap<QString, Tag> tags() const;
    bool isFavourite() const { return tags().contains(roomTag::favourite); }
    bool isLowPriority() const { return tags().contains(roomTag::lowPriority); }
    bool isMarkedUnread() const;
    // The level as the account's current push rules give it (room_notification_level.cpp).
    PushRuleState pushRuleState() const;
    // Changes the rules on the server, one request after the other; the new level
    // shows once sync brings the changed rules back.
    QCoro::Task<void> setPushRuleState(PushRuleState newState);
    std::optional<QString> directChatPartnerId();

    // Power levels.
    QSet<QString> creators() const;
    qint64 powerLevelOf(const QString &userId) const;
    bool canDo(const QString &userId,
               const QString &notificationKey = QStringLiteral("room")) const;

    // Members.
    QList<RoomMember> members(const QSet<Membership> &filter = {
                                  Membership::join, Membership::invite, Membership::knock}) const;
    // The member held in the state, else a placeholder without content while the
    // member is looked up in the background.
    RoomMember memberOrPlaceholder(const QString &userId);
    // The member from the state, the store or the server; one lookup per user and
    // flags at a time.
    QCoro::Task<std::optional<RoomMember>> requestMember(QString userId, bool ignoreErrors = false,
                                                         bool requestProfile = true);
    bool participantListComplete() const;
    // The same as if the stored records were in the state too: one the state holds a member
    // event for counts as the state says.
    bool participantListComplete(const QList<StoredMembership> &stored) const;
    // The members a room without a name is named after: for an invitation the inviter, else
    // the summary's "m.heroes", else the direct chat partner. Never fails: a hero that cannot
    // be found is a placeholder made from the id.
    QCoro::Task<QList<RoomMember>> loadHeroes();

    // Member lookup and loading (room_members.cpp).
    // The member as the server's state gives it, stored in the store only; none when
    // the server refuses.
    QCoro::Task<std::optional<RoomMember>> requestMissingMember(QString userId, bool ignoreErrors);
    // Members whose membership is in the filter; cache none means "when encrypted".
    QCoro::Task<QList<RoomMember>>
    loadMembers(QSet<Membership> membershipFilter = {Membership::join, Membership::invite,
                                                     Membership::knock},
                bool suppressWarning = false, std::optional<bool> cache = std::nullopt,
                bool refresh = false);

    // Names and pictures (room_display_name.cpp).
    QString displayName();
    QString displayName(const EventLocalizations &localizations);
    std::optional<QUrl> avatarUrl();
    bool directPartnerLeft();

    // Power levels (room_power_levels.cpp).
    qint64 ownPowerLevel() const;
    // The level a state event of the type needs.
    qint64 powerLevelNeededFor(const QString &eventType) const;
    bool hasPowerFor(const QString &eventType) const;

    // State operations (room_state_operations.cpp).
    // Changes the room locally at once, then on the server; a refusal undoes the local
    // change and is passed on.
    QCoro::Task<void> setMarkedUnread(bool unread);
    QCoro::Task<void> setReadMarker(QString fullyReadEventId, QString readEventId,
                                    std::optional<bool> publicReceipt = std::nullopt,
                                    std::optional<AbortTrigger> abort = std::nullopt);
    // From the store, else from the server (not stored); none for an unknown event.
    QCoro::Task<std::optional<Event>> getEventById(QString eventId);

    // The own membership (room_membership.cpp).
    // Accepts the invitation, or joins the room. A direct invitation is marked in "m.direct"
    // before the request and unmarked when the server refuses; an invitation the server
    // refuses with an unrecognised error is declined when leaveOnUnknownError.
    QCoro::Task<void> join(bool leaveOnUnknownError = true);
    // Leaves the room or declines the invitation. A room the server no longer knows
    // leaves the list at once; the refusal still reaches the caller.
    QCoro::Task<void> leave();
    // Writes the "m.direct" account data with the room added for the user, or taken out of
    // every list.
    QCoro::Task<void> addToDirectChat(QString userId);
    QCoro::Task<void> removeFromDirectChat();
    // Member actions; the server's refusal reaches the caller.
    QCoro::Task<void> inviteUser(QString userId);
    QCoro::Task<void> kickUser(QString userId);
    QCoro::Task<void> banUser(QString userId);
    QCoro::Task<void> unbanUser(QString userId);
    // Writes the room's power levels with the user at the level; gives the state event's id.
    // A "users" entry that is not an object is replaced by one.
    QCoro::Task<QString> setPower(QString userId, qint64 power);

    // Company rules.
    bool isServiceRoom() const;
    bool isHiddenServiceRoom() const;

    // Processes the update as a sync answer, inside one store transaction.
    QCoro::Task<void> applySyntheticSyncUpdate(SyncUpdate update);
    // Asks the server for the newest preview event of a joined room.
    QCoro::Task<std::optional<Event>>
    refreshLastEvent(std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // Loads the stored state of the types that are not preloaded and clears partial.
    QCoro::Task<void> loadRemainingStates();

    // Sending (room_sending.cpp). With options.parseCommands the text goes to the account's
    // slash-command runner instead, and its result is given. The events of a room leave one after
    // the other, in the order of their local echoes, which are stored and published before anything
    // goes out. The result is the server's event id, or none when the send failed (the echo then
    // shows the error); EventTooLargeException, an M_FORBIDDEN MatrixException and
    // EncryptionUnavailableException reach the caller.
    QCoro::Task<std::optional<QString>> sendTextMessage(QString text,
                                                        SendTextMessageOptions options = {});
    QCoro::Task<std::optional<QString>> sendEvent(QJsonObject content,
                                                  SendEventOptions options = {});
    QCoro::Task<QString> encryptAndTransmit(QString type, QJsonObject content, QString txid);
    // Sends an image, video, audio file or any file as one message (room_file_sending.cpp):
    // a local echo at once, a thumbnail for an image, the server's upload limit, encryption
    // in an encrypted room and uploads retried within the send timeout. The file waits in the
    // file cache until the server has the event, so a failed send can be repeated with the
    // same transaction id. Fails after marking the echo failed on the limit, an upload's
    // MatrixException or the configuration; otherwise as sendEvent.
    QCoro::Task<std::optional<QString>> sendFileEvent(MatrixFile file,
                                                      SendFileOptions options = {});
    // Puts the file (and its thumbnail) where it waits in the file cache until the server has
    // the event, and shows its echo: what sendFileEvent does first, for a caller that shows
    // several echoes before the first upload (options.txid required; send with echoShown).
    QCoro::Task<void> showFileEcho(MatrixFile file, SendFileOptions options);
    // The local echo sendFileEvent shows of the file, sending; "compressing" marks it as
    // being compressed before it goes.
    SyncUpdate fileEchoUpdate(const MatrixFile &file, const SendFileOptions &options,
                              const QString &txid, bool compressing = false) const;
    // Redacts the event for everyone (room_redaction.cpp); gives the redaction's event id, none
    // when the server names none. With options.withRelations its edits go too: in the same
    // request where the server offers that, else each edit first, then the event.
    QCoro::Task<std::optional<QString>> redactEvent(QString eventId,
                                                    RedactEventOptions options = {});
    // Sends a poll (poll.cpp); more than maxPollAnswers answers are refused before anything
    // is sent.
    QCoro::Task<std::optional<QString>> startPoll(QString question, QList<PollAnswer> answers,
                                                  std::optional<PollKind> kind,
                                                  qint64 maxSelections,
                                                  std::optional<QString> txid = {});
    // Annotates the event with the key.
    QCoro::Task<std::optional<QString>> sendReaction(QString eventId, QString key);
    // Reads the stored echo again after the delay, so that one whose send no longer runs turns
    // failed once it outlives the send timeout, also while the app stays open. Once per echo.
    void recheckSendingEchoAfter(const QString &eventId, std::chrono::milliseconds delay);
    // Asks the key backup, then the members' devices, for a session this device lacks
    // (room_session_keys.cpp); does nothing without an Olm account.
    QCoro::Task<void> requestSessionKey(QString sessionId, QString senderKey);
    // What sendTextMessage hands to sendEvent: body, mentions and the HTML form. A given
    // resolver is asked before the room's own.
    QJsonObject textMessageContent(const QString &text, const SendTextMessageOptions &options,
                                   const MentionResolver &resolveFirst = {});
    // The user id of the first joined, invited or knocking member with this mention text.
    std::optional<QString> resolveMention(const QString &mention) const;

    // Image packs (room_image_packs.cpp), in order: the user's own, those of other rooms
    // the user enabled everywhere, the room's own. An image offered twice stays with the
    // first pack that offers it.
    QList<std::pair<QString, ImagePack>> imagePacks(ImagePackUsage usage);
    EmotePacks emoticons();

    // Receipts and typing (room_ephemerals.cpp).
    void setEphemeral(const BasicEvent &event);
    // Runs inside the sync's store transaction.
    QCoro::Task<void> applyEphemeralEvents(QList<BasicEvent> events,
                                           StoreTransaction *transaction = nullptr);
    // Timeout in milliseconds.
    QCoro::Task<void> setTyping(bool isTyping, std::optional<qint64> timeout = std::nullopt);

    // Timeline and paging (room_timeline.cpp). The caller cancels the timeline when done.
    QCoro::Task<std::shared_ptr<Timeline>>
    openTimeline(int limit = 30, std::optional<QString> eventContextId = std::nullopt,
                 Timeline::IndexCallback onChange = {}, Timeline::IndexCallback onInsert = {},
                 Timeline::UpdateCallback onUpdate = {});
    QCoro::Task<TimelineChunk> fetchEventContext(QString eventId);
    // The number of events the server gave; they arrive through sync processing.
    QCoro::Task<int> requestHistory(int historyCount = 30, Direction direction = Direction::b,
                                    std::function<void()> onHistoryReceived = {},
                                    std::optional<StateFilter> filter = std::nullopt);
    QCoro::Task<void> forget();

    // The account that holds the room; none for a room built without one.
    RoomHost *host() const { return host_; }

    // Sync processing (room_sync.cpp): the client hands each room its part of a sync
    // answer, the stored room at load, and the preview event it decrypted later.
    // Membership, unread counts, summary and history token of a joined room's update;
    // publishes onUpdate when anything may have changed.
    void applyJoinedUpdate(const JoinedRoomUpdate &update);
    void applyInvite();
    void applyRoomAccountData(const BasicEvent &event);
    // Follows a timeline event with the preview event: a redaction or edit of it, or an
    // event of a preview type.
    QCoro::Task<void> applyToLastEvent(const Event &event);
    void setLastEvent(std::optional<Event> event);
    void restoreReceipts(RoomReceipts receipts);

    const QString &id() const { return id_; }
    Membership membership() const { return membership_; }
    int notificationCount() const { return notificationCount_; }
    int highlightCount() const { return highlightCount_; }
    // Where the room's history continues on the server.
    const std::optional<QString> &prevBatch() const { return prevBatch_; }
    const RoomSummary &summary() const { return summary_; }
    // By type, then state key.
    const QMap<QString, QMap<QString, RoomEvent>> &states() const { return states_; }
    const QMap<QString, BasicEvent> &ephemerals() const { return ephemerals_; }
    const QMap<QString, BasicEvent> &roomAccountData() const { return roomAccountData_; }

    // What the room keeps of the events it was given. Stored while a large sync answer is
    // handled, its small pieces lie among that work's short-lived memory and keep those pages
    // from going back once it is freed: a copy made afresh on another thread replaces it.
    struct KeptEvents {
        QMap<QString, QMap<QString, RoomEvent>> states;
        QMap<QString, BasicEvent> ephemerals;
        QMap<QString, BasicEvent> roomAccountData;
        std::optional<Event> lastEvent;
        RoomSummary summary;

        // A copy that shares no memory with this one; safe on any thread.
        KeptEvents ownCopy() const;
    };
    KeptEvents keptEvents() const;
    // Takes the copy of what keptEvents() gave; a part changed since stays as it is.
    void replaceKeptEvents(const KeptEvents &original, KeptEvents copy);
    // Transaction ids of the events on their way out.
    const QStringList &sendingTransactionIds() const { return sendingTransactionIds_; }
    // True while only the preloaded state types are loaded.
    bool partial() const { return partial_; }
    // The newest event the room list previews.
    const std::optional<Event> &lastEvent() const { return lastEvent_; }
    const RoomReceipts &receiptState() const { return receiptState_; }

    CachedStreamController<QString> onUpdate;
    CachedStreamController<QString> onSessionKeyReceived;

private:
    friend struct testing::RoomTestAccess;

    QString id_;
    Membership membership_;
    int notificationCount_;
    int highlightCount_;
    std::optional<QString> prevBatch_;
    RoomSummary summary_;
    QMap<QString, QMap<QString, RoomEvent>> states_;
    QMap<QString, BasicEvent> ephemerals_;
    QMap<QString, BasicEvent> roomAccountData_;
    QStringList sendingTransactionIds_;
    QList<std::shared_ptr<SendQueueEntry>> sendingQueue_;
    // Event id -> the pending recheck of a sending echo.
    QHash<QString, std::shared_ptr<void>> sendingEchoRechecks_;
    bool partial_ = true;
    std::optional<QString> directChatPartnerCache_;
    // The own user id isServiceRoom last answered for, and its answer; storing either state
    // event it reads drops it. The list and the unread badge ask for every room on each sync.
    mutable std::optional<std::pair<QString, bool>> serviceRoomMemo_;
    std::optional<Event> lastEvent_;
    QHash<QString, std::shared_ptr<OnceFuture<std::optional<RoomMember>>>> memberRequests_;
    // Receipts and typing.
    RoomReceipts receiptState_;
    // Expires the stored "m.typing" event.
    std::shared_ptr<void> typingTimer_;
    RoomHost *host_;

    QCoro::Task<std::optional<RoomMember>> lookUpMember(QString userId, bool ignoreErrors,
                                                        bool requestProfile);
    QCoro::Task<void> recheckSendingEcho(QString eventId);
};

} // namespace zv
