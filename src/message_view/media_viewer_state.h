#pragma once

#include "media/inline_video_coordinator.h"
#include "message_view/hero_flight.h"
#include "message_view/viewer_video_controller.h"
#include "room/timeline_display.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace zv {

// The events the full-window viewer pages through, oldest first: the timeline's shown images
// (and videos when this computer plays them) that are neither redacted nor hidden. Only the
// opened event when it is not among them. `events` is newest first, as a timeline holds them.
QStringList mediaViewerGallery(const QList<Event> &events, const TimelineDisplaySettings &settings,
                               const QString &roomId, const QString &openedEventId,
                               bool videoPlaybackAvailable);

// The size a viewer shows a picture at: its own size (the content's width and height over the
// device pixel ratio) brought down to fit `available`, never enlarged; all of `available`
// when the content gives no size.
QSizeF viewerPictureSize(int width, int height, qreal devicePixelRatio, const QSizeF &available);

// The pixels a viewer asks each picture to be decoded within, both ways: the window's longer
// side times the device pixel ratio, rounded up, from 1 to 4096.
int viewerRequestedPixels(const QSizeF &window, qreal devicePixelRatio);

// The viewer's page and its full-window mode, and what its keys do.
class MediaViewerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList gallery READ gallery NOTIFY galleryChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(QString currentEventId READ currentEventId NOTIFY indexChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY indexChanged)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY indexChanged)
    Q_PROPERTY(bool fullWindow READ fullWindow NOTIFY fullWindowChanged)
    // Whether videos play in the app, or only get saved.
    Q_PROPERTY(bool videoPlaybackAvailable READ videoPlaybackAvailable CONSTANT)
    // An item of the window the viewer shows in: the tiles of that window are where its
    // pictures fly from and back to, and the tile of the shown event is held meanwhile.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)

public:
    explicit MediaViewerState(QObject *parent = nullptr);
    // Lets the chat's videos play in place again.
    ~MediaViewerState() override;

    // Opens on the event; the videos playing in the chat stop until the viewer is gone.
    Q_INVOKABLE void open(QStringList gallery, const QString &openedEventId);
    // The viewer closed: the chat's videos may play again, and the tile of the event that was
    // shown shows its picture again.
    Q_INVOKABLE void close();
    bool videoPlaybackAvailable() const;
    QQuickItem *view() const { return view_; }
    void setView(QQuickItem *view);

    QStringList gallery() const { return gallery_; }
    int index() const { return index_; }
    QString currentEventId() const { return gallery_.value(index_); }
    bool hasNext() const { return index_ < gallery_.size() - 1; }
    bool hasPrevious() const { return index_ > 0; }
    bool fullWindow() const { return fullWindow_; }

    // A page change from swiping, the buttons or the keys: ends full-window mode.
    void setIndex(int index);
    Q_INVOKABLE void showNext();
    Q_INVOKABLE void showPrevious();
    Q_INVOKABLE void toggleFullWindow();

    // A video page, from its start to its close, under its event. Removing takes the entry out
    // only while it is still that page's.
    Q_INVOKABLE void addVideo(const QString &eventId, zv::ViewerVideoController *video);
    Q_INVOKABLE void removeVideo(const QString &eventId, zv::ViewerVideoController *video);

    // A key: the current event's video page takes it first. True when handled. Escape leaves
    // full-window mode; outside it Escape is left to close the viewer. Left and Right page and
    // count as handled at the ends too.
    Q_INVOKABLE bool handleKey(int key, bool keyDown = true, bool autoRepeat = false);

    // Where the event's tile is in the view's window while it is on screen there (empty when
    // it is not): the place the event's picture flies from and back to.
    Q_INVOKABLE QRectF tileRect(const QString &eventId) const;
    Q_INVOKABLE QSizeF pictureSize(int width, int height, qreal devicePixelRatio,
                                   const QSizeF &available) const;
    Q_INVOKABLE int requestedPixels(qreal windowWidth, qreal windowHeight,
                                    qreal devicePixelRatio) const;

signals:
    void galleryChanged();
    void indexChanged();
    void fullWindowChanged();
    void viewChanged();

private:
    void setFullWindow(bool on);
    // Holds the tile of the shown event (none when closed) in the view's window.
    void holdTile(const QString &eventId);

    QStringList gallery_;
    QHash<QString, QPointer<ViewerVideoController>> videos_;
    InlineVideoCoordinator::Release releaseInline_;
    QPointer<QQuickItem> view_;
    QPointer<QQuickWindow> heldIn_;
    int index_ = 0;
    bool fullWindow_ = false;
};

} // namespace zv
