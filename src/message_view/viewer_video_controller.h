#pragma once

#include "api/clock.h"
#include "media/inline_video_coordinator.h"
#include "media/playback_files.h"
#include "message_view/media_player.h"
#include "message_view/message_display.h"
#include "room/event.h"

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

namespace zv {

// The size a viewer's video is laid out at: the player's own size once it gives one, else the
// content's width and height; 400 x 300 when either side is not positive.
QSizeF viewerVideoPictureSize(int infoWidth, int infoHeight, const QSizeF &playerSize);
// The scale that fits the picture into `available`; an unplayable video is never enlarged.
qreal viewerVideoScale(const QSizeF &picture, const QSizeF &available, bool unplayable);

// The video page of the media viewer: loads the video's playback file, plays it, and keeps
// the controls, the keys, the speed and the volume. The volume and muting are shared by every
// viewer of the process. While the page lives no video plays in the chat, and its player opens
// only once the chat's player has closed.
class ViewerVideoController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zv::MessageDisplay *display READ display WRITE setDisplay NOTIFY eventChanged)
    Q_PROPERTY(QString eventId READ eventId WRITE setEventId NOTIFY eventChanged)
    // The page is the one shown: it plays as soon as it is loaded.
    Q_PROPERTY(bool current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(zv::MediaPlayer *player READ player NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // 0 ... 1, or -1 while unknown.
    Q_PROPERTY(double progress READ progress NOTIFY stateChanged)
    // The loading badge: while the video loads, and while its playback waits for the file.
    Q_PROPERTY(bool loadingBadge READ loadingBadge NOTIFY stateChanged)
    Q_PROPERTY(Failure failure READ failure NOTIFY stateChanged)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsVisibleChanged)
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY volumeChanged)

public:
    enum Failure { NoFailure, LoadFailure, PlayFailure };
    Q_ENUM(Failure)

    explicit ViewerVideoController(QObject *parent = nullptr);
    ~ViewerVideoController() override;

    MessageDisplay *display() const { return display_; }
    void setDisplay(MessageDisplay *display);
    QString eventId() const { return eventId_; }
    void setEventId(const QString &eventId);
    bool current() const { return current_; }
    void setCurrent(bool current);
    MediaPlayer *player() const { return player_; }
    bool loading() const { return loading_; }
    double progress() const { return progress_; }
    bool loadingBadge() const;
    Failure failure() const { return failure_; }
    bool controlsVisible() const { return controlsVisible_; }
    double speed() const { return speed_; }
    double volume() const;
    bool muted() const;

    // Where the files come from (the app's store by default), the events' lookup, the chat's
    // video coordinator and the clock the open limit runs on (else the room's client's), for
    // tests.
    void setFileStore(PlaybackFileStore *store) { store_ = store; }
    void setEvent(Event event);
    void setCoordinator(InlineVideoCoordinator *coordinator) { coordinator_ = coordinator; }
    void setClock(std::shared_ptr<Clock> clock) { clock_ = std::move(clock); }
    void setLimits(int openLimitMs, int controlsHideMs);

    // Loads (again, after a failure) and plays when current.
    Q_INVOKABLE void load();
    // Space plays or pauses (repeats do nothing), Left and Right seek by 5 s, Up and Down
    // change the volume by 0.1. True when the key was taken.
    Q_INVOKABLE bool handleKey(int key, bool keyDown = true, bool autoRepeat = false);
    Q_INVOKABLE void togglePlay();
    // A tap on the picture plays or pauses; a touch while the controls are hidden only brings
    // them back.
    Q_INVOKABLE void tapPicture(bool touch);
    Q_INVOKABLE void seekTo(double milliseconds);
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void toggleMute();
    // 0.5, 1, 1.5, 2 and round again.
    Q_INVOKABLE void cycleSpeed();
    // Shows the controls; while playing they hide after 3 s unless the pointer is over them
    // or a slider is dragged.
    Q_INVOKABLE void showControls();
    Q_INVOKABLE void setPointerOverControls(bool over);
    // The mouse over the page: a move shows the controls. The window repeats the pointer's
    // place as it draws each frame; a place already seen is no move.
    Q_INVOKABLE void pointerMoved(const QPointF &position);
    Q_INVOKABLE void setDragging(bool dragging);
    // The picture's size before scaling, and its scale in `available` (see above).
    Q_INVOKABLE QSizeF pictureSize(int infoWidth, int infoHeight, const QSizeF &playerSize) const;
    Q_INVOKABLE qreal pictureScale(const QSizeF &picture, const QSizeF &available) const;

    // The process's shared volume, back to its start (tests).
    static void resetSharedVolume();

signals:
    void eventChanged();
    void currentChanged();
    void stateChanged();
    void controlsVisibleChanged();
    void speedChanged();
    void volumeChanged();

private:
    QCoro::Task<void> loadTask(int generation);
    // Drops the player (at once, or at the event loop's next turn) and releases the file.
    void closePlayer(bool now = false);
    void setFailure(Failure failure);
    void setControlsVisible(bool visible);
    void hideLater();
    std::optional<Event> shownEvent() const;
    InlineVideoCoordinator &coordinator() const;
    Clock &clock() const;

    QPointer<MessageDisplay> display_;
    QString eventId_;
    std::optional<Event> event_;
    bool current_ = false;
    PlaybackFileStore *store_ = nullptr;
    QPointer<MediaPlayer> player_;
    std::shared_ptr<PlaybackFileHandle> handle_;
    bool loading_ = false;
    double progress_ = -1;
    Failure failure_ = NoFailure;
    int generation_ = 0;
    bool controlsVisible_ = true;
    bool pointerOverControls_ = false;
    bool dragging_ = false;
    std::optional<QPointF> pointer_;
    double speed_ = 1;
    InlineVideoCoordinator *coordinator_ = nullptr;
    InlineVideoCoordinator::Release releaseInline_;
    std::shared_ptr<Clock> clock_;
    std::chrono::milliseconds openLimit_;
    // The pending open's limit; dropping it cancels the limit.
    std::shared_ptr<void> openLimitTimer_;
    QTimer hideTimer_;
};

} // namespace zv
