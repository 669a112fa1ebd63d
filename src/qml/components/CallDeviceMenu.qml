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
    // The control the menu opens at; without one, this item's own place.
    property Item control: null
    readonly property CallDeviceMenuModel model: devices
    readonly property int entryHeight: 48
    readonly property int menuWidth: 280

    // Lists the devices and shows the menu at the control.
    function open() {
        devices.open()
    }
    function openAt(at: Item) {
        deviceMenu.control = at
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
        // In the window's overlay, under (or above) its control.
        parent: Overlay.overlay
        width: deviceMenu.menuWidth
        padding: 0
        onAboutToShow: place()
        onClosed: devices.dismiss()

        function place() {
            const window = popup.parent
            const at = deviceMenu.control ? deviceMenu.control : deviceMenu
            if (!window)
                return
            const origin = at.mapToItem(window, 0, 0)
            const placed = devices.menuPosition(Qt.size(window.width, window.height),
                                                Qt.rect(origin.x, origin.y, at.width, at.height),
                                                Qt.size(popup.width, popup.implicitHeight))
            popup.x = placed.x
            popup.y = placed.y
        }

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
                            name: entry.modelData.selected ? "check_circle_outline"
                                                           : "panorama_fish_eye"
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
