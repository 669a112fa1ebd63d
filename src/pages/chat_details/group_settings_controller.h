#pragma once

#include "api/cached_stream_controller.h"
#include "app/page_state.h"
#include "pages/chat_details/member_row.h"
#include "room/room_member.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
Q_MOC_INCLUDE("pages/text_avatar/text_avatar_editor.h")
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class TextAvatarEditorState;

class Clock;
class DialogHost;
class Room;
struct PendingMemberChoice;

// One switch of the "Members can" section.
struct MemberPermissionSwitch {
    Q_GADGET
    QML_VALUE_TYPE(memberPermissionSwitch)
    Q_PROPERTY(int permission MEMBER permission)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(bool on MEMBER on)

public:
    int permission = 0;
    // The view key: "messages", "addMembers", "pinMessages", "editInfo".
    QString key;
    QString label;
    bool on = false;

    bool operator==(const MemberPermissionSwitch &) const = default;
};

// A group's settings page: its name and photo, what members may do and who the admins are.
// An owner opening it lets admins manage the group from then on.
class GroupSettingsController : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY changed)
    // None of renaming, a new photo and managing the group is allowed: "No permission".
    Q_PROPERTY(bool permitted READ permitted NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(bool hasPhoto READ hasPhoto NOTIFY changed)
    Q_PROPERTY(bool canEditName READ canEditName NOTIFY changed)
    Q_PROPERTY(bool canEditPhoto READ canEditPhoto NOTIFY changed)
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The switches and the admin list react: the viewer may send power levels.
    Q_PROPERTY(bool canChangeLevels READ canChangeLevels NOTIFY changed)
    Q_PROPERTY(QList<zv::MemberPermissionSwitch> switches READ switches NOTIFY changed)
    Q_PROPERTY(QList<zv::MemberRowItem> admins READ admins NOTIFY changed)
    Q_PROPERTY(bool canAddAdmin READ canAddAdmin NOTIFY changed)

public:
    static constexpr int messageDurationMs = 4000;

    GroupSettingsController(DialogHost *dialogs, std::shared_ptr<Clock> clock,
                            QObject *parent = nullptr);
    ~GroupSettingsController() override;

    QString roomId() const { return roomId_; }
    void setRoomId(const QString &roomId);
    bool permitted() const;
    QString name() const;
    QString avatarUrl() const;
    bool hasPhoto() const { return !avatarUrl().isEmpty(); }
    bool canEditName() const;
    bool canEditPhoto() const;
    bool canManage() const;
    bool loading() const { return loading_; }
    bool loadFailed() const { return loadFailed_; }
    bool busy() const { return busy_; }
    bool canChangeLevels() const;
    QList<MemberPermissionSwitch> switches() const;
    QList<MemberRowItem> admins() const;
    bool canAddAdmin() const;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void setPermission(int permission, bool allowed);
    Q_INVOKABLE void addAdmin();
    Q_INVOKABLE void answerMemberChoice(const QString &userId);
    // Renames the group when the name changed; closeRequested follows unless it failed.
    Q_INVOKABLE void saveName(const QString &name);
    // A picked picture file.
    Q_INVOKABLE void setPhotoFromFile(const QUrl &file);
    Q_INVOKABLE void removePhoto();
    // "Use text": the text photo editor, starting with the group name's initials; its Save sets
    // the photo.
    Q_INVOKABLE zv::TextAvatarEditorState *createTextPhotoEditor(QObject *view);
    QCoro::Task<bool> setTextPhotoTask(QByteArray png);

    QCoro::Task<void> loadSettings();
    QCoro::Task<void> saveSetting(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> addAdminTask();
    QCoro::Task<bool> saveNameTask(QString name);
    QCoro::Task<bool> setPhotoTask(std::optional<QString> path);

signals:
    void changed();
    void messageShown(const QString &text, int durationMs);
    void memberChoiceRequested(const QString &title, const QList<zv::MemberRowItem> &candidates);
    void closeRequested();

protected:
    void onActiveClientChanged(const std::shared_ptr<Client> &previous) override;
    void release() override;

private:
    std::shared_ptr<Room> room() const;
    void start();
    QCoro::Task<void> prepare(Ticket ticket);
    QCoro::Task<bool> runGroupUpdate(std::function<QCoro::Task<void>()> action);

    DialogHost *dialogs_;
    std::shared_ptr<Clock> clock_;
    QString roomId_;
    std::optional<QList<RoomMember>> members_;
    bool loading_ = true;
    bool loadFailed_ = false;
    bool busy_ = false;
    bool loadRunning_ = false;
    bool loadAgain_ = false;
    Subscription roomState_;
    std::shared_ptr<PendingMemberChoice> pendingChoice_;
};

} // namespace zv
