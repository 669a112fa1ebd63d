#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zv {

// An audio or voice message's tile.
struct MessageAudioTile {
    Q_GADGET
    QML_VALUE_TYPE(messageAudioTile)
    // The length from the message ("01:05"), "00:00" when it gives none.
    Q_PROPERTY(QString durationText MEMBER durationText)
    // 40 bars, or none; a full bar stands for `waveformScale`.
    Q_PROPERTY(QList<int> waveform MEMBER waveform)
    Q_PROPERTY(int waveformScale MEMBER waveformScale)
    Q_PROPERTY(bool voice MEMBER voice)
    Q_PROPERTY(QString caption MEMBER caption)
    // The caption as drawn: rich text whose addresses are links (MessageDisplay::activateLink).
    Q_PROPERTY(QString captionText MEMBER captionText)
    Q_PROPERTY(bool sending MEMBER sending)

public:
    QString durationText;
    QList<int> waveform;
    int waveformScale = 1024;
    bool voice = false;
    QString caption;
    QString captionText;
    bool sending = false;

    bool operator==(const MessageAudioTile &) const = default;
};

// A video message's tile: its still, size and length.
struct MessageVideoTile {
    Q_GADGET
    QML_VALUE_TYPE(messageVideoTile)
    Q_PROPERTY(qreal width MEMBER width)
    Q_PROPERTY(qreal height MEMBER height)
    // The thumbnail's source, "" without one (the placeholder is drawn then).
    Q_PROPERTY(QString poster MEMBER poster)
    Q_PROPERTY(QString blurhash MEMBER blurhash)
    // "" when the message gives no length.
    Q_PROPERTY(QString durationText MEMBER durationText)
    Q_PROPERTY(QString caption MEMBER caption)
    // The caption as drawn: rich text whose addresses are links (MessageDisplay::activateLink).
    Q_PROPERTY(QString captionText MEMBER captionText)
    Q_PROPERTY(bool sending MEMBER sending)

public:
    qreal width = 0;
    qreal height = 0;
    QString poster;
    QString blurhash;
    QString durationText;
    QString caption;
    QString captionText;
    bool sending = false;

    bool operator==(const MessageVideoTile &) const = default;
};

// A file message's tile.
struct MessageFileTile {
    Q_GADGET
    QML_VALUE_TYPE(messageFileTile)
    Q_PROPERTY(QString name MEMBER name)
    // "1.5 MB | PDF"
    Q_PROPERTY(QString details MEMBER details)
    Q_PROPERTY(QString caption MEMBER caption)
    // The caption as drawn: rich text whose addresses are links (MessageDisplay::activateLink).
    Q_PROPERTY(QString captionText MEMBER captionText)
    // Still being sent, or its sending failed: a tap does nothing.
    Q_PROPERTY(bool unsent MEMBER unsent)
    Q_PROPERTY(bool sending MEMBER sending)

public:
    QString name;
    QString details;
    QString caption;
    QString captionText;
    bool unsent = false;
    bool sending = false;

    bool operator==(const MessageFileTile &) const = default;
};

// A call notification's tile: what became of the call.
struct MessageCallTile {
    Q_GADGET
    QML_VALUE_TYPE(messageCallTile)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString status MEMBER status)
    // Still running: no direction arrow.
    Q_PROPERTY(bool ongoing MEMBER ongoing)
    Q_PROPERTY(bool outgoing MEMBER outgoing)
    // The arrow is red for an unanswered call.
    Q_PROPERTY(bool unanswered MEMBER unanswered)
    Q_PROPERTY(bool video MEMBER video)

public:
    QString icon;
    QString title;
    QString status;
    bool ongoing = false;
    bool outgoing = false;
    bool unanswered = false;
    bool video = false;

    bool operator==(const MessageCallTile &) const = default;
};

} // namespace zv
