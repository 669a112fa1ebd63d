#include "pages/chat/pinned_bar_state.h"

#include "api/matrix_names.h"
#include "room/call_summary.h"
#include "room/event.h"
#include "room/event_texts.h"
#include "room/timeline_display.h"
#include "services/l10n.h"

#include <algorithm>

namespace zv {

namespace {

constexpr int maxSegments = 3;

QString oneLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text.trimmed();
}

} // namespace

void PinnedBarState::update(const QString &roomId, const QStringList &pins) {
    if (roomId != roomId_) {
        roomId_ = roomId;
        shownId_.clear();
    }
    pins_ = pins;
    if (pins_.isEmpty()) {
        shownId_.clear();
    } else if (shownId_.isEmpty() || !pins_.contains(shownId_)) {
        shownId_ = pins_.last();
    }
}

int PinnedBarState::position() const {
    return int(std::max<qsizetype>(0, pins_.indexOf(shownId_)));
}

int PinnedBarState::count() const {
    return int(std::max<qsizetype>(1, pins_.size()));
}

void PinnedBarState::stepBack() {
    if (pins_.isEmpty() || shownId_.isEmpty()) {
        return;
    }
    const qsizetype at = pins_.indexOf(shownId_);
    shownId_ = at <= 0 ? pins_.last() : pins_.at(at - 1);
}

void PinnedBarState::show(const QString &eventId) {
    if (pins_.contains(eventId)) {
        shownId_ = eventId;
    }
}

QString pinnedBarTitle(int position, int count) {
    if (position < count - 1) {
        return qtTrId("chatPinnedMessageNumber").arg(position + 1);
    }
    return qtTrId("chatPinnedMessage");
}

int pinnedSegmentCount(int count) {
    return count <= 0 ? 1 : std::min(count, maxSegments);
}

int pinnedActiveSegment(int position, int count) {
    const int segments = pinnedSegmentCount(count);
    if (count <= maxSegments) {
        return std::clamp(position, 0, segments - 1);
    }
    if (position <= 0) {
        return 0;
    }
    return position >= count - 1 ? maxSegments - 1 : 1;
}

QString pinnedPreviewText(const Event &event, const Timeline *timeline) {
    const bool message = event.type == eventType::roomMessage || event.type == eventType::sticker;
    if (message && !event.isRedacted()) {
        const QString caption = oneLine(fileCaption(event).value_or(QString()));
        const QString type = event.messageType();
        const QJsonObject &content = event.content;
        if (type == QLatin1String("m.image")) {
            return caption.isEmpty() ? qtTrId("chatPinnedPhoto") : caption;
        }
        if (type == QLatin1String("m.video")) {
            return caption.isEmpty() ? qtTrId("chatPinnedVideo") : caption;
        }
        if (type == QLatin1String("m.audio") &&
            content.contains(QStringLiteral("org.matrix.msc3245.voice"))) {
            return qtTrId("chatPinnedVoiceMessage");
        }
        if (type == QLatin1String("m.audio") || type == QLatin1String("m.file")) {
            const QString name = content.value(QStringLiteral("filename")).toString();
            const QString text = oneLine(name.isEmpty() ? rawBody(event) : name);
            if (!text.isEmpty()) {
                return text;
            }
        }
    }
    if (const std::optional<QString> call = callSummaryText(event, timeline)) {
        return oneLine(*call);
    }
    BodyTextOptions options;
    options.hideReply = true;
    options.plaintextBody = true;
    return oneLine(toDisplayText(event, AppEventLocalizations(), options));
}

} // namespace zv
