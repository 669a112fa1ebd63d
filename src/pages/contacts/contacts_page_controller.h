#pragma once

#include "api/cached_stream_controller.h"
#include "api/user_directory_search_response.h"
#include "client/cached_presence.h"
#include "company/contacts/contact_book.h"
#include "message_view/developer_roles.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <memory>

Q_MOC_INCLUDE("pages/contacts/add_contact_controller.h")
Q_MOC_INCLUDE("pages/contacts/edit_contact_controller.h")
Q_MOC_INCLUDE("pages/contacts/my_qr_code_controller.h")

namespace zv {

class AddContactController;
struct AddContactResult;
class Client;
class EditContactController;
class MyQrCodeController;

// One contact of the book as the contacts page lists it.
struct ContactRow {
    Q_GADGET
    QML_VALUE_TYPE(contactRow)
    Q_PROPERTY(QString userId MEMBER userId)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)
    Q_PROPERTY(QString presence MEMBER presence)
    Q_PROPERTY(bool online MEMBER online)

public:
    QString userId;
    // The book's name, else the profile's, else the localpart.
    QString name;
    QString avatarUrl;
    // "Online" or when the contact was last seen.
    QString presence;
    bool online = false;

    bool operator==(const ContactRow &) const = default;
};

// One contact request: a colleague who asks to be added back.
struct ContactRequestRow {
    Q_GADGET
    QML_VALUE_TYPE(contactRequestRow)
    Q_PROPERTY(QString userId MEMBER userId)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)
    Q_PROPERTY(bool busy MEMBER busy)

public:
    QString userId;
    QString name;
    QString avatarUrl;
    bool busy = false;

    bool operator==(const ContactRequestRow &) const = default;
};

// "Online", or "last seen recently" within a minute (or without a time), else "last seen n
// days/hours/minutes ago" in whole units.
QString contactPresenceText(const std::optional<CachedPresence> &presence, const QDateTime &now);

// The requests the page lists: objects of colleague persons who are not yet contacts and
// not ignored, newest first (a request without a time counts as time 0).
QList<ContactRequestRow> contactRequestRows(const QJsonObject &requests, const QString &ownUserId,
                                            const ContactBook &book, const QStringList &ignored);

// The contacts page of the active account: the book's people with their profiles, the contact
// requests with "Add back" and "Ignore", deleting, and the sheets that add, edit and share.
class ContactsPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(QList<zv::ContactRow> rows READ rows NOTIFY changed)
    Q_PROPERTY(QList<zv::ContactRequestRow> requests READ requests NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // While the load that a pull-down on the list asked for runs.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    // The last load's failure as the user reads it, else empty.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    // With no contact row, the user name the search text names (never the own one): the page
    // offers to find it.
    Q_PROPERTY(QString findUsername READ findUsername NOTIFY changed)
    // With no contact row and nothing to find: "Nothing found" or "No contacts yet".
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(bool bookEmpty READ bookEmpty NOTIFY changed)
    // Who wears the "Developer" badge after the name.
    Q_PROPERTY(zv::DeveloperRoles *developerRoles READ developerRoles CONSTANT)
    // The contact whose direct chat is being opened, else empty; one at a time.
    Q_PROPERTY(QString openingUserId READ openingUserId NOTIFY changed)

public:
    static constexpr int messageDurationMs = 4000;

    explicit ContactsPageController(std::shared_ptr<Client> client, QObject *parent = nullptr);

    QList<ContactRow> rows() const;
    QList<ContactRequestRow> requests() const;
    bool loading() const { return loading_; }
    bool refreshing() const { return refreshing_; }
    const QString &error() const { return error_; }
    const QString &search() const { return search_; }
    QString findUsername() const;
    QString emptyText() const;
    bool bookEmpty() const;
    void setSearch(const QString &text);

    Q_INVOKABLE void deleteContact(const QString &userId);
    Q_INVOKABLE void acceptRequest(const QString &userId);
    Q_INVOKABLE void ignoreRequest(const QString &userId);
    // Opens (or creates) the direct chat; roomOpened tells the view where to go.
    Q_INVOKABLE void openDirectChat(const QString &userId);
    QString openingUserId() const { return openingUserId_; }
    DeveloperRoles *developerRoles() { return &developerRoles_; }
    // What the add sheet closed with: the colleague's profile is kept, "Contact added" for a
    // new contact, then the chat.
    Q_INVOKABLE void finishAdd(const zv::AddContactResult &result);
    Q_INVOKABLE zv::AddContactController *createAddContact(const QString &initialUsername,
                                                           QObject *view);
    Q_INVOKABLE zv::EditContactController *createEditContact(const QString &userId, QObject *view);
    Q_INVOKABLE zv::MyQrCodeController *createMyQrCode(QObject *view);
    // Shown in place of a camera scanner: a desktop has none.
    Q_INVOKABLE void scanQrCode();

    // The list pulled down past its top: the load runs again (or the running one is joined).
    Q_INVOKABLE void refresh();
    QCoro::Task<void> reload();
    QCoro::Task<void> deleteTask(QString userId);
    QCoro::Task<void> requestActionTask(QString userId, bool accept);

signals:
    void changed();
    void messageShown(const QString &text, int durationMs);
    void roomOpened(const QString &roomId);

private:
    // Whether it changed what the page shows.
    QCoro::Task<bool> load();

    std::shared_ptr<Client> client_;
    ContactBook book_;
    QHash<QString, Profile> profiles_;
    // Contacts whose profile could not be fetched: shown by their localpart meanwhile, and
    // asked for again by the next load.
    QSet<QString> profilesToFetchAgain_;
    QSet<QString> busyRequests_;
    QString search_;
    // The username the last add sheet was opened with, else empty.
    QString addUsername_;
    bool loading_ = true;
    bool refreshing_ = false;
    QString error_;
    QString openingUserId_;
    DeveloperRoles developerRoles_;
    bool loadAgain_ = false;
    bool loadRunning_ = false;
    Subscription accountData_;
    Subscription syncUpdates_;
    Subscription presences_;
};

} // namespace zv
