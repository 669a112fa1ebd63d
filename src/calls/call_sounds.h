#pragma once

#include <QString>

#include <memory>

namespace zv {

enum class CallSound { join, leave, attention, wait, connecting, reconnecting };
enum class CallEndReason { busy, ended, failed, left };

// The sound file names (without folder and ".mp3") of the app's call sounds.
QString callSoundName(CallSound sound);
QString callEndSoundName(CallEndReason reason);

// Where a call's sounds go: its own player, of which only the newest request plays, and the
// process-wide end-of-call player, which outlives the call and is not cut by its stop.
class CallSoundOutput {
public:
    virtual ~CallSoundOutput() = default;
    virtual void play(const QString &name, bool loop) = 0;
    virtual void stop() = 0;
    virtual void playEnd(const QString &name) = 0;
};

// The sounds of one call controller: the newest request wins, the end sound plays once until
// the next connection of the media room, and nothing plays once the controller has closed.
class CallSounds {
public:
    explicit CallSounds(std::shared_ptr<CallSoundOutput> output)
        : output_(std::move(output)) {}

    void play(CallSound sound, bool loop = false);
    // The connecting loop: connecting in a direct call, reconnecting in a group call.
    void playConnectingLoop(bool group);
    void stop();
    void playEnd(CallEndReason reason);
    void clearEndSound() { endSoundPlayed_ = false; }
    // After this, only an end sound already started goes on.
    void close();

    bool connectingLoopPlaying() const { return connectingLoopPlaying_; }
    bool endSoundPlayed() const { return endSoundPlayed_; }
    int generation() const { return generation_; }

private:
    std::shared_ptr<CallSoundOutput> output_;
    int generation_ = 0;
    bool connectingLoopPlaying_ = false;
    bool endSoundPlayed_ = false;
    bool closed_ = false;
};

} // namespace zv
