#pragma once

#include "calls/group_call_controller.h"
#include "room/call_summary.h"

#include <QString>

#include <chrono>
#include <optional>

namespace zv {

// What the call page shows in its middle.
enum class CallPageBody { calling, progress, lobby, tiles };

// What the page's texts and body depend on, read from the controller at every build.
struct CallPageFacts {
    bool group = false;
    // The media room exists and has a local participant.
    bool joined = false;
    bool hasMediaRoom = false;
    bool connecting = false;
    bool ringing = false;
    bool rejoining = false;
    std::optional<CallOutcome> outcome;
    ConnectionWarning warning = ConnectionWarning::none;
    // Users (not devices) with a current call membership of the room.
    int memberCount = 0;
    // Another device holds a current call membership of the room.
    bool othersInCall = false;
};

// The calling screen while ringing or after an outcome, and for a direct call not joined; the
// progress indicator until the media room exists; the lobby until joined; then the tiles.
CallPageBody callPageBody(const CallPageFacts &facts);

// The join button: "Loading…" (and disabled) while connecting, "Join call" with a call
// running, "Start call" otherwise.
QString callJoinButtonText(const CallPageFacts &facts);

// The status of the calling screen: the outcome, else "Calling…".
QString callCallingStatusText(const std::optional<CallOutcome> &outcome);

// The line under the room name in the app bar; empty without one. Warnings are drawn in the
// error colour.
struct CallStatusLine {
    QString text;
    bool warning = false;
    bool operator==(const CallStatusLine &) const = default;
};
CallStatusLine callStatusLine(const CallPageFacts &facts);

// The text of a media error: the permission text of the failed kind, else the general one.
QString callErrorText(const std::optional<CallMediaKind> &failedKind);

// Minutes and seconds since the answer, each at least two digits: "00:59", "100:00".
QString formatCallDuration(std::chrono::milliseconds elapsed);

} // namespace zv
