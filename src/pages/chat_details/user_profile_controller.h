#pragma once

#include "api/cached_stream_controller.h"
#include "api/user_directory_search_response.h"
#include "app/page_state.h"
#include "pages/chat/mute_duration.h"
#include "pages/contacts/edit_contact_controller.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Clock;
class DialogHost;
class Room;

// The entries of a profile's "More" menu, in their order.
namespace ProfileMenuEntry {
Q_NAMESPACE
QML_ELEMENT

enum Value : int {
    Search,
    Mute,
    AddContact,
    EditContact,
    CopyLink,
    Block,
    DeleteContact,
    DeleteChat,
};
Q_ENUM_NS(Value)

} // namespace ProfileMenuEntry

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
    // The chat whose information page shows the profile: it is the direct chat then.
    Q_PROPERTY(QString givenRoomId READ givenRoomId WRITE setGivenRoomId NOTIFY changed)
    // The page has a close action (shown beside the chat): blocking leaves it open.
    Q_PROPERTY(bool closeable READ closeable WRITE setCloseable NOTIFY changed)
    // The contact book's phone number for the person, trimmed; "" without one.
    Q_PROPERTY(QString phone READ phone NOTIFY changed)
    // The person's presence status message, trimmed; "" without one.
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    // The status message as escaped markup whose links open.
    Q_PROPERTY(QString statusHtml READ statusHtml NOTIFY changed)
    // Someone else's profile whom the contact book does not list yet.
    Q_PROPERTY(bool canAddContact READ canAddContact NOTIFY changed)
    // "Online", "Last active: …" or "".
    Q_PROPERTY(QString presence READ presence NOTIFY changed)
    // {entry, label, subtitle, icon, destructive} per entry of the "More" menu; none on the own
    // profile.
    Q_PROPERTY(QVariantList menuEntries READ menuEntries NOTIFY changed)
    // "Call" (and "Video" once video calls can be started): a homeserver that offers calls, a
    // person other than the viewer, and a direct chat that allows calls, or none yet.
    Q_PROPERTY(bool canCall READ canCall NOTIFY changed)
    Q_PROPERTY(bool canVideoCall READ canVideoCall NOTIFY changed)
    // The direct chat notifies less than everything: its menu entry unmutes.
    Q_PROPERTY(bool muted READ muted NOTIFY changed)

public:
    static constexpr int messageDurationMs = 4000;

    UserProfileController(QString userId, DialogHost *dialogs, std::shared_ptr<Clock> clock,
                          QObject *parent = nullptr);

    // Starts a call in the direct chat of the active account; given by the app.
    void setStartCall(std::function<void(const QString &roomId)> startCall) {
        startCall_ = std::move(startCall);
    }
    void setStartVideoCall(std::function<void(const QString &roomId)> startVideoCall) {
        startVideoCall_ = std::move(startVideoCall);
    }

    bool valid() const;
    QString userId() const { return userId_; }
    bool isOwnProfile() const;
    QString displayName() const;
    QString avatarUrl() const;
    QString username() const;
    QString roomId() const;
    QString givenRoomId() const { return givenRoomId_; }
    void setGivenRoomId(const QString &roomId);
    bool closeable() const { return closeable_; }
    void setCloseable(bool closeable);
    bool canAddContact() const;
    QString phone() const;
    QString statusMessage() const;
    QString statusHtml() const;
    QString presence() const;
    QList<ProfileMenuEntry::Value> menuEntryList() const;
    QVariantList menuEntries() const;
    // The link of the person's profile; "" without a username.
    QString profileLink() const;
    bool muted() const;
    bool canCall() const;
    bool canVideoCall() const { return canCall() && bool(startVideoCall_); }

    Q_INVOKABLE void openDirectChat();
    // A tapped field (username, phone number, status): its value goes to the clipboard, with
    // "Copied".
    Q_INVOKABLE void copyField(const QString &value);
    // A chosen entry of the "More" menu.
    Q_INVOKABLE void runMenuAction(int entry);
    QCoro::Task<void> runMenuActionTask(ProfileMenuEntry::Value entry);
    Q_INVOKABLE void block();
    Q_INVOKABLE void addContact();
    // The Edit contact page for the person's entry of the contact book, owned by `view`; a save
    // redraws the profile.
    Q_INVOKABLE zv::EditContactController *createEditContact(QObject *view);
    // Opens the direct chat, then calls in it.
    Q_INVOKABLE void call();
    Q_INVOKABLE void videoCall();
    QCoro::Task<std::optional<QString>> openDirectChatTask();
    QCoro::Task<bool> blockTask();
    QCoro::Task<bool> addContactTask();
    // Whether the call was started.
    QCoro::Task<bool> callTask(bool video = false);
    // The mute sheet's answer for the direct chat.
    Q_INVOKABLE void muteChosen(zv::MuteDuration::Value duration);
    QCoro::Task<void> muteChosenTask(MuteDuration::Value duration);

signals:
    void changed();
    void chatOpened(const QString &roomId);
    // The person was blocked on a page without a close action: the page closes.
    void closeRequested();
    // "Search": the in-chat search of the direct chat.
    void searchRequested(const QString &roomId);
    void messageShown(const QString &text, int durationMs);
    // Where copying puts the text ("Copy link", a tapped field); the system clipboard when
    // nothing is connected.
    void copyRequested(const QString &text);
    // Goes to a route of the app.
    void locationRequested(const QString &location);
    // Asks how long to mute the direct chat.
    void muteOptionsRequested();
    // "Edit contact": the view opens the Edit contact page (createEditContact).
    void editContactRequested();

protected:
    void onActiveClientChanged(const std::shared_ptr<Client> &previous) override;
    void release() override;

private:
    QCoro::Task<void> fetchProfile(std::shared_ptr<Client> client, Ticket ticket);
    std::shared_ptr<Room> directChat() const;
    // Puts the text on the clipboard and shows the message for 4 s.
    void copyWithMessage(const QString &text, const QString &message);
    // Asks how long to mute it, or unmutes it when it is muted.
    QCoro::Task<void> muteOrUnmuteTask();
    QCoro::Task<void> deleteDirectChatTask();

    QString userId_;
    DialogHost *dialogs_;
    std::shared_ptr<Clock> clock_;
    std::optional<Profile> profile_;
    QString directChatId_;
    QString givenRoomId_;
    bool closeable_ = false;
    Subscription sync_;
    std::function<void(const QString &roomId)> startCall_;
    std::function<void(const QString &roomId)> startVideoCall_;
    Subscription presence_;
    // Whether the homeserver offers calls, for "Call" and "Video".
    Subscription callSupport_;
};

} // namespace zv
