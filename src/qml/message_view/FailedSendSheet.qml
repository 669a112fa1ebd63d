import QtQuick

// What to do with a message whose sending failed.
Rectangle {
    id: sheet

    property var strings: ({})
    property var colors: ({})

    signal resendChosen()
    signal deleteChosen()
    signal closed()

    implicitWidth: 280
    implicitHeight: column.implicitHeight + 16
    radius: 12
    color: colors.surface || "white"
    border.width: 1
    border.color: colors.divider || "#dddddd"

    Column {
        id: column
        x: 8
        y: 8
        width: parent.width - 16
        Repeater {
            model: [
                { key: "resend", icon: "↻", text: sheet.strings.messageTryToSendAgain || "" },
                { key: "delete", icon: "🗑", text: sheet.strings.messageDelete || "" }
            ]
            delegate: Item {
                required property var modelData
                width: column.width
                height: 44
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 8
                    font.pixelSize: 15
                    color: sheet.colors.textPrimary || "black"
                    text: parent.modelData.icon + "   " + parent.modelData.text
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        sheet.closed()
                        if (parent.modelData.key === "resend")
                            sheet.resendChosen()
                        else
                            sheet.deleteChosen()
                    }
                }
            }
        }
    }
}
