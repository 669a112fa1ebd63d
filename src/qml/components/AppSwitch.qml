import QtQuick
import QtQuick.Controls
import ZaviVari

// The app's switch: a white thumb on a track in the primary colour when on and the theme's
// off colour when off, with no outline; faded while it cannot be changed.
Switch {
    id: control

    readonly property int trackWidth: 44
    readonly property int trackHeight: 24
    readonly property int thumbInset: 2

    padding: 0
    spacing: Theme.spacingMedium
    implicitWidth: Math.max(implicitIndicatorWidth, implicitContentWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight) + topPadding
                    + bottomPadding
    Accessible.name: text

    indicator: Rectangle {
        objectName: "app_switch_track"
        implicitWidth: control.trackWidth
        implicitHeight: control.trackHeight
        x: control.text !== "" ? control.leftPadding
                              : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        opacity: control.enabled ? 1 : 0.4
        color: control.checked ? Theme.primary : Theme.switchTrackOff
        Behavior on color {
            enabled: !AnimatedViews.animationsDisabled
            ColorAnimation { duration: Theme.durationShort }
        }

        Rectangle {
            objectName: "app_switch_thumb"
            width: parent.height - 2 * control.thumbInset
            height: width
            radius: width / 2
            y: control.thumbInset
            x: control.checked ? parent.width - width - control.thumbInset : control.thumbInset
            color: "white"
            Behavior on x {
                enabled: !AnimatedViews.animationsDisabled
                NumberAnimation { duration: Theme.durationShort; easing.type: Easing.OutCubic }
            }
        }
    }
    // A switch with a label reads it after the track.
    contentItem: Label {
        leftPadding: control.text !== "" ? control.indicator.width + control.spacing : 0
        visible: control.text !== ""
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: Theme.textPrimary
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
    }
}
