#pragma once

#include "message_view/media_player.h"
#include "room/event.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <exception>
#include <functional>
#include <memory>

namespace zv {

class SettingsStore;

// The settings key of the voice and audio messages' playback speed.
inline const QString voicePlaybackSpeedKey = QStringLiteral("voice_playback_speed");

// The app's one loaded audio message: at most one plays, and starting another frees the first.
// It downloads the file into a temporary file named only from a hash of its media id, plays it
// at the stored speed, and keeps the now-playing banner while its bubble is off screen.
class AudioPlayback : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app has one, reached through a message display")
    // The event whose audio is loaded (or loading), "" for none.
    Q_PROPERTY(QString playingEventId READ playingEventId NOTIFY changed)
    Q_PROPERTY(zv::MediaPlayer *player READ player NOTIFY changed)
    Q_PROPERTY(bool downloading READ downloading NOTIFY changed)
    // The share downloaded, -1 while unknown.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    // The note of the last failure, shown for 4 s; "" for none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool bannerShown READ bannerShown NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY bannerTextChanged)
    // The chat route of the playing message, for a tap on the banner.
    Q_PROPERTY(QString bannerRoute READ bannerRoute NOTIFY changed)

public:
    // How long the message bar shows a failure.
    static constexpr int errorShownMs = 4000;

    // A new player; none when playback is not available.
    using PlayerFactory = std::function<MediaPlayer *()>;
    using Fetcher =
        std::function<QCoro::Task<QByteArray>(Event, std::function<void(qint64)> onProgress)>;

    AudioPlayback(PlayerFactory players, Fetcher fetcher, QString temporaryFolder,
                  QObject *parent = nullptr);
    ~AudioPlayback() override;

    // The app's: players from MediaPlayer::create; the settings store is set when the app
    // starts.
    static AudioPlayback &instance();
    void setSettingsStore(SettingsStore *store) { store_ = store; }
    // The sentence the message bar shows for a failed download; the app's describes any
    // error, without one the bar says that something went wrong.
    using ErrorDescriber = std::function<QString(std::exception_ptr)>;
    void setErrorDescriber(ErrorDescriber describer) { describeError_ = std::move(describer); }

    QString playingEventId() const { return playingEventId_; }
    MediaPlayer *player() const { return player_; }
    bool downloading() const { return downloading_; }
    double progress() const { return progress_; }
    QString errorText() const { return errorText_; }
    bool bannerShown() const { return bannerShown_; }
    QString bannerText() const;
    QString bannerRoute() const;
    // What a failed file was written to, for tests: "" once it is gone.
    QString filePath() const { return filePath_; }

    // The stored speed, 1 when none is stored.
    double voicePlaybackSpeed() const;

    // A tap on the message's play button: pauses or resumes its loaded audio, or loads it (the
    // previous message's player is freed) and plays it. Does nothing while it downloads.
    QCoro::Task<void> toggle(Event event, QString senderName);
    // 1, 1.25, 1.5, 2, 0.5 and round again; stored for the next message.
    Q_INVOKABLE void cycleSpeed();
    // Frees the player and its file.
    Q_INVOKABLE void stopPlayback();
    // The banner's button: at the end back to the start, else play or pause.
    Q_INVOKABLE void bannerToggle();

    // The message's bubble came on screen or left it: a playing message off screen keeps
    // the banner; a paused one is unloaded, and one still downloading does not play.
    Q_INVOKABLE void tileShown(const QString &eventId);
    Q_INVOKABLE void tileHidden(const QString &eventId);

signals:
    void changed();
    void progressChanged();
    void errorTextChanged();
    void bannerChanged();
    void bannerTextChanged();

private:
    void fail(const QString &text);
    void setBannerShown(bool shown);
    void removeFile();

    PlayerFactory players_;
    Fetcher fetcher_;
    QString temporaryFolder_;
    SettingsStore *store_ = nullptr;
    ErrorDescriber describeError_;
    QPointer<MediaPlayer> player_;
    QString playingEventId_;
    QString senderName_;
    QString roomId_;
    QString filePath_;
    bool downloading_ = false;
    // The bubble of the message that downloads left the screen (and has not come back).
    bool tileGone_ = false;
    double progress_ = -1;
    QString errorText_;
    bool bannerShown_ = false;
    int generation_ = 0;
    QTimer openLimit_;
    QTimer errorTimer_;
};

} // namespace zv
