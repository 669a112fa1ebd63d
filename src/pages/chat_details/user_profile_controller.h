#pragma once

#include "api/cached_stream_controller.h"
#include "api/user_directory_search_response.h"
#include "app/page_state.h"
#include "pages/chat/mute_duration.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

// The actions of a person's profile menu.
namespace UserProfileAction {
Q_NAMESPACE
QML_ELEMENT

enum Value : int { search, mute, copyLink, block, deleteChat };
Q_ENUM_NS(Value)

} // namespace UserProfileAction

class Clock;
class DialogHost;
class Room;

// One person's profile: photo, name and username, Message and Block, and the direct chat the
// information tabs list. The own profile shows the header alone.
class UserProfileController : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    // A Matrix user id: anything else shows "Oops, something went wrong…".
    Q_PROPERTY(bool valid READ valid CONSTANT)
    Q_PROPERTY(QString userId READ userId CONSTANT)
    Q_PROPERTY(bool isOwnProfile READ isOwnProfile NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    // "@" + the localpart for a colleague of the own server; "" otherwise.
    Q_PROPERTY(QString username READ username NOTIFY changed)
    // The direct chat with the person; "" while there is none.
    Q_PROPERTY(QString roomId READ roomId NOTIFY changed)
    // The direct chat notifies less than everything: its menu entry unmutes.
    Q_PROPERTY(bool muted READ muted NOTIFY changed)

public:
    UserProfileController(QString userId, DialogHost *dialogs, std::shared_ptr<Clock> clock,
                          QObject *parent = nullptr);

    bool valid() const;
    QString userId() const { return userId_; }
    bool isOwnProfile() const;
    QString displayName() const;
    QString avatarUrl() const;
    QString username() const;
    QString roomId() const;
    bool muted() const;
    // Where "Copy link" puts the link; the system clipboard unless replaced.
    void setClipboard(std::function<void(const QString &)> clipboard);

    Q_INVOKABLE void openDirectChat();
    Q_INVOKABLE void block();
    QCoro::Task<std::optional<QString>> openDirectChatTask();
    QCoro::Task<bool> blockTask();
    // A chosen menu entry. Search, Mute and Delete chat need the direct chat: without one
    // they do nothing.
    Q_INVOKABLE void runAction(zv::UserProfileAction::Value action);
    QCoro::Task<void> runActionTask(UserProfileAction::Value action);
    // The mute sheet's answer for the direct chat.
    Q_INVOKABLE void muteChosen(zv::MuteDuration::Value duration);
    QCoro::Task<void> muteChosenTask(MuteDuration::Value duration);

signals:
    void changed();
    void chatOpened(const QString &roomId);
    // The person was blocked: a pushed profile closes.
    void closeRequested();
    // Goes to a route of the app.
    void locationRequested(const QString &location);
    // Asks how long to mute the direct chat.
    void muteOptionsRequested();
    // The 4-second message bar.
    void messageShown(const QString &text);

protected:
    void onActiveClientChanged(const std::shared_ptr<Client> &previous) override;
    void release() override;

private:
    QCoro::Task<void> fetchProfile(std::shared_ptr<Client> client, Ticket ticket);
    std::shared_ptr<Room> directChat() const;
    QCoro::Task<void> deleteDirectChatTask(std::shared_ptr<Room> room);

    QString userId_;
    DialogHost *dialogs_;
    std::shared_ptr<Clock> clock_;
    std::optional<Profile> profile_;
    QString directChatId_;
    Subscription sync_;
    std::function<void(const QString &)> clipboard_;
};

} // namespace zv
