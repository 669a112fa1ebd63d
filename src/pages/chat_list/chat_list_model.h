#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace zv {

// What a row of the chat list body is.
namespace ChatListRowKind {
Q_NAMESPACE
QML_ELEMENT
// A found message of the message search; after the found messages, their end: "Nothing
// found" or "Search more".
enum class Value {
    chat,
    archivedChats,
    savedMessages,
    sectionHeader,
    empty,
    skeleton,
    messageResult,
    messageResultsEnd,
    // A colleague the people search found; a tap opens the direct chat.
    person,
    // After the people: the typed user name that nobody found is, looked up in the contact
    // sheet.
    userLookup
};
Q_ENUM_NS(Value)
} // namespace ChatListRowKind

// The send status mark of the user's own last message in a chat's row.
namespace ChatListTick {
Q_NAMESPACE
QML_ELEMENT
enum class Value { none, single, double_, sending, error };
Q_ENUM_NS(Value)
} // namespace ChatListTick

// One row of the chat list body.
struct ChatListRow {
    using Kind = ChatListRowKind::Value;
    using Tick = ChatListTick::Value;

    Kind kind = Kind::chat;
    // "chat_list_item_" + room id, "archived_chats_row", "saved_messages_row", ...
    QString key;
    QString roomId;
    QString name;
    QString subtitle;
    QString time;
    Tick tick = Tick::none;
    QString preview;
    // The chat has no message to preview yet.
    bool previewEmpty = false;
    QString senderName;
    // The sender the prefix names from his user id, as the room lacks his member: looked up
    // once the row is drawn.
    QString senderToLookUp;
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
    // The invitation's join is running.
    bool joining = false;
    bool linked = false;
    // A Telegram channel: its name follows an announcement icon.
    bool channel = false;
    // The partner of a direct chat, whose presence dot the row shows; empty for others.
    QString partnerId;
    // The users in the room's running call; 0 without one.
    int callParticipants = 0;
    bool callVideo = false;
    double opacity = 1.0;
    // A found message: its event and the text around the match, which is drawn bold.
    QString eventId;
    QString snippetBefore;
    QString snippetMatch;
    QString snippetAfter;
    // A section header's search is running; the end of the found messages offers more.
    bool busy = false;
    bool moreAvailable = false;
    // A row of the pinned section that can be dragged to a new place.
    bool reorderable = false;

    bool operator==(const ChatListRow &) const = default;
};

// The rows of the chat list as the view shows them; the controller fills it on every
// rebuild and only the rows that changed are announced.
class ChatListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the chat list controller")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role {
        // A ChatListRowKind::Value.
        KindRole = Qt::UserRole + 1,
        KeyRole,
        RoomIdRole,
        NameRole,
        SubtitleRole,
        TimeRole,
        // A ChatListTick::Value.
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
        JoiningRole,
        LinkedRole,
        PartnerIdRole,
        CallParticipantsRole,
        CallVideoRole,
        OpacityRole,
        EventIdRole,
        SnippetBeforeRole,
        SnippetMatchRole,
        SnippetAfterRole,
        BusyRole,
        MoreAvailableRole,
        ReorderableRole,
        ChannelRole,
    };

    explicit ChatListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ChatListRow> &rows() const { return rows_; }
    void setRows(QList<ChatListRow> rows);
    // Told the room and sender whenever a view reads the sender's name of a row whose sender
    // is still to be looked up: a view reads it only for the rows it draws.
    void setOnSenderDrawn(std::function<void(const QString &roomId, const QString &userId)> told) {
        onSenderDrawn_ = std::move(told);
    }

signals:
    void countChanged();

private:
    QList<ChatListRow> rows_;
    std::function<void(const QString &, const QString &)> onSenderDrawn_;
};

} // namespace zv
