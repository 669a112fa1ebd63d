#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace zv {

// The connection state the bridge reports for one Telegram account.
enum class TelegramBridgeLoginState {
    connected,
    connecting,
    backfilling,
    transientDisconnect,
    badCredentials,
    unknownError,
    loggedOut,
    unconfigured,
    unknown,
};

// The four states the pages show.
enum class TelegramBridgeLoginSummary { connected, syncing, problem, notConnected };

// From the exact upper-case texts; anything else (or none) is unknown.
TelegramBridgeLoginState parseTelegramBridgeLoginState(const std::optional<QString> &text);
TelegramBridgeLoginSummary telegramLoginSummary(TelegramBridgeLoginState state);

// One Telegram account linked through the bridge.
struct TelegramBridgeLogin {
    QString id;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> username;
    std::optional<QString> profileName;
    std::optional<QString> spaceRoom;
    TelegramBridgeLoginState state = TelegramBridgeLoginState::unknown;

    // Fails with FormatException when "id" is missing or an optional member is no text.
    static TelegramBridgeLogin fromJson(const QJsonObject &json);
    bool operator==(const TelegramBridgeLogin &) const = default;
};

// The bridge's answer to "whoami".
struct TelegramBridgeWhoami {
    QList<TelegramBridgeLogin> logins;

    static TelegramBridgeWhoami fromJson(const QJsonObject &json);
    bool operator==(const TelegramBridgeWhoami &) const = default;
};

// The label of a login everywhere: profile name, username, name, else its id.
QString bridgeAccountLabel(const TelegramBridgeLogin &login);

// "+66 81 234 5678" for a Thai number of eleven digits starting with 66 (however written);
// any other text is given back unchanged.
QString formatTelegramPhone(const QString &text);

enum class TelegramBridgeLoginStepType { userInput, displayAndWait, cookies, complete, unknown };

struct TelegramBridgeLoginField {
    QString id;
    QString type;
    QString name;
    std::optional<QString> description;

    static TelegramBridgeLoginField fromJson(const QJsonObject &json);
    bool operator==(const TelegramBridgeLoginField &) const = default;
};

// One step of the bridge's login protocol.
struct TelegramBridgeLoginStep {
    TelegramBridgeLoginStepType type = TelegramBridgeLoginStepType::unknown;
    QString stepId;
    QString loginId;
    QString instructions;
    QList<TelegramBridgeLoginField> fields;
    std::optional<QString> displayType;
    std::optional<QString> displayData;

    static TelegramBridgeLoginStep fromJson(const QJsonObject &json);
    bool operator==(const TelegramBridgeLoginStep &) const = default;
};

// A Telegram user the bridge knows.
struct TelegramContact {
    QString id;
    QString name;
    std::optional<QUrl> avatarUrl;
    QStringList identifiers;
    std::optional<QString> dmRoomId;

    static TelegramContact fromJson(const QJsonObject &json);
    bool operator==(const TelegramContact &) const = default;
};

struct TelegramGroupCreated {
    QString id;
    QString roomId;
    QJsonObject failedParticipants;

    static TelegramGroupCreated fromJson(const QJsonObject &json);
};

} // namespace zv
