#pragma once

#include "message_view/media_player.h"

struct mpv_handle;
struct mpv_render_context;

namespace zv {

// Where a player's sound and picture go: libmpv's "ao" and "vo", empty for its own choice.
// Tests use "null". With "libmpv" the picture is drawn by the app (MediaPlayer::frame).
struct MpvPlayerOutputs {
    QString audio;
    QString video = QStringLiteral("libmpv");
    // libmpv's "audio-device", empty for the output's default.
    QString audioDevice = QString();
};

// A MediaPlayer on a libmpv instance of its own, without the user's configuration.
class MpvPlayer : public MediaPlayer {
    Q_OBJECT
public:
    explicit MpvPlayer(QObject *parent = nullptr)
        : MpvPlayer(MpvPlayerOutputs(), parent) {}
    explicit MpvPlayer(const MpvPlayerOutputs &outputs, QObject *parent = nullptr);
    ~MpvPlayer() override;

    void open(const QString &path) override;
    void play() override;
    void pause() override;
    void seek(qint64 milliseconds) override;
    void setSpeed(double speed) override;
    void setVolume(double volume) override;
    QImage frame(const QSize &size) override;

private:
    void drainEvents();
    void renderUpdate();
    void setFlag(const char *name, bool value);

    mpv_handle *handle_ = nullptr;
    mpv_render_context *render_ = nullptr;
    bool loading_ = false;
    bool announced_ = false;
    // The file ended by an error: nothing plays until the next open, whatever libmpv's pause
    // flag still reports of a play asked for before.
    bool failedFile_ = false;
};

} // namespace zv
