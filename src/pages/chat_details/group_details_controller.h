#pragma once

#include "api/cached_stream_controller.h"
#include "app/page_state.h"
#include "pages/chat_details/member_row.h"
#include "pages/chat_list/mute_label_source.h"
#include "room/room_member.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Clock;
class DialogHost;
class Room;

// Whether a chat's member pages can show the room.
namespace GroupAccess {
Q_NAMESPACE
QML_ELEMENT

enum Value : int {
    Ready,
    // The announcements room for a viewer who may not write there.
    NoPermission,
    // The account is no longer in the room.
    Gone,
};
Q_ENUM_NS(Value)

} // namespace GroupAccess

// The entries of a chat's details "more" menu, in their order.
namespace ChatMenuAction {
Q_NAMESPACE
QML_ELEMENT

enum Value : int { Search, Members, Leave, Delete };
Q_ENUM_NS(Value)

} // namespace ChatMenuAction

struct PendingMemberChoice;

// A group's members page: every joined and invited member sorted by role, a search over
// them, the member actions, and leaving or deleting the group.
class GroupDetailsController : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY changed)
    Q_PROPERTY(int access READ access NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QList<zv::MemberRowItem> members READ members NOTIFY changed)
    // No answer yet: a progress indicator.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canInvite READ canInvite NOTIFY changed)
    Q_PROPERTY(bool canOpenSettings READ canOpenSettings NOTIFY changed)
    Q_PROPERTY(bool canLeave READ canLeave NOTIFY changed)
    Q_PROPERTY(bool canDeleteGroup READ canDeleteGroup NOTIFY changed)
    // The "more" menu: a ChatMenuAction, its label and whether it is drawn as destructive.
    Q_PROPERTY(QList<zv::MemberActionItem> menuEntries READ menuEntries NOTIFY changed)
    // The header above the tabs: "Saved Messages", the group's name or "Group".
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY headerChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY headerChanged)
    Q_PROPERTY(bool savedMessages READ savedMessages NOTIFY headerChanged)
    // The photo's camera badge: a group whose avatar the viewer may set.
    Q_PROPERTY(bool canChangeAvatar READ canChangeAvatar NOTIFY headerChanged)
    // The room notifies less than everything: the header's action unmutes.
    Q_PROPERTY(bool muted READ muted NOTIFY headerChanged)
    // "Video call": the app starts calls, the homeserver offers them and the viewer may start
    // one here.
    Q_PROPERTY(bool canCall READ canCall NOTIFY headerChanged)
    // "Muted until …" under the actions; its label is "" while the room is not muted.
    Q_PROPERTY(zv::MuteLabelSource *muteLabel READ muteLabel CONSTANT)

public:
    static constexpr int messageDurationMs = 4000;

    GroupDetailsController(DialogHost *dialogs, std::shared_ptr<Clock> clock,
                           QObject *parent = nullptr);
    ~GroupDetailsController() override;

    QString roomId() const { return roomId_; }
    void setRoomId(const QString &roomId);
    int access() const;
    QString title() const;
    QString countText() const;
    QString query() const { return query_; }
    void setQuery(const QString &query);
    QList<MemberRowItem> members() const;
    bool loading() const { return !allMembers_ && !failed_; }
    bool failed() const { return failed_; }
    bool busy() const { return busy_; }
    bool canInvite() const;
    bool canOpenSettings() const;
    bool canLeave() const;
    bool canDeleteGroup() const;
    QList<ChatMenuAction::Value> menuActions() const;
    QList<MemberActionItem> menuEntries() const;
    QString headerTitle() const;
    QString avatarUrl() const;
    bool savedMessages() const;
    bool canChangeAvatar() const;
    bool muted() const;
    bool canCall() const;
    MuteLabelSource *muteLabel() const { return muteLabel_; }

    // Starts a call in the room through the app; none: the app has no calls.
    void setStartCall(std::function<void(const QString &roomId)> startCall);
    // Whether the user is in a call already; none: never.
    void setCallActive(std::function<bool()> callActive) { callActive_ = std::move(callActive); }

    Q_INVOKABLE void reload();
    Q_INVOKABLE QList<zv::MemberActionItem> actionsFor(const QString &userId) const;
    Q_INVOKABLE void runMemberAction(const QString &userId, int action);
    Q_INVOKABLE void leaveGroup();
    Q_INVOKABLE void deleteGroup();
    // Carries out a ChatMenuAction the menu offers; the page is busy while it runs.
    Q_INVOKABLE void runMenuAction(int action);
    // The view's answer to memberChoiceRequested: a user id, or "" for cancel.
    Q_INVOKABLE void answerMemberChoice(const QString &userId);
    // The header's Mute: unmutes a muted room at once, else asks how long (muteOptionsRequested).
    Q_INVOKABLE void muteOrUnmute();
    // The mute sheet's answer.
    Q_INVOKABLE void muteChosen(int duration);
    // The header's Video call: asks a group whom to ring (ringChoiceRequested), then calls.
    Q_INVOKABLE void startCall();
    // The ring sheet's answer, or its dismissal (no call).
    Q_INVOKABLE void ringChosen(bool ringEveryone);
    Q_INVOKABLE void ringDismissed();
    QCoro::Task<void> muteOrUnmuteTask();
    QCoro::Task<bool> muteChosenTask(int duration);
    QCoro::Task<void> startCallTask();

    QCoro::Task<void> loadMembers();
    QCoro::Task<void> runMemberActionTask(QString userId, int action);
    QCoro::Task<bool> leaveGroupTask();
    QCoro::Task<bool> deleteGroupTask();
    QCoro::Task<void> runMenuActionTask(ChatMenuAction::Value action);

signals:
    void changed();
    void messageShown(const QString &text, int durationMs);
    void memberChoiceRequested(const QString &title, const QList<zv::MemberRowItem> &candidates);
    void profileRequested(const QString &userId);
    // The group was left or deleted: the app goes to the chat list.
    void groupClosed();
    // The app should show this location ("/rooms/<id>/search", the members list).
    void locationRequested(const QString &location);
    // What the header shows changed: its title, photo, rights or mute.
    void headerChanged();
    // Asks how long to mute the room.
    void muteOptionsRequested();
    // Asks whether to ring the `people` others of the group or to start quietly.
    void ringChoiceRequested(int people);

protected:
    void onActiveClientChanged(const std::shared_ptr<Client> &previous) override;
    void release() override;

private:
    std::shared_ptr<Room> room() const;
    std::optional<RoomMember> memberOf(const QString &userId) const;
    void subscribe();
    QCoro::Task<std::optional<RoomMember>> chooseMember(QString title, QList<RoomMember> members);
    void showFailure();

    QCoro::Task<bool> deleteDirectChatTask();
    void refreshHeader();

    DialogHost *dialogs_;
    std::shared_ptr<Clock> clock_;
    QString roomId_;
    QString query_;
    std::optional<QList<RoomMember>> allMembers_;
    bool failed_ = false;
    bool busy_ = false;
    bool loadRunning_ = false;
    Subscription roomState_;
    Subscription presence_;
    Subscription sync_;
    // Whether the homeserver offers calls, for "Video call".
    Subscription callSupport_;
    std::shared_ptr<PendingMemberChoice> pendingChoice_;
    MuteLabelSource *muteLabel_ = nullptr;
    std::function<void(const QString &roomId)> startCall_;
    std::function<bool()> callActive_;
    bool ringChoiceOpen_ = false;
};

} // namespace zv
