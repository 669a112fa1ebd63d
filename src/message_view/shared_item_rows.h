#pragma once

#include "room/event.h"

#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace zv {

// One entry of a chat's shared files, links or voice messages (the chat info page's tabs).
struct SharedItemRow {
    Q_GADGET
    QML_VALUE_TYPE(sharedItemRow)
    // The icon in the leading badge.
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString title MEMBER title)
    // "" for none.
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString eventId MEMBER eventId)
    // A tap downloads the file (files); else it opens `link` (links) or goes to the message.
    Q_PROPERTY(bool tapDownloads MEMBER tapDownloads)
    Q_PROPERTY(QString link MEMBER link)
    // The route of the message: a link's second gesture, a voice row's tap.
    Q_PROPERTY(QString messageRoute MEMBER messageRoute)
    // A trailing download button (voice rows).
    Q_PROPERTY(bool downloadButton MEMBER downloadButton)

public:
    QString icon;
    QString title;
    QString subtitle;
    QString eventId;
    bool tapDownloads = false;
    QString link;
    QString messageRoute;
    bool downloadButton = false;

    bool operator==(const SharedItemRow &) const = default;
};

// One cell of the shared media grid (pictures and videos).
struct SharedMediaCell {
    Q_GADGET
    QML_VALUE_TYPE(sharedMediaCell)
    Q_PROPERTY(QString eventId MEMBER eventId)
    Q_PROPERTY(bool video MEMBER video)
    // Drawn from the thumbnail; without one a video shows only its icon.
    Q_PROPERTY(bool hasThumbnail MEMBER hasThumbnail)
    // The thumbnail's picture, "" without one.
    Q_PROPERTY(QString source MEMBER source)
    // "videocam" or "photo": shown alone, or while the thumbnail loads.
    Q_PROPERTY(QString icon MEMBER icon)
    // A video's length pill ("1:05"), "" for none.
    Q_PROPERTY(QString durationText MEMBER durationText)
    // A tap opens the media viewer; else (a video this computer cannot play) it downloads.
    Q_PROPERTY(bool opensViewer MEMBER opensViewer)

public:
    QString eventId;
    bool video = false;
    bool hasThumbnail = false;
    QString source;
    QString icon;
    QString durationText;
    bool opensViewer = true;

    bool operator==(const SharedMediaCell &) const = default;
};

// The shared media grid of a given width: as many square cells as fit at most
// `sharedMediaCellLimit` wide with `sharedMediaCellGap` between them, sharing the width.
constexpr int sharedMediaCellLimit = 150;
constexpr int sharedMediaCellGap = 2;
int sharedMediaColumns(qreal width);
qreal sharedMediaCellSide(qreal width);

// "/rooms/<room>?event=<event>".
QString sharedMessageRoute(const QString &roomId, const QString &eventId);

// An "m.file": its name, its size and date ("1.5 MB · 3 Jan"); a tap downloads it.
SharedItemRow sharedFileRow(const Event &event, const QString &roomId, const QString &dateText);
// A link found in a message: its host over the whole link; a tap opens it.
SharedItemRow sharedLinkRow(const QUrl &link, const QString &roomId, const QString &eventId);
// An "m.audio": a voice message under its sender's name, other audio under its file name;
// length and date; a tap goes to the message, the button downloads it.
SharedItemRow sharedVoiceRow(const Event &event, const QString &roomId, const QString &senderName,
                             const QString &dateText);
// An "m.image" or "m.video" of the room.
SharedMediaCell sharedMediaCell(const Event &event, const QString &roomId,
                                bool videoPlaybackAvailable);

} // namespace zv
