#pragma once

#include <QJsonObject>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class Client;

inline const QString privacySettingsAccountDataType = QStringLiteral("com.zavivari.privacy");

// Who may reach the user: everyone in the company, or only their contacts. The value names
// are the texts on the wire.
enum class PrivacyAudience { everyone, contacts };

// The user's own choice of who may message and who may call them, in the account data so that
// every device and the company server see it.
struct PrivacySettings {
    PrivacyAudience messages = PrivacyAudience::everyone;
    PrivacyAudience calls = PrivacyAudience::everyone;

    // Only exactly "contacts" limits an audience; any other value, type or absence reads as
    // everyone.
    static PrivacySettings fromJson(const QJsonObject &content);
    // Everyone for both while the account data holds no settings.
    static PrivacySettings ofClient(const Client &client);
    QJsonObject toJson() const;
    PrivacySettings copyWith(std::optional<PrivacyAudience> messages,
                             std::optional<PrivacyAudience> calls) const;
    // Writes the choice to the account data; the client has it at once, before the sync.
    QCoro::Task<void> save(std::shared_ptr<Client> client) const;

    bool operator==(const PrivacySettings &) const = default;
};

QString privacyAudienceName(PrivacyAudience audience);

} // namespace zv
