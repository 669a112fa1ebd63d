#pragma once

#include <QObject>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zv {

// Where a flying picture starts: the scale of each side and the move of its centre that put
// the picture, drawn at its place `shown`, over `from`. Identity when either rectangle is
// empty.
struct HeroStart {
    qreal xScale = 1;
    qreal yScale = 1;
    qreal dx = 0;
    qreal dy = 0;
    bool operator==(const HeroStart &) const = default;
};
HeroStart heroStart(const QRectF &from, const QRectF &shown);

// The flight of one event's picture between its tile in the chat (`from`, in the window) and
// its place in the full-window viewer (`to`, where the viewer lays it out). The picture stays
// laid out at its place; at `progress` 0 its scale and move put it over the tile, at 1 it is
// at its place, and in between its rectangle goes straight from the one to the other. The
// viewer runs progress up along its curve when it opens and down when it closes.
class HeroFlight : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Empty while nothing flies: every picture is at its place.
    Q_PROPERTY(QString eventId READ eventId NOTIFY flightChanged)
    Q_PROPERTY(QRectF from READ from NOTIFY flightChanged)
    Q_PROPERTY(QRectF to READ to NOTIFY flightChanged)
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY progressChanged)
    // The flying picture's scale about its centre and its move, and where that draws it.
    Q_PROPERTY(qreal xScale READ xScale NOTIFY progressChanged)
    Q_PROPERTY(qreal yScale READ yScale NOTIFY progressChanged)
    Q_PROPERTY(qreal dx READ dx NOTIFY progressChanged)
    Q_PROPERTY(qreal dy READ dy NOTIFY progressChanged)
    Q_PROPERTY(QRectF rect READ rect NOTIFY progressChanged)
    // How long a flight takes, in milliseconds, along the ease-out cubic.
    Q_PROPERTY(int duration READ duration CONSTANT)

public:
    explicit HeroFlight(QObject *parent = nullptr);

    QString eventId() const { return eventId_; }
    QRectF from() const { return from_; }
    QRectF to() const { return to_; }
    qreal progress() const { return progress_; }
    void setProgress(qreal progress);
    qreal xScale() const;
    qreal yScale() const;
    qreal dx() const;
    qreal dy() const;
    QRectF rect() const;
    static int duration() { return 240; }

    // Sets up a flight of the event's picture at `progress` (0 at the tile, 1 at its place).
    // False, and nothing flies, when either rectangle is empty: a tile that is not on screen
    // has no flight.
    Q_INVOKABLE bool start(const QString &eventId, const QRectF &from, const QRectF &to,
                           qreal progress);
    // The flight is over: the picture is at its place.
    Q_INVOKABLE void clear();

signals:
    void flightChanged();
    void progressChanged();

private:
    QString eventId_;
    QRectF from_;
    QRectF to_;
    HeroStart start_;
    qreal progress_ = 1;
};

} // namespace zv
