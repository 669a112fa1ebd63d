/*
 * Turns the JSON answers of the Telegram bridge into typed records and gives the texts and states
 * shown for them. The fromJson functions read their members through a few small helpers, which set
 * how strict a member is: a required text that is absent fails with FormatException, an optional
 * one of another type fails too, and a nested object or list of the wrong type counts as empty. A
 * failure in a nested record passes through its caller, so one bad entry fails the whole answer.
 * Nothing here keeps state beyond two constant lookup tables.
 */
#include "company/telegram/telegram_bridge_records.h"

#include "api/format_exception.h"

#include <QJsonArray>

namespace zv {

namespace {

// Absent, null and non-text values all fail alike, but an empty text passes: a required id can
// still be "".
QString requiredText(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    if (!value.isString()) {
        throw FormatException(QStringLiteral("Bridge record: \"%1\" must be a text").arg(key));
    }
    return value.toString();
}

// Absent or null: none; a text: it; anything else fails the record.
std::optional<QString> optionalText(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        throw FormatException(QStringLiteral("Bridge record: \"%1\" must be a text").arg(key));
    }
    return value.toString();
}

// Only absent and null become the empty text; a number or an object still throws through
// optionalText().
QString textOrEmpty(const QJsonObject &json, const QString &key) {
    return optionalText(json, key).value_or(QString());
}

// A missing section thus reads as one without members, so the optional reads on it give none
// instead of failing.
QJsonObject objectOrEmpty(const QJsonValue &value) {
    return value.isObject() ? value.toObject() : QJsonObject();
}

// An element that is no object is kept as an empty one, not skipped. A parser that needs an "id"
// then refuses it: "logins": [5] fails, while "logins": 5 is no array and gives an empty list.
QList<QJsonObject> objectsOf(const QJsonValue &value) {
    QList<QJsonObject> objects;
    for (const QJsonValue &element : value.toArray()) {
        objects.append(objectOrEmpty(element));
    }
    return objects;
}

} // namespace

TelegramBridgeLoginState parseTelegramBridgeLoginState(const std::optional<QString> &text) {
    static const QMap<QString, TelegramBridgeLoginState> states{
        {QStringLiteral("CONNECTED"), TelegramBridgeLoginState::connected},
        {QStringLiteral("CONNECTING"), TelegramBridgeLoginState::connecting},
        {QStringLiteral("BACKFILLING"), TelegramBridgeLoginState::backfilling},
        {QStringLiteral("TRANSIENT_DISCONNECT"), TelegramBridgeLoginState::transientDisconnect},
        {QStringLiteral("BAD_CREDENTIALS"), TelegramBridgeLoginState::badCredentials},
        {QStringLiteral("UNKNOWN_ERROR"), TelegramBridgeLoginState::unknownError},
        {QStringLiteral("LOGGED_OUT"), TelegramBridgeLoginState::loggedOut},
        {QStringLiteral("UNCONFIGURED"), TelegramBridgeLoginState::unconfigured},
    };
    if (!text) {
        return TelegramBridgeLoginState::unknown;
    }
    // The lookup is case-sensitive, so "connected" gives unknown, which telegramLoginSummary()
    // then reports as a problem.
    return states.value(*text, TelegramBridgeLoginState::unknown);
}

// The switch has no default, so a compiler can warn when a new state is not sorted here. States
// that break out, unknown among them, end as problem, and so does a login whose "state" section is
// absent.
TelegramBridgeLoginSummary telegramLoginSummary(TelegramBridgeLoginState state) {
    switch (state) {
    case TelegramBridgeLoginState::connected:
        return TelegramBridgeLoginSummary::connected;
    case TelegramBridgeLoginState::connecting:
    case TelegramBridgeLoginState::backfilling:
        return TelegramBridgeLoginSummary::syncing;
    case TelegramBridgeLoginState::loggedOut:
    case TelegramBridgeLoginState::unconfigured:
        return TelegramBridgeLoginSummary::notConnected;
    case TelegramBridgeLoginState::transientDisconnect:
    case TelegramBridgeLoginState::badCredentials:
    case TelegramBridgeLoginState::unknownError:
    case TelegramBridgeLoginState::unknown:
        break;
    }
    return TelegramBridgeLoginSummary::problem;
}

TelegramBridgeLogin TelegramBridgeLogin::fromJson(const QJsonObject &json) {
    // Both sections may be missing: the login then has no phone, username or profile name, and its
    // state is unknown.
    const QJsonObject profile = objectOrEmpty(json.value(QStringLiteral("profile")));
    const QJsonObject state = objectOrEmpty(json.value(QStringLiteral("state")));
    TelegramBridgeLogin login;
    login.id = requiredText(json, QStringLiteral("id"));
    login.name = textOrEmpty(json, QStringLiteral("name"));
    login.phone = optionalText(profile, QStringLiteral("phone"));
    login.username = optionalText(profile, QStringLiteral("username"));
    login.profileName = optionalText(profile, QStringLiteral("name"));
    login.spaceRoom = optionalText(json, QStringLiteral("space_room"));
    login.state = parseTelegramBridgeLoginState(optionalText(state, QStringLiteral("state_event")));
    return login;
}

TelegramBridgeWhoami TelegramBridgeWhoami::fromJson(const QJsonObject &json) {
    TelegramBridgeWhoami whoami;
    for (const QJsonObject &login : objectsOf(json.value(QStringLiteral("logins")))) {
        whoami.logins.append(TelegramBridgeLogin::fromJson(login));
    }
    // Flows are not kept, but a flow without an id means the answer is not the bridge's.
    for (const QJsonObject &flow : objectsOf(json.value(QStringLiteral("login_flows")))) {
        requiredText(flow, QStringLiteral("id"));
    }
    return whoami;
}

QString bridgeAccountLabel(const TelegramBridgeLogin &login) {
    for (const std::optional<QString> &candidate :
         {login.profileName, login.username, std::optional<QString>(login.name)}) {
        // An empty text is passed over like an absent one: profile name "" with username "ann"
        // gives "ann". The id is the last resort and is returned even when empty.
        if (candidate && !candidate->isEmpty()) {
            return *candidate;
        }
    }
    return login.id;
}

QString formatTelegramPhone(const QString &text) {
    QString digits;
    for (const QChar c : text) {
        // Only the ASCII digits are collected, so "+66 81-234-5678" becomes 66812345678, while
        // digits of other scripts are dropped like punctuation.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
        }
    }
    // The caller's own text goes back here, not the collected digits: "081-234-5678" has ten
    // digits and keeps its dashes.
    if (digits.size() != 11 || !digits.startsWith(QLatin1String("66"))) {
        return text;
    }
    // For 66812345678 the pieces are 81 (from index 2), 234 (from 4) and 5678 (from 7); the
    // leading 66 is already in the pattern.
    return QStringLiteral("+66 %1 %2 %3").arg(digits.mid(2, 2), digits.mid(4, 3), digits.mid(7, 4));
}

TelegramBridgeLoginField TelegramBridgeLoginField::fromJson(const QJsonObject &json) {
    TelegramBridgeLoginField field;
    field.id = requiredText(json, QStringLiteral("id"));
    field.type = textOrEmpty(json, QStringLiteral("type"));
    field.name = textOrEmpty(json, QStringLiteral("name"));
    field.description = optionalText(json, QStringLiteral("description"));
    return field;
}

TelegramBridgeLoginStep TelegramBridgeLoginStep::fromJson(const QJsonObject &json) {
    static const QMap<QString, TelegramBridgeLoginStepType> types{
        {QStringLiteral("user_input"), TelegramBridgeLoginStepType::userInput},
        {QStringLiteral("display_and_wait"), TelegramBridgeLoginStepType::displayAndWait},
        {QStringLiteral("cookies"), TelegramBridgeLoginStepType::cookies},
        {QStringLiteral("complete"), TelegramBridgeLoginStepType::complete},
    };
    TelegramBridgeLoginStep step;
    const QJsonValue type = json.value(QStringLiteral("type"));
    // A type that is absent, new or not even a text becomes unknown without failing, because
    // toString() gives an empty text for non-texts and the table has no such key.
    step.type = types.value(type.toString(), TelegramBridgeLoginStepType::unknown);
    step.stepId = textOrEmpty(json, QStringLiteral("step_id"));
    step.loginId = textOrEmpty(json, QStringLiteral("login_id"));
    step.instructions = textOrEmpty(json, QStringLiteral("instructions"));
    // The sections are read whatever the step's type is; one that is absent leaves the fields
    // empty or the display members unset.
    const QJsonObject input = objectOrEmpty(json.value(QStringLiteral("user_input")));
    for (const QJsonObject &field : objectsOf(input.value(QStringLiteral("fields")))) {
        step.fields.append(TelegramBridgeLoginField::fromJson(field));
    }
    const QJsonObject display = objectOrEmpty(json.value(QStringLiteral("display_and_wait")));
    step.displayType = optionalText(display, QStringLiteral("type"));
    step.displayData = optionalText(display, QStringLiteral("data"));
    // The value is dropped on purpose: the call is there for its check, so a "user_login_id" that
    // is neither text nor null fails the step.
    optionalText(objectOrEmpty(json.value(QStringLiteral("complete"))),
                 QStringLiteral("user_login_id"));
    return step;
}

TelegramContact TelegramContact::fromJson(const QJsonObject &json) {
    TelegramContact contact;
    contact.id = requiredText(json, QStringLiteral("id"));
    contact.name = textOrEmpty(json, QStringLiteral("name"));
    const QJsonValue avatar = json.value(QStringLiteral("avatar_url"));
    // Unlike the other optional members, an avatar of the wrong type does not fail the contact; it
    // is left unset, as is an empty one.
    if (avatar.isString() && !avatar.toString().isEmpty()) {
        contact.avatarUrl = QUrl(avatar.toString());
    }
    for (const QJsonValue &identifier : json.value(QStringLiteral("identifiers")).toArray()) {
        // Identifiers that are not texts are skipped one by one, and the rest keep their order.
        if (identifier.isString()) {
            contact.identifiers.append(identifier.toString());
        }
    }
    // Checked but not kept, as with the login id of a finished step.
    optionalText(json, QStringLiteral("mxid"));
    contact.dmRoomId = optionalText(json, QStringLiteral("dm_room_mxid"));
    return contact;
}

TelegramGroupCreated TelegramGroupCreated::fromJson(const QJsonObject &json) {
    TelegramGroupCreated created;
    created.id = requiredText(json, QStringLiteral("id"));
    // The bridge calls the new group's room "mxid"; without it the answer is refused, since
    // callers would have no room to open.
    created.roomId = requiredText(json, QStringLiteral("mxid"));
    created.failedParticipants = objectOrEmpty(json.value(QStringLiteral("failed_participants")));
    return created;
}

} // namespace zv
