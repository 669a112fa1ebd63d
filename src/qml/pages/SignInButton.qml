import QtQuick
import QtQuick.Controls
import ZaviVari

// A filled button of the sign-in page. While `running`, a progress ring stands before its
// label, or in its place with `ringReplacesLabel`.
Button {
    id: button

    property bool running: false
    property bool ringReplacesLabel: false
    readonly property int ringSize: 20

    highlighted: true
    // The ring and the label, centred together.
    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: Math.max(children[0].implicitHeight, button.ringSize)
        Row {
            anchors.centerIn: parent
            spacing: Theme.spacingMedium
            BusyIndicator {
                objectName: "sign_in_button_ring"
                anchors.verticalCenter: parent.verticalCenter
                visible: button.running
                running: visible
                width: button.ringSize
                height: button.ringSize
                padding: 0
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                visible: !(button.running && button.ringReplacesLabel)
                textFormat: Text.PlainText
                text: button.text
                font: button.font
                color: button.palette.buttonText
            }
        }
    }
    Behavior on implicitWidth {
        NumberAnimation { duration: Theme.durationStandard; easing: Theme.easingMove }
    }
}
