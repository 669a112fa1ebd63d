#include "pages/chat/voice_recorder.h"
#include "room/room.h"
#include "room/signed_in_room_fixture.h"
#include "support/language_scope.h"
#include "support/private_pulse_audio.h"
#include "support/test_inputs.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>

namespace zv {
namespace {

using namespace testing;

struct WaveSound {
    double seconds = 0;
    // The loudest sample, 0 ... 1.
    double peak = 0;
};

// The length and loudness of a 16-bit PCM WAV file; none when it is no such file.
std::optional<WaveSound> waveSound(const QByteArray &file) {
    const auto u16 = [&](qsizetype at) {
        return qFromLittleEndian<quint16>(file.constData() + at);
    };
    const auto u32 = [&](qsizetype at) {
        return qFromLittleEndian<quint32>(file.constData() + at);
    };
    quint32 byteRate = 0;
    for (qsizetype at = 12; at + 8 <= file.size();) {
        const QByteArray id = file.mid(at, 4);
        const qsizetype size = qsizetype(u32(at + 4));
        const qsizetype body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= file.size()) {
            if (u16(body) != 1 || u16(body + 14) != 16) {
                return std::nullopt;
            }
            byteRate = u32(body + 8);
        } else if (id == "data" && byteRate > 0) {
            const qsizetype end = std::min(file.size(), body + size);
            WaveSound sound;
            sound.seconds = double(end - body) / byteRate;
            for (qsizetype i = body; i + 2 <= end; i += 2) {
                const auto sample = qFromLittleEndian<qint16>(file.constData() + i);
                sound.peak = std::max(sound.peak, std::abs(double(sample)) / 32768.0);
            }
            return sound;
        }
        at = body + size + (size % 2);
    }
    return std::nullopt;
}

// The app's own recorder (Qt Multimedia) on a sound server of the test's own, whose microphone
// hears speech played into its null sink.
class VoiceRecorderPlatformTest : public SignedInRoomFixture {
protected:
    void SetUp() override {
        ZV_REQUIRE_TEST_INPUT(pulse.missing());
        SignedInRoomFixture::SetUp();
    }

    QList<QJsonObject> sentMessages() {
        QList<QJsonObject> bodies;
        for (const RecordedRequest &request : homeserver.server().requests(
                 "/_matrix/client/v3/rooms/" + roomId + "/send/m.room.message")) {
            bodies.append(request.json());
        }
        return bodies;
    }

    PrivatePulseAudio pulse;
    LanguageScope english{Language::english};
    QTemporaryDir temp;
};

TEST_F(VoiceRecorderPlatformTest, FourSecondsOfSpeechAreSentAsAVoiceMessage) {
    initAndSync();
    ASSERT_TRUE(pulse.speak(QStringLiteral(
        "Hello from the test. This is a voice message, spoken into a sound card that does not "
        "exist, and recorded by the app all the same.")));
    QStringList alerts;
    QStringList failures;
    VoiceRecorder voice(
        &VoiceRecorder::platformBackend,
        [this](QString path, qint64 durationMs, QList<int> waveform,
               QString fileName) -> QCoro::Task<void> {
            QByteArray bytes = co_await readVoiceRecording(path);
            co_await sendVoiceMessage(room, std::move(bytes), durationMs, waveform, fileName);
        },
        temp.path());
    QObject::connect(&voice, &VoiceRecorder::alertRequested,
                     [&](const QString &text) { alerts.append(text); });
    QObject::connect(&voice, &VoiceRecorder::failureReported,
                     [&](const QString &details) { failures.append(details); });
    // Sent the moment the recorder has counted four seconds.
    bool sent = false;
    QStringList recording;
    QObject::connect(&voice, &VoiceRecorder::levelsChanged, [&] {
        if (!sent && voice.active() && voice.elapsedMs() >= 4000) {
            sent = true;
            recording = QDir(temp.path()).entryList(QDir::Files);
            voice.send();
        }
    });
    // GStreamer now and then records nothing at all (see the recorder's stop): the user is told
    // "The microphone delivered no sound. Check it and record again.", nothing is sent, and,
    // as the alert says, the recording is made again.
    const QString noSound =
        QStringLiteral("The microphone delivered no sound. Check it and record again.");
    for (int attempt = 0; attempt < 5 && sentMessages().isEmpty(); ++attempt) {
        sent = false;
        alerts.clear();
        voice.start();
        ASSERT_TRUE(voice.active())
            << alerts.join(" ").toStdString() << failures.join(" ").toStdString();
        ASSERT_TRUE(processEventsUntil([&] { return sent; }, 30000));
        EXPECT_FALSE(voice.active());
        ASSERT_EQ(recording.size(), 1);
        EXPECT_TRUE(recording.first().startsWith("voice_message_"))
            << recording.first().toStdString();
        ASSERT_TRUE(processEventsUntil(
            [&] { return !sentMessages().isEmpty() || alerts.contains(noSound); }, 30000))
            << alerts.join(" ").toStdString() << failures.join(" ").toStdString();
        if (!sentMessages().isEmpty()) {
            break;
        }
        std::cerr << "no sound was recorded; recording again\n";
        EXPECT_TRUE(homeserver.server().requests("/_matrix/media/v3/upload").isEmpty());
        EXPECT_TRUE(QDir(temp.path()).isEmpty());
    }
    ASSERT_EQ(sentMessages().size(), 1);

    const QJsonObject content = sentMessages().first();
    EXPECT_EQ(content.value("msgtype").toString(), "m.audio");
    EXPECT_TRUE(content.value("org.matrix.msc3245.voice").isObject());
    const QJsonObject audio = content.value("org.matrix.msc1767.audio").toObject();
    EXPECT_EQ(audio.value("duration").toInteger(), 4000);
    EXPECT_EQ(content.value("info").toObject().value("duration").toInteger(), 4000);
    const QJsonArray waveform = audio.value("waveform").toArray();
    EXPECT_EQ(waveform.size(), 40);
    // Silence is the floor, 10; speech lifts it.
    int loud = 0;
    for (const QJsonValue &value : waveform) {
        loud += value.toInt() > 10 ? 1 : 0;
    }
    EXPECT_GT(loud, 0) << QJsonDocument(waveform).toJson().toStdString();

    const QList<RecordedRequest> uploads = homeserver.server().requests("/_matrix/media/v3/upload");
    ASSERT_EQ(uploads.size(), 1);
    const QByteArray &file = uploads.first().body;
    if (file.startsWith("RIFF")) {
        // What was heard, not only what the level meter saw: the speech is in the file.
        const std::optional<WaveSound> sound = waveSound(file);
        ASSERT_TRUE(sound) << file.size() << " " << file.left(64).toHex(' ').toStdString();
        // Up to the four seconds counted: under load the input starts late.
        EXPECT_GT(sound->seconds, 1.0);
        EXPECT_LT(sound->seconds, 4.5);
        EXPECT_GT(sound->peak, 0.1);
    } else {
        // Where GStreamer encodes AAC the recording is an MP4 file.
        EXPECT_EQ(file.mid(4, 4), "ftyp");
    }
    EXPECT_TRUE(processEventsUntil([&] { return QDir(temp.path()).isEmpty(); }, 30000))
        << QDir(temp.path()).entryList().join(" ").toStdString();
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(" ").toStdString();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(" ").toStdString();
}

} // namespace
} // namespace zv
