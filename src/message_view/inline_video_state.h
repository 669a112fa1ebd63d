#pragma once

#include "api/clock.h"
#include "media/inline_video_coordinator.h"
#include "media/playback_files.h"
#include "message_view/media_player.h"
#include "message_view/message_display.h"
#include "room/event.h"

#include <QPointer>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

namespace zv {

// Whether a tile at `tile` shows enough of itself inside `area` (both in one coordinate
// system) to play in place: at least half its area, on a visible strip of some width and
// height.
bool inlineVideoHalfVisible(const QRectF &tile, const QRectF &area);

// A video message's silent playback in its tile. The tile says whether it is on screen; while
// it may play it waits its turn with the app's one InlineVideoCoordinator, which lets one
// video play at a time and none while a full-window viewer is open. A video that fails never
// plays in place again while the app runs; a tap still opens the viewer.
class InlineVideoState : public QObject, public InlineVideoTile {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zv::MessageDisplay *display READ display WRITE setDisplay NOTIFY eventChanged)
    Q_PROPERTY(QString eventId READ eventId WRITE setEventId NOTIFY eventChanged)
    // The view around lets videos play (off while animations are off).
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // At least half the tile is on screen.
    Q_PROPERTY(bool inView READ inView WRITE setInView NOTIFY inViewChanged)
    Q_PROPERTY(zv::MediaPlayer *player READ player NOTIFY stateChanged)
    // The player is open and playing: the tile shows its picture.
    Q_PROPERTY(bool opened READ opened NOTIFY stateChanged)
    // The time left ("0:42") and the share played (0 ... 1) while opened.
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY timeChanged)
    // Videos play in the app: else a tap saves the video and the tile shows a download glyph.
    Q_PROPERTY(bool playbackAvailable READ playbackAvailable CONSTANT)
    Q_PROPERTY(double progress READ progress NOTIFY timeChanged)

public:
    explicit InlineVideoState(QObject *parent = nullptr);
    ~InlineVideoState() override;

    MessageDisplay *display() const { return display_; }
    void setDisplay(MessageDisplay *display);
    QString eventId() const { return eventId_; }
    void setEventId(const QString &eventId);
    bool active() const { return active_; }
    void setActive(bool active);
    bool inView() const { return inView_; }
    void setInView(bool inView);
    MediaPlayer *player() const { return player_; }
    bool opened() const { return opened_; }
    QString remainingText() const;
    static bool playbackAvailable() { return MediaPlayer::videoPlaybackAvailable(); }
    double progress() const;

    // Every condition but the coordinator's turn holds.
    bool mayPlay() const;

    // For tests: the event itself, the file store, the coordinator, the open limit and the
    // clock it runs on (else the room's client's).
    void setEvent(Event event);
    void setFileStore(PlaybackFileStore *store) { store_ = store; }
    void setCoordinator(InlineVideoCoordinator *keeper);
    void setOpenLimit(int milliseconds) { openLimit_ = std::chrono::milliseconds(milliseconds); }
    void setClock(std::shared_ptr<Clock> clock) { clock_ = std::move(clock); }

    void startPlayback() override;
    void stopPlayback() override;

signals:
    void eventChanged();
    void activeChanged();
    void inViewChanged();
    void stateChanged();
    void timeChanged();

private:
    QCoro::Task<void> start(int generation);
    void check();
    void checkLater();
    void fail(const QString &message);
    void closePlayer();
    std::optional<Event> shownEvent() const;
    InlineVideoCoordinator &coordinator() const;
    Clock &clock() const;
    std::optional<qint64> infoDuration() const;

    QPointer<MessageDisplay> display_;
    QString eventId_;
    std::optional<Event> event_;
    bool active_ = true;
    bool inView_ = false;
    bool disposed_ = false;
    bool checkPending_ = false;
    PlaybackFileStore *store_ = nullptr;
    InlineVideoCoordinator *coordinator_ = nullptr;
    QPointer<MediaPlayer> player_;
    std::shared_ptr<PlaybackFileHandle> handle_;
    bool opened_ = false;
    int generation_ = 0;
    std::shared_ptr<Clock> clock_;
    std::chrono::milliseconds openLimit_;
    // The pending open's limit; dropping it cancels the limit.
    std::shared_ptr<void> openLimitTimer_;
};

} // namespace zv
