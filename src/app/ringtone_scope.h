#pragma once

#include "app/alert_sound_player.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace zv {

class Client;
class SettingsStore;

// The ring sound of a ringing dialog (the incoming-call sheet, the case-claim dialog): while
// the dialog is shown the ring plays in a loop with a player of its own, when the user is a
// company developer (whose calls always ring) or has the call ringtone on. It stops when the
// dialog goes away, and with the scope.
class RingtoneScope : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)

public:
    static inline const QString ringSound = QStringLiteral("call_ring");

    struct Environment {
        // Whether this user's calls ring whatever the setting says.
        std::function<bool()> ringsAlways;
        // The "chat.zavivari.call_ringtone" setting, read when the dialog shows.
        std::function<bool()> ringtoneOn;
        AlertSoundPlayer::Environment sound;
    };

    explicit RingtoneScope(Environment environment, QObject *parent = nullptr);
    // The environment of an account: its developer role and the app's settings store.
    static Environment environmentFor(QPointer<Client> client, const SettingsStore *store,
                                      AlertSoundPlayer::Environment sound);
    ~RingtoneScope() override;

    bool shown() const { return shown_; }
    void setShown(bool shown);
    // The ring was asked for and its player is open.
    bool playing() const { return playing_; }
    // Whether a dialog shown now rings.
    bool rings() const;
    AlertSoundPlayer *player() const { return player_.get(); }

signals:
    void shownChanged();
    void playingChanged();

private:
    void setPlaying(bool playing);

    Environment environment_;
    std::unique_ptr<AlertSoundPlayer> player_;
    bool shown_ = false;
    bool playing_ = false;
};

} // namespace zv
