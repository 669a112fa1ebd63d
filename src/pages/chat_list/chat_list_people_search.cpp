// The chat list's people search: in search mode, colleagues among the direct-chat partners,
// the contacts and, for an announcements poster, the user directory, found 500 ms after the
// last change of the text. Only the answer of the current text reaches the list.

#include "api/async.h"
#include "api/logger.h"
#include "client/archived_chats_watcher.h"
#include "client/client.h"
#include "company/contacts/contact_book.h"
#include "company/contacts/contact_profiles.h"
#include "pages/chat_list/chat_list_controller.h"
#include "room/room_kinds.h"

namespace zv {

void ChatListController::clearPeopleSearch() {
    ++searchGeneration_;
    userSearchTimer_.reset();
    userSearchLoading_ = false;
    userSearchResults_.reset();
    userLookup_.reset();
}

void ChatListController::contactSheetChanged() {
    if (!disposed() && state_.searchActive && client_) {
        runDetached(runUserSearch(searchGeneration_, searchText_.trimmed()));
    }
}

void ChatListController::schedulePeopleSearch() {
    userSearchTimer_.reset();
    const bool telegramFolder =
        state_.filter == ActiveFilter::bridge && state_.bridgeSystem == &telegramLinkedSystem();
    if (!client_ || state_.showArchived || telegramFolder) {
        return;
    }
    userSearchTimer_ = client_->clock().callAfter(userSearchDelay, [this] {
        userSearchTimer_.reset();
        if (state_.searchActive && !disposed()) {
            runDetached(runUserSearch(searchGeneration_, searchText_.trimmed()));
        }
    });
}

QCoro::Task<void> ChatListController::runUserSearch(quint64 generation, QString query) {
    const QPointer<ChatListController> self(this);
    const std::shared_ptr<Client> client = client_;
    if (!client) {
        co_return;
    }
    if (!userSearchLoading_) {
        userSearchLoading_ = true;
        emit searchChanged();
        rebuild();
    }
    static const NoContactBooks noContacts;
    const ContactBookReader &contacts = contacts_ ? *contacts_ : noContacts;
    QList<Profile> people;
    AlternativeNames alternativeNames;
    std::optional<UserLookupEntry> lookup;
    bool failed = false;
    ++runningUserSearches_;
    try {
        people = co_await loadContactProfiles(*client, contacts, query, &alternativeNames);
        if (shouldOfferLookup(people, query, contacts.contactBook(*client), alternativeNames)) {
            if (std::optional<QString> username = parseUserSearchInput(query)) {
                lookup = UserLookupEntry{query, *username};
            }
        }
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Searching has crashed"), e);
        failed = true;
    }
    if (self) {
        --self->runningUserSearches_;
    }
    // A late answer of an older search, or one after the search mode ended, is dropped.
    if (!self || self->disposed() || generation != self->searchGeneration_ ||
        !self->state_.searchActive) {
        co_return;
    }
    if (failed && self->environment_.showMessage) {
        self->environment_.showMessage(qtTrId("actionFailed"));
    }
    self->userSearchLoading_ = false;
    self->userSearchResults_ = failed ? std::nullopt : std::optional(people);
    self->userLookup_ = lookup;
    emit self->searchChanged();
    self->rebuild();
}

void ChatListController::appendPeopleRows(QList<ChatListRow> &rows) const {
    if (!state_.searchActive || !userSearchResults_ ||
        (userSearchResults_->isEmpty() && !userLookup_)) {
        return;
    }
    ChatListRow header;
    header.kind = ChatListRow::Kind::sectionHeader;
    header.key = QStringLiteral("people_section_header");
    header.name = qtTrId("chatListPeople");
    rows.append(header);
    for (const Profile &person : *userSearchResults_) {
        ChatListRow row;
        row.kind = ChatListRow::Kind::person;
        row.key = QStringLiteral("person_") + person.userId;
        row.partnerId = person.userId;
        row.direct = true;
        row.name = person.displayName.value_or(person.userId);
        row.snippetBefore = person.userId;
        if (person.avatarUrl) {
            row.avatarUrl = person.avatarUrl->toString();
        }
        rows.append(row);
    }
    if (userLookup_) {
        ChatListRow row;
        row.kind = ChatListRow::Kind::userLookup;
        row.key = QStringLiteral("person_lookup");
        row.name = userLookup_->name;
        row.snippetBefore = qtTrId("chatListFindUsername").arg(userLookup_->username);
        rows.append(row);
    }
}

QCoro::Task<void> ChatListController::openPerson(QString userId) {
    const QPointer<ChatListController> self(this);
    const std::shared_ptr<Client> client = client_;
    if (!client) {
        co_return;
    }
    QString roomId;
    try {
        // A partner who left the chat is invited again.
        ArchivedChatsWatcher &watcher = ArchivedChatsWatcher::forClient(*client);
        roomId = co_await watcher.startDirectChat(userId);
    } catch (const std::exception &e) {
        if (self) {
            self->reportFailure("Unable to start the direct chat", e);
        }
        co_return;
    }
    if (self && !self->disposed() && !roomId.isEmpty() && self->environment_.go) {
        self->environment_.go(QStringLiteral("/rooms/") + roomId);
    }
}

} // namespace zv
