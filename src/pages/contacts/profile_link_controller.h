#pragma once

#include "company/contacts/contact_lookup.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class Client;

// Where a profile link leads ("/rooms/u/<username>"): the colleague looked up through the
// company server, with "Add to contacts", which also opens the direct chat. Opened from the
// scanner it adds the colleague found, once.
class ProfileLinkController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool ownLink READ ownLink CONSTANT)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(QString userId READ userId NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(bool isContact READ isContact NOTIFY changed)
    Q_PROPERTY(bool adding READ adding NOTIFY changed)
    // The lookup's error text, or "No one has this username".
    Q_PROPERTY(QString problemText READ problemText NOTIFY changed)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)

public:
    static constexpr int messageDurationMs = 4000;

    ProfileLinkController(std::shared_ptr<Client> client, QString username, bool fromScanner,
                          QObject *parent = nullptr);

    bool loading() const { return loading_; }
    bool ownLink() const { return ownLink_; }
    bool found() const { return result_.has_value() && !error_; }
    QString userId() const;
    QString name() const;
    QString avatarUrl() const;
    bool isContact() const;
    bool adding() const { return adding_; }
    QString problemText() const;
    bool canRetry() const { return error_ != nullptr; }

    Q_INVOKABLE void retry();
    Q_INVOKABLE void add();
    QCoro::Task<void> lookupTask();
    QCoro::Task<void> addTask();

signals:
    void changed();
    void messageShown(const QString &text, int durationMs);
    void roomOpened(const QString &roomId);

private:
    std::shared_ptr<Client> client_;
    QString username_;
    bool fromScanner_ = false;
    bool ownLink_ = false;
    bool loading_ = true;
    bool adding_ = false;
    bool autoAdded_ = false;
    std::optional<ContactLookupResult> result_;
    std::exception_ptr error_;
};

} // namespace zv
