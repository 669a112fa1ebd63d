#pragma once

#include "room/forward_content.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <memory>

namespace zv {

class Client;
class Room;

// The chats a message can be forwarded to, in the account's order: joined, open for the
// user's messages, no space and no hidden service room.
QList<std::shared_ptr<Room>> forwardCandidates(const Client &client);

// "1 participant", "3 participants": the joined and the invited members.
QString participantsText(const Room &room);
// "Forward one message?", "Forward 3 messages?".
QString forwardQuestion(qsizetype count);

// In a direct chat whose partner has no device, nothing could read what is sent. A group is
// never refused for one member without devices.
bool partnerCannotReceive(const Client &client, Room &room);

// Puts the items into the room's send queue in their order, each without its relation (a
// forwarded reply is no reply). False, with nothing sent, when the partner cannot receive.
QCoro::Task<bool> deliverForwardItems(std::shared_ptr<Client> client, std::shared_ptr<Room> room,
                                      QList<ForwardItem> items);

// The "Share" page: the user picks one chat, confirms, and the items go there.
class ForwardChooser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The chat page makes one per forward")
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(QString selectedRoomId READ selectedRoomId NOTIFY changed)
    // {roomId, name, subtitle, avatarUrl, shown, dimmed, selected} per candidate.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString question READ question CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    ForwardChooser(std::shared_ptr<Client> client, QList<ForwardItem> items,
                   QObject *parent = nullptr);

    QString searchText() const { return searchText_; }
    void setSearchText(const QString &text);
    QString selectedRoomId() const { return selectedRoomId_; }
    QVariantList rows() const;
    QString question() const { return forwardQuestion(items_.size()); }
    bool busy() const { return busy_; }
    const QList<ForwardItem> &items() const { return items_; }

    Q_INVOKABLE void select(const QString &roomId);
    // The answer to the question: sends the items into the chosen chat, then forwarded.
    Q_INVOKABLE void forward();
    // The page closed: the chooser goes.
    Q_INVOKABLE void close() { deleteLater(); }

signals:
    void changed();
    // The items are on their way in the chat, which the app now opens.
    void forwarded(const QString &roomId);
    void errorReported(const QString &text);

private:
    static QCoro::Task<void> forwardTask(QPointer<ForwardChooser> self,
                                         std::shared_ptr<Client> client, std::shared_ptr<Room> room,
                                         QList<ForwardItem> items);

    std::shared_ptr<Client> client_;
    QList<ForwardItem> items_;
    QString searchText_;
    QString selectedRoomId_;
    bool busy_ = false;
};

} // namespace zv
