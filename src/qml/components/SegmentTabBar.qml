import QtQuick
import QtQuick.Controls

// A scrollable row of text tabs over a hairline; the selected one is in the accent colour
// with an underline. `items` are maps of value and label; `keyOf` gives a tab's key.
Item {
    id: bar

    required property var colors
    property var items: []
    property var selectedValue: undefined
    // Called with the value of the tab the user picks.
    property var selectCallback: null
    property var keyOf: null
    property bool animationsDisabled: false

    readonly property int selectedIndex: {
        for (let i = 0; i < items.length; ++i) {
            if (items[i].value === selectedValue)
                return i
        }
        return -1
    }

    implicitHeight: 44

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: tabs.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: tabs
            height: flick.height
            Repeater {
                id: repeater
                model: bar.items
                delegate: AbstractButton {
                    required property var modelData
                    required property int index
                    readonly property bool selected: index === bar.selectedIndex
                    objectName: bar.keyOf ? String(bar.keyOf(modelData.value)) : ""
                    height: tabs.height
                    leftPadding: 16
                    rightPadding: 16
                    checkable: false
                    Accessible.role: Accessible.PageTab
                    Accessible.name: modelData.label
                    Accessible.selected: selected
                    onClicked: {
                        if (bar.selectCallback)
                            bar.selectCallback(modelData.value)
                    }
                    contentItem: Text {
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.weight: 600
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        color: parent.selected ? bar.colors.accent : bar.colors.textSecondary
                        text: parent.modelData.label
                    }
                }
            }
        }

        Rectangle {
            id: underline
            objectName: "segment_tab_underline"
            // Read again once the tabs exist.
            readonly property var tab: bar.selectedIndex >= 0 && bar.selectedIndex < repeater.count
                                       ? repeater.itemAt(bar.selectedIndex) : null
            visible: tab !== null
            x: tab ? tab.x : 0
            width: tab ? tab.width : 0
            y: flick.height - height
            height: 3
            radius: 1.5
            color: bar.colors.accent
            Behavior on x {
                enabled: !bar.animationsDisabled
                NumberAnimation { duration: 150 }
            }
            Behavior on width {
                enabled: !bar.animationsDisabled
                NumberAnimation { duration: 150 }
            }
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        z: -1
        color: bar.colors.divider
    }
}
