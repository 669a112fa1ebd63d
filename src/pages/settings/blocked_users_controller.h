#pragma once

#include "api/clock.h"
#include "api/user_directory_search_response.h"
#include "app/page_state.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class DialogHost;

// One blocked user as the list shows them.
struct BlockedUserRow {
    Q_GADGET
    QML_VALUE_TYPE(blockedUserRow)
    Q_PROPERTY(QString userId MEMBER userId)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)

public:
    QString userId;
    // The display name, else the localpart, else "User".
    QString name;
    QString avatarUrl;

    bool operator==(const BlockedUserRow &) const = default;
};

// The profile of a blocked user: the member event of the first room of the account that has
// one (no request), else the server's profile, empty when it has none.
QCoro::Task<Profile> blockedUserProfile(std::shared_ptr<Client> client, QString userId);

// The Blocked users page: the account's ignore list, each user looked up once while the page
// lives, and Unblock, after which the account syncs from scratch so that the user's events
// come back.
class BlockedUsersController : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    // No sync position yet (the first sync after the cache was cleared): only a spinner.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QList<zv::BlockedUserRow> rows READ rows NOTIFY changed)

public:
    static constexpr int messageDurationMs = 4000;

    BlockedUsersController(DialogHost *dialogs, std::shared_ptr<Clock> clock,
                           QObject *parent = nullptr);

    bool loading() const;
    QString heading() const;
    QList<BlockedUserRow> rows() const;

    Q_INVOKABLE void unblock(const QString &userId);
    QCoro::Task<void> unblockTask(QString userId);

signals:
    void changed();
    void messageShown(const QString &text, int durationMs);

protected:
    void onActiveClientChanged(const std::shared_ptr<Client> &previous) override;
    void release() override;

private:
    QCoro::Task<void> loadProfile(std::shared_ptr<Client> client, QString userId, Ticket ticket);

    DialogHost *dialogs_;
    std::shared_ptr<Clock> clock_;
    // User id -> the finished lookup; a user in the list without one is being looked up.
    QHash<QString, std::optional<Profile>> profiles_;
    Subscription accountData_;
    Subscription cacheClear_;
    Subscription syncStatus_;
    // What the view was last told, so that sync rounds without news change nothing.
    mutable bool lastLoading_ = true;
};

} // namespace zv
