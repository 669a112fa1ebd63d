#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace zv {

// The number of bars a voice message's waveform is drawn with and sent as.
inline constexpr int voiceWaveformBars = 40;

// One tick's level of the recorder, from its input level in dBFS: twice the level plus 100,
// unrounded, within 1 ... 100. Levels above 0 dBFS (a clipping input) are held at 100 so that
// the waveform stays within 1024.
double voiceRecordingLevel(double dbfs);

// The waveform sent with a recording: every level up to 79 ticks, beyond that every
// round(n / 40)th, each scaled from 0 ... 100 to 0 ... 1024 (halves away from zero).
QList<int> voiceRecordingWaveform(const QList<double> &levels);

// A received message's waveform as its bubble draws it: always 40 bars and the value a full
// bar stands for (256 when no value passes 256, else 1024).
struct VoiceWaveform {
    QList<int> bars;
    int scale = 1024;

    bool operator==(const VoiceWaveform &) const = default;
};

// The waveform in "org.matrix.msc1767.audio" of an audio message's content; none when absent,
// empty or not a list of integers. Shorter waveforms repeat their values; longer ones keep
// 40 values spread evenly over the recording.
std::optional<VoiceWaveform> readVoiceWaveform(const QJsonObject &content);

// Whole minutes (not capped) and seconds, each at least two digits: "00:00", "125:07".
QString formatMinSec(qint64 milliseconds);

// The playback speed after `speed`: 1, 1.25, 1.5, 2, 0.5 and round again; any other to 1.
double nextVoicePlaybackSpeed(double speed);

// The speed button's text: at least one fractional digit and "x" ("1.0x", "1.25x").
QString voicePlaybackSpeedText(double speed);

} // namespace zv
