#pragma once

#include "api/cached_stream_controller.h"
#include "api/matrix_event.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class Client;
class SharedOperation;
class ServiceMessagePreferences;

inline const QString contactRequestsAccountDataType =
    QStringLiteral("com.zavivari.contact_requests");
inline const QString contactsChangedEventType = QStringLiteral("com.zavivari.contacts_changed");

// A colleague who added the user, from the company server's pending list, or a contact
// request of the account data (which also has a time).
struct PendingContactAdd {
    QString userId;
    std::optional<QString> displayName;
    // Only an "mxc://" address.
    std::optional<QString> avatarUrl;
    std::optional<QDateTime> at;

    // An item of "pending": none without a text "user_id".
    static std::optional<PendingContactAdd> fromPendingItem(const QJsonValue &item);
    // A request object under its user id: none when it is no object.
    static std::optional<PendingContactAdd> fromRequest(const QString &userId,
                                                        const QJsonValue &request);
};

enum class ContactAddReport { told, refused, failed };

// Contacts are mutual inside the company. The service tells the company server whom the user
// added, so that the colleague's book gets the user too, and picks up the colleagues who added
// the user (and the contact requests), puts them into the book and acknowledges them. One per
// client, a child of it.
class ContactsService : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds resumeRefreshInterval{60};

    static ContactsService &of(Client &client);
    // The app's preferences store, which keeps the adds not yet reported across restarts;
    // without one they are kept in memory.
    static void setPreferences(ServiceMessagePreferences *preferences);
    static QString unsentAddsKey(const QString &ownUserId);

    // Starts a pick-up, or asks the running one for exactly one more round.
    QCoro::Task<void> refresh();
    QCoro::Task<void> reportAndRefresh();
    // A report and a pick-up unless the last one of a resume is less than a minute old.
    QCoro::Task<void> refreshOnResume();
    // After the user added someone: queues the colleague for the report and reports.
    QCoro::Task<void> rememberContactAdd(QString userId);
    // Queues one report run after the ones before it.
    QCoro::Task<void> reportUnsentAdds();
    // A colleague's "com.zavivari.contacts_changed" asks for a pick-up.
    void onToDeviceEvent(const BasicEventWithSender &event);
    // The client's to-device events reaching onToDeviceEvent.
    Subscription listen();
    QStringList unsentAdds() const;

    // The contact requests of the account data on the server ({} when never written).
    QCoro::Task<QJsonObject> readContactRequests();
    // "Ignore": removes the request.
    QCoro::Task<void> removeContactRequest(QString userId);
    // "Add back": adds the requester, removes the request and reports a new add.
    QCoro::Task<void> acceptContactRequest(QString userId);
    // The intake of every pick-up: the requests of colleague persons go into the book and
    // the requests read leave the store.
    QCoro::Task<void> takeContactRequests();

private:
    explicit ContactsService(Client &client);

    static QCoro::Task<void> pickUpLoop(QPointer<ContactsService> self);
    static QCoro::Task<void> pickUp(QPointer<ContactsService> self);
    static QCoro::Task<void> reportRun(QPointer<ContactsService> self,
                                       std::shared_ptr<SharedOperation> previous);
    static QCoro::Task<void> reportQueued(QPointer<ContactsService> self);
    QCoro::Task<void> writeUnsentAdds(QStringList ids);
    // Whether the id may be put into the book by a pick-up or an intake.
    bool isTakeable(const QString &userId, const QStringList &ignored) const;

    Client &client_;
    std::shared_ptr<SharedOperation> running_;
    bool again_ = false;
    std::shared_ptr<SharedOperation> reportChain_;
    std::optional<QDateTime> lastResumeRefresh_;
    // The queue while the app gave no preferences store.
    QStringList memoryQueue_;
};

} // namespace zv
