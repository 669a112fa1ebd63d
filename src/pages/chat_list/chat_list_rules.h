#pragma once

#include "api/matrix_names.h"
#include "room/room_kinds.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class Room;
struct LinkedSystem;

// The folders of the chat list, with the text each stores in the chatFilter setting.
enum class ActiveFilter { allChats, bridge, unread, groups, messages, tag };

QString activeFilterName(ActiveFilter filter);
// The Material icon of the folder bar's entry of the filter.
QString folderIconName(ActiveFilter filter);

// Where a room would be listed.
enum class ChatListLocation { allChats, folder, archivedChats };

// What the list rules read of one room, taken once per rebuild so that the passes over a
// large account stay cheap.
struct ChatListRoomFacts {
    std::shared_ptr<Room> room;
    QString id;
    bool space = false;
    const LinkedSystem *linkedSystem = nullptr;
    // What a Telegram chat is on Telegram; none for other rooms and for a Telegram chat
    // without bridge state.
    std::optional<BridgeRoomKind> bridgedKind;
    bool favourite = false;
    // A finite order within [0, 1]; anything else counts as none.
    std::optional<double> order;
    bool archived = false;
    bool savedMessages = false;
    bool developers = false;
    QString aliasLocalpart;
    bool hiddenService = false;
    bool hiddenByPrivacy = false;
    bool colleagueInvite = false;
    bool hasPartner = false;
    bool hasLastEvent = false;
    bool join = false;
    bool invite = false;
    int notificationCount = 0;
    bool markedUnread = false;
    QStringList tags;
};

// A direct chat without any event yet that nothing else keeps in the list.
bool isPlainDirectChat(const ChatListRoomFacts &facts);

// The favourite order when it is a finite number within [0, 1].
std::optional<double> validFavouriteOrder(const Room &room);

// The facts of every room of the client, in the client's order. The privacy test comes
// from the company services; none hides nothing.
QList<ChatListRoomFacts>
chatListFactsOf(Client &client, const std::function<bool(const Room &)> &isHiddenByPrivacy = {});
ChatListRoomFacts chatListFactsOf(const std::shared_ptr<Room> &room,
                                  const std::function<bool(const Room &)> &isHiddenByPrivacy = {});

bool isVisibleInChatList(const ChatListRoomFacts &room, ChatListLocation location);

// The folder the list shows and how.
struct ChatListFolderState {
    ActiveFilter filter = ActiveFilter::allChats;
    QString tag;
    const LinkedSystem *bridgeSystem = nullptr;
    std::optional<QString> bridgeFolderId;
    bool showArchived = false;
    bool searchActive = false;
    // Taken from the account at each rebuild, not chosen: the chats of the Telegram login
    // folder the bridge filter shows (none with fewer than two login folders), and the kind
    // of Telegram chat its chip narrows the folder to.
    std::optional<QSet<QString>> telegramFolderRooms;
    std::optional<BridgeRoomKind> telegramKind;

    bool operator==(const ChatListFolderState &) const = default;
};

bool filterAdmits(const ChatListFolderState &state, ActiveFilter filter,
                  const ChatListRoomFacts &room);
// The folder's rule with its visibility and membership tests; in search mode the filter
// itself only narrows a Telegram folder.
bool folderAdmits(const ChatListFolderState &state, ActiveFilter filter,
                  const ChatListRoomFacts &room, bool searchVariant = false);

using ChatListRooms = QList<const ChatListRoomFacts *>;

// Developers room first, then favourites by order, then the rest as given.
ChatListRooms orderChatList(ChatListRooms rooms);
ChatListRooms archivedChats(const ChatListFolderState &state,
                            const QList<ChatListRoomFacts> &rooms);
ChatListRooms visibleChats(const ChatListFolderState &state, const QList<ChatListRoomFacts> &rooms);
bool offersArchivedRow(const ChatListFolderState &state);
// The Telegram folder is shown (not the archive).
bool telegramFolderActive(const ChatListFolderState &state);
// A bridge space or a Telegram chat of kind space; never listed as a chat.
bool isBridgeSpace(const ChatListRoomFacts &room);

// Whether global account data of this type can change a chat's row. The encryption's keys
// and the company's key escrow (written again by every retry of an identity job) cannot.
bool accountDataDrawsChatRows(const QString &type);

// The client's room order while the chat list is shown: invites first, then the newest
// activity, favourites before the others where only one of two is a favourite.
int chatListRoomOrder(const Room &a, const Room &b);

// The user tags ("u." names) of the listed rooms with their counts, in the order met.
struct FolderTagCounts {
    QStringList order;
    QMap<QString, int> counts;
    bool contains(const QString &tag) const { return counts.contains(tag); }
};
FolderTagCounts countFolderTags(const QList<ChatListRoomFacts> &rooms);

// The folder a stored chatFilter value opens.
ChatListFolderState restoreChatFilter(const QString &stored, const FolderTagCounts &tags);
// The text a folder stores in chatFilter.
QString storedChatFilter(const ChatListFolderState &state);

} // namespace zv
