#pragma once

#include "api/user_directory_search_response.h"
#include "app/page_state.h"
#include "company/contacts/contact_profiles.h"
#include "pages/contacts/add_contact_controller.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <exception>
#include <memory>

namespace zv {

class Clock;
class ContactBookReader;
class Room;

// The add-members page of a group: the viewer's colleagues searched 350 ms after the last
// keystroke, ticked in order, and invited all at once. A user already in the group shows
// "Member" and cannot be ticked; one who joined while ticked leaves the selection without an
// invitation; one whose invitation fails stays ticked.
class AddMembersController : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY changed)
    // GroupAccess: Ready, NoPermission (may not invite) or Gone.
    Q_PROPERTY(int access READ access NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    // {userId, name, avatarUrl, member, selected} per result.
    Q_PROPERTY(QVariantList results READ results NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // With no results and no error: what the empty list says.
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(QString addLabel READ addLabel NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    // The typed text names a colleague who is neither found nor in the contact book: the list
    // ends with a row that adds them as a contact.
    Q_PROPERTY(bool offersAddContact READ offersAddContact NOTIFY changed)
    Q_PROPERTY(QString addContactLabel READ addContactLabel NOTIFY changed)

public:
    static constexpr int searchDelayMs = 350;
    static constexpr int messageDurationMs = 4000;

    AddMembersController(std::shared_ptr<Clock> clock, const ContactBookReader *contacts,
                         QObject *parent = nullptr);
    ~AddMembersController() override;

    QString roomId() const { return roomId_; }
    void setRoomId(const QString &roomId);
    int access() const;
    QString query() const { return query_; }
    // Typing: the search runs once the text has stayed for 350 ms.
    void setQuery(const QString &query);
    QVariantList results() const;
    bool searching() const { return searching_; }
    QString errorText() const;
    QString statusText() const;
    bool busy() const { return busy_; }
    int selectedCount() const { return int(selection_.size()); }
    QString addLabel() const;
    bool canAdd() const { return !busy_ && !selection_.isEmpty(); }
    bool offersAddContact() const;
    QString addContactLabel() const;
    // The ticked users in ticking order.
    QStringList selectedUserIds() const;
    // Searches still waiting for their answer, dropped ones included.
    int runningSearches() const { return runningSearches_; }

    // Ticks or unticks the user; nothing while inviting or for a member.
    Q_INVOKABLE void toggle(const QString &userId);
    // The clear button: empties the field and lists every contact at once.
    Q_INVOKABLE void clearQuery();
    // "Try again" after a failed search.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void inviteSelected();
    Q_INVOKABLE void openProfile(const QString &userId);
    // The add-contact row: asks the view for the contact sheet with the typed text.
    Q_INVOKABLE void addTypedContact();
    // The contact sheet's state for the active account, owned by the view it is made for.
    Q_INVOKABLE zv::AddContactController *createAddContact(const QString &username, QObject *view);
    // The sheet closed with a colleague: they join the results, not ticked, and a search
    // still under way is dropped.
    Q_INVOKABLE void contactAdded(const zv::AddContactResult &result);

    QCoro::Task<void> inviteSelectedTask();

signals:
    void changed();
    void messageShown(const QString &text, int durationMs);
    // Every ticked user was invited: the page goes back.
    void closeRequested();
    void profileRequested(const QString &userId);
    void addContactRequested(const QString &username);

protected:
    void onActiveClientChanged(const std::shared_ptr<Client> &previous) override;
    void release() override;

private:
    std::shared_ptr<Room> room() const;
    // The user ids of the joined and invited members held in memory.
    QSet<QString> memberIds() const;
    void search(const QString &text);
    QCoro::Task<void> runSearch(quint64 generation, QString query);
    void subscribe();

    std::shared_ptr<Clock> clock_;
    const ContactBookReader *contacts_ = nullptr;
    QString roomId_;
    QString query_;
    QList<Profile> results_;
    AlternativeNames alternativeNames_;
    std::exception_ptr error_;
    bool searching_ = false;
    bool busy_ = false;
    QList<Profile> selection_;
    quint64 searchGeneration_ = 0;
    int runningSearches_ = 0;
    std::shared_ptr<void> debounce_;
    Subscription roomState_;
};

// The name a people row shows: the display name, else the user id's localpart, else
// "Member".
QString profileRowName(const Profile &profile);

} // namespace zv
