#pragma once

#include "pages/chat_list/chat_unread_badge.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace zv {

class Client;
class Room;

// One chat the go-to-chat switcher offers.
struct QuickChatSwitcherEntry {
    QString clientName;
    QString roomId;
    QString name;
    // The direct chat partner's localpart, empty for none.
    QString partnerLocalpart;
    bool archived = false;
    QDateTime latestEventTime;
    // What the row draws beside the name, as the chat list's row of the chat does: the
    // picture (the saved-messages chat has a bookmark instead, a service room its picture on
    // the accent), the muted mark and the unread badge.
    QString avatarUrl;
    bool savedMessages = false;
    bool service = false;
    ChatUnreadBadge unread;
};

// Which list of the switcher a chat goes into for a query: 0 when the query, lower-cased, starts
// a word of its name or starts its other text (a direct chat partner's localpart), 1 when either
// only contains it, none when neither does.
std::optional<int> quickSwitcherMatchList(const QString &name, const QString &otherText,
                                          const QString &query);

// The chats of one account (the active one) that the switcher offers, newest activity first:
// the joined rooms the chat list shows (archived ones included), not the hidden service rooms,
// empty direct chats, chats hidden by privacy or Telegram bridge spaces. None for no account
// or one not signed in.
QList<QuickChatSwitcherEntry>
quickChatSwitcherEntries(const std::shared_ptr<Client> &client,
                         const std::function<bool(const Room &)> &isHiddenByPrivacy = {});

// The go-to-chat switcher's list, filtered as the user types. Without a query (or with only
// spaces) it offers the newest chats that are neither archived nor the one already open;
// a query finds those too. At most maxShown rows either way.
class QuickChatSwitcherModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The switcher belongs to the shortcuts")
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(int count READ count NOTIFY filterChanged)

public:
    static constexpr qsizetype maxShown = 50;

    enum Role {
        NameRole = Qt::UserRole + 1,
        RoomIdRole,
        ClientNameRole,
        ArchivedRole,
        CurrentRole,
        AvatarUrlRole,
        SavedMessagesRole,
        ServiceRole,
        MutedRole,
        UnreadCountRole,
        UnreadDotRole,
    };
    Q_ENUM(Role)

    QuickChatSwitcherModel(QList<QuickChatSwitcherEntry> entries, QString activeClientName,
                           std::optional<QString> currentRoomId, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString filter() const { return filter_; }
    void setFilter(const QString &filter);
    int count() const { return int(shown_.size()); }
    const QuickChatSwitcherEntry &entryAt(int row) const { return entries_.at(shown_.at(row)); }
    const QString &activeClientName() const { return activeClientName_; }

    // The row chosen (the first with Return); a row outside the list chooses nothing.
    Q_INVOKABLE void choose(int row);
    // Closed without a choice.
    Q_INVOKABLE void cancel();
    // The row the arrow keys move to from `row` by `delta`, wrapping round at both ends; -1
    // with no rows.
    Q_INVOKABLE int steppedRow(int row, int delta) const;

signals:
    void filterChanged();
    void chosen(const QString &clientName, const QString &roomId);
    void cancelled();

private:
    bool isCurrent(const QuickChatSwitcherEntry &entry) const;
    void applyFilter();

    QList<QuickChatSwitcherEntry> entries_;
    QString activeClientName_;
    std::optional<QString> currentRoomId_;
    QString filter_;
    QList<qsizetype> shown_;
};

} // namespace zv
