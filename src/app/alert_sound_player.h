#pragma once

#include "message_view/media_player.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <optional>

namespace zv {

// The app's alert sounds ("call_ring", "call_attention"): each an MP3 resource under
// ":/sounds", copied once into the sound copies folder (the media engine opens files, not
// resources; the app empties that folder on a new build) and played from there by the app's
// media player, once or again and again until stopped. A newer request replaces the sound
// playing; a failure is logged, never shown.
class AlertSoundPlayer : public QObject {
    Q_OBJECT

public:
    struct Environment {
        QString copiesFolder;
        // A new player; the app's engine (MediaPlayer::create) when none.
        MediaPlayer::Factory createPlayer;
        // The warning logged when a sound played once fails.
        QString onceWarning = QStringLiteral("Unable to play the alert sound");
        // The warning of a looping sound that fails; "Unable to play ringtone" when none.
        std::optional<QString> loopWarning = std::nullopt;
        // When set, a sound whose start fails is logged with this and started once more
        // 300 ms later, unless a newer request came meanwhile; only the second failure is
        // logged with the warnings above.
        std::optional<QString> retryWarning = std::nullopt;
    };

    static constexpr std::chrono::milliseconds retryDelay{300};

    explicit AlertSoundPlayer(Environment environment, QObject *parent = nullptr);
    ~AlertSoundPlayer() override;

    static QString resourcePath(const QString &name);
    // The copy of the named sound in the folder, written when missing or different; "" when
    // there is no such sound or the copy cannot be written. Runs on any thread.
    static QString copySound(const QString &folder, const QString &name);

    void play(const QString &name, bool loop);
    void stop();

    // The player of the sound now asked for; tests read it.
    MediaPlayer *player() const { return player_; }

signals:
    // The copy of the sound asked for is open in the player and playing.
    void started(const QString &path);

private:
    QCoro::Task<void> start(QString name, bool loop, int generation, bool retried);
    void retryLater(QString name, bool loop, int generation);
    void releasePlayer();

    Environment environment_;
    QPointer<MediaPlayer> player_;
    int generation_ = 0;
};

} // namespace zv
