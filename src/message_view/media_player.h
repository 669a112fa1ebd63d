#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace zv {

// One loaded audio or video file as the views and their controllers see it. The engine
// behind it (libmpv in the app, a scripted one in tests) reports through the setters.
class MediaPlayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Players are made by the playback controllers")
    // Milliseconds (as numbers QML reads); the duration is -1 while unknown.
    Q_PROPERTY(double position READ positionMs NOTIFY positionChanged)
    Q_PROPERTY(double duration READ durationMs NOTIFY durationChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    // Playback waits for more of the file.
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(bool atEnd READ atEnd NOTIFY positionChanged)
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    // The picture's size, empty for sound alone or while unknown.
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY videoSizeChanged)

public:
    using QObject::QObject;

    // A new player of the app's engine; none when this computer plays nothing.
    using Factory = std::function<MediaPlayer *()>;
    static void setFactory(Factory factory);
    static MediaPlayer *create();
    // Whether videos play in the app (libmpv renders them); false when its setup failed.
    static void setVideoPlaybackAvailable(bool available);
    // The start's check, run at the first question instead (it loads the media engine, which
    // is costly in memory), its answer kept. An empty check drops one not yet run.
    static void setVideoPlaybackCheck(std::function<bool()> check);
    static bool videoPlaybackAvailable();

    qint64 position() const { return position_; }
    qint64 duration() const { return duration_; }
    double positionMs() const { return double(position_); }
    double durationMs() const { return double(duration_); }
    bool playing() const { return playing_; }
    bool buffering() const { return buffering_; }
    double speed() const { return speed_; }
    double volume() const { return volume_; }
    // At its end, or of unknown length.
    bool atEnd() const { return duration_ < 0 || position_ >= duration_; }
    QSize videoSize() const { return videoSize_; }
    // The current picture at the size, for a video surface; null without one.
    virtual QImage frame(const QSize &size) {
        Q_UNUSED(size);
        return {};
    }

    // Starts opening the file: `opened` once its length is known, or `failed`.
    virtual void open(const QString &path) = 0;
    Q_INVOKABLE virtual void play() = 0;
    Q_INVOKABLE virtual void pause() = 0;
    virtual void seek(qint64 milliseconds) = 0;
    Q_INVOKABLE void seekTo(double milliseconds) { seek(qint64(milliseconds)); }
    Q_INVOKABLE virtual void setSpeed(double speed) = 0;
    // 0 ... 1.
    Q_INVOKABLE virtual void setVolume(double volume) = 0;
    Q_INVOKABLE void togglePlay() { playing_ ? pause() : play(); }

signals:
    void positionChanged();
    void durationChanged();
    void playingChanged();
    void bufferingChanged();
    void speedChanged();
    void volumeChanged();
    void opened();
    // `unsupported`: the file is of a format this computer cannot play.
    void failed(const QString &error, bool unsupported);
    void completed();
    void videoSizeChanged();
    // A new picture is ready to be drawn.
    void frameReady();

protected:
    void setPosition(qint64 value);
    void setDuration(qint64 value);
    void setPlaying(bool value);
    void setBuffering(bool value);
    void setSpeedValue(double value);
    void setVolumeValue(double value);
    void setVideoSize(const QSize &size);

private:
    qint64 position_ = 0;
    qint64 duration_ = -1;
    bool playing_ = false;
    bool buffering_ = false;
    double speed_ = 1;
    double volume_ = 1;
    QSize videoSize_;
};

} // namespace zv
