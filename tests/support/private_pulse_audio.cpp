#include "support/private_pulse_audio.h"

#include "support/coro.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>

namespace zv::testing {

namespace {

// A test that dies on the way leaves no sound server or player behind.
void endWithTheTest(QProcess &process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

QString lastLines(QByteArray output) {
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return QString::fromLocal8Bit(lines.mid(std::max<qsizetype>(0, lines.size() - 3)).join(" | "));
}

} // namespace

PrivatePulseAudio::PrivatePulseAudio()
    : folder_(QDir::tempPath() + QStringLiteral("/zv-pulse-XXXXXX")) {
    QStringList absent;
    for (const char *tool : {"pulseaudio", "pactl", "paplay", "espeak-ng"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            absent.append(QString::fromLatin1(tool));
        }
    }
    if (!absent.isEmpty()) {
        missing_ = QStringLiteral("not installed: %1 (Debian's pulseaudio, pulseaudio-utils and "
                                  "espeak-ng; scripts/install-deps.sh)")
                       .arg(absent.join(QStringLiteral(", ")));
        return;
    }
    if (!folder_.isValid()) {
        missing_ = QStringLiteral("no temporary folder for PulseAudio: ") + folder_.errorString();
        return;
    }
    server_ = QStringLiteral("unix:") + folder_.filePath(QStringLiteral("run/pulse/native"));
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    endWithTheTest(daemon_);
    daemon_.start(QStringLiteral("bash"),
                  {QStringLiteral(ZV_PRIVATE_PULSE_AUDIO_SCRIPT), folder_.path()});
    const bool answered = processEventsUntil(
        [&] { return daemon_.state() == QProcess::NotRunning || pactl({QStringLiteral("info")}); },
        30000);
    if (!answered || daemon_.state() == QProcess::NotRunning) {
        missing_ =
            QStringLiteral("the private PulseAudio did not start: ") + lastLines(daemon_.readAll());
        stopDaemon();
        return;
    }
    if (qEnvironmentVariableIsSet("PULSE_SERVER")) {
        previousServer_ = qgetenv("PULSE_SERVER");
    }
    qputenv("PULSE_SERVER", server_.toLocal8Bit());
    QObject::connect(
        &player_, &QProcess::finished, &player_,
        [this] {
            if (speaking_) {
                playSpeech();
            }
        },
        Qt::QueuedConnection);
}

PrivatePulseAudio::~PrivatePulseAudio() {
    stopSpeaking();
    if (!server_.isEmpty() && qgetenv("PULSE_SERVER") == server_.toLocal8Bit()) {
        if (previousServer_) {
            qputenv("PULSE_SERVER", *previousServer_);
        } else {
            qunsetenv("PULSE_SERVER");
        }
    }
    stopDaemon();
}

void PrivatePulseAudio::stopDaemon() {
    if (daemon_.state() == QProcess::NotRunning) {
        return;
    }
    daemon_.terminate();
    if (!daemon_.waitForFinished(10000)) {
        daemon_.kill();
        daemon_.waitForFinished();
    }
}

std::optional<QByteArray> PrivatePulseAudio::pactl(const QStringList &arguments,
                                                   int timeoutMs) const {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral("pactl"),
                  QStringList{QStringLiteral("--server=") + server_} + arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

bool PrivatePulseAudio::writeSpeech(const QString &path, const QString &text) const {
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), path, text});
    if (!espeak.waitForFinished(60000)) {
        espeak.kill();
        espeak.waitForFinished();
        return false;
    }
    return espeak.exitStatus() == QProcess::NormalExit && espeak.exitCode() == 0 &&
           QFileInfo(path).size() > 0;
}

bool PrivatePulseAudio::speak(const QString &text) {
    if (!running()) {
        return false;
    }
    stopSpeaking();
    speechFile_ = folder_.filePath(QStringLiteral("speech.wav"));
    if (!writeSpeech(speechFile_, text)) {
        return false;
    }
    speaking_ = true;
    playSpeech();
    return player_.waitForStarted(10000);
}

void PrivatePulseAudio::playSpeech() {
    endWithTheTest(player_);
    player_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    player_.start(QStringLiteral("paplay"),
                  {QStringLiteral("--server=") + server_,
                   QStringLiteral("--device=") + QLatin1String(sinkName), speechFile_});
}

void PrivatePulseAudio::stopSpeaking() {
    speaking_ = false;
    if (player_.state() != QProcess::NotRunning) {
        player_.kill();
        player_.waitForFinished();
    }
}

QStringList PrivatePulseAudio::playingStreams() const {
    const std::optional<QByteArray> listed =
        pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    if (!listed) {
        return {};
    }
    return QString::fromLocal8Bit(*listed).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace zv::testing
