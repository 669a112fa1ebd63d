pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ZaviVari

// The optional update prompt: a rounded dialog in the middle of the window, or, in a narrow
// window where the prompts say so, a bottom sheet with rounded top corners. Both come and go
// over a light barrier; closing it any way but through the update puts the build off.
Popup {
    id: prompt

    required property UpdatePrompts updates
    readonly property UpdateView view: updates ? updates.optionalView : null
    readonly property real windowWidth: parent ? parent.width : 0
    readonly property real windowHeight: parent ? parent.height : 0
    readonly property bool sheet: updates ? updates.optionalPromptAsSheet(windowWidth) : false
    readonly property real maxWidth: updates ? (sheet ? updates.promptSheetMaxWidth
                                                      : updates.promptDialogMaxWidth) : 0
    readonly property real maxHeight: sheet ? windowHeight * updates.promptSheetMaxHeightShare
                                            : windowHeight - 2 * Theme.spacingXLarge
    readonly property real shownY: sheet ? windowHeight - height : (windowHeight - height) / 2
    // How far the sheet is up, 0 to 1; the dialog fades instead. Animated apart from y, so
    // that y keeps following the content's height.
    property real raised: 1

    objectName: "optional_update_dialog"
    parent: Overlay.overlay
    modal: true
    padding: Theme.dialogPadding
    width: Math.min(maxWidth, windowWidth - (sheet ? 0 : 2 * Theme.spacingXLarge))
    height: Math.min(maxHeight, implicitHeight)
    x: (windowWidth - width) / 2
    y: sheet ? shownY + (1 - raised) * height : shownY
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onViewChanged: {
        if (view)
            open()
        else
            close()
    }
    // Escape, the barrier or the back action: put off.
    onClosed: {
        if (view)
            view.dismiss()
    }

    Overlay.modal: Rectangle {
        color: Theme.promptBarrier
    }

    // No elevation: a plain rounded surface; the sheet's lower corners sit on the window's
    // edge and stay square.
    background: Item {
        objectName: "optional_update_surface"
        readonly property int radius: prompt.sheet ? Theme.radiusPromptSheet : Theme.radiusPrompt
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + (prompt.sheet ? parent.radius : 0)
            radius: parent.radius
            color: Theme.background
        }
    }

    Flickable {
        anchors.fill: parent
        implicitHeight: pane.implicitHeight
        contentHeight: pane.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        BoundLoader {
            id: pane
            width: parent.width
            active: prompt.view !== null
            sourceComponent: UpdatePane {
                view: prompt.view
            }
        }
    }

    enter: Transition {
        NumberAnimation {
            property: prompt.sheet ? "raised" : "opacity"
            from: 0
            to: 1
            duration: Theme.durationStandard
            easing: Theme.easingEnter
        }
    }
    exit: Transition {
        NumberAnimation {
            property: prompt.sheet ? "raised" : "opacity"
            to: 0
            duration: Theme.durationStandard
            easing: Theme.easingEnter
        }
    }
}
