#pragma once

#include "api/cached_stream_controller.h"
#include "api/sync_update.h"
#include "api/user_directory_search_response.h"
#include "app/page_state.h"
#include "client/client_types.h"
#include "pages/chat/mute_duration.h"
#include "pages/chat/sheet_layout.h"
#include "pages/chat_list/chat_context_menu.h"
#include "pages/chat_list/chat_list_item_actions.h"
#include "pages/chat_list/chat_list_model.h"
#include "pages/chat_list/chat_list_rules.h"
#include "pages/chat_list/mute_label_source.h"
#include "pages/chat_list/telegram_login_folders.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

Q_MOC_INCLUDE("pages/chat_list/chat_folder_editor.h")

namespace zv {

class ChatFolderEditor;

class ArchivedChatsWatcher;
class DialogHost;
enum class ChatLeaveKind;
class Client;
class Clock;
class Room;
class MessageSearchEngine;
class MessageSearchSource;
class SettingsStore;
class TelegramBridgeMonitor;

// The people search's last entry, offered when nobody found is the user the text names: the
// text as typed (trimmed), which the contact sheet is opened with and looks up itself, and the
// user name read from it, which the row names.
struct UserLookupEntry {
    QString name;
    QString username;

    bool operator==(const UserLookupEntry &) const = default;
};

// One entry of the folder bar (chips when narrow, a rail when wide).
struct ChatListFolder {
    Q_GADGET
    QML_VALUE_TYPE(chatListFolder)
    Q_PROPERTY(QString label MEMBER label)
    // The name of its Material icon.
    Q_PROPERTY(QString icon READ icon)
    Q_PROPERTY(bool selected MEMBER selected)
    // Unread chats the folder lists.
    Q_PROPERTY(int unread MEMBER unread)
    // Every one of them is muted or notifies on mentions only.
    Q_PROPERTY(bool unreadQuiet MEMBER unreadQuiet)
    Q_PROPERTY(bool loading MEMBER loading)
    // The folder of a tag; it has no tooltip.
    Q_PROPERTY(bool isTag READ isTag)
    // One Telegram login's folder, shown with the login's avatar: the Telegram icon with the
    // first character of its label in a small round badge.
    Q_PROPERTY(bool isLogin READ isLogin)
    Q_PROPERTY(QString badgeLetter READ badgeLetter)
    // What its view keys end in: the tag, else the filter's name ("bridge." and the login
    // folder's id for a login's folder).
    Q_PROPERTY(QString name READ name)

public:
    ActiveFilter filter = ActiveFilter::allChats;
    QString tag;
    QString label;
    bool selected = false;
    int unread = 0;
    bool unreadQuiet = true;
    // A Telegram folder whose chats the bridge is still bringing in.
    bool loading = false;
    // The room id of the login's bridge space for a Telegram login folder, else empty.
    QString folderId{};

    // Telegram's entries carry its icon.
    QString icon() const {
        return filter == ActiveFilter::bridge ? QStringLiteral("telegram") : folderIconName(filter);
    }
    bool isTag() const { return filter == ActiveFilter::tag; }
    bool isLogin() const { return !folderId.isEmpty(); }
    QString badgeLetter() const { return label.left(1); }
    QString name() const {
        if (isLogin()) {
            return activeFilterName(filter) + QLatin1Char('.') + folderId;
        }
        return isTag() ? tag : activeFilterName(filter);
    }
    bool operator==(const ChatListFolder &) const = default;
};

// One chip of the Telegram folder: all its chats, or one kind of them.
struct TelegramKindChip {
    Q_GADGET
    QML_VALUE_TYPE(telegramKindChip)
    // "" for all, else "direct", "group" or "channel".
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString label MEMBER label)
    // The folder's unread chats of the chip's kind; 0 shows no count.
    Q_PROPERTY(int unread MEMBER unread)
    Q_PROPERTY(bool selected MEMBER selected)
    // What its view key ends in: "all" or the kind.
    Q_PROPERTY(QString name READ name)

public:
    QString kind;
    QString label;
    int unread = 0;
    bool selected = false;

    QString name() const { return kind.isEmpty() ? QStringLiteral("all") : kind; }
    bool operator==(const TelegramKindChip &) const = default;
};

// What the chat list page works with; none of it is owned.
class ContactBookReader;

struct ChatListEnvironment {
    SettingsStore *store = nullptr;
    // Goes to a route of the app ("/rooms/" + room id).
    std::function<void(const QString &location)> go;
    // The 4-second message bar.
    std::function<void(const QString &text)> showMessage;
    // The company's privacy rule; none hides nothing.
    std::function<bool(const Room &)> isHiddenByPrivacy;
    // The address books the people search reads; none finds partners only.
    const ContactBookReader *contacts = nullptr;
    // The app's dialogs, which ask before a chat is left, deleted or declined and show its
    // progress; none leaves those entries doing nothing.
    DialogHost *dialogs = nullptr;
    // The account's Telegram bridge monitor, which the list listens to while it shows the
    // account; none without a bridge.
    std::function<TelegramBridgeMonitor *(Client &)> telegramMonitor;
};

// The state behind the chat list page of the active account: the folder, the archive,
// the search text, the title with the sync state, and the rows of the body, rebuilt at
// once on a sync update and then at most once a second.
class ChatListController : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ChatApp.createChatListPage")
    Q_PROPERTY(zv::ChatListModel *model READ modelPointer CONSTANT)
    Q_PROPERTY(QString activeFilter READ activeFilterText NOTIFY folderChanged)
    Q_PROPERTY(QString activeTag READ activeTag NOTIFY folderChanged)
    Q_PROPERTY(QList<zv::ChatListFolder> folders READ folders NOTIFY foldersChanged)
    Q_PROPERTY(bool showArchived READ showArchived NOTIFY folderChanged)
    Q_PROPERTY(bool searchActive READ searchActive NOTIFY searchChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchChanged)
    Q_PROPERTY(bool userSearchLoading READ userSearchLoading NOTIFY searchChanged)
    Q_PROPERTY(QString title READ title NOTIFY syncStateChanged)
    Q_PROPERTY(QString syncLine READ syncLine NOTIFY syncStateChanged)
    Q_PROPERTY(bool syncLineVisible READ syncLineVisible NOTIFY syncStateChanged)
    Q_PROPERTY(bool syncError READ syncError NOTIFY syncStateChanged)
    // 0 to 1, or -1 without progress.
    Q_PROPERTY(double syncProgress READ syncProgress NOTIFY syncStateChanged)
    Q_PROPERTY(QString openRoomId READ openRoomId WRITE setOpenRoomId NOTIFY openRoomIdChanged)
    // The message search of search mode: running, and whether "Search more" can find more.
    Q_PROPERTY(bool messageSearchBusy READ messageSearchBusy NOTIFY messageSearchChanged)
    Q_PROPERTY(bool messageSearchHasMore READ messageSearchHasMore NOTIFY messageSearchChanged)
    // A pin, unpin or reorder of the pinned chats is running.
    Q_PROPERTY(bool pinBusy READ pinBusy NOTIFY pinBusyChanged)
    // The Telegram folder is open while the bridge still brings in its chats: the loading line
    // and its "N chats found".
    Q_PROPERTY(bool telegramLoading READ telegramLoading NOTIFY telegramChanged)
    Q_PROPERTY(QString telegramChatsFound READ telegramChatsFound NOTIFY telegramChanged)
    // The Telegram folder is shown: the strip with the loading line and the chips is up.
    Q_PROPERTY(bool telegramFolderActive READ telegramFolderActive NOTIFY folderChanged)
    // The chips that narrow the Telegram folder to a kind of chat; none while its chats are
    // all of one kind.
    Q_PROPERTY(QList<zv::TelegramKindChip> telegramChips READ telegramChips NOTIFY telegramChanged)
    // The list is scrolled to its top (it starts there).
    Q_PROPERTY(bool atTop READ atTop NOTIFY atTopChanged)

public:
    static constexpr std::chrono::milliseconds rebuildPause = std::chrono::seconds(1);
    static constexpr int maxPinnedChats = 10;
    static constexpr std::chrono::milliseconds messageSearchDelay{400};
    static constexpr std::chrono::milliseconds userSearchDelay{500};
    // About 3 ms of rows on a desktop, rooms with a preview to format.
    static constexpr int freshRowsPerRebuild = 60;

    explicit ChatListController(ChatListEnvironment environment, QObject *parent = nullptr);
    ~ChatListController() override;

    // Follows another account (or none); folder, archive and search stay.
    void setClient(std::shared_ptr<Client> client) { setActiveClient(std::move(client)); }
    Client *client() const { return client_.get(); }

    ChatListModel &model() { return model_; }
    ChatListModel *modelPointer() { return &model_; }
    const ChatListFolderState &folderState() const { return state_; }
    QString activeFilterText() const { return activeFilterName(state_.filter); }
    QString activeTag() const { return state_.tag; }
    const QList<ChatListFolder> &folders() const { return folders_; }
    bool showArchived() const { return state_.showArchived; }
    bool searchActive() const { return state_.searchActive; }
    QString searchText() const { return searchText_; }
    // The people search of the search mode runs; its colleagues, once it has answered.
    bool userSearchLoading() const { return userSearchLoading_; }
    const std::optional<QList<Profile>> &userSearchResults() const { return userSearchResults_; }
    // People searches not yet answered, the dropped older ones too.
    int runningUserSearches() const { return runningUserSearches_; }
    QString title() const;
    QString syncLine() const;
    bool syncLineVisible() const;
    bool syncError() const;
    double syncProgress() const;
    QString openRoomId() const { return openRoomId_; }
    void setOpenRoomId(const QString &roomId);
    bool atTop() const { return atTop_; }
    // The list's scroll offset after each scroll: at the top when it is 0 or less; an offset
    // that is not a number is not at the top. Told only when that changes.
    Q_INVOKABLE void setScrollOffset(double offset);
    // Keeps a registration of the page (its back handler) as long as the page lives.
    void holdSubscription(Subscription subscription) { held_.push_back(std::move(subscription)); }

    // Folder bar: "allChats", "groups", "messages", "bridge" (Telegram) or "tag" with a tag.
    void setActiveFilter(ActiveFilter filter, const QString &tag = {},
                         const LinkedSystem *linkedSystem = nullptr,
                         std::optional<QString> folderId = std::nullopt);
    Q_INVOKABLE void selectFolder(int index);
    Q_INVOKABLE void openArchive();
    Q_INVOKABLE void closeArchive();
    Q_INVOKABLE void search(const QString &text);
    Q_INVOKABLE void startSearch();
    Q_INVOKABLE void cancelSearch();
    // The message search (chat_list_message_search.cpp), over the rooms the list shows.
    MessageSearchEngine &messageSearch() { return *messageSearch_; }
    bool messageSearchBusy() const;
    bool messageSearchHasMore() const;
    Q_INVOKABLE void searchMoreMessages();
    // A tap on a found message: the chat at that event.
    Q_INVOKABLE void openMessageResult(const QString &roomId, const QString &eventId);
    // A tap on a row.
    Q_INVOKABLE void activateRow(int row);
    // The contact sheet closed with a change: the people are searched again.
    Q_INVOKABLE void contactSheetChanged();
    Q_INVOKABLE void openChat(const QString &roomId);
    // The buttons of an invitation's row: accepting joins and opens the chat, declining
    // leaves the room.
    Q_INVOKABLE void acceptInvite(const QString &roomId);
    Q_INVOKABLE void declineInvite(const QString &roomId);
    // The system back action: false when the page used it to leave the archive or search.
    Q_INVOKABLE bool handleBack();
    // Builds the rows now.
    Q_INVOKABLE void rebuild();

    // The swipe actions of a row, owned by the row's view.
    Q_INVOKABLE zv::ChatListItemActions *createItemActions(const QString &roomId, QObject *view);
    // The one row whose actions are open: opening another closes the first.
    ChatListItemActions *openItemActions() const { return openItemActions_; }
    void setOpenItemActions(ChatListItemActions *actions);
    // Empties the holder, animating the open row back to rest.
    Q_INVOKABLE void closeSwipedItem();

    // What a chat row offers (chat_list_actions.cpp): the menu (its folder form after
    // "More"), the swipe strip's two sides, and none of them for a room not shown.
    Q_INVOKABLE QList<zv::ChatRowMenuEntry> menuEntries(const QString &roomId,
                                                        bool folderMode = false);
    Q_INVOKABLE QList<zv::ChatRowMenuEntry> swipeLeadingEntries(const QString &roomId);
    Q_INVOKABLE QList<zv::ChatRowMenuEntry> swipeTrailingEntries(const QString &roomId);
    Q_INVOKABLE bool hasSwipeRow(const QString &roomId);
    Q_INVOKABLE double swipeEntryWidthFor(double availableWidth) const {
        return swipeEntryWidth(availableWidth);
    }
    Q_INVOKABLE double swipeRestingOffsetFor(double offset, double velocity, double leadingExtent,
                                             double trailingExtent) const {
        return swipeRestingOffset(offset, velocity, leadingExtent, trailingExtent);
    }
    // Carries out a chosen entry; asks through the signals below where the user decides more.
    Q_INVOKABLE void performChatContextAction(const QString &roomId, const QString &action);
    QCoro::Task<void> runChatContextAction(QString roomId, ChatContextAction action);
    // The answers to those questions. A negative duration mutes until unmuted.
    Q_INVOKABLE void muteChatChosen(const QString &roomId, zv::MuteDuration::Value duration);
    void muteChatFor(const QString &roomId, qint64 durationMs);
    // The mute label of the row that owns it, kept by the row: one per row, following the
    // row's room when the row is reused.
    Q_INVOKABLE zv::MuteLabelSource *muteLabelFor(const QString &roomId, QObject *owner);
    Q_INVOKABLE void confirmBlock(const QString &roomId);
    // False for a name that is empty once trimmed; the chat gets the tag "u." + name.
    Q_INVOKABLE bool addChatToFolder(const QString &roomId, const QString &name);
    // A drop in the pinned section: the rows as shown, and where one moved from and to.
    Q_INVOKABLE void reorderPinned(const QStringList &shownRoomIds, int oldIndex, int newIndex);
    QCoro::Task<void> reorderPinnedChats(QStringList shownRoomIds, int oldIndex, int newIndex);
    // A pinned row let go after a drag by `offset` (rows of `rowHeight`): it takes the place
    // it was dropped at. False when it stays where it was (a touch drag then counts as a long
    // press).
    Q_INVOKABLE bool dropPinnedRow(const QString &roomId, double offset, double rowHeight);
    // The folder chip's menu: a tag folder offers "Edit folder".
    Q_INVOKABLE QList<zv::ChatRowMenuEntry> folderMenuEntries(int folderIndex) const;
    // "Edit folder": asks the view for the folder's editor.
    Q_INVOKABLE void editFolder(int folderIndex);
    // The editor of the tag folder, owned by the view that shows it.
    Q_INVOKABLE zv::ChatFolderEditor *createFolderEditor(const QString &tag, QObject *view);
    // The stored chatFilter and the shown folder follow a renamed tag folder.
    void followFolderRename(const QString &oldTag, const QString &newTag);
    // Where the page's questions go: a dialog in the wide layout, else a bottom sheet.
    Q_INVOKABLE zv::SheetPlacement sheetGeometry(qreal windowWidth, qreal windowHeight) const {
        return adaptiveSheetPlacement(QSizeF(windowWidth, windowHeight));
    }
    // Opens Saved Messages, making it first when the account has none.
    Q_INVOKABLE void openSavedMessages();
    QCoro::Task<void> openSavedMessagesTask();

    bool pinBusy() const { return pinBusy_; }
    bool telegramLoading() const;
    QString telegramChatsFound() const;
    TelegramBridgeMonitor *telegramMonitor() const;
    bool telegramFolderActive() const { return zv::telegramFolderActive(state_); }
    // The account's Telegram login folders as the last rebuild found them.
    const QList<TelegramLoginFolder> &telegramFolders() const { return telegramFolders_; }
    // The login folder the bridge filter shows: none with fewer than two, else the chosen one
    // or the first.
    std::optional<TelegramLoginFolder> currentTelegramFolder() const;
    // The chosen kind while the Telegram folder has a chat of it, else none.
    std::optional<BridgeRoomKind> effectiveTelegramKind() const { return state_.telegramKind; }
    const QList<TelegramKindChip> &telegramChips() const { return telegramChips_; }
    // A chip: "" for all, else "direct", "group" or "channel".
    Q_INVOKABLE void setTelegramSubFilter(const QString &kind);
    // The account's pinned chats the list can show, in their order.
    QStringList pinnedChatIds();
    // Pins the room first among the pinned chats, or unpins it.
    QCoro::Task<void> togglePin(std::shared_ptr<Room> room);
    // Gives the rooms (in their new order) the favourite orders that keep the moved one
    // there, shown at once and then sent one after the other. A refused request puts back
    // only the orders the server did not take.
    QCoro::Task<void> applyFavouriteOrder(QList<std::shared_ptr<Room>> rooms, int moved);
    static QCoro::Task<void> markChatReadOrUnread(std::shared_ptr<Room> room);
    // The name a chat's row shows (the go-to-chat switcher's rows too): "Saved Messages" for
    // the saved-messages chat, else the room's display name.
    static QString rowName(const ChatListRoomFacts &facts);

signals:
    void folderChanged();
    void foldersChanged();
    void searchChanged();
    void syncStateChanged();
    void openRoomIdChanged();
    void rebuilt();
    void pinBusyChanged();
    void telegramChanged();
    void atTopChanged();
    void messageSearchChanged();
    // The folder editor for the tag ("u." + name).
    void folderEditorRequested(const QString &tag);
    // Questions for the user about a chosen entry; each answer comes back through the
    // matching invokable.
    void muteOptionsRequested(const QString &roomId);
    void blockConfirmationRequested(const QString &roomId, const QString &title);
    // The folders the chat is not in yet (names without "u."); none asks for a new name.
    void folderChoiceRequested(const QString &roomId, const QStringList &folders);
    void folderNameRequested(const QString &roomId);
    // The look-up row: the contact sheet for the text as typed, which it reads the user name
    // from.
    void contactSheetRequested(const QString &typed);

protected:
    void onActiveClientChanged(const std::shared_ptr<Client> &previous) override;
    void release() override;

private:
    // Stops the waiting and the running message search and forgets its results.
    void resetMessageSearch();
    // Runs the message search 400 ms after the last change of the text.
    void scheduleMessageSearch();
    void startMessageSearch();
    QList<std::shared_ptr<MessageSearchSource>> messageSearchSources();
    // The "Messages" section of search mode: its header, the results and the last item.
    void appendMessageResultRows(QList<ChatListRow> &rows, bool chatsFound);
    void appendPeopleRows(QList<ChatListRow> &rows) const;
    void clearPeopleSearch();
    void schedulePeopleSearch();
    QCoro::Task<void> runUserSearch(quint64 generation, QString query);
    QCoro::Task<void> openPerson(QString userId);
    void restoreFolder();
    void storeFolder();
    void onSyncUpdate(const SyncUpdate &update);
    // Rebuilds once the client's rooms are read from its store, when that is still running.
    void rebuildWhenLoaded();
    // Listens to the account's Telegram monitor (none: to none) in place of the last one.
    void followTelegramMonitor(TelegramBridgeMonitor *monitor);
    // The login folders, the chats the bridge filter shows and its kind, from the rooms
    // (chat_list_telegram.cpp).
    void refreshTelegramState(const QList<ChatListRoomFacts> &facts);
    // The chips for the Telegram folder's chats.
    void buildTelegramChips(const QList<ChatListRoomFacts> &facts);
    // The folder bar's Telegram entries, after "All chats".
    void appendTelegramFolders(QList<ChatListFolder> &entries,
                               const QList<ChatListRoomFacts> &facts) const;
    std::optional<BridgeRoomKind> chosenTelegramKind() const;
    void scheduleRebuild();
    void onPauseEnded();
    // Typing that ends on its own changes the room without a sync update.
    void watchRoom(const std::shared_ptr<Room> &room);
    void onRoomUpdate(const QString &roomId);
    QCoro::Task<void> joinAndOpen(std::shared_ptr<Room> room);
    QCoro::Task<void> decline(std::shared_ptr<Room> room);
    void onJoiningChanged(const QString &roomId);
    std::shared_ptr<Room> listedRoom(const QString &roomId) const;
    ChatRowFacts menuFactsOf(Room &room) const;
    void setPinBusy(bool busy);
    void reportFailure(const char *what, const std::exception &e);
    QCoro::Task<void> runPin(std::shared_ptr<Room> room);
    QCoro::Task<void> setArchived(std::shared_ptr<Room> room, bool archived);
    QCoro::Task<void> changeFolderTag(std::shared_ptr<Room> room, QString tag, bool add);
    // Leave, delete and decline from the menu or the swipe row: asked and run by the app's
    // dialogs, then the list goes on without the chat.
    QCoro::Task<void> leaveOrDeleteChat(std::shared_ptr<Room> room, ChatLeaveKind kind);
    QCoro::Task<void> blockPartner(std::shared_ptr<Room> room);
    QCoro::Task<void> runGuarded(std::function<QCoro::Task<void>()> action);
    // The row of a room without its draft; kept until the room changes.
    // The room's row: built when it changed and this rebuild's budget allows, else its last
    // one until the next turn.
    const ChatListRow &cachedRow(const ChatListRoomFacts &facts);
    // A rebuild that showed old rows goes on after the current frame.
    void continueWithStaleRows();
    ChatListRow chatRow(const ChatListRoomFacts &facts) const;
    // Starts the load of the members a room without a name is named after, once per change
    // of what names it; the row is built again when they are in.
    void loadHeroesWhenDue(const ChatListRoomFacts &facts);
    QCoro::Task<void> loadHeroes(std::shared_ptr<Room> room);
    // A drawn row names its sender from his user id: the room looks his member up.
    void lookUpDrawnSender(const QString &roomId, const QString &userId);
    void startSenderLookups();
    ChatListRow rowWithDraft(const ChatListRoomFacts &facts);
    // The room's draft on one line, read from the store once and again after each change.
    const std::optional<QString> &draftPreview(const QString &roomId);
    QList<ChatListRoomFacts> currentFacts();
    void invalidateAll();
    // The folder bar's entries with their unread badges.
    void buildFolders(const QList<ChatListRoomFacts> &facts);

    ChatListEnvironment environment_;
    ChatListModel model_;
    std::shared_ptr<Client> client_;
    ChatListFolderState state_;
    FolderTagCounts tagCounts_;
    QString searchText_;
    MessageSearchEngine *messageSearch_ = nullptr;
    std::shared_ptr<void> messageSearchTimer_;
    const ContactBookReader *contacts_ = nullptr;
    std::shared_ptr<void> userSearchTimer_;
    // Raised by every new search text, so that an older people search's answer is dropped.
    quint64 searchGeneration_ = 0;
    bool userSearchLoading_ = false;
    int runningUserSearches_ = 0;
    std::optional<QList<Profile>> userSearchResults_;
    // The look-up row's entry, when nobody found is the user the text names.
    std::optional<UserLookupEntry> userLookup_;
    QString openRoomId_;
    Subscription syncSubscription_;
    Subscription statusSubscription_;
    Subscription loginSubscription_;
    // The client's watcher, which joins colleagues' invitations while the list is shown.
    QPointer<ArchivedChatsWatcher> watcher_;
    QPointer<TelegramBridgeMonitor> telegramMonitor_;
    // The Telegram chats the last rebuild found still loading.
    QSet<QString> telegramLoadingChats_;
    QList<TelegramLoginFolder> telegramFolders_;
    QList<TelegramKindChip> telegramChips_;
    // The chosen kind when the account has no Telegram monitor.
    std::optional<BridgeRoomKind> localTelegramKind_;
    QMetaObject::Connection telegramConnection_;
    QMetaObject::Connection joiningConnection_;
    QMetaObject::Connection hiddenEventsConnection_;
    std::optional<SyncStatusUpdate> lastStatus_;
    // The last rebuild saw the client's since-token, so it listed the rooms.
    bool rowsSynced_ = false;
    // The client's first answer from the server is applied to its rooms: they are listed
    // while the answer is still being stored.
    bool firstAnswerApplied_ = false;
    std::shared_ptr<void> pause_;
    bool rebuildDue_ = false;
    bool restored_ = false;
    // What a rebuild reuses of rooms no sync update touched since the last one.
    QHash<QString, ChatListRoomFacts> factsCache_;
    QHash<QString, ChatListRow> rowCache_;
    // The last rows of rooms changed since, shown until their turn to be built again comes: a
    // rebuild builds at most `freshRowsPerRebuild` rows and goes on with the rest on the next
    // turn, so a thousand changed rooms never hold the UI thread for one long turn.
    QHash<QString, ChatListRow> staleRows_;
    int freshRowBudget_ = 0;
    bool staleRowsShown_ = false;
    bool continuationDue_ = false;
    QSet<QString> dirtyRooms_;
    bool allDirty_ = true;
    QDate cacheDay_;
    QString cacheLocale_;
    QList<ChatListFolder> folders_;
    struct RoomWatch {
        std::weak_ptr<Room> room;
        Subscription subscription;
    };
    std::unordered_map<QString, RoomWatch> roomWatches_;
    // Room id -> its draft preview (none without a draft), as draftPreview read it.
    QHash<QString, std::optional<QString>> draftPreviews_;
    // The settings' generation the previews were read at.
    quint64 draftsGeneration_ = 0;
    // Room id -> what its last heroes load was started for.
    QHash<QString, QString> heroesKeys_;
    // The room and sender pairs drawn rows had looked up, and those still to start.
    QSet<QString> senderLookups_;
    QList<std::pair<QString, QString>> pendingSenderLookups_;
    std::vector<Subscription> held_;
    QPointer<ChatListItemActions> openItemActions_;
    bool pinBusy_ = false;
    bool atTop_ = true;
};

} // namespace zv
