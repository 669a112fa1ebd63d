#pragma once

#include "message_view/media_player.h"

#include <QFile>
#include <QList>
#include <QPointer>

#include <functional>

namespace zv::testing {

// A player that opens files whose first byte is 'v' (60 s long, 640 x 360) and plays when
// told; any other file fails as an unknown format. With neverOpens it waits for ever.
class ScriptedVideoPlayer : public MediaPlayer {
public:
    void open(const QString &path) override {
        openedPath = path;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.read(1) != "v") {
            emit failed(QStringLiteral("unrecognized file format"), true);
            return;
        }
        if (neverOpens) {
            return;
        }
        setDuration(60000);
        setVideoSize({640, 360});
        emit opened();
    }
    void play() override { setPlaying(true); }
    void pause() override { setPlaying(false); }
    void seek(qint64 ms) override { setPosition(ms); }
    void setSpeed(double speed) override { setSpeedValue(speed); }
    void setVolume(double volume) override { setVolumeValue(volume); }
    // Playback waits for more of the file, or goes on.
    void buffer(bool waiting) { setBuffering(waiting); }
    QString openedPath;
    bool neverOpens = false;
};

// Scripted players are the app's while this lives, with video playback available; `players`
// holds each one made.
class ScriptedVideoPlayers {
public:
    ScriptedVideoPlayers() {
        MediaPlayer::setVideoPlaybackAvailable(true);
        MediaPlayer::setFactory([this]() -> MediaPlayer * {
            if (onCreate) {
                onCreate();
            }
            auto *player = new ScriptedVideoPlayer;
            player->neverOpens = neverOpens;
            players.append(player);
            return player;
        });
    }
    ~ScriptedVideoPlayers() {
        MediaPlayer::setFactory({});
        MediaPlayer::setVideoPlaybackAvailable(false);
    }
    ScriptedVideoPlayers(const ScriptedVideoPlayers &) = delete;
    ScriptedVideoPlayers &operator=(const ScriptedVideoPlayers &) = delete;

    // Players made from now on never open.
    bool neverOpens = false;
    // Runs as each player is about to be made.
    std::function<void()> onCreate;
    QList<QPointer<ScriptedVideoPlayer>> players;
};

} // namespace zv::testing
