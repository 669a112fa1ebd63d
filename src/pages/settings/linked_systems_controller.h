#pragma once

#include "api/clock.h"
#include "app/page_state.h"
#include "company/linked_systems_data.h"

#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zv {

class Client;

// The date ("yMMMd") and the time ("HH:mm:ss") of a time in local time, in the app's language,
// joined by ", ".
QString formatLinkedSystemTime(const QDateTime &time);

// The Linked systems page: the company systems the account signs in to by QR code, read-only,
// over the account's LinkedSystemsData. Opening the page and pulling it load the links again;
// a failed load is silent and keeps what was shown.
class LinkedSystemsController : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(QString title READ title CONSTANT)
    // One map a link: "name" and "lines" (the account, the linking day, the last sign-in).
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QString footer READ footer CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)

public:
    explicit LinkedSystemsController(std::shared_ptr<Clock> clock = Clock::system(),
                                     QObject *parent = nullptr);
    ~LinkedSystemsController() override;

    QString title() const;
    QVariantList cards() const;
    QString footer() const;
    bool loading() const;
    LinkedSystemsData *data() const { return data_; }

    // Loads the links again; while a load runs this joins it.
    Q_INVOKABLE void refresh();

signals:
    void changed();

protected:
    void onActiveClientChanged(const std::shared_ptr<Client> &previous) override;

private:
    void follow();

    std::shared_ptr<Clock> clock_;
    QPointer<LinkedSystemsData> data_;
    QMetaObject::Connection dataChanged_;
};

} // namespace zv
