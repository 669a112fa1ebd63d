#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class SharedOperation;

// The read, change and write of one account data object that several writers of the account
// change (the contact book, the contact requests): each writer reads the server's copy,
// applies one change and writes the whole object back. Without an order, a pick-up in the
// background and an edit on a page could both read the same copy and the later write would
// drop the other's change; so every update of one client runs after the one before it has
// written. One per client, a child of it.
class AccountDataWrites : public QObject {
    Q_OBJECT

public:
    // The changed content to write, or none to write nothing.
    using Change = std::function<std::optional<QJsonObject>(QJsonObject)>;

    static AccountDataWrites &of(Client &client);

    // The server's content of the own account data type; {} when it was never written
    // ("M_NOT_FOUND"). Other failures pass to the caller.
    static QCoro::Task<QJsonObject> readFromServer(Client &client, QString type);

    // Reads the server's content, applies the change and writes the result, after every
    // update asked for before has finished; the local copy follows a successful write. Gives
    // the content as it is after the update. A failure reaches this caller only.
    QCoro::Task<QJsonObject> update(QString type, Change change);

private:
    explicit AccountDataWrites(Client &client);

    static QCoro::Task<void> run(QPointer<AccountDataWrites> self,
                                 std::shared_ptr<SharedOperation> previous, QString type,
                                 Change change, std::shared_ptr<QJsonObject> result);

    Client &client_;
    std::shared_ptr<SharedOperation> last_;
};

} // namespace zv
