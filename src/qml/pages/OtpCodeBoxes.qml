pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The one-time code as six boxes, one character each, under a see-through field that takes
// the input. The box the next digit goes to is marked while the field has focus; a code
// error marks every box.
Item {
    id: boxes

    required property string code
    property bool hasError: false
    property alias inputEnabled: field.enabled
    readonly property int codeLength: 6
    readonly property int boxHeight: 60
    readonly property int boxGap: 10
    readonly property int caretBox: Math.min(code.length, codeLength - 1)

    signal codeEdited(string text)
    signal submitted()

    function focusField() {
        field.forceActiveFocus()
    }

    implicitHeight: boxHeight

    RowLayout {
        anchors.fill: parent
        spacing: boxes.boxGap
        Repeater {
            model: boxes.codeLength
            delegate: Rectangle {
                id: box
                required property int index
                readonly property bool isCaret: field.activeFocus && field.enabled
                                                && index === boxes.caretBox
                objectName: "otp_code_box_" + index
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: Theme.radiusMedium
                color: Theme.inputFill
                border.width: box.isCaret || boxes.hasError ? 2 : 1
                border.color: boxes.hasError ? Theme.error : box.isCaret ? Theme.primary : Theme.outline
                Behavior on border.color {
                    ColorAnimation { duration: Theme.durationStandard; easing: Theme.easingMove }
                }
                Behavior on border.width {
                    NumberAnimation { duration: Theme.durationStandard; easing: Theme.easingMove }
                }
                Label {
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.textCodeEntry
                    font.weight: Font.DemiBold
                    text: boxes.code.charAt(box.index)
                }
            }
        }
    }

    TextField {
        id: field
        objectName: "otp_code_field"
        anchors.fill: parent
        // Seen through: the boxes show what it holds.
        opacity: 0
        maximumLength: boxes.codeLength
        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
        inputMethodHints: Qt.ImhDigitsOnly
        EnterKey.type: Qt.EnterKeyDone
        Accessible.name: qsTrId("signInEnterCode")
        text: boxes.code
        onTextEdited: boxes.codeEdited(text)
        onAccepted: boxes.submitted()
    }
}
