#pragma once

#include "company/contacts/contact_book.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class Client;

// The Edit contact page: a contact's first and last name and private note. "Done" writes the
// entry into the server's book (the phone stays as it is there) and closes.
class EditContactController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY changed)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY changed)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
    // "@" and the localpart, read only.
    Q_PROPERTY(QString username READ username CONSTANT)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    EditContactController(std::shared_ptr<Client> client, QString userId,
                          std::optional<ContactEntry> entry, QObject *parent = nullptr);

    const QString &firstName() const { return firstName_; }
    void setFirstName(const QString &text);
    const QString &lastName() const { return lastName_; }
    void setLastName(const QString &text);
    const QString &note() const { return note_; }
    void setNote(const QString &text);
    QString username() const;
    bool saving() const { return saving_; }
    const QString &errorText() const { return errorText_; }

    Q_INVOKABLE void done();
    Q_INVOKABLE void cancel();
    QCoro::Task<void> doneTask();

signals:
    void changed();
    void saved(const QString &userId);
    void cancelled();

private:
    std::shared_ptr<Client> client_;
    QString userId_;
    std::optional<ContactEntry> entry_;
    QString firstName_;
    QString lastName_;
    QString note_;
    bool saving_ = false;
    QString errorText_;
};

} // namespace zv
