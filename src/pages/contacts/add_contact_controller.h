#pragma once

#include "api/clock.h"
#include "company/contacts/contact_lookup.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class Client;

// What the Add contact page closes with: the colleague and whether they were new.
struct AddContactResult {
    Q_GADGET
    QML_VALUE_TYPE(addContactResult)
    Q_PROPERTY(QString userId MEMBER userId)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)
    Q_PROPERTY(bool added MEMBER added)

public:
    QString userId;
    QString displayName;
    QString avatarUrl;
    bool added = false;

    bool operator==(const AddContactResult &) const = default;
};

// The Add contact page: a colleague found by username (typed, or a pasted link) through the
// company server, looked up 600 ms after the last key; only the newest lookup's answer is
// shown, answers are kept for the page's life, and one add runs at a time.
class AddContactController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY changed)
    Q_PROPERTY(bool lookingUp READ lookingUp NOTIFY changed)
    Q_PROPERTY(bool adding READ adding NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QString resultUserId READ resultUserId NOTIFY changed)
    // The display name, else the looked-up username.
    Q_PROPERTY(QString resultName READ resultName NOTIFY changed)
    Q_PROPERTY(QString resultUsername READ resultUsername NOTIFY changed)
    Q_PROPERTY(QString resultAvatarUrl READ resultAvatarUrl NOTIFY changed)
    Q_PROPERTY(bool resultIsContact READ resultIsContact NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds lookupDelay{600};

    AddContactController(std::shared_ptr<Client> client, QString initialUsername = {},
                         QObject *parent = nullptr);
    ~AddContactController() override;

    const QString &username() const { return username_; }
    void setUsername(const QString &text);
    bool lookingUp() const { return lookingUp_; }
    bool adding() const { return adding_; }
    const QString &errorText() const { return errorText_; }
    bool hasResult() const { return result_.has_value(); }
    QString resultUserId() const;
    QString resultName() const;
    QString resultUsername() const { return lookedUp_.value_or(QString()); }
    QString resultAvatarUrl() const;
    bool resultIsContact() const;

    // The keyboard's search action: a lookup at once, with "Enter a valid username" for a
    // text that names no one.
    Q_INVOKABLE void search();
    Q_INVOKABLE void add();
    // The found contact's "Message": closes with the colleague, not added.
    Q_INVOKABLE void message();
    Q_INVOKABLE void cancel();

    QCoro::Task<void> addTask();

signals:
    void changed();
    void finished(const zv::AddContactResult &result);
    // A lookup's answer arrived, shown or dropped as out of date.
    void lookupSettled();
    void cancelled();

private:
    void lookUp(bool forced);
    QCoro::Task<void> runLookup(QString username, int number);
    void show(const QString &username, const std::optional<ContactLookupResult> &answer);
    AddContactResult resultOf(bool added) const;

    std::shared_ptr<Client> client_;
    QString username_;
    std::shared_ptr<void> debounce_;
    int requestNumber_ = 0;
    QHash<QString, std::optional<ContactLookupResult>> cache_;
    std::optional<QString> lookedUp_;
    std::optional<ContactLookupResult> result_;
    QString errorText_;
    bool lookingUp_ = false;
    bool adding_ = false;
    bool closed_ = false;
    QSet<QString> knownContacts_;
};

} // namespace zv
