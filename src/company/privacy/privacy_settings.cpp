/*
 * Turns the two audience choices to and from the JSON of the account data. Reading goes through
 * audienceOf() and writing through privacyAudienceName(), whose texts must match for a saved
 * choice to read back as the same value. A PrivacySettings is a snapshot without a link to its
 * client, so a later change needs another ofClient().
 */
#include "company/privacy/privacy_settings.h"

#include "api/exception.h"
#include "client/client.h"

namespace zv {
namespace {

// The comparison is case sensitive, so "Contacts" reads as everyone, and so does the boolean true.
PrivacyAudience audienceOf(const QJsonValue &value) {
    return value.isString() && value.toString() == QLatin1String("contacts")
               ? PrivacyAudience::contacts
               : PrivacyAudience::everyone;
}

} // namespace

QString privacyAudienceName(PrivacyAudience audience) {
    return audience == PrivacyAudience::contacts ? QStringLiteral("contacts")
                                                 : QStringLiteral("everyone");
}

PrivacySettings PrivacySettings::fromJson(const QJsonObject &content) {
    return {audienceOf(content.value(QStringLiteral("messages"))),
            audienceOf(content.value(QStringLiteral("calls")))};
}

PrivacySettings PrivacySettings::ofClient(const Client &client) {
    const auto entry = client.accountData().constFind(privacySettingsAccountDataType);
    if (entry == client.accountData().constEnd()) {
        return {};
    }
    return fromJson(entry->content);
}

// An argument of none keeps the present choice, so one audience can change without the caller
// repeating the other.
PrivacySettings PrivacySettings::copyWith(std::optional<PrivacyAudience> messages,
                                          std::optional<PrivacyAudience> calls) const {
    return {messages.value_or(this->messages), calls.value_or(this->calls)};
}

QCoro::Task<void> PrivacySettings::save(std::shared_ptr<Client> client) const {
    const std::optional<QString> userId = client->userID();
    if (!userId) {
        throw Exception(QStringLiteral("The account has no user id"));
    }
    const QJsonObject content = toJson();
    // The write comes first: when it throws, the line below is not reached and this choice is not
    // applied locally.
    co_await client->setAccountData(*userId, privacySettingsAccountDataType, content);
    client->applyAccountData(BasicEvent(privacySettingsAccountDataType, content));
}

QJsonObject PrivacySettings::toJson() const {
    return {{QStringLiteral("messages"), privacyAudienceName(messages)},
            {QStringLiteral("calls"), privacyAudienceName(calls)}};
}

} // namespace zv
