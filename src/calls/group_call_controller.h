#pragma once

#include "api/cached_stream_controller.h"
#include "api/clock.h"
#include "calls/call_encryption_keys.h"
#include "calls/call_history_store.h"
#include "calls/call_media_engine.h"
#include "calls/call_membership.h"
#include "calls/call_moderation.h"
#include "calls/call_ring_state.h"
#include "calls/call_sounds.h"
#include "calls/call_view_state.h"
#include "calls/group_call_summary_watcher.h"
#include "calls/livekit_credentials.h"
#include "room/event.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class CallMembershipManager;
class Client;
class Room;
class SharedOperation;
class Timeline;

enum class RingMode { quiet, ringEveryone };
enum class CallModerationEvent { muted, removed };
enum class CallMediaKind { microphone, camera, screen };
enum class ConnectionWarning { none, reconnecting, weak };

// What a call page reads of the local media besides the media room.
struct CallSessionState {
    bool microphoneOn = true;
    bool cameraOn = false;
    bool connecting = false;
    std::optional<QString> lastError;
    std::optional<CallMediaKind> failedKind;
    // The tile the page shows large; only toggleFocus changes it.
    std::optional<QString> focusedTileKey;
};

// Everything a call controller is made with.
struct GroupCallSetup {
    // The account; a call whose account goes stops at its next step.
    QPointer<Client> client;
    std::shared_ptr<Room> room;
    CallHistoryStore *history = nullptr;
    CallMediaEngine *engine = nullptr;
    std::shared_ptr<Clock> clock;
    // The ring being answered, none for a call this user starts.
    std::optional<Event> ringEvent;
    CallIntent intent = CallIntent::voice;
    RingMode ringMode = RingMode::quiet;
    std::function<void()> onClosed;
    std::function<void(CallModerationEvent)> onEvent;
    // The sounds' output; silent without one.
    std::shared_ptr<CallSoundOutput> sounds;
    // The service addresses and host rule of the media-server authorisation; the homeserver's
    // and the build's by default.
    LiveKitAuthorisationOptions authorisation;
    // The company server the moderation goes to; the otpServiceUrl setting when empty.
    QString companyServiceUrl;
};

// Runs one call in one room over a media room: the own membership with its delayed leave, the
// media keys, the ring and its outcome, the history row, the summary and the sounds. A call is
// direct when the room has a direct-chat partner, a group call otherwise. Made and disposed of
// by the call page; tests drive it without one.
class GroupCallController : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds stepLimit{8000};
    static constexpr std::chrono::milliseconds connectLimit{20000};
    static constexpr std::chrono::milliseconds ringTimeout{45000};
    static constexpr std::chrono::milliseconds undecryptableDelay{5000};

    explicit GroupCallController(GroupCallSetup setup, QObject *parent = nullptr);
    ~GroupCallController() override;

    // While any controller lives, the screen is kept awake through this action (true on the
    // first, false after the last teardown).
    static void setScreenWakeLock(std::function<void(bool awake)> action);
    static int liveControllerCount();

    bool isGroupCall() const { return group_; }
    const QString &roomId() const { return roomId_; }
    const std::shared_ptr<Room> &room() const { return setup_.room; }
    bool closed() const { return closed_; }
    CallRingState &ringState() { return *ringState_; }
    const CallSessionState &mediaState() const { return media_; }
    CallMediaRoom *mediaRoom() const { return mediaRoom_.get(); }
    std::optional<QString> callSessionId() const { return callSessionId_; }
    std::optional<QString> notificationEventId() const { return notificationEventId_; }
    std::optional<CallHistoryEntry> historyEntry() const { return historyEntry_; }
    std::optional<CallModerationEvent> moderationNotice() const { return moderationNotice_; }
    const QSet<QString> &undecryptableParticipants() const { return undecryptable_; }
    CallSounds &sounds() { return *sounds_; }
    CallModerationState &moderation() { return *moderation_; }
    Timeline *callTimeline() const { return timeline_.get(); }
    GroupCallSummaryWatcher *summaryWatcher() const { return summaryWatcher_.get(); }

    QCoro::Task<void> initialized();
    QCoro::Task<void> join();
    QCoro::Task<void> rejoin();
    void hangUp();
    QCoro::Task<void> close();
    void dispose();
    QCoro::Task<void> endActiveCall();
    QCoro::Task<void> sendSummaryIfNeeded();

    bool hasOtherParticipants() const;
    bool othersInCall() const;
    bool neverRangOutgoing() const;

    // Asks the key sharing for a run, after the one in progress.
    QCoro::Task<void> shareKeys(bool force);
    // One run of the key sharing; true when every participant has the present key.
    QCoro::Task<bool> shareEncryptionKeys(bool force);
    QCoro::Task<void> requestCallKeys(QString identity);

    // The call's work after every processed sync of the client, whatever rooms it concerns.
    void onSyncProcessed();

    // What the call page reads.
    bool isVideoCall() const;
    bool isMicrophoneOn() const;
    ConnectionWarning connectionWarning() const;
    bool isHandRaised(const QString &userId,
                      const std::optional<QString> &deviceId = std::nullopt) const;
    QCoro::Task<std::optional<QString>> raiseHand();
    QCoro::Task<std::optional<QString>> lowerHand();
    // The participants sheet's rows: one per user of the call, in the sheet's order.
    QList<CallParticipantRow> participantRows() const;
    // Rings one more joined member of the room into the running call.
    QCoro::Task<void> ringMember(QString userId);
    void togglePreviewMicrophone();
    // Before the call is joined: turns the camera preview off (muting it), or opens a fresh
    // preview track. Does nothing while the join runs or another toggle does.
    QCoro::Task<void> togglePreviewCamera();
    CallLocalTrack *previewTrack() const { return previewTrack_.get(); }
    // The own microphone during the call; a moderator's mute is told apart from this one.
    QCoro::Task<void> toggleMicrophone();
    void reportMediaError(const QString &error, CallMediaKind kind);
    // Sets the focus on a tile, or clears it when the tile has it.
    void toggleFocus(const QString &tileKey);

    // The own camera during the call.
    QCoro::Task<void> toggleCamera();
    // Answers the chosen source's id, or none when the chooser was dismissed.
    using CaptureSourceChooser =
        std::function<QCoro::Task<std::optional<QString>>(QList<CallCaptureSource>)>;
    // Stops a running share, or lets the user choose a screen and shares it; the page given
    // stops the operation once it has gone.
    QCoro::Task<void> toggleScreenShare(QPointer<QObject> page, CaptureSourceChooser choose);
    // The device menu at the tapped control: answers the chosen device, or none.
    using DeviceMenu = std::function<QCoro::Task<std::optional<CallMediaDevice>>(
        QList<CallMediaDevice> devices, QString selectedId)>;
    QCoro::Task<std::optional<CallMediaDevice>> pickMediaDevice(QPointer<QObject> control,
                                                                QList<CallMediaDevice> devices,
                                                                QString selectedId,
                                                                DeviceMenu menu);
    // Lists the devices of a kind ("audiooutput", "audioinput", "videoinput"), asks the menu
    // and sets the chosen one on the media room.
    QCoro::Task<void> pickDevice(QString kind, QPointer<QObject> control, DeviceMenu menu);
    QCoro::Task<void> pickSpeaker(QPointer<QObject> control, DeviceMenu menu);
    QCoro::Task<void> pickMicrophone(QPointer<QObject> control, DeviceMenu menu);
    QCoro::Task<void> pickCamera(QPointer<QObject> control, DeviceMenu menu);

signals:
    void changed();
    // The call was hung up; the teardown runs on.
    void hungUp();

private:
    QCoro::Task<void> initialize();
    QCoro::Task<void> joinWhenInitialized();
    QCoro::Task<void> connectSequence();
    QCoro::Task<void> connectSteps(bool &connected, bool &membershipPublished);
    QCoro::Task<void> finishConnect(bool connected, bool &membershipPublished);
    QCoro::Task<void> teardown();
    QCoro::Task<void> runPreviewCameraToggle();
    QCoro::Task<void> disposePreviewTrack();
    QCoro::Task<void> waitForRunningSteps();
    QCoro::Task<void> runCleanupStep(std::function<QCoro::Task<void>()> step);
    QCoro::Task<void> leaveAndArm();
    QCoro::Task<void> setUpSummaryWatcher();
    QCoro::Task<void> ringNotification(CallIntent intent, LiveKitCredentials credentials);
    QCoro::Task<void> onParticipantConnected(QString identity);
    void onParticipantDisconnected(const QString &identity);
    void onFrameCryptorState(const QString &identity, FrameCryptorState state);
    void onRoomDisconnected(CallDisconnectReason reason);
    // Joins again after an unexpected disconnection, through the ring state's attempts.
    void reconnect();
    void onConnectionState(CallConnectionState state);
    void onTrackMuted(const QString &identity, CallTrackSource source, bool muted);
    void onTimelineEvent(int index);
    // A raised-hand reaction whose event is not at hand: the attention sound once it is found.
    QCoro::Task<void> lookUpRaisedHandTarget(Event reaction, QString eventId);
    void onRaisedHandReaction(const Event &reaction, const Event &target);
    void onRingStateChanged();
    void onReceivedKey(const ReceivedCallKey &key);
    void onToDeviceEvent(const BasicEventWithSender &event);
    // False when the key is not (yet) from a current member's device.
    bool applyCallKey(const ReceivedCallKey &key);
    void carryRaisedHand();
    void listenToMediaRoom();
    void notify();
    // Started without waiting; the teardown waits for what is still running.
    void runTracked(QCoro::Task<void> task);
    QCoro::Task<void> waitForTracked();
    QString ownIdentity() const;
    std::optional<Event> findTimelineEvent(const QString &eventId) const;
    std::optional<Event> ownMemberEvent() const;

    GroupCallSetup setup_;
    QString roomId_;
    bool group_ = false;
    std::optional<QString> partnerId_;
    CallSessionState media_;
    std::unique_ptr<CallRingState> ringState_;
    std::unique_ptr<CallSounds> sounds_;
    std::unique_ptr<CallModerationState> moderation_;
    std::unique_ptr<CallMediaRoom> mediaRoom_;
    std::shared_ptr<Timeline> timeline_;
    std::shared_ptr<CallMembershipManager> membershipManager_;
    std::shared_ptr<GroupCallSummaryWatcher> summaryWatcher_;
    std::shared_ptr<CallKeyShareScheduler> keyShareScheduler_;
    std::unique_ptr<ReceivedCallKeys> receivedKeys_;
    std::optional<QString> callSessionId_;
    std::optional<QString> notificationEventId_;
    QDateTime ringStartedAt_;
    QDateTime endedAt_;
    std::optional<CallHistoryEntry> historyEntry_;
    std::optional<CallModerationEvent> moderationNotice_;
    CallOutcome fallbackOutcome_ = CallOutcome::cancelled;
    bool summarySent_ = false;
    bool joinRequested_ = false;
    bool sendingNotification_ = false;
    bool joinedOngoing_ = false;
    // The media room dropped while a join was still running: reconnect once it is done.
    bool droppedWhileJoining_ = false;
    bool membershipPublished_ = false;
    bool liveKitConnected_ = false;
    bool closed_ = false;
    bool registeredLive_ = false;
    bool selfToggling_ = false;
    bool disposed_ = false;
    bool initializedWell_ = false;
    CallConnectionState lastConnectionState_ = CallConnectionState::disconnected;
    // Key state of the own sending key.
    std::optional<QByteArray> ownKey_;
    QDateTime ownKeyAt_;
    QSet<QString> sharedTo_;
    QSet<QString> pendingKeyRequests_;
    QHash<QString, std::shared_ptr<void>> undecryptableTimers_;
    QSet<QString> undecryptable_;
    // Keys from a member's device that came before its membership did.
    QList<ReceivedCallKey> heldKeys_;
    // The own member event the own raised hand is on.
    std::optional<QString> handRaisedOn_;
    Subscription keySubscription_;
    Subscription requestSubscription_;
    Subscription syncSubscription_;
    std::shared_ptr<SharedOperation> initialization_;
    std::shared_ptr<SharedOperation> joinInFlight_;
    std::shared_ptr<SharedOperation> closing_;
    std::shared_ptr<SharedOperation> cameraToggle_;
    std::shared_ptr<CallLocalTrack> previewTrack_;
    QList<std::shared_ptr<SharedOperation>> tracked_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

// The intent of the room's running call: none without another current membership than the
// own device's; video when one of them asks for video, else voice.
std::optional<CallIntent> callIntentOfRoom(const Room &room, const Client &client,
                                           const QDateTime &now);
// The number of users (not devices) with a current membership.
int distinctCallDeviceCount(const Room &room, const QDateTime &now);

} // namespace zv
