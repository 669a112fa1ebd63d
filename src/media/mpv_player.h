#pragma once

#include "message_view/media_player.h"

struct mpv_handle;

namespace zv {

// A MediaPlayer on a libmpv instance of its own, without the user's configuration.
class MpvPlayer : public MediaPlayer {
    Q_OBJECT
public:
    struct Outputs {
        // libmpv's "ao" and "vo"; empty for its own choice. Tests use "null".
        QString audio;
        QString video = QStringLiteral("null");
    };

    explicit MpvPlayer(Outputs outputs = {}, QObject *parent = nullptr);
    ~MpvPlayer() override;

    void open(const QString &path) override;
    void play() override;
    void pause() override;
    void seek(qint64 milliseconds) override;
    void setSpeed(double speed) override;
    void setVolume(double volume) override;

private:
    void drainEvents();
    void setFlag(const char *name, bool value);

    mpv_handle *handle_ = nullptr;
    bool loading_ = false;
    bool announced_ = false;
};

} // namespace zv
