#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace zv {

class Client;
class KeyEscrowServices;

// The "Loading old messages…" row of one account: shown while its key escrow service can ask
// the company key holder for the account's recovery key, or waits for or applies the answer.
class KeyRestoreBannerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The row belongs to the page that shows it")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)

public:
    // The escrow is not owned and may be null: then nothing shows.
    explicit KeyRestoreBannerState(QPointer<KeyEscrowServices> escrow, QObject *parent = nullptr);
    ~KeyRestoreBannerState() override;

    // The account whose service the row follows; none shows nothing.
    void setClient(Client *client);
    bool shown() const { return shown_; }

signals:
    void changed();

private:
    void rebuild();

    QPointer<KeyEscrowServices> escrow_;
    QPointer<Client> client_;
    bool shown_ = false;
    QMetaObject::Connection escrowConnection_;
    QMetaObject::Connection coordinatorConnection_;
};

} // namespace zv
