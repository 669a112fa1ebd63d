pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ZaviVari

// Who reacted with one key: the key as its title, then one chip per reactor with the
// member's avatar and name. It opens when it is made (by a loader) and shows the reaction as
// it was then; `closed` tells the loader to let it go.
Item {
    id: host

    property messageReaction reaction
    property AvatarHelper avatarHelper: null
    // Off for a dialog made without a window to open in.
    property bool openOnCompleted: false

    signal closed()

    Component.onCompleted: if (openOnCompleted) dialog.open()

    Popup {
        id: dialog
        objectName: "reactors_dialog"

        readonly property messageReaction reaction: host.reaction
        readonly property AvatarHelper avatarHelper: host.avatarHelper
        readonly property int avatarSize: 48
        readonly property int chipWidth: 96

        onClosed: host.closed()
        parent: Overlay.overlay
        modal: true
        anchors.centerIn: parent
        width: parent ? Math.min(360, parent.width - 2 * Theme.spacingXLarge) : 360
        height: parent ? Math.min(implicitHeight, parent.height - 2 * Theme.spacingXLarge)
                       : implicitHeight
        padding: Theme.spacingLarge
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle {
            radius: Theme.radiusDialog
            color: Theme.surface
        }
        Overlay.modal: Rectangle {
            color: Theme.barrier
        }

        Column {
            width: parent.width
            spacing: Theme.spacingMedium
            Text {
                objectName: "reactors_dialog_key"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                textFormat: Text.PlainText
                font.pixelSize: Theme.textHeadline
                color: Theme.textPrimary
                text: dialog.reaction.label
            }
            Flickable {
                width: parent.width
                height: Math.min(contentHeight, 320)
                contentHeight: contentItem.childrenRect.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Flow {
                    // Centred: the chips that fit on a line, with the line's rest split around them.
                    readonly property int perLine: Math.max(1, Math.floor(
                        (parent.width + Theme.spacingSmall) / (dialog.chipWidth + Theme.spacingSmall)))
                    readonly property int lineCount: Math.min(perLine, dialog.reaction.reactors.length)
                    x: Math.max(0, (parent.width - lineCount * dialog.chipWidth
                                    - (lineCount - 1) * Theme.spacingSmall) / 2)
                    width: parent.width - x
                    spacing: Theme.spacingSmall
                    Repeater {
                        model: dialog.reaction.reactors
                        delegate: Column {
                            id: reactorChip
                            required property messageReactor modelData
                            objectName: "reactors_dialog_member"
                            width: dialog.chipWidth
                            bottomPadding: Theme.spacingXSmall
                            spacing: Theme.spacingXSmall
                            BoundLoader {
                                anchors.horizontalCenter: parent.horizontalCenter
                                active: dialog.avatarHelper !== null
                                sourceComponent: Avatar {
                                    helper: dialog.avatarHelper
                                    name: reactorChip.modelData.name
                                    uri: reactorChip.modelData.avatarUrl
                                    size: dialog.avatarSize
                                }
                            }
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                                font.pixelSize: Theme.textBody
                                color: Theme.textPrimary
                                text: reactorChip.modelData.name
                            }
                        }
                    }
                }
            }
        }
    }
}
