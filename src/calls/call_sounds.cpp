#include "calls/call_sounds.h"

namespace zv {

QString callSoundName(CallSound sound) {
    switch (sound) {
    case CallSound::join:
        return QStringLiteral("call_join");
    case CallSound::leave:
        return QStringLiteral("call_leave");
    case CallSound::attention:
        return QStringLiteral("call_attention");
    case CallSound::wait:
        return QStringLiteral("call_wait");
    case CallSound::connecting:
        return QStringLiteral("call_connecting");
    case CallSound::reconnecting:
        return QStringLiteral("call_reconnecting");
    }
    return {};
}

QString callEndSoundName(CallEndReason reason) {
    switch (reason) {
    case CallEndReason::busy:
        return QStringLiteral("call_busy");
    case CallEndReason::ended:
        return QStringLiteral("call_end");
    case CallEndReason::failed:
        return QStringLiteral("call_fail");
    case CallEndReason::left:
        // The one call sound no other end reason plays.
        return QStringLiteral("call_leave");
    }
    return {};
}

void CallSounds::play(CallSound sound, bool loop) {
    if (closed_) {
        return;
    }
    ++generation_;
    connectingLoopPlaying_ = false;
    if (output_) {
        output_->play(callSoundName(sound), loop);
    }
}

void CallSounds::playConnectingLoop(bool group) {
    if (closed_) {
        return;
    }
    ++generation_;
    connectingLoopPlaying_ = true;
    if (output_) {
        output_->play(callSoundName(group ? CallSound::reconnecting : CallSound::connecting), true);
    }
}

void CallSounds::stop() {
    ++generation_;
    connectingLoopPlaying_ = false;
    if (output_) {
        output_->stop();
    }
}

void CallSounds::playEnd(CallEndReason reason) {
    if (endSoundPlayed_) {
        return;
    }
    endSoundPlayed_ = true;
    if (output_) {
        output_->playEnd(callEndSoundName(reason));
    }
}

void CallSounds::close() {
    if (!closed_) {
        stop();
    }
    closed_ = true;
}

} // namespace zv
