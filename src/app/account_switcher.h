#pragma once

#include "api/cached_stream_controller.h"
#include "api/user_directory_search_response.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <map>
#include <memory>

namespace zv {

class Client;
class ClientsController;

// The account menu of the home shell: the signed-in accounts with their names and unread
// chats, switching between them, and the way to sign in one more while a place is free.
class AccountSwitcher : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The account switcher belongs to the root view")
    Q_PROPERTY(bool canAddAccount READ canAddAccount NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The active account's name and picture, as its avatar in the navigation shows them.
    Q_PROPERTY(QString currentDisplayName READ currentDisplayName NOTIFY changed)
    Q_PROPERTY(QString currentAvatarUrl READ currentAvatarUrl NOTIFY changed)

public:
    enum Role {
        clientNameRole = Qt::UserRole + 1,
        displayNameRole,
        localpartRole,
        avatarUrlRole,
        unreadCountRole,
        // The count as the badges show it.
        unreadTextRole,
        currentRole,
    };
    Q_ENUM(Role)

    // One signed-in account as the menu shows it.
    struct Row {
        QString clientName;
        // The profile's display name unless it is blank, else the localpart.
        QString displayName;
        // Only when another listed account shows the same name, else empty.
        QString localpart;
        QString avatarUrl;
        int unreadCount = 0;
        QString unreadText;
        bool current = false;

        bool operator==(const Row &) const = default;
    };

    explicit AccountSwitcher(ClientsController &accounts, QObject *parent = nullptr);
    ~AccountSwitcher() override;

    const QList<Row> &rows() const { return rows_; }
    int count() const { return int(rows_.size()); }
    QString currentDisplayName() const { return currentRow().displayName; }
    QString currentAvatarUrl() const { return currentRow().avatarUrl; }
    // Fewer accounts than the most the app keeps are signed in.
    bool canAddAccount() const;
    // Some account's own profile is still being asked for.
    bool loadingProfiles() const { return profileLoadsRunning_ > 0; }

    // Makes the account active and shows its chats; the active one only shows the chats.
    Q_INVOKABLE void select(const QString &clientName);
    // Opens the sign-in for another account; refused (false) when no place is free.
    Q_INVOKABLE bool addAccount();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void changed();

private:
    void rebuild();
    // Loads the account's own profile again whenever the account changes it.
    void watchOwnProfile(const std::shared_ptr<Client> &client);
    Row currentRow() const;
    QCoro::Task<void> loadProfile(std::shared_ptr<Client> client);

    ClientsController &accounts_;
    QList<Row> rows_;
    // One load of each account's own profile, by client name.
    QHash<QString, Profile> profiles_;
    QSet<QString> profileLoads_;
    int profileLoadsRunning_ = 0;
    // Each listed account's own-profile changes, by client name, with the client listened to.
    struct ProfileWatch {
        const Client *client = nullptr;
        Subscription subscription;
    };
    std::map<QString, ProfileWatch> profileWatches_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zv
