#include "calls/call_page_texts.h"

#include "calls/call_view_state.h"

namespace zv {

CallPageBody callPageBody(const CallPageFacts &facts) {
    if (facts.ringing || facts.outcome || (!facts.joined && !facts.group)) {
        return CallPageBody::calling;
    }
    if (!facts.hasMediaRoom) {
        return CallPageBody::progress;
    }
    if (!facts.joined) {
        return CallPageBody::lobby;
    }
    return CallPageBody::tiles;
}

QString callJoinButtonText(const CallPageFacts &facts) {
    if (facts.connecting) {
        //% "Loading…"
        return qtTrId("callPageLoading");
    }
    if (facts.othersInCall) {
        //% "Join call"
        return qtTrId("callPageJoin");
    }
    //% "Start call"
    return qtTrId("callPageStart");
}

QString callCallingStatusText(const std::optional<CallOutcome> &outcome) {
    if (outcome == CallOutcome::declined) {
        //% "Declined"
        return qtTrId("callPageDeclined");
    }
    if (outcome == CallOutcome::noAnswer) {
        //% "No answer"
        return qtTrId("callNoAnswer");
    }
    //% "Calling…"
    return qtTrId("callPageCalling");
}

CallStatusLine callStatusLine(const CallPageFacts &facts) {
    if (facts.outcome) {
        // The ring state ends only declined or unanswered.
        return {callCallingStatusText(
                    facts.outcome == CallOutcome::declined ? facts.outcome : CallOutcome::noAnswer),
                false};
    }
    switch (facts.warning) {
    case ConnectionWarning::weak:
        //% "Weak connection"
        return {qtTrId("callPageWeakConnection"), true};
    case ConnectionWarning::reconnecting:
        if (facts.rejoining) {
            //% "Call lost. Reconnecting"
            return {qtTrId("callPageCallLost"), true};
        }
        //% "Reconnecting…"
        return {qtTrId("callPageReconnecting"), true};
    case ConnectionWarning::none:
        break;
    }
    if (facts.memberCount < 1) {
        return {};
    }
    if (facts.ringing) {
        return {callCallingStatusText(std::nullopt), false};
    }
    //% "%1 active call members"
    return {qtTrId("callPageActiveMembers").arg(facts.memberCount), false};
}

QString callErrorText(const std::optional<CallMediaKind> &failedKind) {
    if (failedKind) {
        return mediaPermissionText(*failedKind);
    }
    //% "Could not connect. Try again"
    return qtTrId("callPageCouldNotConnect");
}

QString formatCallDuration(std::chrono::milliseconds elapsed) {
    const qint64 seconds = std::max<qint64>(0, elapsed.count() / 1000);
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace zv
