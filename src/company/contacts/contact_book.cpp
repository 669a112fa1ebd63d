#include "company/contacts/contact_book.h"

#include "client/client.h"
#include "company/contacts/account_data_writes.h"

namespace zv {

ContactEntry ContactEntry::fromJson(const QJsonObject &json) {
    const auto text = [&json](const char *key) {
        return json.value(QLatin1String(key)).toString();
    };
    return ContactEntry{text("first_name"), text("last_name"), text("phone"), text("note")};
}

QJsonObject ContactEntry::toJson() const {
    return {{QStringLiteral("first_name"), firstName},
            {QStringLiteral("last_name"), lastName},
            {QStringLiteral("phone"), phone},
            {QStringLiteral("note"), note}};
}

QString ContactEntry::displayName() const {
    return QString(firstName + QLatin1Char(' ') + lastName).trimmed();
}

ContactBook ContactBook::ofClient(const Client &client) {
    const auto entry = client.accountData().constFind(contactsAccountDataType);
    return entry == client.accountData().constEnd() ? ContactBook() : ContactBook(entry->content);
}

QCoro::Task<ContactBook> ContactBook::loadFromServer(Client &client) {
    co_return ContactBook(
        co_await AccountDataWrites::readFromServer(client, contactsAccountDataType));
}

std::optional<ContactEntry> ContactBook::entryFor(const QString &userId) const {
    const QJsonValue value = content_.value(userId);
    if (!value.isObject()) {
        return std::nullopt;
    }
    return ContactEntry::fromJson(value.toObject());
}

ContactBook ContactBook::withEntry(const QString &userId, const ContactEntry &entry) const {
    QJsonObject content = content_;
    content.insert(userId, entry.toJson());
    return ContactBook(std::move(content));
}

ContactBook ContactBook::withoutEntry(const QString &userId) const {
    QJsonObject content = content_;
    content.remove(userId);
    return ContactBook(std::move(content));
}

QCoro::Task<ContactBook> changeContactBook(Client &client, ContactBookChange change) {
    AccountDataWrites::Change onContent =
        [change = std::move(change)](QJsonObject content) -> std::optional<QJsonObject> {
        const std::optional<ContactBook> changed = change(ContactBook(std::move(content)));
        if (!changed) {
            return std::nullopt;
        }
        return changed->toJson();
    };
    AccountDataWrites &writes = AccountDataWrites::of(client);
    const QString type = contactsAccountDataType;
    co_return ContactBook(co_await writes.update(type, std::move(onContent)));
}

QCoro::Task<void> saveContactEntry(Client &client, QString userId, ContactEntry entry) {
    ContactBookChange change = [userId, entry](const ContactBook &book) {
        return std::optional(book.withEntry(userId, entry));
    };
    co_await changeContactBook(client, std::move(change));
}

QCoro::Task<void> deleteContact(Client &client, QString userId) {
    ContactBookChange change = [userId](const ContactBook &book) {
        return std::optional(book.withoutEntry(userId));
    };
    co_await changeContactBook(client, std::move(change));
}

QCoro::Task<bool> addContactIfAbsent(Client &client, QString userId) {
    auto added = std::make_shared<bool>(false);
    ContactBookChange change = [userId,
                                added](const ContactBook &book) -> std::optional<ContactBook> {
        if (book.entryFor(userId)) {
            return std::nullopt;
        }
        *added = true;
        return book.withEntry(userId, ContactEntry());
    };
    co_await changeContactBook(client, std::move(change));
    co_return *added;
}

std::optional<QString> contactPhoneOf(const Client &client, const QString &userId) {
    const std::optional<ContactEntry> entry = ContactBook::ofClient(client).entryFor(userId);
    const QString phone = entry ? entry->phone.trimmed() : QString();
    if (phone.isEmpty()) {
        return std::nullopt;
    }
    return phone;
}

} // namespace zv
