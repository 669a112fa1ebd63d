#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace zv {

struct Event;
class Timeline;

// Which of a room's pinned events the pinned bar shows. The pins are in the state's order,
// the newest last; a tap walks from the shown pin to the one pinned before it, and from the
// oldest back to the newest.
class PinnedBarState {
public:
    // The room's pins now: a new room starts over, a shown pin that is gone gives way to the
    // newest.
    void update(const QString &roomId, const QStringList &pins);
    const QStringList &pins() const { return pins_; }
    // "" without pins.
    const QString &shownId() const { return shownId_; }
    // The shown pin's index among the pins (0 when absent) and how many there are (at least 1).
    int position() const;
    int count() const;
    // After a tap: the pin before the shown one, the oldest wrapping to the newest.
    void stepBack();
    // A pin chosen in the list of all pins.
    void show(const QString &eventId);

private:
    QString roomId_;
    QStringList pins_;
    QString shownId_;
};

// "Pinned message #<position + 1>" below the newest pin, "Pinned message" on it.
QString pinnedBarTitle(int position, int count);
// The segment indicator: one segment per pin up to three; with more, the first pin lights
// the first, the newest the last and every other the middle one.
int pinnedSegmentCount(int count);
int pinnedActiveSegment(int position, int count);
// The one line the bar and the list show for a pinned event: a picture's caption or its kind,
// "Voice message", a file's name, else the event's own text; line breaks become blanks.
QString pinnedPreviewText(const Event &event, const Timeline *timeline = nullptr);

} // namespace zv
