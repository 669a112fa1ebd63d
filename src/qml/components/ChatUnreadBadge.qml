import QtQuick
import QtQuick.Controls
import ZaviVari

// A chat's unread badge (ChatUnreadBadge of the chat list's rules): the count in a pill at
// least 22 wide, or, unread without a count, a 10 x 10 dot; in the muted colour for a chat
// that does not notify. On the row of the chat open beside the list, which is accent-filled,
// it is drawn in onAccent with accent digits.
// It scales in when it comes and out when it goes, its size follows a change between the dot
// and the pill or of the count's width, and a new count cross-fades with the old one; all in
// 150 ms, at once while the platform asks for no animations. A badge already there when it is
// made just stands.
Rectangle {
    id: badge

    property int count: 0
    property bool dot: false
    property bool muted: false
    // The row is the chat open beside the list (Theme.selection).
    property bool selected: false
    readonly property bool shown: count > 0 || dot
    // The count the badge shows: kept while it scales out, so that it goes as it was.
    property int shownCount: 0
    readonly property bool counted: shownCount > 0
    readonly property int dotSize: 10
    readonly property int pillHeight: 20
    readonly property int pillMinWidth: 22
    readonly property int animationDuration: AnimatedViews.animationsDisabled ? 0
                                                                              : Theme.durationShort
    // Set once the badge has its first form: only later changes animate.
    property bool settled: false
    // 0 (gone) to 1 (in place) while it scales in or out.
    readonly property alias appearance: appear.value
    readonly property transitionEffect effect: AnimatedViews.transitionEffect(
        1, appear.value, appear.reverse, 0, width)

    function follow() {
        // Read from the inputs: the bindings on them may not have followed yet.
        if (!(count > 0 || dot) || shownCount === count) {
            return
        }
        const before = shownCount
        shownCount = count
        // Only a count the user saw changes by a fade; one that comes back starts anew.
        if (settled && before > 0 && count > 0 && appear.present && !appear.reverse) {
            fade.restartFrom(before)
        }
    }

    onCountChanged: follow()
    onDotChanged: follow()
    Component.onCompleted: {
        follow()
        settled = true
    }

    visible: appear.present
    implicitWidth: counted ? Math.max(pillMinWidth, countText.implicitWidth + 10) : dotSize
    implicitHeight: counted ? pillHeight : dotSize
    radius: height / 2
    color: selected ? Theme.onAccent : (muted ? Theme.textSecondary : Theme.primary)
    clip: true
    scale: effect.scale
    opacity: effect.opacity

    Behavior on implicitWidth {
        enabled: badge.settled && badge.animationDuration > 0 && appear.present
        NumberAnimation {
            duration: badge.animationDuration
            easing: AnimatedViews.sizeCurve
        }
    }
    Behavior on implicitHeight {
        enabled: badge.settled && badge.animationDuration > 0 && appear.present
        NumberAnimation {
            duration: badge.animationDuration
            easing: AnimatedViews.sizeCurve
        }
    }

    ItemTransitionState {
        id: appear
        shown: badge.shown
        duration: Theme.durationShort
        animationsDisabled: AnimatedViews.animationsDisabled
    }

    Label {
        id: countText
        objectName: "chat_unread_badge_count"
        textFormat: Text.PlainText
        anchors.centerIn: parent
        font.weight: Font.DemiBold
        color: badge.selected ? Theme.accent : Theme.onAccent
        font.pixelSize: Theme.textCaption
        text: badge.counted ? String(badge.shownCount) : ""
    }

    // The count before the last change while it fades out; empty once it has gone.
    Label {
        id: previousText
        objectName: "chat_unread_badge_previous_count"
        textFormat: Text.PlainText
        anchors.centerIn: parent
        font: countText.font
        color: countText.color
        opacity: 0
        text: ""
    }

    ParallelAnimation {
        id: fade

        function restartFrom(before) {
            stop()
            previousText.text = String(before)
            if (badge.animationDuration <= 0) {
                finish()
                return
            }
            start()
        }
        function finish() {
            previousText.text = ""
            previousText.opacity = 0
            countText.opacity = 1
        }

        onFinished: finish()

        NumberAnimation {
            target: previousText
            property: "opacity"
            from: 1
            to: 0
            duration: badge.animationDuration
        }
        NumberAnimation {
            target: countText
            property: "opacity"
            from: 0
            to: 1
            duration: badge.animationDuration
        }
    }
}
