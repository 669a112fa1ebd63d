pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The device menu of one kind of a call ("audioinput", "videoinput" or "audiooutput"), at the
// control that opened it: the kind's devices with the present one checked, or the one disabled
// "No devices found". The chosen device becomes the call's.
Item {
    id: deviceMenu
    objectName: "call_device_menu"

    property GroupCallController controller: null
    property string kind: "audioinput"
    readonly property CallDeviceMenuModel model: devices
    readonly property int entryHeight: 48
    readonly property int menuWidth: 280

    // Lists the devices and shows the menu.
    function open() {
        devices.open()
    }

    CallDeviceMenuModel {
        id: devices
        controller: deviceMenu.controller
        kind: deviceMenu.kind
    }

    Connections {
        target: devices
        function onChanged() {
            if (devices.shown && !popup.visible)
                popup.open()
            else if (!devices.shown && popup.visible)
                popup.close()
        }
    }

    Popup {
        id: popup
        objectName: "call_device_menu_popup"
        y: deviceMenu.height
        width: deviceMenu.menuWidth
        padding: 0
        onClosed: devices.dismiss()

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            Repeater {
                model: devices.entries
                delegate: ItemDelegate {
                    id: entry
                    required property callDeviceRow modelData
                    required property int index
                    objectName: "call_device_" + index
                    Layout.fillWidth: true
                    Layout.preferredHeight: deviceMenu.entryHeight
                    enabled: modelData.enabled
                    onClicked: devices.choose(index)
                    contentItem: RowLayout {
                        spacing: Theme.spacingMedium
                        AppIcon {
                            objectName: "call_device_mark"
                            visible: entry.modelData.enabled
                            name: entry.modelData.selected ? "check_circle_outlined"
                                                           : "circle_outlined"
                            color: entry.modelData.selected ? Theme.primary : Theme.textSecondary
                        }
                        Label {
                            objectName: "call_device_label"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: entry.modelData.enabled ? Theme.textPrimary
                                                           : Theme.textSecondary
                            text: entry.modelData.label
                        }
                    }
                }
            }
        }
    }
}
