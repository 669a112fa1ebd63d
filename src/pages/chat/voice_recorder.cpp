#include "pages/chat/voice_recorder.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/on_thread_pool.h"
#include "message_view/voice_waveform.h"
#include "room/matrix_file.h"
#include "room/room.h"
#include "room/send_event_options.h"
#include "services/app_setting.h"
#include "services/settings_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <cmath>

namespace zv {

namespace {

constexpr int tickMs = 100;
// One level bar and the gap before it.
constexpr int graphLevelPitch = 6;

void removeRecording(const QString &path) {
    if (!path.isEmpty() && QFile::exists(path) && !QFile::remove(path)) {
        Logger::instance().warning(QStringLiteral("Unable to remove the recorded voice message"));
    }
}

// The recording's type from its first bytes and its name when that is an audio type, else from
// its name alone, else the first answer (none when neither knows it).
std::optional<QString> voiceMessageMimeType(const QString &fileName, const QByteArray &bytes) {
    std::optional<QString> first = lookupMimeType(fileName, bytes);
    if (first && first->startsWith(QLatin1String("audio/"))) {
        return first;
    }
    if (std::optional<QString> byName = lookupMimeType(fileName)) {
        return byName;
    }
    return first;
}

} // namespace

VoiceRecordingOptions VoiceRecordingOptions::fromSettings(bool aac, const SettingsStore *store) {
    VoiceRecordingOptions options;
    options.aac = aac;
    options.bitRate = getSetting<int>(AppSetting::audioRecordingBitRate, store);
    options.sampleRate = getSetting<int>(AppSetting::audioRecordingSamplingRate, store);
    options.channels = getSetting<int>(AppSetting::audioRecordingNumChannels, store);
    options.autoGain = getSetting<bool>(AppSetting::audioRecordingAutoGain, store);
    options.echoCancel = getSetting<bool>(AppSetting::audioRecordingEchoCancel, store);
    options.noiseSuppress = getSetting<bool>(AppSetting::audioRecordingNoiseSuppress, store);
    return options;
}

QCoro::Task<QByteArray> readVoiceRecording(QString path) {
    auto read = [path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw Exception(QStringLiteral("Recording failed!"));
        }
        return file.readAll();
    };
    co_return co_await onThreadPool(std::move(read));
}

QCoro::Task<void> sendVoiceMessage(std::shared_ptr<Room> room, QByteArray bytes, qint64 durationMs,
                                   QList<int> waveform, QString fileName,
                                   std::optional<Event> inReplyTo) {
    const QString mimeType = voiceMessageMimeType(fileName, bytes).value_or(QString());
    if (const QString extension = preferredExtension(mimeType); !extension.isEmpty()) {
        fileName = QStringLiteral("voice_message_") +
                   QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('.') +
                   extension;
    }
    MatrixFile file =
        MatrixFile::ofKind(MatrixFile::Kind::audio, std::move(bytes), fileName, mimeType);
    file.duration = durationMs;
    QJsonArray points;
    for (int value : waveform) {
        points.append(value);
    }
    SendFileOptions options;
    options.inReplyTo = std::move(inReplyTo);
    options.extraContent = QJsonObject{{QStringLiteral("org.matrix.msc3245.voice"), QJsonObject()},
                                       {QStringLiteral("org.matrix.msc1767.audio"),
                                        QJsonObject{{QStringLiteral("duration"), durationMs},
                                                    {QStringLiteral("waveform"), points}}}};
    co_await room->sendFileEvent(std::move(file), std::move(options));
}

VoiceRecorder::VoiceRecorder(BackendFactory backends, Sender sender, QString temporaryFolder,
                             QObject *parent)
    : QObject(parent)
    , backends_(std::move(backends))
    , sender_(std::move(sender))
    , temporaryFolder_(std::move(temporaryFolder)) {
    ticker_.setInterval(tickMs);
    connect(&ticker_, &QTimer::timeout, this, &VoiceRecorder::tick);
}

VoiceRecorder::~VoiceRecorder() {
    if (backend_) {
        backend_->cancel();
    }
    letScreenSleep();
    removeRecording(path_);
}

QString VoiceRecorder::elapsedText() const {
    return formatMinSec(elapsedMs_);
}

QList<double> VoiceRecorder::recentLevels() const {
    const qsizetype fit = std::isfinite(graphWidth_) && graphWidth_ > 0
                              ? qsizetype(std::floor(graphWidth_ / graphLevelPitch))
                              : 0;
    return levels_.mid(std::max<qsizetype>(0, levels_.size() - fit));
}

void VoiceRecorder::setGraphWidth(qreal width) {
    if (width == graphWidth_) {
        return;
    }
    graphWidth_ = width;
    emit levelsChanged();
}

namespace {

VoiceRecorder::ScreenAwake &screenAwake() {
    static VoiceRecorder::ScreenAwake keeper;
    return keeper;
}

} // namespace

void VoiceRecorder::setScreenAwake(ScreenAwake keeper) {
    screenAwake() = std::move(keeper);
}

void VoiceRecorder::letScreenSleep() {
    if (const std::function<void()> release = std::exchange(screenAwakeRelease_, nullptr)) {
        release();
    }
}

void VoiceRecorder::start() {
    if (backend_ || !backends_) {
        return;
    }
    emit startRequested();
    std::unique_ptr<VoiceRecorderBackend> backend = backends_();
    if (!backend) {
        emit alertRequested(qtTrId("voiceNoMicrophone"));
        return;
    }
    if (!backend->hasPermission()) {
        emit microphoneAccessRequested();
        return;
    }
    if (backend->inputDevices().isEmpty()) {
        emit alertRequested(qtTrId("voiceNoMicrophone"));
        return;
    }
    const VoiceRecordingOptions options = VoiceRecordingOptions::fromSettings(
        backend->supportsAac(), store_ ? store_ : currentSettingsStore());
    fileName_ = QStringLiteral("voice_message_") +
                QString::number(QDateTime::currentMSecsSinceEpoch()) +
                (options.aac ? QStringLiteral(".m4a") : QStringLiteral(".wav"));
    path_ = QDir(temporaryFolder_).filePath(fileName_);
    // Awake from just before the recorder starts: a start that fails lets it sleep again.
    if (const ScreenAwake &keeper = screenAwake()) {
        screenAwakeRelease_ = keeper(qtTrId("voiceRecordingScreenAwake"));
    }
    try {
        backend->start(path_, options);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to start voice message recording"), e);
        letScreenSleep();
        removeRecording(path_);
        path_.clear();
        fileName_.clear();
        emit failureReported(exceptionText(e));
        return;
    }
    backend_ = std::move(backend);
    levels_.clear();
    elapsedMs_ = 0;
    paused_ = false;
    if (ticking_) {
        ticker_.start();
    }
    emit changed();
    emit levelsChanged();
}

void VoiceRecorder::tick() {
    if (!backend_ || paused_) {
        return;
    }
    levels_.append(voiceRecordingLevel(backend_->levelDbfs()));
    elapsedMs_ += tickMs;
    emit levelsChanged();
}

void VoiceRecorder::togglePause() {
    if (!backend_) {
        return;
    }
    paused_ = !paused_;
    paused_ ? backend_->pause() : backend_->resume();
    emit changed();
}

void VoiceRecorder::cancel() {
    if (!backend_) {
        return;
    }
    backend_->cancel();
    reset();
}

void VoiceRecorder::reset() {
    ticker_.stop();
    letScreenSleep();
    backend_.reset();
    removeRecording(path_);
    path_.clear();
    levels_.clear();
    elapsedMs_ = 0;
    paused_ = false;
    emit changed();
    emit levelsChanged();
}

void VoiceRecorder::send() {
    runDetached(finish());
}

QCoro::Task<void> VoiceRecorder::finish() {
    if (!backend_) {
        co_return;
    }
    ticker_.stop();
    letScreenSleep();
    const QList<int> waveform = voiceRecordingWaveform(levels_);
    const qint64 duration = elapsedMs_;
    const QString fileName = fileName_;
    std::unique_ptr<VoiceRecorderBackend> backend = std::move(backend_);
    QString expected = std::exchange(path_, QString());
    levels_.clear();
    elapsedMs_ = 0;
    paused_ = false;
    emit changed();
    emit levelsChanged();
    const QPointer<VoiceRecorder> self(this);
    QString path;
    try {
        path = co_await backend->stop();
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Recording failed!"), e);
    }
    if (path.isEmpty()) {
        backend->cancel();
        removeRecording(expected);
        if (self) {
            emit self->failureReported(QStringLiteral("Recording failed!"));
        }
        co_return;
    }
    if (!self) {
        removeRecording(path);
        co_return;
    }
    // A file that cannot be looked at counts as empty.
    auto measure = [path] { return QFileInfo(path).size(); };
    const qint64 size = co_await onThreadPool(std::move(measure));
    if (!self) {
        removeRecording(path);
        co_return;
    }
    if (size <= 0) {
        removeRecording(path);
        emit alertRequested(qtTrId("voiceNoSound"));
        co_return;
    }
    const Sender sender = sender_;
    try {
        co_await sender(path, duration, waveform, fileName);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to send the voice message"), e);
        if (self) {
            emit self->alertRequested(qtTrId("somethingWentWrong"));
        }
    }
    removeRecording(path);
}

} // namespace zv
