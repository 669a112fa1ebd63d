#include "message_view/media_texts.h"

#include "message_view/media_tiles.h"
#include "message_view/voice_waveform.h"

namespace zv {

QString MediaTexts::minSec(double milliseconds) const {
    return formatMinSec(qint64(milliseconds));
}

QString MediaTexts::mediaDuration(double milliseconds) const {
    return formatMediaDuration(qint64(milliseconds));
}

QString MediaTexts::speed(double speed) const {
    return voicePlaybackSpeedText(speed);
}

QColor MediaTexts::callArrow(bool unanswered, const QColor &textColor) const {
    return callArrowColor(unanswered, textColor);
}

} // namespace zv
