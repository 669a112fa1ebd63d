#include "company/contacts/contact_book.h"

#include "client/client.h"

namespace zv {

ContactEntry ContactEntry::fromJson(const QJsonObject &json) {
    const auto text = [&json](const char *key) {
        return json.value(QLatin1String(key)).toString();
    };
    return ContactEntry{text("first_name"), text("last_name"), text("phone"), text("note")};
}

QString ContactEntry::name() const {
    return QString(firstName + QLatin1Char(' ') + lastName).trimmed();
}

ContactBook ContactBook::ofClient(const Client &client) {
    const auto entry = client.accountData().constFind(contactsAccountDataType);
    return entry == client.accountData().constEnd() ? ContactBook() : ContactBook(entry->content);
}

std::optional<ContactEntry> ContactBook::entryFor(const QString &userId) const {
    const QJsonValue value = content_.value(userId);
    if (!value.isObject()) {
        return std::nullopt;
    }
    return ContactEntry::fromJson(value.toObject());
}

} // namespace zv
