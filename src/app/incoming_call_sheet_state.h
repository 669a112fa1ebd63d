#pragma once

#include "api/clock.h"
#include "app/ringtone_scope.h"
#include "room/event.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zv {

class Client;
class RingManager;

// The dialog that rings for an incoming call while no call page is open: who calls, Decline,
// Answer and, for a video ring, Answer with video. It closes by itself once its ring has
// ended anywhere, and its own timer ends the ring as missed when the ring time runs out.
class IncomingCallSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the incoming calls")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString roomName READ roomName CONSTANT)
    Q_PROPERTY(QString avatarUri READ avatarUri CONSTANT)
    // The caller's name in a group; "" in a direct chat.
    Q_PROPERTY(QString callerName READ callerName CONSTANT)
    // The buttons in their order: "decline", "answer" and, for a video ring, "answerVideo".
    Q_PROPERTY(QStringList actions READ actions CONSTANT)
    Q_PROPERTY(bool closed READ closed NOTIFY closedChanged)

public:
    enum class Intent { voice, video };

    struct Environment {
        std::weak_ptr<Client> client;
        Event ring;
        RingManager *rings = nullptr;
        std::shared_ptr<Clock> clock;
        // The ring sound while the dialog shows; none rings silently.
        RingtoneScope *ringtone = nullptr;
    };

    explicit IncomingCallSheetState(Environment environment, QObject *parent = nullptr);
    ~IncomingCallSheetState() override;

    static inline const QString declineAction = QStringLiteral("decline");
    static inline const QString answerAction = QStringLiteral("answer");
    static inline const QString answerVideoAction = QStringLiteral("answerVideo");

    QString title() const;
    QString roomName() const;
    QString avatarUri() const;
    QString callerName() const;
    QStringList actions() const;
    RingtoneScope *ringtone() const { return ringtone_; }
    bool closed() const { return closed_; }
    const Event &ring() const { return environment_.ring; }
    std::shared_ptr<Client> client() const { return environment_.client.lock(); }
    // The answer chosen; voice until one is.
    Intent intent() const { return intent_; }

    Q_INVOKABLE QString actionLabel(const QString &action) const;
    Q_INVOKABLE QString actionIcon(const QString &action) const;
    // Runs the button's action.
    Q_INVOKABLE void trigger(const QString &action);
    // The view is on screen: the ring sound plays while it is.
    Q_INVOKABLE void viewShown();
    // The view went away without an answer.
    Q_INVOKABLE void dismiss();

signals:
    void closedChanged();
    // Once: true when an answer button closed it.
    void finished(bool answered);

private:
    void onRingsChanged();
    void close(bool answered);

    Environment environment_;
    RingtoneScope *ringtone_ = nullptr;
    std::shared_ptr<void> timer_;
    Intent intent_ = Intent::voice;
    bool closed_ = false;
};

} // namespace zv
