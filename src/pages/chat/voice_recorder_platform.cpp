// The voice recorder's platform side: Qt Multimedia's recorder on the default input, and the
// input's level from an audio source beside it.

#include "api/exception.h"
#include "pages/chat/voice_recorder.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioSource>
#include <QFile>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>
#include <qcorosignal.h>

#include <algorithm>
#include <cmath>

namespace zv {

namespace {

class QtVoiceRecorderBackend : public VoiceRecorderBackend {
public:
    bool hasPermission() override { return true; }

    QStringList inputDevices() override {
        QStringList names;
        for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
            names.append(device.description());
        }
        return names;
    }

    bool supportsAac() override {
        QMediaFormat format(QMediaFormat::MPEG4);
        return format.supportedAudioCodecs(QMediaFormat::Encode)
            .contains(QMediaFormat::AudioCodec::AAC);
    }

    // Qt Multimedia has no switches for automatic gain, echo cancelling and noise
    // suppression: the input gets what the system's audio service applies to it.
    void start(const QString &path, const VoiceRecordingOptions &options) override {
        QMediaFormat format;
        if (options.aac) {
            format.setFileFormat(QMediaFormat::MPEG4);
            format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        } else {
            format.setFileFormat(QMediaFormat::Wave);
            format.setAudioCodec(QMediaFormat::AudioCodec::Wave);
        }
        recorder_.setMediaFormat(format);
        recorder_.setAudioChannelCount(options.channels);
        recorder_.setAudioSampleRate(options.sampleRate);
        recorder_.setAudioBitRate(options.bitRate);
        recorder_.setOutputLocation(QUrl::fromLocalFile(path));
        session_.setAudioInput(&input_);
        session_.setRecorder(&recorder_);
        recorder_.record();
        if (recorder_.error() != QMediaRecorder::NoError) {
            throw Exception(recorder_.errorString());
        }
        QAudioFormat levelFormat;
        levelFormat.setSampleRate(16000);
        levelFormat.setChannelCount(1);
        levelFormat.setSampleFormat(QAudioFormat::Int16);
        levels_ = std::make_unique<QAudioSource>(QMediaDevices::defaultAudioInput(), levelFormat);
        levelDevice_ = levels_->start();
    }

    void pause() override { recorder_.pause(); }
    void resume() override { recorder_.record(); }

    QCoro::Task<QString> stop() override {
        stopLevels();
        const bool recorded = recorder_.duration() > 0;
        if (recorder_.recorderState() != QMediaRecorder::StoppedState) {
            recorder_.stop();
            if (recorder_.recorderState() != QMediaRecorder::StoppedState) {
                co_await qCoro(&recorder_, &QMediaRecorder::recorderStateChanged,
                               std::chrono::seconds(5));
            }
        }
        const QString path = recorder_.actualLocation().toLocalFile();
        // GStreamer's source now and then stops at once as the encoder is linked to it (Qt
        // 6.4): the recorder says it records, but the file gets only its header. Such a file
        // holds no sound; without it the user is told so and nothing is sent.
        if (!recorded && !path.isEmpty()) {
            QFile::remove(path);
        }
        co_return path;
    }

    void cancel() override {
        stopLevels();
        recorder_.stop();
    }

    double levelDbfs() override {
        if (!levelDevice_) {
            return -160;
        }
        const QByteArray samples = levelDevice_->readAll();
        const auto *values = reinterpret_cast<const qint16 *>(samples.constData());
        const qsizetype count = samples.size() / qsizetype(sizeof(qint16));
        int peak = 0;
        for (qsizetype i = 0; i < count; ++i) {
            peak = std::max(peak, std::abs(int(values[i])));
        }
        return peak == 0 ? -160 : 20 * std::log10(double(peak) / 32768.0);
    }

private:
    void stopLevels() {
        if (levels_) {
            levels_->stop();
        }
        levelDevice_ = nullptr;
    }

    QMediaCaptureSession session_;
    QAudioInput input_;
    QMediaRecorder recorder_;
    std::unique_ptr<QAudioSource> levels_;
    QIODevice *levelDevice_ = nullptr;
};

} // namespace

std::unique_ptr<VoiceRecorderBackend> VoiceRecorder::platformBackend() {
    return std::make_unique<QtVoiceRecorderBackend>();
}

} // namespace zv
