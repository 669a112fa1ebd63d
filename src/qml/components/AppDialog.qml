import QtQuick
import QtQuick.Controls
import ZaviVari

// A modal dialog of the app in the middle of the window, over the dimmed page: it grows from
// 0.96 to full size while it fades in (Theme.dialogEntrance).
Dialog {
    id: dialog

    // Linear progress of the entrance, 0 to 1.
    property real entrance: 1
    readonly property transitionEffect effect: Theme.dialogEntrance(entrance)

    modal: true
    anchors.centerIn: parent
    width: parent ? Math.min(320, parent.width - 2 * Theme.spacingXLarge) : 320
    opacity: effect.opacity
    scale: effect.scale
    // The content lines up with the title.
    leftPadding: Theme.spacingLarge
    rightPadding: Theme.spacingLarge
    // A title may carry a name or a server's words: drawn as written.
    header: Label {
        visible: dialog.title !== ""
        text: dialog.title
        textFormat: Text.PlainText
        elide: Label.ElideRight
        font.weight: 600
        font.pixelSize: Theme.textTitle
        padding: Theme.spacingLarge
        bottomPadding: 0
    }
    Overlay.modal: Rectangle {
        color: Theme.barrier
    }
    enter: Transition {
        NumberAnimation {
            property: "entrance"
            from: 0
            to: 1
            duration: Theme.durationStandard
        }
    }
}
