/*
 * Backs the folder editor: it shows the candidate chats filtered by a query, keeps the ticked ones
 * in a set, and on save writes the result as room tags. The constructor copies each room's id,
 * name and avatar, so the rows do not follow later room changes. The name, query, ticks, error and
 * saving flag all notify through one signal, changed. A save first checks the name, then hands
 * copies of the state to saveChatFolder, which adds the new tag, calls the rename callback and
 * removes the old tag. The saving flag blocks toggles and a second save until the requests end.
 */
#include "pages/chat_list/chat_folder_editor.h"

#include "api/async.h"
#include "api/logger.h"
#include "app/run_with_loading_dialog.h"
#include "client/archived_chats_watcher.h"
#include "client/client.h"
#include "room/room.h"
#include "services/l10n.h"

namespace zv {

namespace {
const QString tagPrefix = QStringLiteral("u.");
} // namespace

// "u.Work" gives "Work", while "Work" comes back unchanged.
QString folderNameOfTag(const QString &tag) {
    return tag.startsWith(tagPrefix) ? tag.mid(tagPrefix.size()) : tag;
}

std::optional<QString> validateFolderName(const QString &text) {
    if (text.trimmed().isEmpty()) {
        return qtTrId("chatMenuEnterFolderName");
    }
    return std::nullopt;
}

// Arguments are taken by value because the coroutine is suspended during requests and must not
// depend on the caller's variables. Both room lists are complete before the first request, so tags
// changed along the way cannot alter the plan.
QCoro::Task<void> saveChatFolder(QSet<QString> selected, std::shared_ptr<Client> client,
                                 QSet<QString> candidates, QString newTag,
                                 std::function<void()> followRename, QString oldTag,
                                 QPointer<ArchivedChatsWatcher> watcher) {
    const QString userId = client->userID().value_or(QString());
    const QList<std::shared_ptr<Room>> rooms = client->rooms;
    QList<std::shared_ptr<Room>> keep;
    QList<std::shared_ptr<Room>> drop;
    for (const std::shared_ptr<Room> &room : rooms) {
        const bool carriesOld = room->tags().contains(oldTag);
        // The ticks decide for an offered room; an unoffered one stays in the folder only if it
        // already carries the old tag. An offered, unticked room that carries it lands in drop
        // alone.
        const bool kept =
            candidates.contains(room->id()) ? selected.contains(room->id()) : carriesOld;
        if (kept) {
            keep.append(room);
        }
        // Under an unchanged name a kept room must not lose its tag. When "u.A" becomes "u.B", a
        // kept room that carries "u.A" is in both lists: it gains "u.B" first and loses "u.A"
        // later.
        if (carriesOld && !(newTag == oldTag && kept)) {
            drop.append(room);
        }
    }
    for (const std::shared_ptr<Room> &room : keep) {
        const QMap<QString, Tag> tags = room->tags();
        // Rooms that show the new tag already need no request, so a repeated save does not send
        // those again.
        if (tags.contains(newTag)) {
            continue;
        }
        // Stays an empty object when the room had no order under the old tag.
        QJsonObject content;
        if (const auto old = tags.constFind(oldTag); old != tags.cend() && old->order) {
            content.insert(QStringLiteral("order"), *old->order);
        }
        co_await client->setRoomTag(userId, room->id(), newTag, content);
        // The watcher can be destroyed while the request is awaited, so the pointer is tested
        // after each one.
        if (watcher) {
            watcher->setTagLocally(*room, newTag, content);
        }
    }
    // At this point every kept room has the new tag and none has lost the old one through this
    // save, so a view that switches folders now finds its chats. If adding a tag failed, the
    // exception leaves before this call and the view stays on the old tag.
    followRename();
    for (const std::shared_ptr<Room> &room : drop) {
        co_await client->removeRoomTag(userId, room->id(), oldTag);
        if (watcher) {
            watcher->setTagLocally(*room, oldTag, std::nullopt);
        }
    }
}

ChatFolderEditor::ChatFolderEditor(
    std::shared_ptr<Client> client, QPointer<ArchivedChatsWatcher> watcher, DialogHost *dialogs,
    QString folderTag, QList<std::shared_ptr<Room>> candidates,
    std::function<void(const QString &, const QString &)> followRename, QObject *parent)
    : QObject(parent)
    , client_(std::move(client))
    , watcher_(std::move(watcher))
    , dialogs_(dialogs)
    , folderTag_(std::move(folderTag))
    , followRename_(std::move(followRename))
    , name_(folderNameOfTag(folderTag_)) {
    // Ticks start from the rooms that carry the folder's tag now. The order of the candidates is
    // kept, and rows() and selectedIds() rely on it.
    for (const std::shared_ptr<Room> &room : candidates) {
        Candidate candidate;
        candidate.roomId = room->id();
        candidate.name = room->displayName();
        if (const std::optional<QUrl> avatar = room->avatarUrl()) {
            candidate.avatarUrl = avatar->toString();
        }
        candidates_.append(candidate);
        if (room->tags().contains(folderTag_)) {
            selected_.insert(room->id());
        }
    }
    // Every property notifies through changed, so a language switch makes the bindings read them
    // all again.
    connect(&L10n::instance(), &L10n::languageChanged, this, &ChatFolderEditor::changed);
}

ChatFolderEditor::~ChatFolderEditor() = default;

void ChatFolderEditor::setName(const QString &name) {
    // An equal text emits nothing, which keeps a two-way binding from echoing. Trimming waits
    // until the save, so spaces can be typed freely.
    if (name != name_) {
        name_ = name;
        emit changed();
    }
}

void ChatFolderEditor::setQuery(const QString &query) {
    if (query != query_) {
        query_ = query;
        emit changed();
    }
}

// The match ignores case and outer spaces of the query. A blank query becomes an empty string,
// which every name contains, so all candidates are listed.
QVariantList ChatFolderEditor::rows() const {
    const QString wanted = query_.trimmed().toLower();
    QVariantList rows;
    for (const Candidate &candidate : candidates_) {
        if (!candidate.name.toLower().contains(wanted)) {
            continue;
        }
        rows.append(
            QVariantMap{{QStringLiteral("roomId"), candidate.roomId},
                        {QStringLiteral("name"), candidate.name},
                        {QStringLiteral("avatarUrl"), candidate.avatarUrl},
                        {QStringLiteral("selected"), selected_.contains(candidate.roomId)}});
    }
    return rows;
}

bool ChatFolderEditor::nothingFound() const {
    return rows().isEmpty();
}

// Walks the candidates rather than the set, because a QSet has no dependable order.
QStringList ChatFolderEditor::selectedIds() const {
    QStringList ids;
    for (const Candidate &candidate : candidates_) {
        if (selected_.contains(candidate.roomId)) {
            ids.append(candidate.roomId);
        }
    }
    return ids;
}

// Ignored during a save, which works on a copy of the set and would miss the change.
void ChatFolderEditor::toggle(const QString &roomId) {
    if (saving_) {
        return;
    }
    // remove() returns true if the id was ticked, and then the untick is done. Otherwise the id is
    // added, but only if it belongs to a candidate, so the set never holds rooms that were not
    // offered.
    if (!selected_.remove(roomId)) {
        const bool offered = std::any_of(candidates_.cbegin(), candidates_.cend(),
                                         [&](const Candidate &c) { return c.roomId == roomId; });
        if (!offered) {
            return;
        }
        selected_.insert(roomId);
    }
    emit changed();
}

void ChatFolderEditor::save() {
    runDetached(saveTask());
}

// Awaitable form of save(). It does not throw for a failed request: the outcome shows in whether
// finished is emitted.
QCoro::Task<void> ChatFolderEditor::saveTask() {
    if (saving_ || !client_) {
        co_return;
    }
    const QString name = name_.trimmed();
    const QString newTag = tagPrefix + name;
    nameError_.clear();
    if (const std::optional<QString> blank = validateFolderName(name)) {
        // The check for a taken name runs only for a changed tag, since the folder's own rooms
        // carry the current one and would make it look taken.
        nameError_ = *blank;
    } else if (newTag != folderTag_) {
        // Any room counts, archived chats and spaces too.
        const QList<std::shared_ptr<Room>> rooms = client_->rooms;
        const bool taken = std::any_of(rooms.cbegin(), rooms.cend(), [&](const auto &room) {
            return room->tags().contains(newTag);
        });
        if (taken) {
            nameError_ = qtTrId("chatFolderNameTaken");
        }
    }
    // Emitted before the early return so that a new error appears and an old one disappears.
    emit changed();
    if (!nameError_.isEmpty()) {
        co_return;
    }
    // The editor may be closed and destroyed while requests run; after the await only this guarded
    // pointer may be used.
    const QPointer<ChatFolderEditor> self(this);
    saving_ = true;
    emit changed();
    QSet<QString> candidates;
    for (const Candidate &candidate : candidates_) {
        candidates.insert(candidate.roomId);
    }
    const QString oldTag = folderTag_;
    const auto rename = followRename_;
    std::function<void()> follow = [rename, oldTag, newTag] {
        if (rename) {
            rename(oldTag, newTag);
        }
    };
    // Captures copies and never this, so the save can finish without the editor. A coroutine
    // lambda reads its captures from the closure object, so that object has to live until the task
    // ends; the local variable ensures this in the branch without dialogs.
    std::function<QCoro::Task<bool>()> run = [selected = selected_, client = client_, candidates,
                                              newTag, follow = std::move(follow), oldTag,
                                              watcher = watcher_]() -> QCoro::Task<bool> {
        co_await saveChatFolder(selected, client, candidates, newTag, follow, oldTag, watcher);
        co_return true;
    };
    bool failed = false;
    if (dialogs_) {
        // The dialog tells the user; the editor stays open for another try.
        const TaskResult<bool> result =
            co_await runWithErrorDialog<bool>(*dialogs_, *client_->sharedClock(), std::move(run));
        failed = result.isError();
    } else {
        try {
            co_await run();
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Unable to save the folder"), e);
            failed = true;
        }
    }
    if (!self) {
        co_return;
    }
    // Cleared after a failure as well, so the user can try again. finished comes last, when the
    // editor is idle, and nothing touches the editor after it.
    self->saving_ = false;
    emit self->changed();
    if (!failed) {
        emit self->finished(newTag);
    }
}

} // namespace zv
