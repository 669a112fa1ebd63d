#include "message_view/voice_waveform.h"

#include <QJsonArray>

#include <gtest/gtest.h>
#include <limits>

namespace zv {
namespace {

QList<double> levels(int count, double value = 50) {
    return QList<double>(count, value);
}

QJsonObject withWaveform(const QJsonValue &waveform) {
    return {{QStringLiteral("msgtype"), QStringLiteral("m.audio")},
            {QStringLiteral("org.matrix.msc1767.audio"),
             QJsonObject{{QStringLiteral("waveform"), waveform}}}};
}

QJsonArray numbers(int count, const std::function<int(int)> &value) {
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        list.append(value(i));
    }
    return list;
}

TEST(VoiceWaveformTest, RecordingsKeepAboutFortyPoints) {
    struct Case {
        int samples;
        qsizetype points;
    };
    for (const Case &c : {Case{39, 39}, Case{40, 40}, Case{79, 79}, Case{80, 40}, Case{100, 34},
                          Case{600, 40}, Case{0, 0}}) {
        SCOPED_TRACE(c.samples);
        EXPECT_EQ(voiceRecordingWaveform(levels(c.samples)).size(), c.points);
    }
}

TEST(VoiceWaveformTest, RecordingsScaleLevelsTo1024) {
    EXPECT_EQ(voiceRecordingWaveform({50, 100, 1}), (QList<int>{512, 1024, 10}));
    // 100 ticks take every third: indexes 0, 3, 6, ...
    QList<double> rising;
    for (int i = 0; i < 100; ++i) {
        rising.append(i + 1);
    }
    const QList<int> waveform = voiceRecordingWaveform(rising);
    EXPECT_EQ(waveform.value(1), 41); // level 4
    EXPECT_EQ(waveform.last(), 1024); // level 100, index 99
}

TEST(VoiceWaveformTest, LevelsStayBetween1And100) {
    struct Case {
        double dbfs;
        double level;
    };
    for (const Case &c : {Case{-160, 1}, Case{-50, 1}, Case{-25, 50}, Case{0, 100}, Case{3, 100},
                          Case{60, 100}, Case{std::nan(""), 1}, Case{-30.3, 39.4},
                          Case{-std::numeric_limits<double>::infinity(), 1},
                          Case{std::numeric_limits<double>::infinity(), 100}}) {
        SCOPED_TRACE(c.dbfs);
        EXPECT_DOUBLE_EQ(voiceRecordingLevel(c.dbfs), c.level);
    }
    // A level is kept as measured: only the waveform's value is rounded, once.
    EXPECT_EQ(voiceRecordingWaveform({voiceRecordingLevel(-30.3)}), QList<int>{403});
    // The silence of -160 dBFS draws as the lowest bar.
    EXPECT_EQ(voiceRecordingWaveform({voiceRecordingLevel(-160)}), QList<int>{10});
    // A clipping input never passes the waveform's top.
    EXPECT_EQ(voiceRecordingWaveform({voiceRecordingLevel(6)}), QList<int>{1024});
}

TEST(VoiceWaveformTest, ReadWaveformsHaveFortyBars) {
    const std::optional<VoiceWaveform> ten =
        readVoiceWaveform(withWaveform(numbers(10, [](int i) { return 100 * i; })));
    ASSERT_TRUE(ten);
    EXPECT_EQ(ten->bars.size(), 40);
    EXPECT_EQ(ten->scale, 1024);
    EXPECT_EQ(ten->bars.first(), 0);
    EXPECT_EQ(ten->bars.last(), 900);

    const std::optional<VoiceWaveform> fortyOne =
        readVoiceWaveform(withWaveform(numbers(41, [](int i) { return i; })));
    ASSERT_TRUE(fortyOne);
    EXPECT_EQ(fortyOne->bars.size(), 40);
    EXPECT_EQ(fortyOne->scale, 256);
}

TEST(VoiceWaveformTest, LongWaveformsAreSpreadOverTheRecording) {
    // Not only the tail: the first and the last values and ones in between are kept.
    const std::optional<VoiceWaveform> read =
        readVoiceWaveform(withWaveform(numbers(600, [](int i) { return i; })));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->bars.size(), 40);
    EXPECT_EQ(read->bars.first(), 0);
    EXPECT_EQ(read->bars.last(), 599);
    EXPECT_LT(read->bars[20], 330);
    EXPECT_GT(read->bars[20], 270);
    EXPECT_TRUE(std::is_sorted(read->bars.begin(), read->bars.end()));
}

TEST(VoiceWaveformTest, SmallWaveformsAreDrawnAgainst256) {
    const std::optional<VoiceWaveform> small =
        readVoiceWaveform(withWaveform(numbers(40, [](int) { return 256; })));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->scale, 256);
    EXPECT_EQ(small->bars, QList<int>(40, 256));

    const std::optional<VoiceWaveform> large =
        readVoiceWaveform(withWaveform(numbers(40, [](int i) { return i == 0 ? 2000 : 257; })));
    ASSERT_TRUE(large);
    EXPECT_EQ(large->scale, 1024);
    EXPECT_EQ(large->bars.first(), 1024);
}

TEST(VoiceWaveformTest, DamagedWaveformsCountAsAbsent) {
    EXPECT_FALSE(readVoiceWaveform({}));
    EXPECT_FALSE(readVoiceWaveform(withWaveform(QJsonArray{})));
    EXPECT_FALSE(readVoiceWaveform(withWaveform(QJsonArray{1, "2", 3})));
    EXPECT_FALSE(readVoiceWaveform(withWaveform(QJsonArray{1, 2.5})));
    EXPECT_FALSE(readVoiceWaveform(withWaveform(QStringLiteral("1,2,3"))));
}

TEST(VoiceWaveformTest, TimesAndSpeeds) {
    EXPECT_EQ(formatMinSec(0), QStringLiteral("00:00"));
    EXPECT_EQ(formatMinSec(65900), QStringLiteral("01:05"));
    EXPECT_EQ(formatMinSec((125 * 60 + 7) * 1000), QStringLiteral("125:07"));
    EXPECT_EQ(formatMinSec(-5000), QStringLiteral("00:00"));

    double speed = 1;
    QStringList texts;
    for (int i = 0; i < 5; ++i) {
        speed = nextVoicePlaybackSpeed(speed);
        texts.append(voicePlaybackSpeedText(speed));
    }
    EXPECT_EQ(texts, (QStringList{"1.25x", "1.5x", "2.0x", "0.5x", "1.0x"}));
    EXPECT_EQ(nextVoicePlaybackSpeed(3), 1);
}

} // namespace
} // namespace zv
