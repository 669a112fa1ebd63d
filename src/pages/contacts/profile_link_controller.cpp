/*
 * Resolves a username to a colleague and, on request, stores that person as a contact and opens
 * the direct chat. The lookup starts in the constructor unless the link is the user's own; its
 * outcome lands in result_ and error_, from which the page's properties are derived. Adding works
 * on the last result and reports through messageShown and roomOpened. Both tasks can outlive the
 * controller, so after a wait they check a QPointer before they touch it.
 */
#include "pages/contacts/profile_link_controller.h"

#include "api/async.h"
#include "api/matrix_id.h"
#include "app/exception_to_user_text.h"
#include "client/client.h"
#include "company/contacts/contact_book.h"
#include "company/contacts/contacts_service.h"
#include "pages/contacts/contact_lookup_text.h"

#include <QPointer>

namespace zv {

ProfileLinkController::ProfileLinkController(std::shared_ptr<Client> client, QString username,
                                             bool fromScanner, QObject *parent)
    : QObject(parent)
    , client_(std::move(client))
    , username_(std::move(username))
    , fromScanner_(fromScanner) {
    const std::optional<QString> own =
        client_->userID() ? matrixIdLocalpart(*client_->userID()) : std::nullopt;
    // Case is ignored, so a link to "Anna" opened by "anna" counts as the own link and no lookup
    // runs.
    ownLink_ = own && own->compare(username_, Qt::CaseInsensitive) == 0;
    if (ownLink_) {
        loading_ = false;
        return;
    }
    runDetached(lookupTask());
}

QString ProfileLinkController::userId() const {
    return result_ ? result_->userId : QString();
}

QString ProfileLinkController::name() const {
    if (!result_) {
        return {};
    }
    return result_->displayName.isEmpty() ? username_ : result_->displayName;
}

QString ProfileLinkController::avatarUrl() const {
    return result_ ? result_->avatarUrl.value_or(QString()) : QString();
}

bool ProfileLinkController::isContact() const {
    // Read from the contact book at each call, not stored. The page asks again when changed()
    // fires, as it does at the end of addTask().
    return result_ && ContactBook::ofClient(*client_).entryFor(result_->userId).has_value();
}

QString ProfileLinkController::problemText() const {
    if (loading_ || ownLink_ || found()) {
        return {};
    }
    // No exception and no result means that the lookup worked but found nobody.
    return error_ ? contactLookupErrorText(error_) : qtTrId("contactLookupNoOne");
}

void ProfileLinkController::retry() {
    if (!loading_) {
        runDetached(lookupTask());
    }
}

QCoro::Task<void> ProfileLinkController::lookupTask() {
    QPointer<ProfileLinkController> self(this);
    std::shared_ptr<Client> client = client_;
    const QString username = username_;
    // Set before the first wait, so a second retry() finds loading_ true and starts no parallel
    // lookup.
    loading_ = true;
    error_ = nullptr;
    emit changed();
    std::optional<ContactLookupResult> answer;
    std::exception_ptr failure;
    try {
        answer = co_await lookupContactByUsername(*client, username);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    self->result_ = answer;
    self->error_ = failure;
    self->loading_ = false;
    emit self->changed();
    if (answer && !failure && self->fromScanner_ && !self->autoAdded_) {
        // Set before the task starts and not cleared again, so a retry() that finds the colleague
        // once more adds nothing by itself.
        self->autoAdded_ = true;
        runDetached(self->addTask());
    }
}

void ProfileLinkController::add() {
    runDetached(addTask());
}

QCoro::Task<void> ProfileLinkController::addTask() {
    if (adding_ || !result_) {
        co_return;
    }
    QPointer<ProfileLinkController> self(this);
    std::shared_ptr<Client> client = client_;
    const QString userId = result_->userId;
    adding_ = true;
    emit changed();
    try {
        const bool added = co_await addContactIfAbsent(*client, userId);
        // Runs before the check of self: the contact is already stored, so this step must follow
        // even if the page has closed.
        if (added) {
            runDetached(ContactsService::of(*client).rememberContactAdd(userId));
        }
        if (!self) {
            co_return;
        }
        if (added) {
            emit self->messageShown(qtTrId("contactAdded"), messageDurationMs);
        }
        // An inner block of its own, because the contact step has already succeeded here: a failed
        // chat start gets the general error text, not the lookup's.
        try {
            const QString roomId = co_await client->startDirectChat(userId);
            if (self) {
                emit self->roomOpened(roomId);
            }
        } catch (...) {
            if (self) {
                emit self->messageShown(exceptionToUserText(std::current_exception()),
                                        messageDurationMs);
            }
        }
    } catch (...) {
        if (self) {
            emit self->messageShown(contactLookupErrorText(std::current_exception()),
                                    messageDurationMs);
        }
    }
    // Reached after success and after either failure, so adding_ does not stay raised and block
    // the next add().
    if (self) {
        self->adding_ = false;
        emit self->changed();
    }
}

} // namespace zv
