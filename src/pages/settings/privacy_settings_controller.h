#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <memory>

namespace zv {

class Client;

// The privacy page: who may message the user and who may call them, everyone in the company
// or only their contacts; kept in the account data, so every device and the company server
// see it.
class PrivacySettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(bool messagesContactsOnly READ messagesContactsOnly NOTIFY changed)
    Q_PROPERTY(bool callsContactsOnly READ callsContactsOnly NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    static constexpr int messageDurationMs = 4000;

    explicit PrivacySettingsController(std::shared_ptr<Client> client, QObject *parent = nullptr);

    bool messagesContactsOnly() const;
    bool callsContactsOnly() const;
    bool busy() const { return busy_; }

    Q_INVOKABLE void setMessagesContactsOnly(bool contactsOnly);
    Q_INVOKABLE void setCallsContactsOnly(bool contactsOnly);
    QCoro::Task<void> saveTask(bool messages, bool contactsOnly);

signals:
    void changed();
    void messageShown(const QString &text, int durationMs);

private:
    std::shared_ptr<Client> client_;
    bool busy_ = false;
};

} // namespace zv
