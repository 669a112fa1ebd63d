#include "message_view/media_texts.h"

#include "message_view/media_tiles.h"
#include "message_view/voice_waveform.h"

namespace zv {

QString MediaTexts::minSec(qint64 milliseconds) const {
    return formatMinSec(milliseconds);
}

QString MediaTexts::mediaDuration(qint64 milliseconds) const {
    return formatMediaDuration(milliseconds);
}

QString MediaTexts::speed(double speed) const {
    return voicePlaybackSpeedText(speed);
}

} // namespace zv
