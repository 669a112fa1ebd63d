#include "message_view/voice_waveform.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace zv {

double voiceRecordingLevel(double dbfs) {
    if (std::isnan(dbfs)) {
        return 1;
    }
    return std::clamp(dbfs * 2 + 100, 1.0, 100.0);
}

QList<int> voiceRecordingWaveform(const QList<double> &levels) {
    const qsizetype n = levels.size();
    // std::lround rounds halves away from zero, as the waveform's receivers expect.
    const qsizetype step = n > 79 ? std::lround(double(n) / voiceWaveformBars) : 1;
    QList<int> waveform;
    waveform.reserve(n / step + 1);
    for (qsizetype i = 0; i < n; i += step) {
        waveform.append(int(std::lround(levels[i] / 100 * 1024)));
    }
    return waveform;
}

std::optional<VoiceWaveform> readVoiceWaveform(const QJsonObject &content) {
    const QJsonValue list = content.value(QStringLiteral("org.matrix.msc1767.audio"))
                                .toObject()
                                .value(QStringLiteral("waveform"));
    if (!list.isArray() || list.toArray().isEmpty()) {
        return std::nullopt;
    }
    QList<int> values;
    for (const QJsonValue &value : list.toArray()) {
        const double number = value.toDouble(std::nan(""));
        if (!value.isDouble() || number != std::trunc(number) || std::abs(number) > 1e9) {
            return std::nullopt;
        }
        values.append(int(number));
    }
    VoiceWaveform waveform;
    if (std::ranges::none_of(values, [](int v) { return v > 256; })) {
        waveform.scale = 256;
    }
    while (values.size() < voiceWaveformBars) {
        QList<int> doubled;
        doubled.reserve(values.size() * 2);
        for (int v : values) {
            doubled.append(v);
            doubled.append(v);
        }
        values = doubled;
    }
    // Evenly spaced over the whole recording, first and last included.
    const qsizetype n = values.size();
    for (int j = 0; j < voiceWaveformBars; ++j) {
        const qsizetype index =
            n == voiceWaveformBars
                ? j
                : qsizetype(std::lround(double(j) * double(n - 1) / double(voiceWaveformBars - 1)));
        waveform.bars.append(std::min(values[index], waveform.scale));
    }
    return waveform;
}

QString formatMinSec(qint64 milliseconds) {
    const qint64 ms = std::max<qint64>(milliseconds, 0);
    const qint64 minutes = ms / 60000;
    const qint64 seconds = (ms / 1000) % 60;
    return QStringLiteral("%1:%2")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

double nextVoicePlaybackSpeed(double speed) {
    static constexpr double order[] = {1, 1.25, 1.5, 2, 0.5};
    for (size_t i = 0; i < std::size(order); ++i) {
        if (speed == order[i]) {
            return order[(i + 1) % std::size(order)];
        }
    }
    return 1;
}

QString voicePlaybackSpeedText(double speed) {
    QString text = QString::number(speed, 'g', 6);
    if (!text.contains(QLatin1Char('.'))) {
        text += QStringLiteral(".0");
    }
    return text + QLatin1Char('x');
}

} // namespace zv
