#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace zv::testing {

// A PulseAudio sound server of the test's own, for machines without a sound card: one null
// sink ("zv_null") that whatever plays goes to, and a microphone ("zv_microphone") that hears
// the sink's monitor, so what is played into the sink is what a recording takes in. It runs
// from its own temporary folders and is stopped with this object; while it runs, the process's
// PULSE_SERVER names it, so the process's sound goes to it.
//
// Qt Multimedia lists no monitor source among its audio inputs: the microphone is a remapped
// copy of the monitor, which Qt takes for a real input.
class PrivatePulseAudio {
public:
    static constexpr const char *sinkName = "zv_null";
    static constexpr const char *microphoneName = "zv_microphone";

    PrivatePulseAudio();
    ~PrivatePulseAudio();
    PrivatePulseAudio(const PrivatePulseAudio &) = delete;
    PrivatePulseAudio &operator=(const PrivatePulseAudio &) = delete;

    // One line naming what is missing or what failed to start; empty when the server runs.
    QString missing() const { return missing_; }
    bool running() const { return missing_.isEmpty(); }
    // The server's address, as PULSE_SERVER takes it.
    QString server() const { return server_; }

    // Writes the text as spoken by espeak-ng into a WAV file; false when it cannot.
    bool writeSpeech(const QString &path, const QString &text) const;
    // Speaks the text into the sink, again and again until `stopSpeaking`; false when the
    // speech cannot start.
    bool speak(const QString &text);
    void stopSpeaking();

    // The streams now playing into the sink: one line per stream (pactl's short listing).
    QStringList playingStreams() const;

private:
    // Runs pactl against the server; its output, or none when it fails.
    std::optional<QByteArray> pactl(const QStringList &arguments, int timeoutMs = 5000) const;
    void playSpeech();
    void stopDaemon();

    QTemporaryDir folder_;
    QProcess daemon_;
    QProcess player_;
    QString server_;
    QString missing_;
    QString speechFile_;
    bool speaking_ = false;
    std::optional<QByteArray> previousServer_;
};

} // namespace zv::testing
