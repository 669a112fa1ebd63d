#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zv {

class Clock;
class Room;

// The "Muted until …" label of one chat-list row, read again when it would read differently:
// at the next local midnight ("tomorrow" becomes today) or when the mute ends, whichever comes
// first. A room that is not muted sets no timer.
class MuteLabelSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ChatListController.muteLabelFor")
    // "" while the room is not muted.
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)

public:
    MuteLabelSource(std::weak_ptr<Room> room, std::shared_ptr<Clock> clock,
                    QObject *parent = nullptr);

    const QString &label() const { return label_; }
    // Shows another room's label (a reused row).
    void setRoom(std::weak_ptr<Room> room);
    // Reads the label anew, at the clock's time, and sets the next refresh.
    Q_INVOKABLE void refresh();
    // A refresh is set.
    bool refreshPending() const { return bool(timer_); }

signals:
    void labelChanged();

private:
    std::weak_ptr<Room> room_;
    std::shared_ptr<Clock> clock_;
    QString label_;
    std::shared_ptr<void> timer_;
};

} // namespace zv
