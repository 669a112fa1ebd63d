#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace zv {

class Client;

// One Telegram account the user signed in to through the company's Telegram bridge.
struct TelegramLogin {
    QString id;
    // What the devices page shows for it: the account's name or number.
    QString name;
    // "@" and the username, else the phone, else empty.
    QString subtitle;
    // The state's chip: its text, and the colour role of its dot ("success", "primary",
    // "error" or "" for none).
    QString status;
    QString statusRole;
    bool statusDot = false;

    bool operator==(const TelegramLogin &) const = default;
};

// What the devices page reads of an account's Telegram bridge status. The bridge gives one per
// account; the page asks it again each time it is opened.
class TelegramDevicesStatus {
public:
    virtual ~TelegramDevicesStatus() = default;

    virtual bool loading() const = 0;
    // The status could not be had and none was known before.
    virtual bool failed() const = 0;
    // The chip shown for a failed status; empty without one.
    virtual QString failureText() const { return {}; }
    virtual QList<TelegramLogin> logins() const = 0;
    virtual void refresh() = 0;

    // Called after each change of the above; set by the page.
    std::function<void()> onChanged;
};

// Makes the status of an account; none where the bridge offers none.
using TelegramDevicesStatusFactory =
    std::function<std::shared_ptr<TelegramDevicesStatus>(std::shared_ptr<Client>)>;

} // namespace zv
