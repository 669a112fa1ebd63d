#include "pages/contacts/edit_contact_controller.h"

#include "api/async.h"
#include "api/matrix_id.h"
#include "app/exception_to_user_text.h"
#include "client/client.h"

#include <QPointer>

namespace zv {

EditContactController::EditContactController(std::shared_ptr<Client> client, QString userId,
                                             std::optional<ContactEntry> entry, QObject *parent)
    : QObject(parent)
    , client_(std::move(client))
    , userId_(std::move(userId))
    , entry_(std::move(entry)) {
    if (entry_) {
        firstName_ = entry_->firstName;
        lastName_ = entry_->lastName;
        note_ = entry_->note;
    }
}

void EditContactController::setFirstName(const QString &text) {
    if (!saving_ && text != firstName_) {
        firstName_ = text;
        emit changed();
    }
}

void EditContactController::setLastName(const QString &text) {
    if (!saving_ && text != lastName_) {
        lastName_ = text;
        emit changed();
    }
}

void EditContactController::setNote(const QString &text) {
    if (!saving_ && text != note_) {
        note_ = text;
        emit changed();
    }
}

QString EditContactController::username() const {
    return QLatin1Char('@') + matrixIdLocalpart(userId_).value_or(userId_);
}

void EditContactController::done() {
    runDetached(doneTask());
}

void EditContactController::cancel() {
    if (!saving_) {
        emit cancelled();
    }
}

QCoro::Task<void> EditContactController::doneTask() {
    if (saving_) {
        co_return;
    }
    QPointer<EditContactController> self(this);
    std::shared_ptr<Client> client = client_;
    const QString userId = userId_;
    ContactEntry typed{firstName_, lastName_, entry_ ? entry_->phone : QString(), note_};
    saving_ = true;
    errorText_.clear();
    emit changed();
    try {
        // The phone is not on this page: the book's own value stays, so an edit of it on
        // another device is not undone.
        ContactBookChange change = [userId, typed](const ContactBook &book) {
            ContactEntry entry = typed;
            if (const std::optional<ContactEntry> stored = book.entryFor(userId)) {
                entry.phone = stored->phone;
            }
            return std::optional(book.withEntry(userId, entry));
        };
        co_await changeContactBook(*client, std::move(change));
        if (!self) {
            co_return;
        }
        self->saving_ = false;
        emit self->changed();
        emit self->saved(userId);
        co_return;
    } catch (...) {
        if (self) {
            self->errorText_ = exceptionToUserText(std::current_exception());
        }
    }
    if (self) {
        self->saving_ = false;
        emit self->changed();
    }
}

} // namespace zv
