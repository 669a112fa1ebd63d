/*
 * Looks up a colleague by username while the user types and ends with one of two signals, finished
 * or cancelled. Text changes start a delayed lookup, search() starts one at once, and both go
 * through lookUp(), which answers from the cache or runs a request. Each request carries a number,
 * and an answer whose number is no longer current is dropped. Once closed_ is set, lookups, adding
 * and closing again do nothing.
 */
#include "pages/contacts/add_contact_controller.h"

#include "api/async.h"
#include "api/matrix_id.h"
#include "client/client.h"
#include "company/contacts/contact_book.h"
#include "company/contacts/contact_profiles.h"
#include "company/contacts/contacts_service.h"
#include "pages/contacts/contact_lookup_text.h"

#include <QTimer>

namespace zv {

AddContactController::AddContactController(std::shared_ptr<Client> client, QString initialUsername,
                                           QObject *parent)
    : QObject(parent)
    , client_(std::move(client))
    , username_(std::move(initialUsername)) {
    if (!username_.trimmed().isEmpty()) {
        // Deferred to the event loop, so the creator can connect to the signals first. With this
        // as context the call is dropped if the controller is destroyed before it.
        QTimer::singleShot(0, this, [this] { lookUp(true); });
    }
}

AddContactController::~AddContactController() = default;

QString AddContactController::resultUserId() const {
    return result_ ? result_->userId : QString();
}

QString AddContactController::resultName() const {
    if (!result_) {
        return {};
    }
    return result_->displayName.isEmpty() ? resultUsername() : result_->displayName;
}

QString AddContactController::resultAvatarUrl() const {
    return result_ ? result_->avatarUrl.value_or(QString()) : QString();
}

bool AddContactController::resultIsContact() const {
    return result_ && knownContacts_.contains(result_->userId);
}

void AddContactController::setUsername(const QString &text) {
    if (adding_ || text == username_) {
        return;
    }
    username_ = text;
    debounce_.reset();
    const std::optional<QString> username = parseUserSearchInput(text);
    // Parsed usernames are compared, not raw text, so an edit that still means the same username
    // keeps its result or running request.
    if (username != lookedUp_) {
        // Makes the answer of a request still under way outdated, so it cannot appear under the
        // new text.
        ++requestNumber_;
        lookedUp_.reset();
        result_.reset();
        errorText_.clear();
        lookingUp_ = false;
    }
    if (username) {
        QPointer<AddContactController> self(this);
        debounce_ = client_->clock().callAfter(lookupDelay, [self] {
            if (self) {
                self->lookUp(false);
            }
        });
    }
    emit changed();
}

void AddContactController::search() {
    lookUp(true);
}

void AddContactController::lookUp(bool forced) {
    debounce_.reset();
    if (closed_) {
        return;
    }
    const std::optional<QString> username = parseUserSearchInput(username_);
    if (!username) {
        // Only an explicit search complains about an invalid username. The delayed lookup stays
        // silent, as the user may still be typing.
        if (forced && !username_.trimmed().isEmpty()) {
            errorText_ = qtTrId("contactLookupEnterValidUsername");
            emit changed();
        }
        return;
    }
    // A username that failed or found no one passes this check, so it can be searched again.
    if (username == lookedUp_ && (lookingUp_ || result_)) {
        return;
    }
    // Taken before the own-account and cache answers too, so an older request cannot overwrite
    // them when it finishes.
    const int number = ++requestNumber_;
    if (client_->userID() && username == matrixIdLocalpart(*client_->userID())) {
        lookedUp_ = username;
        result_.reset();
        lookingUp_ = false;
        errorText_ = qtTrId("addContactOwnAccount");
        emit changed();
        return;
    }
    // The cache also holds empty answers, meaning no one was found, so the test is for the key and
    // not for a result.
    const auto cached = cache_.constFind(*username);
    if (cached != cache_.constEnd()) {
        show(*username, *cached);
        return;
    }
    lookedUp_ = username;
    result_.reset();
    errorText_.clear();
    lookingUp_ = true;
    emit changed();
    runDetached(runLookup(*username, number));
}

QCoro::Task<void> AddContactController::runLookup(QString username, int number) {
    QPointer<AddContactController> self(this);
    // Keeps the client alive for the request, which works on a reference, even if the controller
    // is destroyed meanwhile.
    std::shared_ptr<Client> client = client_;
    std::optional<ContactLookupResult> answer;
    std::exception_ptr failure;
    try {
        answer = co_await lookupContactByUsername(*client, username);
    } catch (...) {
        // Stored rather than handled here, so that success and failure pass the same checks for a
        // closed page or outdated number.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    emit self->lookupSettled();
    if (self->closed_ || number != self->requestNumber_) {
        co_return;
    }
    self->lookingUp_ = false;
    if (failure) {
        // A failure is shown but not cached, so the next search for this username asks the server
        // again.
        self->lookedUp_ = username;
        self->result_.reset();
        self->errorText_ = contactLookupErrorText(failure);
        emit self->changed();
        co_return;
    }
    // The user's own account counts as no one found, and is cached that way, if it turns up under
    // another username.
    if (answer && client->userID() && answer->userId == *client->userID()) {
        answer.reset();
    }
    self->cache_.insert(username, answer);
    self->show(username, answer);
}

void AddContactController::show(const QString &username,
                                const std::optional<ContactLookupResult> &answer) {
    lookedUp_ = username;
    lookingUp_ = false;
    result_ = answer;
    errorText_ = answer ? QString() : qtTrId("contactLookupNoOne");
    if (answer && ContactBook::ofClient(*client_).entryFor(answer->userId)) {
        knownContacts_.insert(answer->userId);
    }
    emit changed();
}

AddContactResult AddContactController::resultOf(bool added) const {
    return AddContactResult{result_->userId, result_->displayName,
                            result_->avatarUrl.value_or(QString()), added};
}

void AddContactController::add() {
    runDetached(addTask());
}

QCoro::Task<void> AddContactController::addTask() {
    if (adding_ || !result_ || closed_) {
        co_return;
    }
    QPointer<AddContactController> self(this);
    std::shared_ptr<Client> client = client_;
    // Copied, because the result is still needed for the contact record after the controller may
    // have gone.
    const ContactLookupResult found = *result_;
    adding_ = true;
    emit changed();
    try {
        const bool added = co_await addContactIfAbsent(*client, found.userId);
        // Done before the check of self, so an added contact is remembered even when the page
        // closed during the request.
        if (added) {
            runDetached(ContactsService::of(*client).rememberContactAdd(found.userId));
        }
        if (!self) {
            co_return;
        }
        // Set before finished is emitted, so a handler that calls back into add(), message() or
        // cancel() has no effect.
        self->closed_ = true;
        self->adding_ = false;
        emit self->changed();
        emit self->finished(AddContactResult{found.userId, found.displayName,
                                             found.avatarUrl.value_or(QString()), added});
        co_return;
    } catch (...) {
        if (self) {
            // The result stays in place, so the user can try to add the same person again.
            self->errorText_ = contactLookupErrorText(std::current_exception());
        }
    }
    if (self) {
        self->adding_ = false;
        emit self->changed();
    }
}

void AddContactController::message() {
    if (adding_ || !result_ || closed_) {
        return;
    }
    closed_ = true;
    emit finished(resultOf(false));
}

void AddContactController::cancel() {
    // Refused while adding, since that request ends by itself with finished or an error text.
    if (adding_ || closed_) {
        return;
    }
    closed_ = true;
    debounce_.reset();
    emit cancelled();
}

} // namespace zv
