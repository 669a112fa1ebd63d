#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace zv {

// One row of the chat list body.
struct ChatListRow {
    enum class Kind { chat, archivedChats, savedMessages, sectionHeader, empty, skeleton };
    // The send status mark of the user's own last message.
    enum class Tick { none, single, double_, sending, error };

    Kind kind = Kind::chat;
    // "chat_list_item_" + room id, "archived_chats_row", "saved_messages_row", ...
    QString key;
    QString roomId;
    QString name;
    QString subtitle;
    QString time;
    Tick tick = Tick::none;
    QString preview;
    QString senderName;
    bool previewRedacted = false;
    bool thread = false;
    QString draft;
    QString typing;
    QString avatarUrl;
    int unreadCount = 0;
    // Unread without a count: marked unread or a last event the user has not read.
    bool unreadMark = false;
    bool mention = false;
    bool pinnedMark = false;
    bool muted = false;
    bool developers = false;
    bool savedMessages = false;
    bool service = false;
    bool direct = false;
    bool invite = false;
    bool linked = false;
    double opacity = 1.0;

    bool operator==(const ChatListRow &) const = default;
};

// The rows of the chat list as the view shows them; the controller fills it on every
// rebuild and only the rows that changed are announced.
class ChatListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole,
        RoomIdRole,
        NameRole,
        SubtitleRole,
        TimeRole,
        TickRole,
        PreviewRole,
        SenderNameRole,
        PreviewRedactedRole,
        ThreadRole,
        DraftRole,
        TypingRole,
        AvatarUrlRole,
        UnreadCountRole,
        UnreadMarkRole,
        MentionRole,
        PinnedMarkRole,
        MutedRole,
        DevelopersRole,
        SavedMessagesRole,
        ServiceRole,
        DirectRole,
        InviteRole,
        LinkedRole,
        OpacityRole,
    };

    explicit ChatListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ChatListRow> &rows() const { return rows_; }
    void setRows(QList<ChatListRow> rows);
    // The row's value of a role by its name, for tests and views.
    Q_INVOKABLE QVariant get(int row, const QString &roleName) const;

    static QString kindName(ChatListRow::Kind kind);
    static QString tickName(ChatListRow::Tick tick);

signals:
    void countChanged();

private:
    QList<ChatListRow> rows_;
};

} // namespace zv
