/*
 * Runs VoiceRecorder against a scripted backend and follows a recording from start() to the
 * message that a test homeserver receives. The fixture switches the recorder's own ticking off, so
 * a test moves time by calling tick() and then ends the recording with finish() or cancel().
 * Sending goes through readVoiceRecording and sendVoiceMessage, and the outcome is read from the
 * server's recorded requests, the collected alerts and the temporary directory. The last tests
 * also replace the static screen keeper and count how often it is taken and released.
 */
#include "pages/chat/scripted_voice_recorder.h"
#include "pages/chat/voice_recorder.h"
#include "room/room.h"
#include "room/signed_in_room_fixture.h"
#include "support/language_scope.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

// The recorder's callbacks capture this fixture and use its members, so a recorder must not
// outlive the test that made it.
class VoiceRecorderTest : public SignedInRoomFixture {
protected:
    LanguageScope english{Language::english};
    QTemporaryDir temp;
    // The backend factory reads this when it runs, so a test sets devices, levels, size and errors
    // before it starts a recording.
    ScriptedVoiceRecorder::Script script;
    // Texts in order of arrival. Comparing the whole list also shows that no second alert came.
    QStringList alerts;

    // Makes a recorder that writes into temp and is driven by hand. The caller owns it, and
    // destroying it in the middle of a recording ends that recording.
    std::unique_ptr<VoiceRecorder> recorder() {
        auto made = std::make_unique<VoiceRecorder>(
            [this] { return std::make_unique<ScriptedVoiceRecorder>(script); },
            [this](QString path, qint64 durationMs, QList<int> waveform,
                   QString fileName) -> QCoro::Task<void> {
                // The parameters are values because a coroutine keeps its own copies of them:
                // duration, waveform and name are still needed after this wait, when references
                // could be dangling.
                QByteArray bytes = co_await readVoiceRecording(path);
                co_await sendVoiceMessage(room, std::move(bytes), durationMs, waveform, fileName);
            },
            temp.path());
        // Without its timer the recorder moves on only when a test calls tick(), which stands for
        // 100 ms. Times and level counts are then exact, whatever the speed of the machine.
        made->setTicking(false);
        QObject::connect(made.get(), &VoiceRecorder::alertRequested,
                         [this](const QString &text) { alerts.append(text); });
        return made;
    }

    // Rebuilt from the server's recorded requests at each call and in their order, so it can be
    // polled while events are processed.
    QList<QJsonObject> sentMessages() {
        QList<QJsonObject> bodies;
        for (const RecordedRequest &request : homeserver.server().requests(
                 "/_matrix/client/v3/rooms/" + roomId + "/send/m.room.message")) {
            bodies.append(request.json());
        }
        return bodies;
    }
};

TEST_F(VoiceRecorderTest, AFourSecondRecordingIsSentAsAVoiceMessage) {
    initAndSync();
    auto voice = recorder();
    voice->start();
    ASSERT_TRUE(voice->active());
    // 40 ticks of 100 ms make the 4000 ms, and one level per tick makes the 40 waveform values
    // checked below.
    for (int i = 0; i < 40; ++i) {
        voice->tick();
    }
    EXPECT_EQ(voice->elapsedText(), "00:04");
    await(voice->finish());
    // Waits for the request itself and not just for finish(), so the content below is read only
    // once the message has arrived.
    ASSERT_TRUE(processEventsUntil([&] { return sentMessages().size() == 1; }));
    const QJsonObject content = sentMessages().first();
    EXPECT_EQ(content.value("msgtype").toString(), "m.audio");
    EXPECT_TRUE(content.value("org.matrix.msc3245.voice").isObject());
    const QJsonObject audio = content.value("org.matrix.msc1767.audio").toObject();
    EXPECT_EQ(audio.value("duration").toInteger(), 4000);
    EXPECT_EQ(audio.value("waveform").toArray().size(), 40);
    // Levels run to 100 and the waveform to 1024, so 60 becomes 614.4 and is cut to 614.
    EXPECT_EQ(audio.value("waveform").toArray().first().toInt(), 614); // -20 dBFS is level 60
    EXPECT_EQ(content.value("info").toObject().value("duration").toInteger(), 4000);
    // Typed from its name (its bytes tell nothing) and named again after that type.
    EXPECT_EQ(content.value("info").toObject().value("mimetype").toString(), "audio/x-wav");
    const QString name = content.value("body").toString();
    EXPECT_TRUE(name.startsWith("voice_message_") && name.endsWith(".wav")) << name.toStdString();
    EXPECT_FALSE(homeserver.server().requests("/_matrix/media/v3/upload").isEmpty());
    // The recording is only a temporary file: nothing of it may stay after the send.
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(alerts.isEmpty());
}

// The recording's type comes from its bytes and name when that is an audio type, else from its
// name whatever that says, else from its bytes; a type with a known extension renames the file.
TEST_F(VoiceRecorderTest, AVoiceMessageIsTypedByItsBytesThenItsName) {
    initAndSync();
    // Puts 64 zero bytes behind a file signature, so that the signature is all the bytes can tell
    // about the type.
    const auto header = [](const QByteArray &start) -> QByteArray {
        return start + QByteArray(64, '\0');
    };
    struct Case {
        const char *fileName;
        QByteArray bytes;
        QString mimeType;
        QString extension;
    };
    // Signatures with inner zeros are given with their length of 12, as a plain C string would end
    // at the first zero. Ogg bytes beat the name .pdf, and the file becomes .oga. PNG bytes are no
    // audio type, so the name .mp4 wins with video/mp4; without an extension the same bytes decide
    // and give image/png.
    const QList<Case> cases{
        {"voice_message_1.wav", QByteArray(64, '\0'), "audio/x-wav", ".wav"},
        {"voice_message_1.wav", header(QByteArray("RIFF\0\0\0\0WAVE", 12)), "audio/wav", ".wav"},
        {"voice_message_1.m4a",
         header(QByteArray("\0\0\0\x18"
                           "ftypM4A ",
                           12)),
         "audio/mp4", ".m4a"},
        {"voice_message_1.pdf", header("OggS"), "audio/ogg", ".oga"},
        {"voice_message_1.mp4", header("\x89PNG\r\n\x1a\n"), "video/mp4", ".mp4"},
        {"voice_message_1", header("\x89PNG\r\n\x1a\n"), "image/png", ".png"},
    };
    for (const Case &c : cases) {
        // Each send is awaited before the next one, so the messages arrive in the order of the
        // cases and can be matched by index below. Duration and waveform are not checked here.
        await(sendVoiceMessage(room, c.bytes, 1000, {10, 20}, QString::fromLatin1(c.fileName)));
    }
    ASSERT_TRUE(processEventsUntil([&] { return sentMessages().size() == cases.size(); }));
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.fileName);
        const QJsonObject content = sentMessages()[i];
        EXPECT_EQ(content.value("msgtype").toString(), "m.audio");
        EXPECT_EQ(content.value("info").toObject().value("mimetype").toString().toStdString(),
                  c.mimeType.toStdString());
        const QString name = content.value("body").toString();
        EXPECT_TRUE(name.startsWith("voice_message_") && name.endsWith(c.extension))
            << name.toStdString();
    }
}

TEST_F(VoiceRecorderTest, AnEmptyRecordingIsNotSent) {
    initAndSync();
    // The recording starts normally with zero bytes; the lack of sound is reported when it is
    // finished.
    script.bytes = 0;
    auto voice = recorder();
    voice->start();
    voice->tick();
    await(voice->finish());
    EXPECT_EQ(alerts, QStringList{"The microphone delivered no sound. Check it and record again."});
    EXPECT_TRUE(sentMessages().isEmpty());
    // Refusing to send must still remove the empty file and end the recording.
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(voice->active());
}

TEST_F(VoiceRecorderTest, WithoutAMicrophoneNothingIsRecorded) {
    // An empty device list makes start() give up. Nothing can be sent then, so the test does
    // without initAndSync().
    script.devices.clear();
    auto voice = recorder();
    voice->start();
    EXPECT_FALSE(voice->active());
    EXPECT_EQ(alerts,
              QStringList{"No microphone found. Connect a microphone or a headset and try again."});
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty());
}

// The level graph shows as many of the newest levels as bars of 6 pixels fit into its width.
TEST_F(VoiceRecorderTest, ANarrowGraphShowsFewerNewerLevels) {
    // Gives -49 to -10 dBFS, one value per tick, so the levels run from 2 to 80 and each tells
    // which tick it came from.
    for (int i = 1; i <= 40; ++i) {
        script.dbfs.append(i - 50.0); // level 2 * i
    }
    auto voice = recorder();
    voice->start();
    for (int i = 0; i < 40; ++i) {
        voice->tick();
    }
    // Expected levels by tick number, both ends included, oldest first: levels(31, 40) is 62 to
    // 80.
    const auto levels = [](int from, int to) {
        QList<double> list;
        for (int i = from; i <= to; ++i) {
            list.append(2 * i);
        }
        return list;
    };
    struct Case {
        qreal width;
        QList<double> shown;
    };
    // Only whole bars count: 60 / 6 and 65.9 / 6 both give 10, and 5 gives none. A width of 1000
    // has room for 166, more than the 40 recorded, so all are shown. It comes last and so also
    // proves that the narrow widths discarded nothing.
    for (const Case &c : {Case{60, levels(31, 40)}, Case{65.9, levels(31, 40)}, Case{5, {}},
                          Case{0, {}}, Case{1000, levels(1, 40)}}) {
        voice->setGraphWidth(c.width);
        EXPECT_EQ(voice->recentLevels(), c.shown) << c.width;
    }
    voice->cancel();
}

TEST_F(VoiceRecorderTest, ACancelledRecordingLeavesNoFile) {
    auto voice = recorder();
    voice->start();
    voice->tick();
    voice->togglePause();
    voice->tick(); // paused: no level, no time
    EXPECT_EQ(voice->recentLevels().size(), 1);
    // Cancelled straight from the paused state, without resuming first.
    voice->cancel();
    EXPECT_FALSE(voice->active());
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty());
}

// The screen stays awake from the start of a recording until it is sent, cancelled or closed.
TEST_F(VoiceRecorderTest, TheScreenStaysAwakeOnlyWhileRecording) {
    // setScreenAwake is static, so the callback would stay set after this test while referring to
    // its locals. The destructor takes it away even when an ASSERT returns early.
    struct ForgetKeeper {
        ~ForgetKeeper() { VoiceRecorder::setScreenAwake({}); }
    } forget;
    QStringList held;
    int released = 0;
    // Each call takes one hold and returns the function that ends it, so held.size() minus
    // released is the number of holds still open.
    VoiceRecorder::setScreenAwake([&](const QString &reason) -> std::function<void()> {
        held.append(reason);
        return [&] { ++released; };
    });
    initAndSync();
    {
        auto voice = recorder();
        voice->start();
        EXPECT_EQ(held, QStringList{"Recording a voice message"});
        EXPECT_EQ(released, 0);
        voice->tick();
        voice->togglePause(); // paused is still recording
        EXPECT_EQ(released, 0);
        voice->cancel();
        EXPECT_EQ(released, 1);

        voice->start();
        for (int i = 0; i < 10; ++i) {
            voice->tick();
        }
        // Finishing must give back its hold just as cancelling does: two taken, two released.
        await(voice->finish());
        EXPECT_EQ(held.size(), 2);
        EXPECT_EQ(released, 2);
        ASSERT_TRUE(processEventsUntil([&] { return sentMessages().size() == 1; }));

        // Left running, so that the end of the block destroys a recorder that is still recording.
        voice->start();
        EXPECT_EQ(held.size(), 3);
    }
    EXPECT_EQ(released, 3); // the page closed while recording

    script.devices.clear();
    auto voice = recorder();
    voice->start();
    EXPECT_EQ(held.size(), 3); // no microphone: nothing to keep awake for
}

// The screen is kept awake from just before the recorder starts; a start that fails lets it
// sleep again, says why and leaves no file.
TEST_F(VoiceRecorderTest, AFailedStartLetsTheScreenSleepAgain) {
    // Takes the static callback away at the end of the test, since it refers to the two counters
    // below.
    struct ForgetKeeper {
        ~ForgetKeeper() { VoiceRecorder::setScreenAwake({}); }
    } forget;
    int held = 0;
    int released = 0;
    VoiceRecorder::setScreenAwake([&](const QString &) -> std::function<void()> {
        ++held;
        return [&] { ++released; };
    });
    // A device is present here, but the backend's own start fails with this text.
    script.startError = QStringLiteral("The input is busy");
    auto voice = recorder();
    QStringList failures;
    QObject::connect(voice.get(), &VoiceRecorder::failureReported,
                     [&](const QString &details) { failures.append(details); });
    voice->start();
    EXPECT_FALSE(voice->active());
    // Shows that the backend was really asked to start, and just once: the failure is not followed
    // by another try.
    EXPECT_EQ(script.starts->size(), 1);
    // The hold is taken before the backend starts, so the failure path has to give it back itself.
    EXPECT_EQ(held, 1);
    EXPECT_EQ(released, 1);
    // The backend's text goes out through failureReported and not as an alert, which is why both
    // lists are checked.
    EXPECT_EQ(failures, QStringList{"The input is busy"});
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace zv
