#pragma once

#include "api/cached_stream_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <memory>

namespace zv {

class Avatar;
class Client;

// One user's presence as the avatars' dots show it: the current one of the avatars' account,
// then every change of it. Another user, or another account, starts over.
class UserPresence : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Where the account comes from (the root view's avatar helper).
    Q_PROPERTY(zv::Avatar *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY userIdChanged)
    // Reads only what the account holds (memory, then its store), never the server.
    Q_PROPERTY(bool cachedOnly READ cachedOnly WRITE setCachedOnly NOTIFY cachedOnlyChanged)
    Q_PROPERTY(zv::UserPresence::State state READ state NOTIFY stateChanged)

public:
    // Unknown until the account answers.
    enum State { Unknown, Offline, Online, Unavailable };
    Q_ENUM(State)

    explicit UserPresence(QObject *parent = nullptr);
    ~UserPresence() override;

    Avatar *source() const { return source_; }
    void setSource(Avatar *source);
    QString userId() const { return userId_; }
    void setUserId(const QString &userId);
    bool cachedOnly() const { return cachedOnly_; }
    void setCachedOnly(bool cachedOnly);
    State state() const { return state_; }

signals:
    void sourceChanged();
    void userIdChanged();
    void cachedOnlyChanged();
    void stateChanged();

private:
    void restart();
    void setState(State state);
    QCoro::Task<void> fetch(std::shared_ptr<Client> client, QString userId, int generation);

    QPointer<Avatar> source_;
    QMetaObject::Connection clientConnection_;
    QString userId_;
    bool cachedOnly_ = false;
    State state_ = Unknown;
    Subscription subscription_;
    // Raised on every restart, so that an answer for an earlier user or account is dropped.
    int generation_ = 0;
};

} // namespace zv
