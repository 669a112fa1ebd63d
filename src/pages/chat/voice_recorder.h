#pragma once

#include "room/event.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Room;
class SettingsStore;

// How a recording is made: its format and the recording settings the user chose.
struct VoiceRecordingOptions {
    // AAC-LC in an MP4 container, else WAV.
    bool aac = false;
    int bitRate = 64000;
    int sampleRate = 44100;
    int channels = 1;
    bool autoGain = true;
    bool echoCancel = true;
    bool noiseSuppress = true;

    bool operator==(const VoiceRecordingOptions &) const = default;

    // The settings as stored (their defaults when none are), with the format.
    static VoiceRecordingOptions fromSettings(bool aac, const SettingsStore *store);
};

// The platform's audio recorder as the composer's voice recorder uses it.
class VoiceRecorderBackend {
public:
    virtual ~VoiceRecorderBackend() = default;
    virtual bool hasPermission() = 0;
    // The names of the microphones; empty without one.
    virtual QStringList inputDevices() = 0;
    virtual bool supportsAac() = 0;
    // Starts writing the recording to the path; fails with an Exception.
    virtual void start(const QString &path, const VoiceRecordingOptions &options) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Ends the recording: the file written, "" when there is none.
    virtual QCoro::Task<QString> stop() = 0;
    virtual void cancel() = 0;
    // The input's level now, in dBFS.
    virtual double levelDbfs() = 0;
};

// The recorded file's bytes, read on the pool; fails with "Recording failed!" when the file
// cannot be read.
QCoro::Task<QByteArray> readVoiceRecording(QString path);

// Sends the recording as a voice message: an "m.audio" with its length, the voice mark and the
// waveform, as a reply when given the message it answers.
QCoro::Task<void> sendVoiceMessage(std::shared_ptr<Room> room, QByteArray bytes, qint64 durationMs,
                                   QList<int> waveform, QString fileName,
                                   std::optional<Event> inReplyTo = std::nullopt);

// The composer's voice recording: start, pause and resume, the running time and the levels,
// cancel, and send. The recording's temporary file is always deleted at the end.
class VoiceRecorder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the chat page controller")
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool paused READ paused NOTIFY changed)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY levelsChanged)
    // The newest levels (1 ... 100), oldest first, for the level graph: as many as bars of
    // 6 pixels (4 wide, 2 apart) fit into `graphWidth`.
    Q_PROPERTY(QList<double> recentLevels READ recentLevels NOTIFY levelsChanged)
    Q_PROPERTY(qreal graphWidth READ graphWidth WRITE setGraphWidth NOTIFY levelsChanged)

public:
    using BackendFactory = std::function<std::unique_ptr<VoiceRecorderBackend>()>;
    using Sender = std::function<QCoro::Task<void>(QString path, qint64 durationMs,
                                                   QList<int> waveform, QString fileName)>;
    // Keeps the screen from sleeping while a recording runs; the action it returns lets it
    // sleep again (the app's asks the desktop's screen saver).
    using ScreenAwake = std::function<std::function<void()>(const QString &reason)>;
    static void setScreenAwake(ScreenAwake keeper);

    VoiceRecorder(BackendFactory backends, Sender sender, QString temporaryFolder,
                  QObject *parent = nullptr);
    ~VoiceRecorder() override;

    // The app's recorder (Qt Multimedia): the default input, its level from an audio source.
    static std::unique_ptr<VoiceRecorderBackend> platformBackend();

    bool active() const { return bool(backend_); }
    bool paused() const { return paused_; }
    QString elapsedText() const;
    qint64 elapsedMs() const { return elapsedMs_; }
    QList<double> recentLevels() const;
    qreal graphWidth() const { return graphWidth_; }
    void setGraphWidth(qreal width);
    // Where the recording settings are read at each start; the app's store by default.
    void setSettingsStore(const SettingsStore *store) { store_ = store; }
    // Off in tests, which tick by hand.
    void setTicking(bool ticking) { ticking_ = ticking; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void togglePause();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void send();
    QCoro::Task<void> finish();
    // One 100 ms step: the level now joins the waveform, unless paused.
    void tick();

signals:
    void changed();
    void levelsChanged();
    // An alert for the user: no microphone, no sound.
    void alertRequested(const QString &text);
    // The app may not use the microphone: the user is offered its privacy settings.
    void microphoneAccessRequested();
    // A recording is asked for: the server's upload limit can be fetched meanwhile.
    void startRequested();
    // The recording could not start or end; `details` says why.
    void failureReported(const QString &details);

private:
    void reset();
    void letScreenSleep();

    BackendFactory backends_;
    Sender sender_;
    QString temporaryFolder_;
    const SettingsStore *store_ = nullptr;
    std::unique_ptr<VoiceRecorderBackend> backend_;
    QString path_;
    QString fileName_;
    QList<double> levels_;
    qint64 elapsedMs_ = 0;
    qreal graphWidth_ = 288;
    bool paused_ = false;
    bool ticking_ = true;
    QTimer ticker_;
    std::function<void()> screenAwakeRelease_;
};

} // namespace zv
