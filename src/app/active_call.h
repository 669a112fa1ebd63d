#pragma once

#include "calls/call_history_store.h"
#include "calls/call_membership.h"
#include "calls/call_sounds.h"
#include "calls/group_call_controller.h"
#include "room/event.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class AlertSoundPlayer;
class MediaPlayer;
enum class RingEndReason;
class CallMediaEngine;
class Client;
class ClientsController;
class Clock;
class SettingsStore;

// The call sounds through the app's alert sound players: one per call, and one for the end
// sound that outlives it.
class AlertCallSoundOutput : public CallSoundOutput {
public:
    // A new player from the factory; the app's engine when none.
    AlertCallSoundOutput(QString copiesFolder, AlertSoundPlayer &endPlayer,
                         std::function<MediaPlayer *()> createPlayer = {});
    ~AlertCallSoundOutput() override;
    void play(const QString &name, bool loop) override;
    void stop() override;
    void playEnd(const QString &name) override;

private:
    std::unique_ptr<AlertSoundPlayer> player_;
    QPointer<AlertSoundPlayer> endPlayer_;
};

// The one call the app runs: started from a chat's call entry or an answered ring, it marks the
// accounts controller's active call for its room until it closes. Each account's call log is
// kept here.
class ActiveCall : public QObject {
    Q_OBJECT

public:
    struct Environment {
        ClientsController *clients = nullptr;
        SettingsStore *settings = nullptr;
        std::shared_ptr<Clock> clock;
        CallMediaEngine *engine = nullptr;
        QString soundCopiesFolder;
    };

    explicit ActiveCall(Environment environment, QObject *parent = nullptr);
    ~ActiveCall() override;

    // Does nothing while a call runs, unless replace is set: then that call ends first.
    void start(std::shared_ptr<Client> client, const QString &roomId,
               std::optional<Event> ringEvent = {}, CallIntent intent = CallIntent::voice,
               bool replace = false);
    QCoro::Task<void> end();

    // The row of an incoming ring that ended missed or declined: its room, its intent, its
    // time, no duration.
    void writeRingRow(Client &client, const Event &ring, RingEndReason reason);

    GroupCallController *controller() const { return controller_.data(); }
    CallHistoryStore *historyOf(const QString &userId);

signals:
    void changed();

private:
    QCoro::Task<void> replaceWith(std::weak_ptr<Client> client, QString roomId,
                                  std::optional<Event> ringEvent, CallIntent intent);

    Environment environment_;
    std::unique_ptr<AlertSoundPlayer> endPlayer_;
    QPointer<GroupCallController> controller_;
    QHash<QString, CallHistoryStore *> histories_;
    int request_ = 0;
};

} // namespace zv
