#include "company/contacts/contact_book.h"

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

std::optional<ContactEntry> ContactBook::entryFor(const QString &userId) const {
    const QJsonValue value = content_.value(userId);
    if (!value.isObject()) {
        return std::nullopt;
    }
    return ContactEntry::fromJson(value.toObject());
}

} // namespace zv
