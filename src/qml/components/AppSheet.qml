import QtQuick
import QtQuick.Controls
import ZaviVari

// A sheet of the app: a bottom sheet that slides up from below the window, or, when the
// placement says so (the wide layout), a rounded dialog in the middle. The placement (the
// largest size the content may take) comes from the page controller's sheetGeometry.
Popup {
    id: sheet

    property sheetPlacement placement
    property bool animationsDisabled: false
    property bool dismissible: true
    // The content's own height; the sheet never grows past the placement's height.
    property real contentHeightWanted: implicitContentHeight
    readonly property bool dialog: placement.dialog
    readonly property int duration: animationsDisabled ? 0 : Theme.durationStandard
    readonly property real windowWidth: parent ? parent.width : 0
    readonly property real windowHeight: parent ? parent.height : 0
    // An open dialog follows a change of the room around it (the window's size) over this
    // many milliseconds, slowing down as it comes; 0 moves it at once. A bottom sheet always
    // moves at once.
    property int insetAnimationMs: 0
    // The room the sheet stands in: the window, reached over insetAnimationMs.
    property real roomWidth: windowWidth
    property real roomHeight: windowHeight
    Behavior on roomWidth {
        enabled: sheet.dialog && sheet.opened && sheet.insetAnimationMs > 0
        NumberAnimation { duration: sheet.insetAnimationMs; easing.type: Easing.OutQuad }
    }
    Behavior on roomHeight {
        enabled: sheet.dialog && sheet.opened && sheet.insetAnimationMs > 0
        NumberAnimation { duration: sheet.insetAnimationMs; easing.type: Easing.OutQuad }
    }

    parent: Overlay.overlay
    modal: true
    padding: 0
    clip: true
    closePolicy: dismissible ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.NoAutoClose
    width: Math.min(placement.width, windowWidth)
    height: Math.min(placement.height, contentHeightWanted)
    x: dialog ? (roomWidth - width) / 2 : (windowWidth - width) / 2
    y: restingY
    readonly property real restingY: dialog ? (roomHeight - height) / 2 : windowHeight - height
    // The slide up leaves y where it ended: bound again, a content that grows or shrinks
    // later (wrapped text taking its width) keeps the sheet on the window's edge.
    onOpened: y = Qt.binding(() => sheet.restingY)

    background: Rectangle {
        radius: sheet.dialog ? Theme.radiusDialog : Theme.radiusLarge
        color: Theme.background
    }

    enter: Transition {
        NumberAnimation {
            property: sheet.dialog ? "opacity" : "y"
            from: sheet.dialog ? 0 : sheet.windowHeight
            to: sheet.dialog ? 1 : sheet.restingY
            duration: sheet.duration
            easing: Theme.easingEnter
        }
    }
    exit: Transition {
        NumberAnimation {
            property: sheet.dialog ? "opacity" : "y"
            to: sheet.dialog ? 0 : sheet.windowHeight
            duration: sheet.duration
            easing: Theme.easingExit
        }
    }
}
