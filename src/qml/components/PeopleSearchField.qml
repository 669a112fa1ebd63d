import QtQuick
import QtQuick.Controls
import ZaviVari

// The people search of the new-chat pages: hint by source, spinner while searching, clear.
TextField {
    id: field
    objectName: "people_search_field"

    required property ContactPicker picker

    placeholderText: picker.searchHint
    inputMethodHints: Qt.ImhNoPredictiveText
    leftPadding: searchIcon.width + 2 * Theme.spacingSmall
    rightPadding: clearButton.visible ? clearButton.width + Theme.spacingSmall : Theme.spacingSmall
    text: picker.text
    onTextEdited: picker.search(text)
    onAccepted: picker.search(text)
    background: FilledFieldBackground {
        objectName: "people_search_fill"
        field: field
    }

    AppIcon {
        id: searchIcon
        anchors.left: parent.left
        anchors.leftMargin: Theme.spacingSmall
        anchors.verticalCenter: parent.verticalCenter
        visible: !field.picker.loading
        name: "search"
        size: Theme.iconSmall
        color: Theme.textSecondary
    }
    BusyIndicator {
        objectName: "people_search_loading"
        anchors.centerIn: searchIcon
        width: Theme.iconSmall
        height: Theme.iconSmall
        visible: field.picker.loading
        running: visible
    }
    HeaderIconButton {
        id: clearButton
        objectName: "people_search_clear"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: field.text !== ""
        enabled: field.enabled
        iconName: "close"
        tip: qsTrId("addMembersClear")
        onClicked: field.picker.search("")
    }
}
