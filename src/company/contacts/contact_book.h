#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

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
    // The first and last name joined by a blank, trimmed.
    QString name() const;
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

    std::optional<ContactEntry> entryFor(const QString &userId) const;
    bool contains(const QString &userId) const { return content_.contains(userId); }
    // Every key, entries or not, in the content's order.
    QStringList userIds() const { return content_.keys(); }
    const QJsonObject &toJson() const { return content_; }

private:
    QJsonObject content_;
};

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

} // namespace zv
