#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace zv {

class Client;

inline const QString contactsAccountDataType = QStringLiteral("com.zavivari.contacts");

// One person of the contact book, as the user typed it; an absent key reads as "".
struct ContactEntry {
    QString firstName;
    QString lastName;
    QString phone;
    QString note;

    static ContactEntry fromJson(const QJsonObject &json);
    // Always all four keys.
    QJsonObject toJson() const;
    // The first and last name joined by a blank, trimmed.
    QString displayName() const;

    bool operator==(const ContactEntry &) const = default;
};

// The account's private address book: user id -> entry object, a copy of its account data
// "com.zavivari.contacts" taken at one moment. A key whose value is no object is kept as it is
// but is no entry.
class ContactBook {
public:
    ContactBook() = default;
    explicit ContactBook(QJsonObject content)
        : content_(std::move(content)) {}

    // The book as the client's account data holds it now; empty without one.
    static ContactBook ofClient(const Client &client);
    // The server's copy; empty when it was never written. Other failures pass on.
    static QCoro::Task<ContactBook> loadFromServer(Client &client);

    // Copies with one key set or removed; this book stays as it is.
    ContactBook withEntry(const QString &userId, const ContactEntry &entry) const;
    ContactBook withoutEntry(const QString &userId) const;

    std::optional<ContactEntry> entryFor(const QString &userId) const;
    bool contains(const QString &userId) const { return content_.contains(userId); }
    // Every key, entries or not, in the content's order.
    QStringList userIds() const { return content_.keys(); }
    const QJsonObject &toJson() const { return content_; }
    bool isEmpty() const { return content_.isEmpty(); }

private:
    QJsonObject content_;
};

// The phone number the contact book holds for the user, trimmed; none when it holds none.
std::optional<QString> contactPhoneOf(const Client &client, const QString &userId);

// The one way to change a client's book: reads the server's copy, applies the change (none:
// nothing is written) and writes the whole book, after every change of the client's book or
// contact requests asked for before; the local copy follows at once. Gives the book as
// written.
using ContactBookChange = std::function<std::optional<ContactBook>(const ContactBook &)>;
QCoro::Task<ContactBook> changeContactBook(Client &client, ContactBookChange change);

// Saves the entry for the user id, replacing what the server's book holds for them.
QCoro::Task<void> saveContactEntry(Client &client, QString userId, ContactEntry entry);
// Removes the user's entry from the server's book.
QCoro::Task<void> deleteContact(Client &client, QString userId);
// Adds an entry of four empty fields unless the server's book has one for the user; true
// when it added. Every way of adding a contact goes through this.
QCoro::Task<bool> addContactIfAbsent(Client &client, QString userId);

// Where the pages' profile lookups read an account's contact book.
class ContactBookReader {
public:
    virtual ~ContactBookReader() = default;
    virtual ContactBook contactBook(const Client &client) const = 0;
};

// Until the contacts are read from the account data, every account's book is empty.
class NoContactBooks final : public ContactBookReader {
public:
    ContactBook contactBook(const Client &) const override { return {}; }
};

// Each account's book as its account data holds it now.
class AccountContactBooks final : public ContactBookReader {
public:
    ContactBook contactBook(const Client &client) const override {
        return ContactBook::ofClient(client);
    }
};

} // namespace zv
